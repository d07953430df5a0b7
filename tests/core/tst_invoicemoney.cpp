// Invoice money adds up on the decimal values typed, and every other amount rounds the same way; money texts
// never show a signed zero; the Documents helpers keep files inside their folder and replace them atomically.
#include "model/InvoiceTotals.h"
#include "services/Documents.h"
#include "services/YearEndPackage.h"
#include "util/Format.h"
#include "util/Money.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using namespace nomira;

namespace {

// Clears any items a default Invoice may hold, so the invoice has exactly the given (quantity,
// price) lines and rate.
Invoice invoiceOf(const QList<QPair<double, double>>& lines, double taxRate)
{
    Invoice invoice;
    invoice.items.clear();
    for (const auto& [qty, price] : lines)
        invoice.items.push_back(LineItem{.qty = qty, .unitPrice = price});
    invoice.taxRate = taxRate;
    return invoice;
}

using Lines = QList<QPair<double, double>>;

} // namespace

class TestInvoiceMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a currency, the lines, a percent tax rate and the expected subtotal, tax and
    // total.
    void totalsAddUp_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("total");
        // 33.335 is 33.334999... in binary: rounding the binary value would give 33.33.
        QTest::newRow("thirds at 7.25 %")
            << "USD" << Lines{{3, 33.335}, {1, 100}} << 7.25 << 200.01 << 14.50 << 214.51;
        // 2 × 19.99 = 39.98 and 1.5 × 40.10 = 60.15 make 100.13; tax 100.13 × 8.875 % = 8.8865375
        // rounds to 8.89; total 109.02.
        QTest::newRow("cents and decimal rate")
            << "USD" << Lines{{2, 19.99}, {1.5, 40.10}} << 8.875 << 100.13 << 8.89 << 109.02;
        // An exact half cent rounds up to a whole cent.
        QTest::newRow("half cent up") << "USD" << Lines{{1, 0.005}} << 0.0 << 0.01 << 0.0 << 0.01;
        QTest::newRow("1.005 is a decimal half") << "USD" << Lines{{1, 1.005}} << 0.0 << 1.01 << 0.0 << 1.01;
        // 10.10 × 5 % = 0.505, a decimal half, goes away from zero to 0.51.
        QTest::newRow("tax rounds half away") << "USD" << Lines{{1, 10.10}} << 5.0 << 10.10 << 0.51 << 10.61;
        QTest::newRow("no lines") << "USD" << Lines{} << 20.0 << 0.0 << 0.0 << 0.0;
        // -20.005 rounds away from zero to -20.01, so the subtotal is 79.99; 7.999 tax rounds to
        // 8.00; total 87.99.
        QTest::newRow("negative line")
            << "USD" << Lines{{1, 100}, {1, -20.005}} << 10.0 << 79.99 << 8.0 << 87.99;
        // A negative quantity: -0.125 rounds away from zero to -0.13.
        QTest::newRow("credit note") << "USD" << Lines{{-1, 0.125}} << 0.0 << -0.13 << 0.0 << -0.13;
        // A negative rate gives negative tax, 5 % of 100 = -5.
        QTest::newRow("negative rate") << "USD" << Lines{{1, 100}} << -5.0 << 100.0 << -5.0 << 95.0;
        // The lines cancel, and the total must be a plain zero.
        QTest::newRow("sums to zero") << "USD" << Lines{{1, 5}, {1, -5}} << 10.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("fractional quantity") << "USD" << Lines{{2.5, 10}} << 0.0 << 25.0 << 0.0 << 25.0;
        // The product underflows toward zero and rounds to nothing.
        QTest::newRow("tiny values") << "USD" << Lines{{1e-300, 1e-300}} << 0.0 << 0.0 << 0.0 << 0.0;
        // Lines and tax round to the currency's minor unit: the whole yen, the fils of a dinar.
        QTest::newRow("half yen lines")
            << "JPY" << Lines{{3, 333.5}, {1, 0.5}} << 10.0 << 1002.0 << 100.0 << 1102.0;
        // The dinar has three minor digits: 1.2345 rounds to 1.235, its 5 % tax of 0.06175 rounds
        // to 0.062, and the total is 1.297.
        QTest::newRow("dinar to the fils") << "KWD" << Lines{{1, 1.2345}} << 5.0 << 1.235 << 0.062 << 1.297;
    }
    void totalsAddUp()
    {
        QFETCH(QString, currency);
        QFETCH(Lines, lines);
        QFETCH(double, taxRate);
        const InvoiceTotals totals = invoiceTotals(invoiceOf(lines, taxRate), currency);
        QTEST(totals.subtotal, "subtotal");
        QTEST(totals.tax, "tax");
        QTEST(totals.total, "total");
        // The total is the sum of the rounded subtotal and tax, so formatting their sum gives the
        // same text.
        QCOMPARE(money(totals.subtotal + totals.tax, currency, QLocale::c()),
                 money(totals.total, currency, QLocale::c()));
        // The lines, each rounded on its own, must add up to the subtotal as shown.
        double lineSum = 0;
        for (const auto& [qty, price] : lines)
            lineSum += lineAmount(LineItem{.qty = qty, .unitPrice = price}, currency);
        QCOMPARE(money(lineSum, currency, QLocale::c()), money(totals.subtotal, currency, QLocale::c()));
        // The total is never negative zero.
        QVERIFY(!std::signbit(totals.total) || totals.total != 0);
    }

    void hugeAndBrokenValuesStillGiveNumbers()
    {
        // 1e200 × 1e200 overflows, and the totals still come back, with an infinite total.
        const InvoiceTotals huge = invoiceTotals(invoiceOf({{1e200, 1e200}}, 10), u"USD");
        QVERIFY(std::isinf(huge.total));
        // A NaN quantity carries through to the total, with no crash or exception.
        const InvoiceTotals broken = invoiceTotals(invoiceOf({{qQNaN(), 1}}, 0), u"JPY");
        QVERIFY(std::isnan(broken.total));
    }

    // One rounding rule for every amount shown, exported or stored: the decimal the double stands for,
    // half away from zero, as the invoices round, to the currency's minor unit; sums add the units shown.
    void everyAmountRoundsTheInvoicesWay_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rounded");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("exported");
        // Each of these is just below the half cent in binary: rounding the binary value loses a cent.
        QTest::newRow("2.675") << "USD" << 2.675 << 2.68 << "$2.68"
                               << "2.68";
        QTest::newRow("24646.335") << "USD" << 24646.335 << 24646.34 << "$24,646.34"
                                   << "24646.34";
        QTest::newRow("1.005") << "USD" << 1.005 << 1.01 << "$1.01"
                               << "1.01";
        QTest::newRow("negative half") << "USD" << -2.675 << -2.68 << "-$2.68"
                                       << "-2.68";
        // Half to even would give 2.66.
        QTest::newRow("half after an even digit") << "USD" << 2.665 << 2.67 << "$2.67"
                                                  << "2.67";
        QTest::newRow("below the half") << "USD" << 2.6749 << 2.67 << "$2.67"
                                        << "2.67";
        // -0.004 rounds to zero and must come out as +0, not -0.
        QTest::newRow("rounds to zero from below") << "USD" << -0.004 << 0.0 << "$0.00"
                                                   << "0.00";
        // Thirteen whole digits and cents stay exact.
        QTest::newRow("largest held")
            << "USD" << 9999999999999.99 << 9999999999999.99 << "$9,999,999,999,999.99"
            << "9999999999999.99";
        // An amount far beyond what can be typed is still formatted in full.
        QTest::newRow("older file's huge amount")
            << "USD" << 1e20 << 1e20 << "$100,000,000,000,000,000,000.00"
            << "100000000000000000000.00";
        // Half to even would give ¥2.
        QTest::newRow("half a yen") << "JPY" << 2.5 << 3.0 << "¥3"
                                    << "3.00";
        // Yen from an older file that kept cents: .49 rounds down to the whole yen.
        QTest::newRow("yen an older file kept cents of")
            << "JPY" << 987654321.49 << 987654321.0 << "¥987,654,321"
            << "987654321.00";
        // A lower-case code is still treated as yen.
        QTest::newRow("yen in any case")
            << "jpy" << 1000000000000.4 << 1000000000000.0 << "¥1,000,000,000,000"
            << "1000000000000.00";
        // The Bahraini dinar also has three minor digits: 1.0005 rounds to 1.001; the display
        // shows the code and a no-break space.
        QTest::newRow("fils") << "BHD" << 1.0005 << 1.001 << "BHD\u00a01.001"
                              << "1.001";
        QTest::newRow("whole dinars keep their fils") << "KWD" << 5.0 << 5.0 << "KWD\u00a05.000"
                                                      << "5.000";
        // The rupiah rounds to two digits here, 0.875 becoming 0.88.
        QTest::newRow("rupiah keep two digits")
            << "IDR" << 1111096296296.875 << 1111096296296.88 << "IDR\u00a01,111,096,296,296.88"
            << "1111096296296.88";
    }
    void everyAmountRoundsTheInvoicesWay()
    {
        QFETCH(QString, currency);
        QFETCH(double, amount);
        QFETCH(double, rounded);
        // As the rows show, 0 for JPY, 3 for BHD and KWD, 2 for USD and IDR.
        const int digits = minorUnitDigits(currency);
        QCOMPARE(roundedTo(amount, digits), rounded);
        // The rounded value carries a minus sign only when the expected result is negative.
        QVERIFY(!std::signbit(roundedTo(amount, digits)) || rounded < 0);
        const QLocale english(QStringLiteral("en_US"));
        QTEST(money(amount, currency, english), "shown");
        // The export field keeps at least two decimals, "3.00" for yen, and three for dinars.
        QTEST(YearEndPackage::amountField(amount, currency), "exported");
        // An invoice line of that price rounds the same way, and so does a sum of one.
        QCOMPARE(money(lineAmount(LineItem{.qty = 1, .unitPrice = amount}, currency), currency, english),
                 money(amount, currency, english));
        // A sum of one amount equals that amount rounded.
        MoneySum sum(currency);
        sum.add(amount);
        QCOMPARE(sum.value(), rounded);
    }

    void sumsAddTheUnitsShown()
    {
        // Each add is rounded to the minor unit before it counts.
        MoneySum sum(u"USD");
        for (int i = 0; i < 3; ++i)
            sum.add(0.335);
        // Each shows 0.34: the total is 1.02, not the 1.01 their sum would show.
        QCOMPARE(sum.value(), 1.02);
        // Each shows ¥1: the total is ¥3, not the ¥2 of 1.5.
        MoneySum yen(u"JPY");
        for (int i = 0; i < 3; ++i)
            yen.add(0.5);
        QCOMPARE(yen.value(), 3.0);
        // Adding 0.1 ten times in binary gives 0.9999999999999999; adding the shown cents gives
        // exactly 1.0.
        MoneySum tenths(u"USD");
        for (int i = 0; i < 10; ++i)
            tenths.add(0.1);
        QCOMPARE(money(tenths.value(), QStringLiteral("USD"), QLocale(QStringLiteral("en_US"))),
                 QStringLiteral("$1.00"));
        QCOMPARE(tenths.value(), 1.0);
    }

    // An invoice holds its money exactly while every amount of it stays below 10^13.
    void invoiceFiguresHeldExactly_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<bool>("held");
        QTest::newRow("ordinary") << Lines{{3, 33.335}, {1.5, 40.10}} << 8.875 << true;
        // The largest total held: just below 10^13.
        QTest::newRow("largest total") << Lines{{1, 9999999999999.99}} << 0.0 << true;
        // 1e7 × 1e7 = 1e14, past the limit.
        QTest::newRow("product past the limit") << Lines{{1e7, 1e7}} << 0.0 << false;
        // Each line fits, but 6e12 + 6e12 = 1.2e13 does not.
        QTest::newRow("sum past the limit") << Lines{{1, 6e12}, {1, 6e12}} << 0.0 << false;
        // 9e12 plus 20 % tax is 1.08e13.
        QTest::newRow("tax takes the total past it") << Lines{{1, 9e12}} << 20.0 << false;
        QTest::newRow("price the user cannot type") << Lines{{1, 1e308}} << 0.0 << false;
        // NaN is never held.
        QTest::newRow("not a number") << Lines{{qQNaN(), 1}} << 0.0 << false;
    }
    void invoiceFiguresHeldExactly()
    {
        QFETCH(Lines, lines);
        QFETCH(double, taxRate);
        QTEST(invoiceFiguresHeld(invoiceOf(lines, taxRate), u"USD"), "held");
    }

    void moneyNeverShowsSignedZero_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        // Negative zero formats without a sign.
        QTest::newRow("negative zero") << -0.0 << "USD"
                                       << "en_US"
                                       << "$0.00";
        QTest::newRow("rounds to zero") << -0.004 << "USD"
                                        << "en_US"
                                        << "$0.00";
        // In de_DE the euro comes after the amount, behind a no-break space.
        QTest::newRow("euro in German") << -0.001 << "EUR"
                                        << "de_DE"
                                        << "0,00\u00A0€";
        // One whole cent below zero keeps its minus.
        QTest::newRow("a real minus stays") << -0.01 << "USD"
                                            << "en_US"
                                            << "-$0.01";
        // With an empty code, only the sign check applies, since no exact text is expected.
        QTest::newRow("unknown code falls back") << -0.0 << ""
                                                 << "en_US"
                                                 << "";
    }
    void moneyNeverShowsSignedZero()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        const QString text = money(amount, currency, QLocale(locale));
        // A minus may show only when the amount rounds to at least one cent below zero, -0.005
        // being the boundary.
        QVERIFY2(!text.contains(u'-') || amount <= -0.005, qPrintable(text));
        if (!shown.isEmpty())
            QCOMPARE(text, shown);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "INV-0007"
                               << "INV-0007";
        // Path separators become underscores and leading dots are dropped: "../x" becomes "_x".
        QTest::newRow("climbs out") << "../x"
                                    << "_x";
        QTest::newRow("folder") << "a/b"
                                << "a_b";
        QTest::newRow("hidden") << ".hidden"
                                << "hidden";
        // When nothing usable is left, the fallback name is used.
        QTest::newRow("only dots") << ".."
                                   << "invoice";
        QTest::newRow("empty") << ""
                               << "invoice";
        // Spaces, inner dots and non-ASCII letters are kept.
        QTest::newRow("spaces and letters") << "Rechnung Nr. 5 für Jörg"
                                            << "Rechnung Nr. 5 für Jörg";
        // Backslash and colon are replaced, just as a slash is.
        QTest::newRow("backslash and colon") << "C:\\x"
                                             << "C__x";
        // The literal ends at its embedded NUL when it becomes the row's QString, so "a\nb" is
        // tested and its newline becomes an underscore.
        QTest::newRow("control characters") << "a\nb\0c"
                                            << "a_b";
    }
    void safeFileNames()
    {
        QFETCH(QString, number);
        QTEST(Documents::safeFileName(number, QStringLiteral("invoice")), "name");
    }

    void documentsFolderAndItsDisplayForm()
    {
        // A path under home is shown with ~.
        QCOMPARE(Documents::displayPath(QDir::homePath() + QStringLiteral("/Documents/Nomira")),
                 QStringLiteral("~/Documents/Nomira"));
        // A folder that only shares home's prefix, such as a "homex", is not shortened and is
        // shown as a cleaned absolute path.
        QCOMPARE(Documents::displayPath(QDir::homePath() + QStringLiteral("x/Documents")),
                 QDir::cleanPath(QDir::homePath() + QStringLiteral("x/Documents")));
        // Paths outside home stay as they are.
        QCOMPARE(Documents::displayPath(QStringLiteral("/srv/docs")), QStringLiteral("/srv/docs"));
        QVERIFY(Documents::invoicesFolder().endsWith(QStringLiteral("/Nomira/Invoices")));
        QVERIFY(Documents::invoicesFolder().startsWith(Documents::folder()));
        // The year-end folder is named after the year.
        QCOMPARE(Documents::yearEndFolder(2026),
                 Documents::folder() + QStringLiteral("/Nomira/Year-End-2026"));
    }

    void writeFileIsAtomic()
    {
        // The temporary folder is removed with its contents at the end of the test.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/file.pdf"));
        // An empty optional means success; the missing a/b folders are created on the way.
        QVERIFY(!Documents::writeFile(path, "first"));
        // The second write replaces the first.
        QVERIFY(!Documents::writeFile(path, "second"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        file.close();

        // A write that fails half way (the file size limit, which binds root too) keeps the old file whole.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The file size limit is lowered to 16 bytes. SIGXFSZ is ignored, so the write fails with
        // an error and the process is not killed.
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit saved = limit;
        limit.rlim_cur = 16;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        // 4096 bytes is past the 16-byte limit.
        const auto failure = Documents::writeFile(path, QByteArray(4096, 'x'));
        // The limit and the handler are restored before any check, because a failing QCOMPARE
        // returns at once and would leave them in place.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content is whole.
        QCOMPARE(file.readAll(), QByteArray("second"));
        // No temporary file is left beside the target.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b"))).entryList(QDir::Files), QStringList{"file.pdf"});

        // A path whose folder is a file fails with a reason.
        QVERIFY(Documents::writeFile(dir.filePath(QStringLiteral("a/b/file.pdf/x")), "y").has_value());
    }
};

QTEST_GUILESS_MAIN(TestInvoiceMoney)
#include "tst_invoicemoney.moc"
