/*
 * Checks the budget screen against a clock pinned to the last half hour of March in Berlin. Each
 * test starts from an erased secure store and a fresh AppState, seeds the profile through
 * updateProfile, then builds a BudgetView over that state and its record operations. Widgets are
 * found by object name through the test::part helpers, and the tests read label texts, their
 * "tone" property, and the figures and colours of the envelope cards. init pins the clock before
 * the state exists, and cleanup destroys the state before it unpins.
 */
#include "Parts.h"
#include "TestClock.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "main/HomeFigures.h"
#include "model/AppState.h"
#include "modules/budget/BudgetView.h"
#include "modules/budget/EnvelopeCard.h"
#include "modules/budget/EnvelopeInspector.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <ctime>

using namespace nomira;
using nomira::test::settle;

namespace {

// Qt::LocalTime takes the time zone that main passes to runViewTest ("Europe/Berlin"), so every
// expected month boundary here is a Berlin one.
QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// The last half hour of March in Berlin; the next month starts in thirty minutes.
const QDateTime endOfMarch = local(2026, 3, 31, 23, 30);

// Only the date, amount and category are set, so every other Expense field keeps its default.
Expense spend(double amount, const char* category, const QDateTime& when)
{
    return Expense{
        .date = Date::fromDateTime(when), .amount = amount, .category = QString::fromUtf8(category)};
}

// A single line item with qty 1 makes price the whole pre-tax subtotal. The status comes from its
// raw stored string, and paidAt stays unset when no payment time is given.
Invoice invoice(const char* status, double price, double taxRate, const QDateTime& issued,
                std::optional<QDateTime> paidAt)
{
    Invoice made{.items = {LineItem{.qty = 1, .unitPrice = price}},
                 .issued = Date::fromDateTime(issued),
                 .status = Stored<InvoiceStatus>::fromRawValue(QString::fromUtf8(status)),
                 .taxRate = taxRate};
    if (paidAt)
        made.paidAt = Date::fromDateTime(*paidAt);
    return made;
}

// Reads the dynamic "tone" property that the view sets on a label. An unset property gives an
// empty string, which matches none of the expected tones.
QString tone(const QWidget* widget)
{
    return widget->property("tone").toString();
}

} // namespace

// The budget screen against a pinned clock: what counts as this month, the envelope bars and the
// summary figures, and editing envelopes.
class tst_BudgetView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> m_state;

private Q_SLOTS:
    // The store is erased before the AppState is built so that nothing saved by an earlier test
    // reaches the new state. The clock is pinned first so the state and its views only ever see
    // the pinned moment.
    void init()
    {
        QVERIFY(SecureStore::eraseAll().complete());
        TestClock::pin(endOfMarch);
        m_state = std::make_unique<AppState>();
    }

    void cleanup()
    {
        // The state goes before the clock is unpinned, so it is torn down while time is still
        // pinned.
        m_state.reset();
        TestClock::unpin();
    }

    // With an empty profile every figure is $0.00, and the three summary labels still carry
    // different tones: muted for the budget, text for spent and accent for what is left.
    void noEnvelopes()
    {
        BudgetView view(m_state.get(), &m_state->operations().records());
        QVERIFY(test::part<EmptyState>(view, "emptyList")->isVisibleTo(&view));
        QVERIFY(test::shownParts<EnvelopeCard>(view, "envelopeCard").isEmpty());
        QCOMPARE(test::part<QLabel>(view, "budgetValue")->text(), QStringLiteral("$0.00"));
        QCOMPARE(tone(test::part<QLabel>(view, "budgetValue")), QStringLiteral("muted"));
        QCOMPARE(test::part<QLabel>(view, "spentValue")->text(), QStringLiteral("$0.00"));
        QCOMPARE(tone(test::part<QLabel>(view, "spentValue")), QStringLiteral("text"));
        QCOMPARE(test::part<QLabel>(view, "leftValue")->text(), QStringLiteral("$0.00"));
        QCOMPARE(tone(test::part<QLabel>(view, "leftValue")), QStringLiteral("accent"));
        QVERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
    }

    // Only Travel has an envelope. Its March spending is 100 (1 March 00:00) + 40 (31 March 23:15)
    // = 140, so the card reads 140 of 500 and 500 − 140 = 360 is left. The February, March 2025
    // and April records fall outside the month, and the 999 for Meals has no envelope.
    void monthBoundary()
    {
        m_state->updateProfile([](Profile& p) {
            p.budgets = {BudgetEnvelope{.category = QStringLiteral("Travel"), .monthlyLimit = 500}};
            p.expenses = {spend(100, "Travel", local(2026, 3, 1, 0, 0)),
                          spend(40, "Travel", local(2026, 3, 31, 23, 15)),
                          spend(7, "Travel", local(2026, 2, 28, 23, 59)),
                          spend(9, "Travel", local(2025, 3, 15, 12)),
                          spend(60, "Travel", local(2026, 4, 1, 0, 10)),
                          spend(999, "Meals", local(2026, 3, 10, 12))};
            // Income is expected to be 1,300. The first invoice was paid on 31 March and counts
            // with its tax: 1000 × 1.10 = 1100. The second has no payment time and counts by its
            // March issue date (200). The third was paid in February, and the fourth is only
            // "sent", so neither counts.
            p.invoices = {invoice("paid", 1000, 10, local(2026, 2, 1, 9), local(2026, 3, 31, 22)),
                          invoice("paid", 200, 0, local(2026, 3, 2, 9), std::nullopt),
                          invoice("paid", 300, 0, local(2026, 3, 3, 9), local(2026, 2, 27, 9)),
                          invoice("sent", 400, 0, local(2026, 3, 4, 9), std::nullopt)};
        });
        {
            BudgetView view(m_state.get(), &m_state->operations().records());
            QCOMPARE(test::shownParts<EnvelopeCard>(view, "envelopeCard").size(), 1);
            QCOMPARE(test::shownParts<EnvelopeCard>(view, "envelopeCard")[0]->look().figure,
                     QStringLiteral("$140.00 of $500.00"));
            QCOMPARE(test::part<QLabel>(view, "spentValue")->text(), QStringLiteral("$140.00"));
            QCOMPARE(test::part<QLabel>(view, "incomeValue")->text(), QStringLiteral("$1,300.00"));
            QCOMPARE(test::part<QLabel>(view, "leftValue")->text(), QStringLiteral("$360.00"));
            // Home's month is the same local month, every category included.
            QCOMPARE(HomeFigures::compute(m_state->profile(), Clock::now()).monthSpend, 1139.0);
        }
        // Forty minutes later it is April: March's records no longer count.
        TestClock::pin(endOfMarch.addSecs(40 * 60));
        // A new view is built after the repin; the March view was destroyed when its block closed.
        // At 00:10 on 1 April only the 60 spent in April counts.
        BudgetView april(m_state.get(), &m_state->operations().records());
        QCOMPARE(test::shownParts<EnvelopeCard>(april, "envelopeCard")[0]->look().figure,
                 QStringLiteral("$60.00 of $500.00"));
        QCOMPARE(test::part<QLabel>(april, "incomeValue")->text(), QStringLiteral("$0.00"));
        QCOMPARE(HomeFigures::compute(m_state->profile(), Clock::now()).monthSpend, 60.0);
    }

    // Expected thresholds: the bar stays accent up to a ratio of 0.8, turns warn above that up to
    // and including 1.0, and turns bad above 1.0. The ratio is capped at 1.5, so 300 of 100 gives
    // 1.5 instead of 3. A zero limit gives a ratio of 0 and an accent bar. The figure turns bad
    // only once the limit is passed.
    void envelopeLevels_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("spent");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("figureBad");
        QTest::newRow("80 of 100") << 100.0 << 80.0 << 0.8 << "accent" << false;
        QTest::newRow("81 of 100") << 100.0 << 81.0 << 0.81 << "warn" << false;
        QTest::newRow("100 of 100") << 100.0 << 100.0 << 1.0 << "warn" << false;
        QTest::newRow("101 of 100") << 100.0 << 101.0 << 1.01 << "bad" << true;
        QTest::newRow("300 of 100, capped") << 100.0 << 300.0 << 1.5 << "bad" << true;
        QTest::newRow("limit 0") << 0.0 << 50.0 << 0.0 << "accent" << false;
    }
    void envelopeLevels()
    {
        QFETCH(double, limit);
        QFETCH(double, spent);
        QFETCH(double, ratio);
        QFETCH(QString, bar);
        QFETCH(bool, figureBad);
        m_state->updateProfile([&](Profile& p) {
            p.budgets = {BudgetEnvelope{.category = QStringLiteral("Software"), .monthlyLimit = limit}};
            p.expenses = {spend(spent, "Software", local(2026, 3, 20, 12))};
        });
        BudgetView view(m_state.get(), &m_state->operations().records());
        const EnvelopeCard* card = test::shownParts<EnvelopeCard>(view, "envelopeCard").value(0);
        QVERIFY(card);
        QCOMPARE(card->look().ratio, ratio);
        const QColor colours[] = {Theme::accent(), Theme::warn(), Theme::bad()};
        const QString names[] = {"accent", "warn", "bad"};
        // names and colours must stay in the same order. Only the colour whose name matches the
        // row is compared; a name outside the three would check nothing.
        for (int i = 0; i < 3; ++i) {
            if (names[i] == bar)
                QCOMPARE(card->barColor(), colours[i]);
        }
        QCOMPARE(card->figureColor(), figureBad ? Theme::bad() : Theme::muted());
    }

    // Both envelopes on Meals take its 25, so spent is 50, while Rent's 70 counts nowhere. With
    // both limits at 0, left is 0 − 50 = −50 and shows the bad tone.
    void summaryFigures()
    {
        // Two envelopes on one category count its spending twice; a category without one not at all.
        m_state->updateProfile([](Profile& p) {
            p.budgets = {BudgetEnvelope{.category = QStringLiteral("Meals"), .monthlyLimit = 0},
                         BudgetEnvelope{.category = QStringLiteral("Meals"), .monthlyLimit = 0}};
            p.expenses = {spend(25, "Meals", local(2026, 3, 5, 12)),
                          spend(70, "Rent", local(2026, 3, 5, 12))};
        });
        BudgetView view(m_state.get(), &m_state->operations().records());
        QCOMPARE(test::part<QLabel>(view, "spentValue")->text(), QStringLiteral("$50.00"));
        QCOMPARE(tone(test::part<QLabel>(view, "spentValue")), QStringLiteral("text"));
        QCOMPARE(test::part<QLabel>(view, "leftValue")->text(), QStringLiteral("-$50.00"));
        QCOMPARE(tone(test::part<QLabel>(view, "leftValue")), QStringLiteral("bad"));

        // Once the first limit is 40, the budget is 40 against 50 spent, so spent turns bad.
        // settle() comes before the read because this view already exists and has to pick up the
        // changed profile.
        m_state->updateProfile([](Profile& p) { p.budgets[0].monthlyLimit = 40; });
        settle();
        QCOMPARE(tone(test::part<QLabel>(view, "spentValue")), QStringLiteral("bad"));
        QCOMPARE(test::part<QLabel>(view, "budgetValue")->text(), QStringLiteral("$40.00"));
    }

    // The profile starts with a Software expense and no envelopes. The added envelope is expected
    // to be selected, set to Software and to show that $12 against a limit of 0. The ledger entry
    // checks that deleting the envelope leaves other records alone.
    void addEditDelete()
    {
        m_state->updateProfile([](Profile& p) {
            p.expenses = {spend(12, "Software", local(2026, 3, 5, 12))};
            p.ledger = {LedgerEntry{.description = QStringLiteral("kept")}};
        });
        BudgetView view(m_state.get(), &m_state->operations().records());
        test::part<GhostButton>(view, "addEnvelopeButton")->click();
        settle();
        QCOMPARE(m_state->profile().budgets.size(), size_t(1));
        const BudgetEnvelope added = m_state->profile().budgets.back();
        QCOMPARE(view.selectedId(), added.id);
        QCOMPARE(test::shownParts<EnvelopeCard>(view, "envelopeCard")[0]->look().figure,
                 QStringLiteral("$12.00 of $0.00"));
        QVERIFY(test::shownParts<EnvelopeCard>(view, "envelopeCard")[0]->look().selected);
        QCOMPARE(test::part<ChoiceRow>(*test::shownPart<EnvelopeInspector>(view), "categoryPicker")
                     ->selection()
                     .toString(),
                 QStringLiteral("Software"));

        QComboBox* category =
            test::part<ChoiceRow>(*test::shownPart<EnvelopeInspector>(view), "categoryPicker")->menu();
        // The picker is assumed to list expenseCategories() in the same order. setCurrentIndex
        // does not emit activated, so the test emits it itself to stand in for a user pick.
        category->setCurrentIndex(int(expenseCategories().indexOf(QStringLiteral("Rent"))));
        Q_EMIT category->activated(category->currentIndex());
        settle();
        QCOMPARE(m_state->profile().budgets[0].category, QStringLiteral("Rent"));
        QCOMPARE(test::shownParts<EnvelopeCard>(view, "envelopeCard")[0]->look().figure,
                 QStringLiteral("$0.00 of $0.00"));

        // The delete clears the selection at once, but the placeholder may appear later, hence
        // QTRY_VERIFY.
        test::part<GhostButton>(*test::shownPart<EnvelopeInspector>(view), "deleteButton")->click();
        QVERIFY(m_state->profile().budgets.empty());
        QVERIFY(!view.selectedId());
        QTRY_VERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
        QCOMPARE(m_state->profile().ledger.size(), size_t(1));
        QCOMPARE(m_state->profile().ledger[0].description, QStringLiteral("kept"));
    }
};

int main(int argc, char* argv[])
{
    // The Berlin time zone fixes what "local" means for every date this test builds.
    return test::runViewTest<tst_BudgetView>(argc, argv, "Europe/Berlin");
}

#include "tst_budgetview.moc"
