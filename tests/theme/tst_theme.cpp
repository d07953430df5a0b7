#include "model/Modules.h"
#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTest>

using namespace nomira;

// The style sheet, fonts and symbols every screen depends on.
class tst_Theme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void styleSheetHasNoUnfilledToken();
    void toneColoursTheText_data();
    void toneColoursTheText();
    void toneChangeKeepsALaterFont();
    void interfaceFontResolves_data();
    void interfaceFontResolves();
    void monospacedFontResolves();
    void everySymbolDrawsInTheAskedColour();
    void everyModuleSymbolIsInTheTable();
    void unknownSymbolDrawsNothing();
};

void tst_Theme::initTestCase()
{
    Theme::apply(*qApp);
}

void tst_Theme::styleSheetHasNoUnfilledToken()
{
    const QString sheet = Theme::styleSheet();
    QVERIFY2(!sheet.contains(u'%'), qPrintable(sheet));
    QCOMPARE(qApp->styleSheet(), sheet);
}

void tst_Theme::toneColoursTheText_data()
{
    QTest::addColumn<Theme::Tone>("tone");
    QTest::newRow("muted") << Theme::Tone::muted;
    QTest::newRow("faint") << Theme::Tone::faint;
    QTest::newRow("good") << Theme::Tone::good;
    QTest::newRow("bad") << Theme::Tone::bad;
}

void tst_Theme::toneColoursTheText()
{
    QFETCH(Theme::Tone, tone);
    QLabel label(QStringLiteral("Label"));
    Theme::setTone(&label, tone);
    label.ensurePolished();
    // The style sheet writes colours with 8-bit channels.
    const QColor expected = Theme::color(tone);
    const QColor shown = label.palette().color(QPalette::WindowText);
    QCOMPARE(shown.rgba(), expected.rgba());
}

// A tone changed once the label is polished recolours it and keeps a font set since (a monospaced time).
void tst_Theme::toneChangeKeepsALaterFont()
{
    QLabel label(QStringLiteral("10:30"));
    label.setFont(Theme::font(13));
    label.ensurePolished();
    const QFont later = Theme::monoFont(12);
    label.setFont(later);
    for (Theme::Tone tone : {Theme::Tone::muted, Theme::Tone::bad}) {
        Theme::setTone(&label, tone);
        QCOMPARE(label.font(), later);
        QCOMPARE(label.palette().color(QPalette::WindowText).rgba(), Theme::color(tone).rgba());
    }
}

void tst_Theme::interfaceFontResolves_data()
{
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("weight");
    QTest::newRow("13 regular") << 13.0 << int(QFont::Normal);
    QTest::newRow("13 semibold") << 13.0 << int(QFont::DemiBold);
    QTest::newRow("12 medium") << 12.0 << int(QFont::Medium);
    QTest::newRow("10.5 semibold") << 10.5 << int(QFont::DemiBold);
}

void tst_Theme::interfaceFontResolves()
{
    QFETCH(qreal, size);
    QFETCH(int, weight);
    const QFont font = Theme::font(size, QFont::Weight(weight));
    const QFontInfo info(font);
    QCOMPARE(info.family(), QStringLiteral("Inter"));
    QCOMPARE(info.weight(), weight);
    // A real face has glyphs for letters: a fallback box font would not.
    QVERIFY(QFontMetrics(font).inFont(u'a'));
    QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Nomira")) > 0);
}

void tst_Theme::monospacedFontResolves()
{
    const QFontInfo info(Theme::monoFont(12));
    QCOMPARE(info.family(), QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(info.fixedPitch());
    const QFontMetrics metrics(Theme::monoFont(12));
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1111")),
             metrics.horizontalAdvance(QStringLiteral("8888")));
}

void tst_Theme::everySymbolDrawsInTheAskedColour()
{
    const QColor colour = Theme::accent();
    const QStringList symbols = Icons::symbols();
    QVERIFY(!symbols.isEmpty());
    for (const QString& symbol : symbols) {
        const QImage image =
            Icons::pixmap(symbol, 24, colour).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(symbol));
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++covered;
                    QVERIFY2(qAbs(pixel.red() - colour.red()) <= 1 &&
                                 qAbs(pixel.green() - colour.green()) <= 1 &&
                                 qAbs(pixel.blue() - colour.blue()) <= 1,
                             qPrintable(symbol));
                }
            }
        }
        QVERIFY2(covered > 8, qPrintable(symbol));
        QVERIFY2(!Icons::description(symbol).isEmpty(), qPrintable(symbol));
    }
}

void tst_Theme::everyModuleSymbolIsInTheTable()
{
    for (Module module : Modules::all())
        QVERIFY2(Icons::has(Modules::info(module).icon), qPrintable(Modules::info(module).icon));
}

void tst_Theme::unknownSymbolDrawsNothing()
{
    QVERIFY(!Icons::has(QStringLiteral("no.such.symbol")));
    QVERIFY(Icons::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::white).isNull());
    QVERIFY(Icons::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
}

QTEST_MAIN(tst_Theme)
#include "tst_theme.moc"
