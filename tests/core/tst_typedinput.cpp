/*
 * Checks readNumber and readDateTime, which read what a user typed under a given QLocale and give
 * an empty optional for text they do not read. numbers checks the value and that zero carries no
 * minus sign. dates reads against a fixed current moment, which supplies whatever part the text
 * leaves out. timesTheClocksSkip sets the process time zone through TZ and checks a time that the
 * clock change skips on a chosen day.
 */
#include "util/TypedInput.h"

#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <ctime>

using namespace nomira;

// Numbers and dates as users type them, in the locale they type in. Anything not read gives nothing, so
// the field keeps its value.
class tst_TypedInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void timesTheClocksSkip_data();
    void timesTheClocksSkip();
};

// Rows with read false carry 0.0 only to fill the column; the value is not checked for them.
void tst_TypedInput::numbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::newRow("English grouping") << "en_US"
                                      << "1,234.5" << true << 1234.5;
    QTest::newRow("German grouping") << "de_DE"
                                     << "1.234,5" << true << 1234.5;
    QTest::newRow("German decimal comma") << "de_DE"
                                          << "2,5" << true << 2.5;
    QTest::newRow("spaces around") << "en_US"
                                   << " -7 " << true << -7.0;
    // In de_DE the dot groups and the comma is the decimal sign, so the English form "1,234.5" is
    // refused rather than read some other way.
    QTest::newRow("English text in German") << "de_DE"
                                            << "1,234.5" << false << 0.0;
    QTest::newRow("nan") << "en_US"
                         << "nan" << false << 0.0;
    QTest::newRow("NaN") << "de_DE"
                         << "NaN" << false << 0.0;
    QTest::newRow("inf") << "en_US"
                         << "inf" << false << 0.0;
    QTest::newRow("-inf") << "en_US"
                          << "-inf" << false << 0.0;
    QTest::newRow("infinity sign") << "en_US"
                                   << "∞" << false << 0.0;
    // 1e400 is beyond the range of a double, so it gives nothing instead of infinity.
    QTest::newRow("too large for a double") << "en_US"
                                            << "1e400" << false << 0.0;
    QTest::newRow("empty") << "en_US"
                           << "" << false << 0.0;
    QTest::newRow("letters") << "en_US"
                             << "abc" << false << 0.0;
    QTest::newRow("trailing letters") << "en_US"
                                      << "12abc" << false << 0.0;
    QTest::newRow("hexadecimal") << "en_US"
                                 << "0x10" << false << 0.0;
    // In en_US the comma only groups, so "1,5" is refused, not read as 1.5 or 15.
    QTest::newRow("German decimal in English") << "en_US"
                                               << "1,5" << false << 0.0;
    QTest::newRow("British") << "en_GB"
                             << "1,234.56" << true << 1234.56;
    QTest::newRow("Japanese") << "ja_JP"
                              << "-1,234.5" << true << -1234.5;
    // French figures read with a narrow no-break space, a no-break space or a plain space as the
    // group separator.
    QTest::newRow("French narrow no-break space") << "fr_FR"
                                                  << "1\u202F234,5" << true << 1234.5;
    QTest::newRow("French no-break space") << "fr_FR"
                                           << "1\u00A0234,5" << true << 1234.5;
    QTest::newRow("French plain space") << "fr_FR"
                                        << "1 234,5" << true << 1234.5;
    // U+061C is the Arabic letter mark the locale writes before its minus; U+0661 and U+0662 are
    // the Arabic-Indic digits one and two.
    QTest::newRow("Arabic as the locale writes minus twelve") << "ar_EG"
                                                              << "\u061C-\u0661\u0662" << true << -12.0;
    // U+066C is the Arabic thousands separator and U+066B the Arabic decimal separator, so this
    // reads as 1,234.5.
    QTest::newRow("Arabic grouping and decimal sign")
        << "ar_EG"
        << "\u0661\u066C\u0662\u0663\u0664\u066B\u0665" << true << 1234.5;
    QTest::newRow("minus zero is zero") << "en_US"
                                        << "-0" << true << 0.0;
    // Money figures are held to the cent below 10^13: 15 significant digits.
    QTest::newRow("largest amount held") << "en_US"
                                         << "9,999,999,999,999.99" << true << 9999999999999.99;
    // The limit itself is refused: 10000000000000 is 10^13, one cent above the largest amount
    // read.
    QTest::newRow("at the limit") << "en_US"
                                  << "10000000000000" << false << 0.0;
    // Exponent form is read as a number and then held to the same limit, below zero too.
    QTest::newRow("below minus the limit") << "de_DE"
                                           << "-1e13" << false << 0.0;
    QTest::newRow("40 digits") << "en_US"
                               << "1234567890123456789012345678901234567890" << false << 0.0;
    QTest::newRow("largest double") << "en_US"
                                    << "1e308" << false << 0.0;
}

void tst_TypedInput::numbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(double, value);
    const std::optional<double> number = readNumber(text, QLocale(locale));
    QCOMPARE(number.has_value(), read);
    if (read) {
        QCOMPARE(*number, value);
        // -0.0 compares equal to 0.0, so QCOMPARE alone would let "-0" give -0.0; a minus sign is
        // allowed only when the expected value is negative.
        QVERIFY(!std::signbit(*number) || value < 0);
    }
}

void tst_TypedInput::dates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    // Builds a local-time QDateTime, the same kind the current moment below is.
    const auto at = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min));
    };
    QTest::newRow("en_US date and time")
        << "en_US" << true << "12/15/2026 3:00 PM" << at(2026, 12, 15, 15, 0);
    QTest::newRow("en_US no space before PM")
        << "en_US" << true << "12/15/2026 3:00PM" << at(2026, 12, 15, 15, 0);
    // A single letter "p" reads as PM: 7:05 p gives 19:05.
    QTest::newRow("en_US period by letter") << "en_US" << true << "3/5/2027 7:05 p" << at(2027, 3, 5, 19, 5);
    // 12:30 am is half past midnight, hour 0.
    QTest::newRow("en_US lower case am") << "en_US" << true << "3/5/2027 12:30 am" << at(2027, 3, 5, 0, 30);
    // With withTime false only a date is read, and the current time 09:00 is kept.
    QTest::newRow("en_US leading zeros") << "en_US" << false << "03/05/2027" << at(2027, 3, 5, 9, 0);
    QTest::newRow("en_US date keeps the hour") << "en_US" << false << "11/30/2026" << at(2026, 11, 30, 9, 0);
    // The two-digit year 26 reads as 2026.
    QTest::newRow("en_US two-digit year") << "en_US" << false << "12/10/26" << at(2026, 12, 10, 9, 0);
    QTest::newRow("en_US date alone keeps the time")
        << "en_US" << true << "12/10/2026" << at(2026, 12, 10, 9, 0);
    // A time alone keeps the current day: 4:15 PM on the current 15 December 2026 gives 16:15.
    QTest::newRow("en_US time alone keeps the day")
        << "en_US" << true << "4:15 PM" << at(2026, 12, 15, 16, 15);
    QTest::newRow("en_GB day first") << "en_GB" << true << "5/3/2027 17:05" << at(2027, 3, 5, 17, 5);
    QTest::newRow("de_DE dots") << "de_DE" << true << "10.12.2026 15:00" << at(2026, 12, 10, 15, 0);
    QTest::newRow("de_DE short year") << "de_DE" << false << "1.2.27" << at(2027, 2, 1, 9, 0);
    QTest::newRow("ja_JP year first") << "ja_JP" << true << "2027/3/5 7:05" << at(2027, 3, 5, 7, 5);
    QTest::newRow("no such day") << "en_US" << false << "2/30/2026" << QDateTime();
    // en_GB reads the day first, so 12/15 asks for month 15 and nothing is read.
    QTest::newRow("day and month swapped in en_GB") << "en_GB" << false << "12/15/2026" << QDateTime();
    QTest::newRow("letters") << "en_US" << true << "tomorrow" << QDateTime();
    QTest::newRow("trailing text") << "de_DE" << false << "10.12.2026x" << QDateTime();
    QTest::newRow("empty") << "ja_JP" << true << "" << QDateTime();
    // The two-digit year 00 reads as 2000, a leap year, so 29 February exists; 01 gives 2001 and
    // no such day.
    QTest::newRow("en_US leap day of a two-digit year")
        << "en_US" << false << "2/29/00" << at(2000, 2, 29, 9, 0);
    QTest::newRow("de_DE leap day of a two-digit year")
        << "de_DE" << false << "29.2.00" << at(2000, 2, 29, 9, 0);
    QTest::newRow("de_DE two-digit year with time")
        << "de_DE" << true << "29.2.00 15:30" << at(2000, 2, 29, 15, 30);
    QTest::newRow("not a leap year") << "en_US" << false << "2/29/01" << QDateTime();
    QTest::newRow("fr_FR date and time") << "fr_FR" << true << "05/03/2027 17:05" << at(2027, 3, 5, 17, 5);
    // The locale's own digits read too: 5/3/2027 written in Arabic-Indic digits.
    QTest::newRow("ar_EG in the locale's digits")
        << "ar_EG" << false << "\u0665/\u0663/\u0662\u0660\u0662\u0667" << at(2027, 3, 5, 9, 0);
    QTest::newRow("ar_EG two-digit year in the locale's digits")
        << "ar_EG" << false << "\u0662\u0669/\u0662/\u0660\u0660" << at(2000, 2, 29, 9, 0);
}

void tst_TypedInput::dates()
{
    QFETCH(QString, locale);
    QFETCH(bool, withTime);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // Every row reads against the same current moment, so the parts a text leaves out come from 15
    // December 2026 09:00.
    const QDateTime current(QDate(2026, 12, 15), QTime(9, 0));
    const std::optional<QDateTime> read = readDateTime(text, current, withTime, QLocale(locale));
    // An invalid expected value means nothing should be read; a valid one means the result must be
    // that exact moment.
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected);
}

// On the day the clocks go forward, a time they skip is taken as that long after the day's start, a valid
// moment the clocks show an hour later; a date typed alone keeps the time it had, or that moment.
void tst_TypedInput::timesTheClocksSkip_data()
{
    // Each row pairs a zone with the day in that year on which its clocks go forward, and with the
    // wall time the read should show.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("shown");
    QTest::newRow("New York, date alone") << QByteArray("America/New_York") << "en_US" << false << "3/10/2024"
                                          << QDate(2024, 3, 10) << QTime(3, 30);
    // withTime is true but the text holds only a date, so the field's 02:30 is kept. On this day
    // 02:30 is skipped, which gives 02:30 after the day's start: 03:30 on the clock.
    QTest::newRow("New York, date in a field with time") << QByteArray("America/New_York") << "en_US" << true
                                                         << "3/10/2024" << QDate(2024, 3, 10) << QTime(3, 30);
    // 2:15 AM does not exist that day; two hours fifteen after the start of the day shows as
    // 03:15.
    QTest::newRow("New York, date and skipped time")
        << QByteArray("America/New_York") << "en_US" << true << "3/10/2024 2:15 AM" << QDate(2024, 3, 10)
        << QTime(3, 15);
    QTest::newRow("Berlin, date alone") << QByteArray("Europe/Berlin") << "de_DE" << false << "31.03.2024"
                                        << QDate(2024, 3, 31) << QTime(3, 30);
    QTest::newRow("Berlin, date and skipped time") << QByteArray("Europe/Berlin") << "de_DE" << true
                                                   << "31.3.24 2:45" << QDate(2024, 3, 31) << QTime(3, 45);
    // 4:00 exists after the change, so it is kept as typed.
    QTest::newRow("Berlin, time that exists") << QByteArray("Europe/Berlin") << "de_DE" << true
                                              << "31.3.24 4:00" << QDate(2024, 3, 31) << QTime(4, 0);
}

void tst_TypedInput::timesTheClocksSkip()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, locale);
    QFETCH(bool, withTime);
    QFETCH(QString, text);
    QFETCH(QDate, day);
    QFETCH(QTime, shown);
    // TZ is saved and replaced, and tzset makes the C library load the new zone, so local times
    // here follow the row's zone.
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    // The guard puts the old zone back when the slot returns, even when a failed check returns
    // early.
    const auto restoreZone = qScopeGuard([&] {
        qputenv("TZ", zoneBefore);
        tzset();
    });
    // The field holds 02:30 of the day before.
    const QDateTime current(day.addDays(-1), QTime(2, 30));
    // The day before has no clock change, so 02:30 there exists; only the day being read skips
    // time.
    QVERIFY(current.isValid());
    const std::optional<QDateTime> read = readDateTime(text, current, withTime, QLocale(locale));
    QVERIFY(read);
    QVERIFY(read->isValid());
    QCOMPARE(read->date(), day);
    QCOMPARE(read->time(), shown);
}

// QTEST_GUILESS_MAIN supplies main without a GUI; the moc include is needed for the Q_OBJECT class
// in this file.
QTEST_GUILESS_MAIN(tst_TypedInput)
#include "tst_typedinput.moc"
