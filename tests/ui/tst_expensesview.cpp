/*
 * Exercises ExpensesView over the fixture's AppState and its ledger operations, driving the real
 * widgets it finds by object name and checking the table model, the total label, the side-item
 * counts, the inspector and the stored profile. Most slots first load four fixed expenses through
 * sample(), which rebuilds the ledger so that expense entries exist before a view is built. Edits
 * then go through the inspector widgets or LedgerOperations and are read back from the profile and
 * its ledger. Slots that read plain words first call startWithModel, which rebuilds AppState
 * against a StandIn server so the quick entry's chat request gets a scripted reply. Dates come
 * from at() and the pinned fixture moment, so expected orderings and default dates are the same on
 * every run.
 */
#include "ListKeyboard.h"
#include "Parts.h"
#include "StandIn.h"
#include "ViewFixture.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"

#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/QuickEntry.h"
#include "modules/TextButton.h"
#include "modules/expenses/ExpenseInspector.h"
#include "modules/expenses/ExpensesView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/localai/Engine.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"
#include "util/Clock.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <ctime>

using namespace nomira;
using nomira::test::settle;
using nomira::test::StandIn;

namespace {

// Builds a Date in the fixed year from a month, a day and a local hour, noon unless given.
// sample() varies only the day, so at(3, 5) sorts above at(3, 2), which sorts above at(3, 1).
Date at(int month, int day, int hour = 12)
{
    return Date::fromDateTime(QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::LocalTime));
}

// The moment the fixture is built with. A manually added expense carries exactly this date, and
// the plain-words rows expect its day when the reply names no date.
const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime);

// Sets only date, vendor, amount and category. The designated initializers must stay in the order
// Expense declares its members, and every other field keeps its default initializer.
Expense expense(const char* vendor, double amount, const char* category, Date date)
{
    return Expense{.date = date,
                   .vendor = QString::fromUtf8(vendor),
                   .amount = amount,
                   .category = QString::fromUtf8(category)};
}

// Serialises the object compactly into the text the StandIn returns as the model's message
// content. A string amount such as "12.40" stays a JSON string, which the free row uses to check
// that amounts given as text are still read.
QString chatReply(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Reads the display text of one column for every row, in shown order. In these tests column 1
// holds the vendor, column 3 the note and column 4 the amount with its currency sign.
QStringList column(const CellTableModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// The generated expense entries of the ledger: description and amount.
QStringList expenseEntries(const Profile& profile)
{
    QStringList entries;
    for (const LedgerEntry& entry : profile.ledger) {
        // Manual entries, such as the owner draw added in inspectorEditsAndDeleteFeedTheLedger,
        // are skipped so that counts cover expenses alone. The edited Figma row reads back as
        // "Sketch · Office = -12.5", with the amount booked negative.
        if (entry.source == LedgerSource::expense)
            entries.append(entry.description + QStringLiteral(" = %1").arg(entry.amount));
    }
    return entries;
}

} // namespace

// The expenses screen, offscreen: filters and counts, entry by hand and in plain words through the
// stand-in model server, the inspector, and the ledger that follows every change.
class tst_ExpensesView : public test::ViewTestCase {
    Q_OBJECT
public:
    // Hands the pinned moment to the fixture; the added-expense and plain-words slots rely on it
    // for their expected dates.
    tst_ExpensesView() : ViewTestCase(pinned) {}

private:
    // Replaces the fixture's AppState with one whose local AI settings point at the given StandIn,
    // then waits until it reports the AI online. The StandIn must outlive the state, and every
    // caller keeps it as a local for the whole slot.
    void startWithModel(const StandIn& standIn)
    {
        // The old state is destroyed before the model file is written and the new state is built,
        // so only one AppState exists at a time.
        m_state.reset();
        StandIn::writeModel(Engine::defaultModelPath());
        ServiceSettings settings = m_settings;
        // Only localAI is swapped; the rest of the fixture's settings are kept as they are.
        settings.localAI = standIn.engineConfig(settings.localAI);
        m_state = std::make_unique<AppState>(settings);
        m_state->startBackgroundWork();
        // QTRY_VERIFY spins the event loop until the check holds or times out, so callers can send
        // quick entries as soon as this returns.
        QTRY_VERIFY(m_state->aiOnline());
    }

    // Stores four expenses totalling 65.50 (30.5 + 20 + 10 + 5). The stored order is Later train,
    // Earlier train, Figma, Cowork day pass, and editsShowAsAFreshList indexes that order. Newest
    // first, the table shows Later train, Earlier train, Cowork day pass, Figma; the two trains
    // share a day and keep their stored order.
    void sample()
    {
        m_state->updateProfile([](Profile& p) {
            p.expenses = {expense("Later train", 30.5, "Travel", at(3, 5)),
                          expense("Earlier train", 20, "Travel", at(3, 5)),
                          expense("Figma", 10, "Software", at(3, 1)),
                          expense("Cowork day pass", 5, "Coworking", at(3, 2))};
        });
        // Rebuilding from the stored expenses gives the ledger one expense entry per expense, four
        // here, which the ledger checks later count on.
        m_state->operations().ledger().rebuildLedger();
    }

private Q_SLOTS:
    void emptyProfile()
    {
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        // With no expenses, the list stack shows its empty page and the total is zero. Every side
        // item, all included, reports a count of 0 rather than no count.
        QVERIFY(test::showsPage(view, "listStack", "emptyList"));
        QCOMPARE(test::part<QLabel>(view, "totalLabel")->text(), QStringLiteral("Total $0.00"));
        QCOMPARE(test::sideItem(view, QStringLiteral("all"))->count(), std::optional(0));
        for (const QString& name : expenseCategories())
            QCOMPARE(test::sideItem(view, name)->count(), std::optional(0));
        QVERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
        // With nothing typed, the add button starts disabled; spacesAreSentAndEmptyIsNot shows
        // that spaces alone enable it.
        QVERIFY(!test::part<QuickEntry>(view, "quickEntry")->addButton()->isEnabled());
    }

    void filters_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("vendors");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("count");
        QTest::newRow("all: newest first, equal dates in stored order")
            << "all" << QStringList{"Later train", "Earlier train", "Cowork day pass", "Figma"}
            << "Total $65.50" << 4;
        // Travel sums to 30.5 + 20 = 50.50. Meals has no rows, so the empty page shows and the
        // total is zero.
        QTest::newRow("travel only") << "Travel" << QStringList{"Later train", "Earlier train"}
                                     << "Total $50.50" << 2;
        QTest::newRow("nothing in it") << "Meals" << QStringList{} << "Total $0.00" << 0;
    }
    void filters()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, vendors);
        QFETCH(QString, total);
        QFETCH(int, count);
        sample();
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        // Clicking the side item is what sets the filter; view.category() then holds the same raw
        // name, "all" for the whole list.
        test::sideItem(view, category)->click();
        QCOMPARE(view.category(), category);
        QVERIFY(test::sideItem(view, category)->isSelected());
        QCOMPARE(column(test::part<CellTableModel>(view, "tableModel"), 1), vendors);
        QCOMPARE(test::part<QLabel>(view, "totalLabel")->text(), total);
        // The empty page shows exactly when the filter leaves no rows.
        QCOMPARE(test::showsPage(view, "listStack", "emptyList"), vendors.isEmpty());
        QCOMPARE(test::sideItem(view, category)->count(), std::optional(count));
        // A category outside the ten is counted under all expenses only.
        QCOMPARE(test::sideItem(view, QStringLiteral("Other"))->count(), std::optional(0));
    }

    // A blank expense added while Travel is filtered is stored, selected and opened, yet the
    // filter stays and the table keeps listing only the two trains. The new expense counts under
    // Other and under all, 4 + 1 = 5. Its ledger line has an empty vendor, so it reads " · Other =
    // 0".
    void addManuallyUnderAFilter()
    {
        sample();
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        test::sideItem(view, QStringLiteral("Travel"))->click();
        test::part<GhostButton>(view, "addManuallyButton")->click();
        settle();
        // front() is the new expense, because the added one is stored ahead of the sample ones.
        const Expense added = m_state->profile().expenses.front();
        QCOMPARE(added.category, QStringLiteral("Other"));
        QCOMPARE(added.amount, 0.0);
        QCOMPARE(added.date, Date::fromDateTime(pinned));
        QCOMPARE(view.selectedId(), added.id);
        QVERIFY(test::shownPart<ExpenseInspector>(view));
        QCOMPARE(view.category(), QStringLiteral("Travel"));
        QCOMPARE(column(test::part<CellTableModel>(view, "tableModel"), 1),
                 QStringList({"Later train", "Earlier train"}));
        QCOMPARE(test::sideItem(view, QStringLiteral("Other"))->count(), std::optional(1));
        QCOMPARE(test::sideItem(view, QStringLiteral("all"))->count(), std::optional(5));
        QVERIFY(expenseEntries(m_state->profile()).contains(QStringLiteral(" \u00B7 Other = 0")));
    }

    // A keystroke in one expense redraws its row alone; a change of every row's look redraws them all.
    void typingRedrawsTheEditedRowOnly()
    {
        sample();
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        auto* table = test::part<QTableView>(view, "table");
        // Row 2, newest first, is Cowork day pass; selecting it opens its inspector.
        table->selectRow(2);
        const auto* model = test::part<CellTableModel>(view, "tableModel");
        // The spies start after the selection, so only the typing and the later currency change
        // are counted.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy rowChanges(model, &QAbstractItemModel::dataChanged);
        auto* note = static_cast<QPlainTextEdit*>(
            test::part<TextRow>(*test::shownPart<ExpenseInspector>(view), "noteField")->editor());
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("ok"));
        // Polled, because the note may reach the table only after a turn of the event loop.
        QTRY_COMPARE(column(model, 3).at(2), QStringLiteral("ok"));
        QCOMPARE(resets.size(), 0);
        QVERIFY(!rowChanges.isEmpty());
        // Each dataChanged carries its top-left and bottom-right index first. Both must be on row
        // 2, so no other row was redrawn.
        for (const QList<QVariant>& change : rowChanges) {
            QCOMPARE(change.at(0).toModelIndex().row(), 2);
            QCOMPARE(change.at(1).toModelIndex().row(), 2);
        }
        QVERIFY(table->selectionModel()->isRowSelected(2));

        // A currency change alters every amount's text, so the model resets once instead, and the
        // selection still sits on row 2 afterwards.
        m_state->updateProfile([](Profile& p) { p.currency = QStringLiteral("EUR"); });
        QTRY_COMPARE(resets.size(), 1);
        QVERIFY(column(model, 4).at(0).contains(QStringLiteral("€")));
        QVERIFY(table->selectionModel()->isRowSelected(2));
    }

    // An edit changes the shown rows, total and counts in place where it can: they stay what a screen
    // listing afresh shows, the selection included.
    void editsShowAsAFreshList_data()
    {
        // edited indexes the stored order from sample(), not the table: 0 Later train, 1 Earlier
        // train, 2 Figma, 3 Cowork day pass. A date value is a day of month 3, so "6" moves Cowork
        // day pass above both trains.
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("edited");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("note") << "all" << 1 << "note"
                              << "ok";
        QTest::newRow("vendor") << "all" << 2 << "vendor"
                                << "Sketch";
        QTest::newRow("amount, in the total") << "Travel" << 0 << "amount"
                                              << "99.5";
        QTest::newRow("category, still listed") << "all" << 2 << "category"
                                                << "Office";
        // Under Travel, Earlier train moving to Meals drops out of the list and the total falls to
        // 30.50. Figma moving to Travel joins the list, and a note on Cowork day pass changes
        // nothing shown.
        QTest::newRow("category, out of the filter") << "Travel" << 1 << "category"
                                                     << "Meals";
        QTest::newRow("category, into the filter") << "Travel" << 2 << "category"
                                                   << "Travel";
        QTest::newRow("an expense not listed") << "Travel" << 3 << "note"
                                               << "x";
        QTest::newRow("date, moving the row") << "all" << 3 << "date"
                                              << "6";
    }
    void editsShowAsAFreshList()
    {
        QFETCH(QString, category);
        QFETCH(int, edited);
        QFETCH(QString, field);
        QFETCH(QString, value);
        sample();
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        test::sideItem(view, category)->click();
        auto* table = test::part<QTableView>(view, "table");
        // Row 0 is Later train under both filters. Its id is kept to check that the selection
        // follows the expense rather than the row, as when the date row pushes it down to row 1.
        table->selectRow(0);
        const std::optional<QUuid> selected = view.selectedId();
        QVERIFY(selected);

        // A copy of the stored expense is edited and then handed to editExpense.
        Expense expense = m_state->profile().expenses[size_t(edited)];
        if (field == QLatin1String("note"))
            expense.note = value;
        else if (field == QLatin1String("vendor"))
            expense.vendor = value;
        else if (field == QLatin1String("amount"))
            expense.amount = value.toDouble();
        else if (field == QLatin1String("category"))
            expense.category = value;
        else
            expense.date = at(3, value.toInt());
        m_state->operations().ledger().editExpense(expense);
        // A second edit in the same chunk: both show.
        Expense other = m_state->profile().expenses[0];
        other.note = QStringLiteral("second");
        m_state->operations().ledger().editExpense(other);
        settle();

        // A view built after both edits is the reference. The edited view must match it column by
        // column, id by id, in total, in empty page and in every side count.
        ExpensesView fresh(m_state.get(), &m_state->operations().ledger());
        test::sideItem(fresh, category)->click();
        const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
        const CellTableModel* freshModel = test::part<CellTableModel>(fresh, "tableModel");
        for (int shown = 0; shown < freshModel->columnCount(); ++shown)
            QCOMPARE(column(model, shown), column(freshModel, shown));
        for (int row = 0; row < freshModel->rowCount(); ++row)
            QCOMPARE(model->idAt(row), freshModel->idAt(row));
        QCOMPARE(test::part<QLabel>(view, "totalLabel")->text(),
                 test::part<QLabel>(fresh, "totalLabel")->text());
        QCOMPARE(test::showsPage(view, "listStack", "emptyList"),
                 test::showsPage(fresh, "listStack", "emptyList"));
        // allRecords is the all-expenses item, checked alongside each category.
        for (const QString& name : QStringList{allRecords} + expenseCategories())
            QCOMPARE(test::sideItem(view, name)->count(), test::sideItem(fresh, name)->count());
        QCOMPARE(view.selectedId(), selected);
        const int row = model->rowOf(*selected);
        // rowOf gives a negative row when the selected expense is no longer listed; then nothing
        // may be selected, otherwise exactly its row.
        QCOMPARE(table->selectionModel()->selectedRows().size(), row >= 0 ? 1 : 0);
        if (row >= 0)
            QVERIFY(table->selectionModel()->isRowSelected(row));
    }

    void inspectorEditsAndDeleteFeedTheLedger()
    {
        sample();
        // A manual owner draw of -50 is added first, so the ledger holds five entries. It must
        // survive the expense edits and the delete, leaving four.
        m_state->updateProfile([](Profile& p) {
            p.ledger.push_back(LedgerEntry{
                .account = LedgerAccount::ownerDraw, .amount = -50, .source = LedgerSource::manual});
        });
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        // Row 3, the oldest, is Figma.
        test::part<QTableView>(view, "table")->selectRow(3);
        QCOMPARE(test::part<TextRow>(*test::shownPart<ExpenseInspector>(view), "vendorField")->text(),
                 QStringLiteral("Figma"));

        auto* vendor = static_cast<QLineEdit*>(
            test::part<TextRow>(*test::shownPart<ExpenseInspector>(view), "vendorField")->editor());
        // selectAll first makes the typed text replace the vendor rather than append to it.
        vendor->selectAll();
        QTest::keyClicks(vendor, QStringLiteral("Sketch"));
        QLineEdit* amount =
            test::part<AmountRow>(*test::shownPart<ExpenseInspector>(view), "amountField")->field();
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("12.5"));
        // The amount is committed with Return, as a user would, before the category changes.
        QTest::keyClick(amount, Qt::Key_Return);
        QComboBox* category =
            test::part<ChoiceRow>(*test::shownPart<ExpenseInspector>(view), "categoryPicker")->menu();
        // setCurrentIndex alone does not emit QComboBox::activated, which Qt raises only on a
        // user's choice, so the signal is emitted by hand to act as a user picking Office.
        category->setCurrentIndex(int(expenseCategories().indexOf(QStringLiteral("Office"))));
        Q_EMIT category->activated(category->currentIndex());
        settle();
        QVERIFY(expenseEntries(m_state->profile()).contains(QStringLiteral("Sketch \u00B7 Office = -12.5")));
        // Figma keeps its date, day 1, so as Sketch it is still the last row.
        QCOMPARE(column(test::part<CellTableModel>(view, "tableModel"), 1).last(), QStringLiteral("Sketch"));

        // The view is shown and made active before the delete, so the keyboard check afterwards
        // runs in a window that can hold focus.
        QVERIFY(test::showActive(view));
        test::part<GhostButton>(*test::shownPart<ExpenseInspector>(view), "deleteButton")->click();
        QVERIFY(!view.selectedId());
        QTRY_VERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
        // Three expenses and three expense entries remain; with the owner draw, the ledger holds
        // four.
        QCOMPARE(m_state->profile().expenses.size(), size_t(3));
        QCOMPARE(expenseEntries(m_state->profile()).size(), 3);
        QVERIFY(!expenseEntries(m_state->profile()).join(u',').contains(QStringLiteral("Sketch")));
        QCOMPARE(m_state->profile().ledger.size(), size_t(4));
        // The deleted expense was the last row: the keyboard rests on the one now last, which Space opens.
        auto* table = test::part<QTableView>(view, "table");
        const QString problem = test::keyboardRestsOnRow(table, 2);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(view.selectedId(), std::optional(test::part<CellTableModel>(view, "tableModel")->idAt(2)));
    }

    void plainWords_data()
    {
        // permission is the raw value stored under exp.write, reply is the content the StandIn
        // answers with, and notice is the toast expected, empty for none.
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected"); // "vendor|amount|category|date" of the added expense
        QTest::addColumn<QString>("notice");
        // With permission off, no request is sent, so the reply is never read and the words stay
        // typed.
        QTest::newRow("switched off: nothing at all") << "off" << chatReply({{"vendor", "Adobe"}}) << ""
                                                      << "";
        QTest::newRow("ask reads it")
            << "ask"
            << chatReply(
                   {{"vendor", "Adobe"}, {"amount", 79.99}, {"category", "Software"}, {"date", "2026-03-11"}})
            << "Adobe|79.99|Software|2026-03-11"
            << "";
        // The string amount "12.40" is read as 12.4, the category Lunch is outside the list and
        // becomes Other, and the missing date falls back to the pinned day.
        QTest::newRow("free, unknown category becomes Other")
            << "free" << chatReply({{"vendor", "Deli"}, {"amount", "12.40"}, {"category", "Lunch"}})
            << "Deli|12.4|Other|2026-03-12"
            << "";
        // An empty object still adds an expense: no vendor, amount 0, Other, the pinned day.
        QTest::newRow("empty object") << "free" << QStringLiteral("{}") << "|0|Other|2026-03-12"
                                      << "";
        // Text that holds no JSON adds nothing, leaves the typed words in place and raises the
        // notice.
        QTest::newRow("reply without JSON")
            << "free" << QStringLiteral("Sorry, I can't help with that.") << ""
            << "Couldn't read that. Is the AI running?";
    }
    void plainWords()
    {
        QFETCH(QString, permission);
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QFETCH(QString, notice);
        StandIn standIn;
        startWithModel(standIn);
        // Scripts the message content of the chat reply the quick entry will receive.
        standIn.setBehaviour({{"content", reply}});
        m_state->updateProfile([&](Profile& p) {
            // fromRawValue returns an optional; each row uses off, ask or free, which this slot
            // expects it to accept.
            p.permissions.insert(QStringLiteral("exp.write"), *Permissions::fromRawValue(permission));
        });
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        QTest::keyClicks(test::part<QuickEntry>(view, "quickEntry")->field(),
                         QStringLiteral("Adobe 79.99 yesterday"));
        QTest::keyClick(test::part<QuickEntry>(view, "quickEntry")->field(), Qt::Key_Return);
        // Busy clears once the reply has been handled, which may take several event-loop turns;
        // settle then lets the profile change land.
        QTRY_VERIFY(!test::part<QuickEntry>(view, "quickEntry")->isBusy());
        settle();

        const auto& expenses = m_state->profile().expenses;
        // One chat request for every permission except off.
        QCOMPARE(standIn.requestsTo("/v1/chat/completions").size(), permission == u"off" ? 0 : 1);
        QCOMPARE(m_state->toast().value_or(QString()), notice);
        if (expected.isEmpty()) {
            QVERIFY(expenses.empty());
            QCOMPARE(test::part<QuickEntry>(view, "quickEntry")->text(),
                     QStringLiteral("Adobe 79.99 yesterday"));
            return;
        }
        QCOMPARE(expenses.size(), size_t(1));
        const Expense& added = expenses.front();
        // The fields are joined as the expected column spells them. QString::number gives 12.4 for
        // 12.40, and the date is compared as a local ISO day.
        QCOMPARE(QStringList({added.vendor, QString::number(added.amount), added.category,
                              added.date.toDateTime().toLocalTime().date().toString(Qt::ISODate)})
                     .join(u'|'),
                 expected);
        QCOMPARE(view.selectedId(), added.id);
        QCOMPARE(test::part<QuickEntry>(view, "quickEntry")->text(), QString());
        // The only expense entry reads vendor · category = negated amount, for example "Adobe ·
        // Software = -79.99".
        QCOMPARE(expenseEntries(m_state->profile()),
                 QStringList(added.vendor + QStringLiteral(" \u00B7 ") + added.category +
                             QStringLiteral(" = %1").arg(-added.amount)));
    }

    // Return on the empty field sends nothing and leaves the entry idle. Three spaces enable Add
    // and are sent, so exactly one request and one expense follow.
    void spacesAreSentAndEmptyIsNot()
    {
        StandIn standIn;
        startWithModel(standIn);
        standIn.setBehaviour({{"content", chatReply({{"vendor", "Blank"}})}});
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        QTest::keyClick(test::part<QuickEntry>(view, "quickEntry")->field(), Qt::Key_Return);
        // Checked at once: the empty Return never turned busy.
        QVERIFY(!test::part<QuickEntry>(view, "quickEntry")->isBusy());
        QTest::keyClicks(test::part<QuickEntry>(view, "quickEntry")->field(), QStringLiteral("   "));
        QVERIFY(test::part<QuickEntry>(view, "quickEntry")->addButton()->isEnabled());
        test::part<QuickEntry>(view, "quickEntry")->addButton()->click();
        QTRY_VERIFY(!test::part<QuickEntry>(view, "quickEntry")->isBusy());
        // One request in total shows the empty Return sent none.
        QCOMPARE(standIn.requestsTo("/v1/chat/completions").size(), 1);
        QCOMPARE(m_state->profile().expenses.size(), size_t(1));
    }

    void readingFinishesAfterTheScreenHasGone()
    {
        StandIn standIn;
        startWithModel(standIn);
        // The reply is delayed 300 ms and the view is destroyed before it arrives. The state still
        // adds the expense, and with no category given it lands as "Late · Other = -3".
        standIn.setBehaviour(
            {{"chatDelayMs", 300}, {"content", chatReply({{"vendor", "Late"}, {"amount", 3}})}});
        auto view = std::make_unique<ExpensesView>(m_state.get(), &m_state->operations().ledger());
        QTest::keyClicks(test::part<QuickEntry>(*view, "quickEntry")->field(), QStringLiteral("late 3"));
        QTest::keyClick(test::part<QuickEntry>(*view, "quickEntry")->field(), Qt::Key_Return);
        view.reset();
        QTRY_COMPARE(m_state->profile().expenses.size(), size_t(1));
        QCOMPARE(expenseEntries(m_state->profile()), QStringList(QStringLiteral("Late \u00B7 Other = -3")));
    }

    // An expense opened while the words are read stays open under the keyboard when the answer comes; the
    // expense read from them is added all the same.
    void readingFinishesAfterAnotherExpenseWasOpened()
    {
        StandIn standIn;
        startWithModel(standIn);
        standIn.setBehaviour(
            {{"chatDelayMs", 300}, {"content", chatReply({{"vendor", "Late"}, {"amount", 3}})}});
        ExpensesView view(m_state.get(), &m_state->operations().ledger());
        // Shown and waited on as the active window, so the focus checks reflect real keyboard
        // focus.
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* quick = test::part<QuickEntry>(view, "quickEntry");
        QTest::keyClicks(quick->field(), QStringLiteral("late 3"));
        QTest::keyClick(quick->field(), Qt::Key_Return);
        // Opened while the reply is still delayed, so the answer arrives with this blank expense
        // selected.
        test::part<GhostButton>(view, "addManuallyButton")->click();
        const std::optional<QUuid> opened = view.selectedId();
        QVERIFY(opened);
        // A QPointer turns null if the editor is deleted, so the later check also fails if the
        // answer removes it.
        const QPointer<QWidget> vendor =
            test::part<TextRow>(*test::shownPart<ExpenseInspector>(view), "vendorField")->editor();
        QTRY_VERIFY(vendor->hasFocus());
        QTest::keyClicks(vendor, QStringLiteral("Not"));
        QTRY_VERIFY(!quick->isBusy());
        settle();
        QCOMPARE(view.selectedId(), opened);
        QVERIFY(vendor && vendor->hasFocus());
        // Typing into whatever has focus must continue the vendor, turning "Not" into "Notion".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ion"));
        QStringList vendors;
        for (const Expense& expense : m_state->profile().expenses)
            vendors.append(expense.vendor);
        // Sorted, so the check does not depend on the order the two expenses are stored in.
        vendors.sort();
        QCOMPARE(vendors, QStringList({QStringLiteral("Late"), QStringLiteral("Notion")}));
    }
};

int main(int argc, char* argv[])
{
    return test::runViewTest<tst_ExpensesView>(argc, argv, "Europe/Berlin");
}

#include "tst_expensesview.moc"
