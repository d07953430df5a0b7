#include "model/Modules.h"
#include "theme/FocusRing.h"
#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSvgRenderer>
#include <QTest>
#include <QTextLayout>

using namespace nomira;

// The theme's look, fonts and symbols every screen depends on.
class tst_Theme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void styleSheetHasNoUnfilledToken();
    void fieldsKeepTheirRoom_data();
    void fieldsKeepTheirRoom();
    void toneColoursTheText_data();
    void toneColoursTheText();
    void toneChangeKeepsALaterFont();
    void interfaceFontResolves_data();
    void interfaceFontResolves();
    void monospacedFontResolves();
    void everyScriptDrawsFromTheThemesFaces_data();
    void everyScriptDrawsFromTheThemesFaces();
    void everyBundledIconDraws();
    void symbolsDrawInTheAskedColour();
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
    // Only the few controls that keep the sheet's drawing carry it: an application-wide sheet costs every
    // widget of the window.
    QVERIFY(qApp->styleSheet().isEmpty());
}

enum class FieldKind { common, plain, plainRinged, ownSurface, textEditor, editorSurface, checkBox };

void tst_Theme::fieldsKeepTheirRoom_data()
{
    QTest::addColumn<FieldKind>("kind");
    // Room around the content on each side (left, top) and the size hint's growth over a bare field.
    QTest::addColumn<QPoint>("inset");
    QTest::addColumn<QSize>("grown");
    QTest::newRow("one-line field") << FieldKind::common << QPoint(8, 6) << QSize(16, 12);
    QTest::newRow("plain field inside a box") << FieldKind::plain << QPoint(0, 0) << QSize(0, 0);
    QTest::newRow("plain field with its own ring")
        << FieldKind::plainRinged << QPoint(FocusRing::room, FocusRing::room)
        << QSize(2 * FocusRing::room, 2 * FocusRing::room);
    QTest::newRow("field with a surface of its own")
        << FieldKind::ownSurface << QPoint(7, 5) << QSize(14, 10);
    QTest::newRow("text editor") << FieldKind::textEditor << QPoint(8, 6) << QSize();
    QTest::newRow("editor with a surface of its own")
        << FieldKind::editorSurface << QPoint(13, 13) << QSize();
    QTest::newRow("check box without text") << FieldKind::checkBox << QPoint() << QSize(24, 16);
}

// Fields take the room around their text that layouts were made for: the border and padding of the common
// look, none for a plain field inside a box that shows its focus ring, the ring's room for a plain field
// that shows its own, and what a surface of their own asks.
void tst_Theme::fieldsKeepTheirRoom()
{
    QFETCH(FieldKind, kind);
    QFETCH(QPoint, inset);
    QFETCH(QSize, grown);
    QWidget window;
    if (kind == FieldKind::checkBox) {
        QCheckBox box(&window);
        QCOMPARE(box.sizeHint(), grown);
        return;
    }
    if (kind == FieldKind::textEditor || kind == FieldKind::editorSurface) {
        QPlainTextEdit editor(&window);
        if (kind == FieldKind::editorSurface)
            Theme::setSurface(&editor, {QColor(), Theme::line(), 6, 12, 12});
        window.resize(200, 100);
        editor.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(editor.contentsRect().topLeft(), inset);
        QCOMPARE(editor.viewport()->geometry().topLeft(), inset);
        return;
    }
    QLineEdit bare(&window);
    bare.setProperty("chrome", QStringLiteral("plain"));
    FocusRing::showOn(&bare, &window);
    QLineEdit field(&window);
    if (kind == FieldKind::plain || kind == FieldKind::plainRinged)
        field.setProperty("chrome", QStringLiteral("plain"));
    if (kind == FieldKind::plain)
        FocusRing::showOn(&field, &window);
    else if (kind == FieldKind::ownSurface)
        Theme::setSurface(&field, {QColor(), QColor(), 6, 7, 5});
    QCOMPARE(field.sizeHint() - bare.sizeHint(), grown);
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = QRect(0, 0, 200, 40);
    const QRect text = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    QCOMPARE(text.topLeft(), inset);
    QCOMPARE(text.bottomRight(), QPoint(199, 39) - inset);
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

void tst_Theme::everyScriptDrawsFromTheThemesFaces_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("outlined");
    const QList<std::pair<const char*, QString>> texts = {
        {"Japanese", QStringLiteral("請求書の送付 カタカナ ひらがな")},
        {"Chinese", QStringLiteral("发票已发送 請款單")},
        {"Korean", QStringLiteral("청구서를 보냈습니다")},
        {"Thai", QStringLiteral("ใบแจ้งหนี้ที่ส่งแล้ว")},
        {"Arabic", QStringLiteral("المرحلة الثانية (3 نسخ)")},
        {"Hebrew", QStringLiteral("חשבונית נשלחה")},
        {"Devanagari", QStringLiteral("क्षत्रिय नमस्ते")},
        {"emoji and symbols", QStringLiteral("☕ ✔ 😀 🎉 ★")},
    };
    for (const auto& [name, text] : texts) {
        // A weight a face lacks is emboldened from the regular outlines, which QRawFont does not return.
        QTest::addRow("%s, interface", name) << Theme::font(13) << text << true;
        QTest::addRow("%s, bold", name) << Theme::font(13, QFont::Bold) << text << false;
        QTest::addRow("%s, monospaced", name) << Theme::monoFont(12) << text << true;
    }
}

// Each script is drawn by one of the faces the theme names, never by the system's own pick, with real
// glyphs that have outlines: no box, no blank, and nothing a PDF could not embed.
void tst_Theme::everyScriptDrawsFromTheThemesFaces()
{
    QFETCH(QFont, font);
    QFETCH(QString, text);
    QFETCH(bool, outlined);
    const QStringList themeFaces =
        QStringList{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans Mono")} + Theme::fallbackFamilies();
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        const QRawFont face = run.rawFont();
        QVERIFY2(themeFaces.contains(face.familyName()), qPrintable(face.familyName()));
        for (const quint32 glyph : run.glyphIndexes()) {
            QVERIFY2(glyph != 0, qPrintable(face.familyName()));
            if (outlined && face.advancesForGlyphIndexes({glyph}).value(0).x() > 0 &&
                face.boundingRect(glyph).width() > 0)
                QVERIFY2(!face.pathForGlyph(glyph).isEmpty(), qPrintable(face.familyName()));
        }
    }
}

// Whichever symbol names a bundled drawing, the drawing shows.
void tst_Theme::everyBundledIconDraws()
{
    const QDir folder(QStringLiteral(":/icons"));
    const QStringList files = folder.entryList({QStringLiteral("*.svg")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& file : files) {
        QSvgRenderer renderer(folder.filePath(file));
        QVERIFY2(renderer.isValid(), qPrintable(file));
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(image.rect()));
        painter.end();
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        QVERIFY2(covered > 8, qPrintable(file));
    }
}

// The symbols every screen shows (the modules' own) draw in exactly the asked colour and have words for a
// screen reader; every symbol goes through the same drawing.
void tst_Theme::symbolsDrawInTheAskedColour()
{
    const QColor colour = Theme::accent();
    for (Module module : Modules::all()) {
        const QString symbol = Modules::info(module).icon;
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
