// The rules screens share: when an invoice is overdue, what is outstanding, and the times a booking page
// offers.
#include "model/BookingSlots.h"
#include "model/InvoiceRules.h"
#include "model/MoneyFigures.h"

#include <QScopeGuard>
#include <QTest>

#include <optional>

using namespace nomira;

namespace {

// Due dates are set as offsets from this moment, and overdue is asked at this same moment.
const Date noon = Date::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));

// One item of quantity 1 at the given amount and no tax, so the invoice total equals the amount.
Invoice invoice(InvoiceStatus status, double dueOffsetSeconds, double amount = 0)
{
    Invoice made;
    made.status = status;
    made.due = noon.addingSeconds(dueOffsetSeconds);
    made.items = {LineItem{.qty = 1, .unitPrice = amount}};
    made.taxRate = 0;
    return made;
}

} // namespace

class TestRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overdue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("dueOffset");
        QTest::addColumn<bool>("overdue");
        // Overdue only when sent and due strictly before now: a due date at this very instant is
        // not overdue yet.
        QTest::newRow("sent, due a second ago") << int(InvoiceStatus::sent) << -1.0 << true;
        QTest::newRow("sent, due this instant") << int(InvoiceStatus::sent) << 0.0 << false;
        QTest::newRow("sent, due later") << int(InvoiceStatus::sent) << 3600.0 << false;
        // Paid and draft invoices are never overdue, however far past due.
        QTest::newRow("paid long after due") << int(InvoiceStatus::paid) << -86400.0 << false;
        QTest::newRow("draft past due") << int(InvoiceStatus::draft) << -86400.0 << false;
    }

    void overdue()
    {
        QFETCH(int, status);
        QFETCH(double, dueOffset);
        QFETCH(bool, overdue);
        QCOMPARE(InvoiceRules::isOverdue(invoice(InvoiceStatus(status), dueOffset), noon), overdue);
    }

    void outstandingSumsSentInvoicesInMinorUnits()
    {
        RecordList<Invoice> invoices;
        // Sent invoices count whether or not they are past due: 0.1 + 0.2 gives 0.3, while the
        // paid and draft amounts are left out.
        invoices.push_back(invoice(InvoiceStatus::sent, -86400, 0.1));
        invoices.push_back(invoice(InvoiceStatus::sent, 86400, 0.2));
        invoices.push_back(invoice(InvoiceStatus::paid, 0, 1000));
        invoices.push_back(invoice(InvoiceStatus::draft, 0, 500));
        QCOMPARE(InvoiceRules::outstanding(invoices, u"EUR"), 0.3);
        // An empty list gives 0.
        QCOMPARE(InvoiceRules::outstanding(RecordList<Invoice>{}, u"EUR"), 0.0);
    }

    void slots_data()
    {
        QTest::addColumn<QList<qint64>>("weekdays");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QStringList>("expected");
        // Numbers 2 to 6 are Monday to Friday, counting from Sunday as 1.
        const QList<qint64> workdays{2, 3, 4, 5, 6};
        // The end hour is exclusive: 9 to 12 gives slots at 9, 10 and 11.
        QTest::newRow("a working day")
            << workdays << 2 << qint64(9) << qint64(12) << QStringList{"09:00", "10:00", "11:00"};
        QTest::newRow("a day off") << workdays << 1 << qint64(9) << qint64(12) << QStringList{};
        QTest::newRow("end before start") << workdays << 2 << qint64(17) << qint64(9) << QStringList{};
        // An end hour of 24 is allowed and gives the last slot of the day.
        QTest::newRow("last hour of the day")
            << workdays << 6 << qint64(23) << qint64(24) << QStringList{"23:00"};
        // A start below zero is clamped to midnight.
        QTest::newRow("hours stored out of range")
            << workdays << 3 << qint64(-300'000'000) << qint64(2) << QStringList{"00:00", "01:00"};
        // An end past the day is clamped to 24.
        QTest::newRow("end stored beyond the day")
            << workdays << 3 << qint64(22) << qint64(300'000'000) << QStringList{"22:00", "23:00"};
    }

    void slots()
    {
        QFETCH(QList<qint64>, weekdays);
        QFETCH(int, weekday);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QStringList, expected);
        BookingSettings settings;
        // Copies the qint64 list into the settings' own container.
        settings.weekdays.assign(weekdays.begin(), weekdays.end());
        settings.startHour = start;
        settings.endHour = end;
        QCOMPARE(BookingSlots::onWeekday(settings, weekday), expected);
    }

    void weekdayNumbersStartOnSunday()
    {
        // 13 December 2026 is a Sunday.
        QCOMPARE(BookingSlots::weekdayNumber(QDate(2026, 12, 13)), 1);
        // Monday is 2 and Saturday is 7.
        QCOMPARE(BookingSlots::weekdayNumber(QDate(2026, 12, 14)), 2);
        QCOMPARE(BookingSlots::weekdayNumber(QDate(2026, 12, 19)), 7);
    }

    // A month's totals place its moments by the month's edges, found once: every moment must fall in the
    // month its own local day is in, also where the month starts on another UTC day, where its first day
    // starts at 01:00 as the clocks went forward at midnight, where its first midnight comes twice as they
    // went back, and for moments a fraction of a millisecond from an edge.
    void monthHoldsTheMomentsOfItsLocalDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("firstDay");
        QTest::newRow("ahead of UTC, summer time") << QByteArray("Pacific/Auckland") << QDate(2026, 1, 1);
        QTest::newRow("behind UTC") << QByteArray("America/Los_Angeles") << QDate(2026, 12, 1);
        QTest::newRow("first day starts at 01:00") << QByteArray("America/Asuncion") << QDate(2023, 10, 1);
        QTest::newRow("first midnight comes twice") << QByteArray("America/Havana") << QDate(2026, 11, 1);
    }
    void monthHoldsTheMomentsOfItsLocalDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, firstDay);
        // Keeps any earlier TZ value so it can be put back afterwards.
        const std::optional<QByteArray> zoneBefore =
            qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
        qputenv("TZ", zone);
        // The guard restores TZ even when a QVERIFY below returns early.
        const auto restoreZone = qScopeGuard([&] {
            if (zoneBefore)
                qputenv("TZ", *zoneBefore);
            else
                qunsetenv("TZ");
        });
        // The month is built from a day in its middle.
        const LocalMonth month(firstDay.addDays(14));
        // The reference for every check: a moment belongs to the month of its own local calendar
        // day.
        const auto inMonth = [&](Date moment) {
            const QDate day = localDay(moment);
            return day.year() == firstDay.year() && day.month() == firstDay.month();
        };
        // The local start of the month's middle day must lie inside the month, and moments 40 days
        // either side must not.
        const Date mid = Date::fromDateTime(firstDay.addDays(14).startOfDay());
        QVERIFY(month.contains(mid));
        QVERIFY(!month.contains(mid.addingSeconds(-40 * 24 * 3600)));
        QVERIFY(!month.contains(mid.addingSeconds(40 * 24 * 3600)));
        // Both edges are checked: the start of the month's first day and the start of the next
        // month's first day.
        for (const QDate edgeDay : {firstDay, firstDay.addMonths(1)}) {
            const Date edge = Date::fromDateTime(edgeDay.startOfDay());
            // Offsets below a millisecond check that contains() and localDay agree on which side
            // of an edge a moment falls.
            for (const double offset : {-3600.0, -1.0, -0.001, -0.0004, 0.0, 0.0004, 0.001, 1.0, 3600.0}) {
                const Date moment = edge.addingSeconds(offset);
                QVERIFY2(month.contains(moment) == inMonth(moment),
                         qPrintable(QStringLiteral("%1 s from %2").arg(offset).arg(edgeDay.toString())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
