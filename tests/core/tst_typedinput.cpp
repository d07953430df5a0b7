#include "util/TypedInput.h"

#include <QTest>

#include <cmath>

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
};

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
    QTest::newRow("too large for a double") << "en_US"
                                            << "1e400" << false << 0.0;
    QTest::newRow("empty") << "en_US"
                           << "" << false << 0.0;
    QTest::newRow("letters") << "en_US"
                             << "abc" << false << 0.0;
    QTest::newRow("trailing letters") << "en_US"
                                      << "12abc" << false << 0.0;
}

void tst_TypedInput::numbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(double, value);
    const std::optional<double> number = readNumber(text, QLocale(locale));
    QCOMPARE(number.has_value(), read);
    if (read)
        QCOMPARE(*number, value);
}

void tst_TypedInput::dates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const auto at = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min));
    };
    QTest::newRow("en_US date and time")
        << "en_US" << true << "12/15/2026 3:00 PM" << at(2026, 12, 15, 15, 0);
    QTest::newRow("en_US no space before PM")
        << "en_US" << true << "12/15/2026 3:00PM" << at(2026, 12, 15, 15, 0);
    QTest::newRow("en_US period by letter") << "en_US" << true << "3/5/2027 7:05 p" << at(2027, 3, 5, 19, 5);
    QTest::newRow("en_US lower case am") << "en_US" << true << "3/5/2027 12:30 am" << at(2027, 3, 5, 0, 30);
    QTest::newRow("en_US leading zeros") << "en_US" << false << "03/05/2027" << at(2027, 3, 5, 9, 0);
    QTest::newRow("en_US date keeps the hour") << "en_US" << false << "11/30/2026" << at(2026, 11, 30, 9, 0);
    QTest::newRow("en_US two-digit year") << "en_US" << false << "12/10/26" << at(2026, 12, 10, 9, 0);
    QTest::newRow("en_US date alone keeps the time")
        << "en_US" << true << "12/10/2026" << at(2026, 12, 10, 9, 0);
    QTest::newRow("en_US time alone keeps the day")
        << "en_US" << true << "4:15 PM" << at(2026, 12, 15, 16, 15);
    QTest::newRow("en_GB day first") << "en_GB" << true << "5/3/2027 17:05" << at(2027, 3, 5, 17, 5);
    QTest::newRow("de_DE dots") << "de_DE" << true << "10.12.2026 15:00" << at(2026, 12, 10, 15, 0);
    QTest::newRow("de_DE short year") << "de_DE" << false << "1.2.27" << at(2027, 2, 1, 9, 0);
    QTest::newRow("ja_JP year first") << "ja_JP" << true << "2027/3/5 7:05" << at(2027, 3, 5, 7, 5);
    QTest::newRow("no such day") << "en_US" << false << "2/30/2026" << QDateTime();
    QTest::newRow("day and month swapped in en_GB") << "en_GB" << false << "12/15/2026" << QDateTime();
    QTest::newRow("letters") << "en_US" << true << "tomorrow" << QDateTime();
    QTest::newRow("trailing text") << "de_DE" << false << "10.12.2026x" << QDateTime();
    QTest::newRow("empty") << "ja_JP" << true << "" << QDateTime();
}

void tst_TypedInput::dates()
{
    QFETCH(QString, locale);
    QFETCH(bool, withTime);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime current(QDate(2026, 12, 15), QTime(9, 0));
    const std::optional<QDateTime> read = readDateTime(text, current, withTime, QLocale(locale));
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected);
}

QTEST_GUILESS_MAIN(tst_TypedInput)
#include "tst_typedinput.moc"
