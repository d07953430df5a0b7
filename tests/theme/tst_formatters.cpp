/*
 * Checks the money, unit-price, short-date and short-time formatters against exact strings in
 * fixed locales. Each data-driven slot gets its rows from the matching _data table, builds a
 * QLocale from the row's name and compares. Dates and times also pass through Date::fromDateTime,
 * so both overloads must give the same text. main sets TZ to New York and calls tzset before Qt
 * starts, and the rows given in UTC rely on that. followsTheDefaultLocale changes the process-wide
 * default locale and leaves it at en_US.
 */
#include "util/Format.h"

#include <QTest>

#include <ctime>

using namespace nomira;

// Amounts, days and times in fixed locales. The process runs in New York time, so the day and hour of
// a moment depend on the local zone, as the user sees them.
class tst_Formatters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs each private slot as a test, and a slot named x_data supplies the rows that x
    // then fetches one at a time.
    void money_data();
    void money();
    void unitPrice_data();
    void unitPrice();
    void shortDate_data();
    void shortDate();
    void shortTime_data();
    void shortTime();
    void followsTheDefaultLocale();
};

void tst_Formatters::money_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // The expected texts pin every character, so separators, sign placement and no-break spaces
    // must match exactly, not just look alike.
    QTest::newRow("grouping and two decimals") << "en_US" << 1234.5 << "USD"
                                               << "$1,234.50";
    QTest::newRow("negative") << "en_US" << -20.0 << "USD"
                              << "-$20.00";
    QTest::newRow("zero") << "en_US" << 0.0 << "USD"
                          << "$0.00";
    QTest::newRow("more decimals are rounded") << "en_US" << 1234.567 << "USD"
                                               << "$1,234.57";
    QTest::newRow("another currency's sign") << "en_US" << 1234.5 << "EUR"
                                             << "€1,234.50";
    // The digits of the currency's minor unit, every amount alike: none for the yen, three for the dinar.
    QTest::newRow("whole yen") << "en_US" << 1234.0 << "JPY"
                               << "¥1,234";
    // Half a yen rounds up here: 987654321.5 becomes 987654322.
    QTest::newRow("yen fractions round to the yen") << "en_US" << 987654321.5 << "JPY"
                                                    << "¥987,654,322";
    // A value above a trillion still keeps every digit, and .87 rounds the last one up:
    // 1111096296296.87 shows as 1.111.096.296.297.
    QTest::newRow("yen in German") << "de_DE" << 1111096296296.87 << "JPY"
                                   << "1.111.096.296.297\u00a0¥";
    // en_US has no dinar sign, so the code stands before the amount after a no-break space, and
    // the amount is cut to three places.
    QTest::newRow("three digits for the dinar") << "en_US" << 1.2345 << "KWD"
                                                << "KWD\u00a01.235";
    QTest::newRow("whole dinars show their fils") << "en_US" << 7.0 << "BHD"
                                                  << "BHD\u00a07.000";
    QTest::newRow("German order and separators") << "de_DE" << 1234.5 << "USD"
                                                 << "1.234,50\u00a0$";
    QTest::newRow("German negative") << "de_DE" << -20.0 << "EUR"
                                     << "-20,00\u00a0€";
    // The C locale uses no grouping and puts a no-break space between sign and digits.
    QTest::newRow("C locale") << "C" << 1234.5 << "USD"
                              << "$\u00a01234.50";
    // For a refused code the result is the bare number with two decimals, with no sign and no
    // grouping.
    QTest::newRow("refused code falls back") << "en_US" << 1234.5 << "US"
                                             << "1234.50";
    // Under de_DE, -3.1 still comes out as -3.10 with a dot, so the fallback does not follow the
    // locale's separators.
    QTest::newRow("fallback ignores the locale") << "de_DE" << -3.1 << "€"
                                                 << "-3.10";
}

void tst_Formatters::money()
{
    QFETCH(QString, locale);
    QFETCH(double, amount);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // This is the overload that takes an explicit locale; the default-locale form is checked in
    // followsTheDefaultLocale.
    QCOMPARE(nomira::money(amount, code, QLocale(locale)), expected);
}

void tst_Formatters::unitPrice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // Unit prices keep at least the currency's digits and may show more: 0.125 keeps its third
    // digit, while 1234.56789 is cut to four places and rounded to 1234.5679.
    QTest::newRow("whole cents keep two digits") << "en_US" << 10.0 << "USD"
                                                 << "$10.00";
    QTest::newRow("a fraction of a cent") << "en_US" << 0.125 << "USD"
                                          << "$0.125";
    QTest::newRow("four digits at most") << "en_US" << 1234.56789 << "USD"
                                         << "$1,234.5679";
    QTest::newRow("two-digit currency") << "en_US" << 2500000.0 << "IDR"
                                        << "IDR 2,500,000.00";
    QTest::newRow("whole yen") << "en_US" << 2500.0 << "JPY"
                               << "¥2,500";
    // The yen normally shows no decimals, but a unit price of 12.5 keeps its half.
    QTest::newRow("a fraction of a yen") << "en_US" << 12.5 << "JPY"
                                         << "¥12.5";
    QTest::newRow("three-digit currency keeps three") << "en_US" << 1.25 << "KWD"
                                                      << "KWD\u00a01.250";
    QTest::newRow("German separators") << "de_DE" << 0.0125 << "EUR"
                                       << "0,0125 €";
    // -0.00001 rounds to zero and shows without a minus sign.
    QTest::newRow("negative that rounds to zero") << "en_US" << -0.00001 << "USD"
                                                  << "$0.00";
    QTest::newRow("refused code falls back") << "en_US" << 0.125 << "US"
                                             << "0.125";
    // The fallback still pads 3.1 to two decimals, as money does.
    QTest::newRow("fallback keeps two digits") << "en_US" << 3.1 << "US"
                                               << "3.10";
}

void tst_Formatters::unitPrice()
{
    QFETCH(QString, locale);
    QFETCH(double, amount);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(nomira::unitPrice(amount, code, QLocale(locale)), expected);
}

void tst_Formatters::shortDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");

    // Built in local time at mid-afternoon, so the day does not depend on any zone conversion.
    const QDateTime march5(QDate(2025, 3, 5), QTime(15, 15));
    QTest::newRow("en_US") << "en_US" << march5 << "Mar 5, 2025";
    QTest::newRow("de_DE") << "de_DE" << march5 << "5. März 2025";
    // The pt_BR pattern holds literal words in quotes, and these must come out as plain text
    // without the quotes.
    QTest::newRow("quoted words in the pattern") << "pt_BR" << march5 << "5 de mar. de 2025";
    QTest::newRow("C locale") << "C" << march5 << "Mar 5, 2025";
    // 23:59 in New York is already the next day in UTC.
    QTest::newRow("just before midnight, local day")
        << "en_US" << QDateTime(QDate(2025, 3, 6), QTime(4, 59), Qt::UTC) << "Mar 5, 2025";
}

void tst_Formatters::shortDate()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(nomira::shortDate(moment, QLocale(locale)), expected);
    // Date::fromDateTime must land on the same local day, including the UTC row that is still the
    // previous evening in New York.
    QCOMPARE(nomira::shortDate(Date::fromDateTime(moment), QLocale(locale)), expected);
}

void tst_Formatters::shortTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");

    // Seconds are 42 so the rows show that the short time drops them.
    const QDateTime quarterPastThree(QDate(2025, 3, 5), QTime(15, 15, 42));
    // The locale data puts a narrow no-break space before the day period.
    QTest::newRow("12-hour clock, no seconds") << "en_US" << quarterPastThree << "3:15\u202fPM";
    QTest::newRow("24-hour clock") << "de_DE" << quarterPastThree << "15:15";
    // 04:59 UTC less the five hours of New York standard time gives 23:59 of the previous local
    // day.
    QTest::newRow("stored form, local zone")
        << "de_DE" << QDateTime(QDate(2025, 3, 6), QTime(4, 59), Qt::UTC) << "23:59";
}

void tst_Formatters::shortTime()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(nomira::shortTime(moment, QLocale(locale)), expected);
    // The Date overload must give the same hour and minute as the QDateTime one, including for the
    // UTC row.
    QCOMPARE(nomira::shortTime(Date::fromDateTime(moment), QLocale(locale)), expected);
}

void tst_Formatters::followsTheDefaultLocale()
{
    const QDateTime moment(QDate(2025, 3, 5), QTime(15, 15));
    // The overloads without a locale take the default locale, so changing it between calls changes
    // their output.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QCOMPARE(nomira::money(1234.5, QStringLiteral("EUR")), QStringLiteral("1.234,50\u00a0€"));
    QCOMPARE(nomira::shortTime(moment), QStringLiteral("15:15"));
    // Switching back to en_US shows that the same calls follow the new default at once; it also
    // leaves the process in en_US.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QCOMPARE(nomira::money(1234.5, QStringLiteral("EUR")), QStringLiteral("€1,234.50"));
    QCOMPARE(nomira::shortDate(moment), QStringLiteral("Mar 5, 2025"));
}

int main(int argc, char* argv[])
{
    // TZ is set and tzset called before the application or any time conversion, so the C library's
    // local zone is New York for every row.
    qputenv("TZ", "America/New_York");
    tzset();
    QCoreApplication app(argc, argv);
    tst_Formatters test;
    // qExec runs each slot of the object and passes the command line on, so single tests or rows
    // can be chosen from it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formatters.moc"
