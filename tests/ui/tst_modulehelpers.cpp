// What the money and growth screens share: the send permission gate, the result line, the table header,
// and the desktop services (reveal through the file manager on the bus, clipboard).
#include "FileManagerService.h"
#include "TestClock.h"
#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/DesktopServices.h"
#include "modules/FlatHeader.h"
#include "modules/RecordTableModel.h"
#include "modules/ResultLine.h"
#include "modules/SendGate.h"
#include "modules/ShownTexts.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"
#include "theme/Theme.h"
#include "util/Format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <utility>

using namespace nomira;
using namespace nomira::test;

Q_DECLARE_METATYPE(nomira::Permission)

namespace {

// A table under a flat header with the titles and section widths given, drawn once on screen.
struct HeaderedTable {
    QStandardItemModel model{1, 2};
    QTableView table;
    FlatHeader* header = new FlatHeader(&table);

    explicit HeaderedTable(const QStringList& titles, int firstWidth)
    {
        model.setHorizontalHeaderLabels(titles);
        table.setModel(&model);
        table.setHorizontalHeader(header);
        table.resize(400, 120);
        header->resizeSection(0, firstWidth);
        table.show();
    }
};

// A table of names and a fitted figure column, its rows set as a search sets them.
struct FiguresTable {
    CellTableModel model{{{QStringLiteral("Name"), 0, Theme::font(12.5)},
                          {QStringLiteral("Billed"), CellTableModel::fitsTexts, Theme::monoFont(12), true}}};
    std::unique_ptr<QTableView> table{cellTable(&model, QStringLiteral("Figures"), false, 0, {})};

    FiguresTable(const QStringList& figures, int width)
    {
        setFigures(figures);
        table->resize(width, 200);
        table->show();
    }
    void setFigures(const QStringList& figures)
    {
        model.setRows(
            int(figures.size()), [](int /*row*/) { return QUuid(); },
            [figures](int row, int column) -> CellTableModel::Cell {
                return {column == 0 ? QStringLiteral("Client %1").arg(row) : figures[row], Qt::black};
            });
    }
};

} // namespace

class TestModuleHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }

    void gateFollowsThePermission_data()
    {
        QTest::addColumn<Permission>("level");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("sentAtOnce");
        QTest::addColumn<QString>("notice");
        QTest::newRow("off") << Permission::off << false << 0 << "Sending invoices is off in permissions.";
        QTest::newRow("ask") << Permission::ask << true << 0 << "";
        QTest::newRow("free") << Permission::free << false << 1 << "";
    }
    void gateFollowsThePermission()
    {
        QFETCH(Permission, level);
        AppState state;
        state.setPermission(*Modules::capability(u"inv.send"), level);
        QWidget pane;
        int sent = 0;
        QMessageBox* box = requestSend(
            &state, CapabilityId::invoiceSend, QStringLiteral("Sending invoices is off in permissions."),
            QStringLiteral("Send INV-0001 ($10.00) to a@example.com?"), QStringLiteral("a@example.com"),
            QStringLiteral("invoice 1"), &pane, [&sent](SendGuard::Mark) { ++sent; });
        QTEST(box != nullptr, "dialog");
        QTEST(sent, "sentAtOnce");
        QTEST(state.toast().value_or(QString()), "notice");
        if (!box)
            return;
        QCOMPARE(box->windowTitle(), QStringLiteral("Send INV-0001 ($10.00) to a@example.com?"));
        QCOMPARE(box->text(),
                 QStringLiteral("Send INV-0001 ($10.00) to a@example.com?\n\nTo: a@example.com"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->buttons().size(), 2);
        QVERIFY(box->button(QMessageBox::Cancel));
        box->button(QMessageBox::Cancel)->click();
        QCOMPARE(sent, 0);

        QPointer<QMessageBox> again =
            requestSend(&state, CapabilityId::invoiceSend, QString(), QStringLiteral("Send?"), QString(),
                        QStringLiteral("invoice 1"), &pane, [&sent](SendGuard::Mark) { ++sent; });
        for (QAbstractButton* button : again->buttons()) {
            if (button->text() == QStringLiteral("Send"))
                button->click();
        }
        QCOMPARE(sent, 1);
        QTRY_VERIFY(!again);
    }

    void gateNeverSendsForAClosedPane()
    {
        AppState state;
        auto* pane = new QWidget;
        int sent = 0;
        QPointer<QMessageBox> box =
            requestSend(&state, CapabilityId::invoiceSend, QString(), QStringLiteral("Send?"), QString(),
                        QStringLiteral("invoice 1"), pane, [&sent](SendGuard::Mark) { ++sent; });
        delete pane;
        QVERIFY(!box);
        QCOMPARE(sent, 0);
    }

    // Asking again for a target whose confirmation is open gives that one; its Send carries the guard's
    // mark from when it opened, which a send of the target started since makes stale.
    void oneConfirmationPerTarget()
    {
        AppState state;
        state.setPermission(*Modules::capability(u"inv.send"), Permission::ask);
        QWidget pane;
        const QString target = SendGuard::invoice(QUuid::createUuid());
        std::optional<SendGuard::Mark> seen;
        const auto send = [&seen](SendGuard::Mark mark) { seen = mark; };
        QMessageBox* first = requestSend(&state, CapabilityId::invoiceSend, QString(),
                                         QStringLiteral("Send?"), QString(), target, &pane, send);
        QVERIFY(first);
        QCOMPARE(requestSend(&state, CapabilityId::invoiceSend, QString(), QStringLiteral("Send?"), QString(),
                             target, &pane, send),
                 first);
        QMessageBox* other =
            requestSend(&state, CapabilityId::invoiceSend, QString(), QStringLiteral("Send?"), QString(),
                        SendGuard::invoice(QUuid::createUuid()), &pane, send);
        QVERIFY(other && other != first);
        other->button(QMessageBox::Cancel)->click();

        state.operations().outbox().sendGuard().start(target);
        state.operations().outbox().sendGuard().finish(target);
        for (QAbstractButton* button : first->buttons()) {
            if (button->text() == QStringLiteral("Send"))
                button->click();
        }
        QVERIFY(seen);
        QVERIFY(state.operations().outbox().sendGuard().refusal(target, *seen));
    }

    // The address a confirmation names is the bare one the mail goes to, on a line of its own, with any
    // character that could reorder or hide part of it shown.
    void confirmationShowsTheBareAddress()
    {
        AppState state;
        state.setPermission(*Modules::capability(u"mail.send"), Permission::ask);
        QWidget pane;
        QMessageBox* box = requestSend(
            &state, CapabilityId::mailSend, QString(), QStringLiteral("Send this reply to x?"),
            QStringLiteral(" finance@\u202Etset.bank "), SendGuard::reply(1), &pane, [](SendGuard::Mark) {});
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Send this reply to x?\n\nTo: finance@<U+202E>tset.bank"));
        box->button(QMessageBox::Cancel)->click();
    }

    // Under free, a request made while the target is being sent or just after it was (the second click of
    // a double-click) sends nothing; one made once the double-click interval has passed sends.
    void freeSendIgnoresTheSecondClick()
    {
        AppState state;
        state.setPermission(*Modules::capability(u"inv.send"), Permission::free);
        state.operations().outbox().sendGuard().setRepeatInterval(std::chrono::milliseconds(400));
        TestClock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        const auto unpin = qScopeGuard([] { TestClock::unpin(); });
        QWidget pane;
        const QString target = SendGuard::invoice(QUuid::createUuid());
        int sent = 0;
        const auto request = [&] {
            requestSend(&state, CapabilityId::invoiceSend, QString(), QStringLiteral("Send?"), QString(),
                        target, &pane, [&](SendGuard::Mark) { ++sent; });
        };
        state.operations().outbox().sendGuard().start(target);
        request();
        QCOMPARE(sent, 0);
        state.operations().outbox().sendGuard().finish(target);
        TestClock::advance(399);
        request();
        QCOMPARE(sent, 0);
        QVERIFY(state.toast().value_or(QString()).isEmpty());
        TestClock::advance(1);
        request();
        QCOMPARE(sent, 1);
    }

    void resultLineColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("success");
        QTest::newRow("done") << "✓ Sent." << true << true;
        QTest::newRow("error") << "535 Authentication failed" << true << false;
        QTest::newRow("tick later") << "Not ✓" << true << false;
        QTest::newRow("markup stays text") << "<b>x</b>" << true << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void resultLineColours()
    {
        QFETCH(QString, text);
        QWidget host;
        auto* line = new ResultLine(&host);
        host.show();
        line->setResult(text);
        QTEST(line->isVisible(), "visible");
        QTEST(line->isSuccess(), "success");
        QCOMPARE(line->text(), text);
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(line->property("tone").toString(),
                 line->isSuccess() ? QStringLiteral("good") : QStringLiteral("bad"));
    }

    void revealAsksTheFileManager()
    {
        FileManagerService fileManager;
        QVERIFY(fileManager.isRegistered());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("INV 0001.pdf"));
        DesktopServices::reveal(file);
        QTRY_COMPARE(fileManager.shown().size(), 1);
        QCOMPARE(fileManager.shown()[0], QStringList{QUrl::fromLocalFile(file).toString()});
    }

    void headerTitlesFollowTheirSections();

    void copyReplacesTheClipboardAndTellsTheUser()
    {
        AppState state;
        QApplication::clipboard()->setText(QStringLiteral("old"));
        DesktopServices::copyText(&state, QStringLiteral("https://example.com/b/mira"),
                                  QStringLiteral("Link copied."));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://example.com/b/mira"));
        QCOMPARE(state.toast().value_or(QString()), QStringLiteral("Link copied."));
    }

    // A table's date texts are remembered per local day; instants either side of a local midnight, which
    // may share their day in UTC, must still show their own day.
    void shownDatesFollowTheLocalDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("first");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<QTime>("second");
        for (const char* zone : {"Pacific/Auckland", "America/Los_Angeles"}) {
            QTest::addRow("%s, one day", zone) << QByteArray(zone) << QTime(0, 10) << 0 << QTime(23, 50);
            QTest::addRow("%s, across midnight", zone)
                << QByteArray(zone) << QTime(23, 50) << 1 << QTime(0, 10);
        }
    }
    void shownDatesFollowTheLocalDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, first);
        QFETCH(int, daysLater);
        QFETCH(QTime, second);
        const QByteArray zoneBefore = qgetenv("TZ");
        qputenv("TZ", zone);
        const auto restoreZone = qScopeGuard([&] { qputenv("TZ", zoneBefore); });
        const QDate day(2024, 3, 20);
        const Date a = Date::fromDateTime(QDateTime(day, first));
        const Date b = Date::fromDateTime(QDateTime(day.addDays(daysLater), second));

        ShownDates dates;
        const QString textA = dates.text(a);
        const QString textB = dates.text(b);
        QCOMPARE(textA, shortDate(a));
        QCOMPARE(textB, shortDate(b));
        QCOMPARE(textA == textB, daysLater == 0);
        QCOMPARE(dates.text(a), textA);
    }

    // A table's rows point into the copy of the list they were listed from. An edit that keeps the records
    // in place hands the rows the edited list: every row must then point at its record in that list, those
    // of unedited records beside an edit too, as the copies the edit replaced are freed once nothing holds
    // them. Records added or removed leave the rows to be listed again.
    // A figure column measures its least width only when the room runs short: whatever the rows were
    // before and however wide the table was, it ends as wide as in a table made for the rows at its width.
    void fittedFigureWidthFollowsTheRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("widthBefore");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("width");
        const QStringList small{QStringLiteral("IDR\u00A012"), QStringLiteral("IDR\u00A04,000,000.00")};
        const QStringList wide{QStringLiteral("IDR\u00A012"),
                               QStringLiteral("IDR\u00A01,000,000,000,000.00")};
        QTest::newRow("search widens, narrow") << small << 180 << wide << 180;
        QTest::newRow("search narrows, narrow") << wide << 180 << small << 180;
        QTest::newRow("search narrows, then window narrowed") << wide << 900 << small << 180;
        QTest::newRow("search widens, then window narrowed") << small << 900 << wide << 180;
        QTest::newRow("search narrows, wide") << wide << 180 << small << 900;
    }
    void fittedFigureWidthFollowsTheRows()
    {
        QFETCH(QStringList, before);
        QFETCH(int, widthBefore);
        QFETCH(QStringList, after);
        QFETCH(int, width);
        FiguresTable kept(before, widthBefore);
        QVERIFY(QTest::qWaitForWindowExposed(kept.table.get()));
        kept.setFigures(after);
        QCoreApplication::processEvents();
        kept.table->resize(width, 200);
        QCoreApplication::processEvents();

        FiguresTable fresh(after, width);
        QVERIFY(QTest::qWaitForWindowExposed(fresh.table.get()));
        QCoreApplication::processEvents();
        // The narrow table is narrower than the figures' natural width: the least width counted.
        const QAbstractItemView* view = fresh.table.get();
        QCOMPARE(fresh.table->columnWidth(1) < view->sizeHintForColumn(1), width < 300);
        QCOMPARE(kept.table->columnWidth(1), fresh.table->columnWidth(1));
    }

    // A long list is measured over the rows on screen at once, and over the rows around them while the
    // window is idle: a wider figure among those settles its column unscrolled, and the rows listed again
    // keep that width while they settle again; one further down widens it as it is scrolled into view, also
    // while the table is hidden. Always to the width a table of that figure alone takes.
    void wideFigureOffScreenWidensItsColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("scroll");
        QTest::newRow("near, wide table") << 900 << 200 << QString();
        QTest::newRow("near, narrow table") << 180 << 200 << QString();
        QTest::newRow("far, wide table") << 900 << 3000 << QStringLiteral("shown");
        QTest::newRow("far, narrow table") << 180 << 3000 << QStringLiteral("shown");
        QTest::newRow("far, scrolled while hidden") << 900 << 3000 << QStringLiteral("hidden");
    }
    void wideFigureOffScreenWidensItsColumn()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        QFETCH(QString, scroll);
        QStringList figures(rows, QStringLiteral("IDR\u00A012"));
        figures.back() = QStringLiteral("IDR\u00A01,000,000,000,000.00");
        FiguresTable fresh({figures.back()}, width);
        QVERIFY(QTest::qWaitForWindowExposed(fresh.table.get()));
        QCoreApplication::processEvents();
        const int wide = fresh.table->columnWidth(1);

        FiguresTable kept(figures, width);
        QVERIFY(QTest::qWaitForWindowExposed(kept.table.get()));
        QCoreApplication::processEvents();
        if (scroll.isEmpty()) {
            QTRY_COMPARE(kept.table->columnWidth(1), wide);
            kept.setFigures(figures);
            // The fit queued by the new rows, before any of them is measured again.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(kept.table->columnWidth(1), wide);
            return;
        }
        // Beyond the rows around the screen, however far they have settled.
        QVERIFY(kept.table->columnWidth(1) < wide);
        if (scroll == QLatin1String("hidden")) {
            kept.table->hide();
            kept.table->scrollToBottom();
            kept.table->show();
            QVERIFY(QTest::qWaitForWindowExposed(kept.table.get()));
        } else {
            kept.table->scrollToBottom();
        }
        QCoreApplication::processEvents();
        QCOMPARE(kept.table->columnWidth(1), wide);
    }

    void rowsFollowAnEditInPlace_data()
    {
        QTest::addColumn<QList<int>>("edited");
        QTest::addColumn<int>("removed");
        QTest::newRow("nothing changed") << QList<int>{} << -1;
        QTest::newRow("first record") << QList<int>{0} << -1;
        QTest::newRow("either side of a chunk's end") << QList<int>{63, 64} << -1;
        QTest::newRow("three chunks") << QList<int>{6, 100, 198} << -1;
        QTest::newRow("one removed") << QList<int>{} << 70;
    }
    void rowsFollowAnEditInPlace()
    {
        QFETCH(QList<int>, edited);
        QFETCH(int, removed);
        constexpr int count = 200;
        std::vector<Contact> records(count);
        for (int place = 0; place < count; ++place)
            records[size_t(place)].name = QStringLiteral("Client %1").arg(place);
        auto before = std::make_unique<RecordList<Contact>>(records);
        // Every third record, the last first: rows in an order of their own, as a sort gives them.
        const auto placeOf = [](int row) { return count - 2 - 3 * row; };
        std::vector<const Contact*> listed;
        for (int row = 0; placeOf(row) >= 0; ++row)
            listed.push_back(&(*before)[size_t(placeOf(row))]);
        ListedRecords<Contact> rows(*before, listed);

        RecordList<Contact> now = *before;
        for (const int place : edited)
            now[size_t(place)].name += QStringLiteral(" (edited)");
        if (removed >= 0)
            now.erase(now.cbegin() + removed);
        auto changes = rows.changesIn(now);
        QCOMPARE(changes.has_value(), removed < 0);
        if (!changes)
            return;
        rows.follow(now, *changes);
        before.reset();
        for (int row = 0; row < rows.size(); ++row) {
            QCOMPARE(&rows[row], &std::as_const(now)[size_t(placeOf(row))]);
            QCOMPARE(rows[row].name, std::as_const(now)[size_t(placeOf(row))].name);
        }
    }
};

// The header keeps each title fitted and shaped between paints: a narrower section or a new title draws as
// a header that never drew before.
void TestModuleHelpers::headerTitlesFollowTheirSections()
{
    const QStringList titles{QStringLiteral("Description"), QStringLiteral("Amount")};
    HeaderedTable kept(titles, 220);
    QVERIFY(QTest::qWaitForWindowExposed(&kept.table));
    kept.header->grab();
    kept.header->resizeSection(0, 70);
    kept.model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Total"));

    HeaderedTable fresh({titles[0], QStringLiteral("Total")}, 70);
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.table));
    QCOMPARE(kept.header->grab().toImage(), fresh.header->grab().toImage());
}

QTEST_MAIN(TestModuleHelpers)
#include "tst_modulehelpers.moc"
