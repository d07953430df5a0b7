/*
 * Defines the dark theme's colour tokens, each a function-local constant, and derives from them
 * the contrast-checked text colours, the application palette, the control style sheet and the
 * surfaces widgets draw. Colour maths (luminance, contrast, compositing a translucent colour over
 * an opaque one) lets faintText() and readableOver() search for the least lightening that reaches
 * a contrast aim. Widgets get colour through setTone() or setTextColor(), which write palette
 * brushes. The "tone", "themeSurface" and "chrome" properties are read back by the style sheet's
 * selectors and by surface(). apply() installs style, palette and font for the whole application,
 * while styleSheet() is set on single controls.
 */
#include "theme/Theme.h"

#include "theme/FocusRing.h"
#include "theme/ShapedLabel.h"

#include "theme/ThemeStyle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace nomira::Theme {

namespace {

// White at the given opacity: the translucent tokens (lines, text tones) are white over whatever
// fill lies beneath them.
QColor white(qreal opacity)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, float(opacity));
}

// Components run from 0 to 1; the colour is opaque unless an opacity is given.
QColor srgb(float red, float green, float blue, float opacity = 1.0f)
{
    return QColor::fromRgbF(red, green, blue, opacity);
}

// A colour as the style sheet writes it.
QString css(const QColor& color)
{
    // Alpha goes out as QColor::alpha(), from 0 to 255, so a token such as white(0.56) is written
    // with alpha 143.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The relative luminance of an opaque sRGB colour.
double luminance(const QColor& color)
{
    // The sRGB transfer curve: a channel at or below 0.04045 is divided by 12.92, and one above it
    // follows the 2.4 power curve.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weighted sum of the linear channels. Alpha is ignored, so a translucent colour must
    // first be made opaque with composed().
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The name written to the "tone" property and matched by the generated sheet's *[tone=...] rules;
// it must stay in step with color().
const char* toneName(Tone tone)
{
    switch (tone) {
    case Tone::text:
        return "text";
    case Tone::muted:
        return "muted";
    case Tone::faint:
        return "faint";
    case Tone::accent:
        return "accent";
    case Tone::good:
        return "good";
    case Tone::warn:
        return "warn";
    case Tone::bad:
        return "bad";
    }
    // Reached only for a value outside the enumerators; it falls back to the text tone.
    return "text";
}

} // namespace

// The order of the arguments does not matter, since the lighter one always goes on top. Black and
// white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
double contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// A straight alpha blend per sRGB channel; the alpha of `under` is ignored and the result is
// opaque. For example, line() (white at 0.075) over a fill channel f gives f + 0.075·(1 − f).
QColor composed(const QColor& over, const QColor& under)
{
    const float alpha = over.alphaF();
    const auto mix = [alpha](float top, float bottom) { return top * alpha + bottom * (1.0f - alpha); };
    return QColor::fromRgbF(mix(over.redF(), under.redF()), mix(over.greenF(), under.greenF()),
                            mix(over.blueF(), under.blueF()));
}

// The tone is composed first, so contrast is measured on what is actually drawn. White is then
// blended over that result in 1% steps until the ratio reaches the aim or white is fully opaque.
// The last blend is returned either way, so a fill too light to reach the aim yields the whitest
// blend tried.
QColor readableOver(const QColor& tone, const QColor& fill)
{
    // A little over 4.5: drawn in 8-bit channels over a blended fill, the pixels lose some of it.
    constexpr double aim = 4.6;
    const QColor shown = composed(tone, fill);
    QColor lighter = shown;
    for (float toWhite = 0.01f; toWhite <= 1 && contrast(lighter, fill) < aim; toWhite += 0.01f)
        lighter = composed(QColor::fromRgbF(1.0f, 1.0f, 1.0f, toWhite), shown);
    return lighter;
}

// The soft accent made opaque over the pane, so that contrast() and readableOver() can measure
// text against it.
QColor selectedFill(const QColor& pane)
{
    return composed(accentSoft(), pane);
}

// Function-local statics: built on first read, once, also when two threads read at the same time.
const QColor& bg()
{
    static const QColor c = srgb(0.094f, 0.094f, 0.106f);
    return c;
}
const QColor& panel()
{
    static const QColor c = srgb(0.133f, 0.133f, 0.149f);
    return c;
}
const QColor& panelAlt()
{
    static const QColor c = srgb(0.165f, 0.165f, 0.184f);
    return c;
}
const QColor& raised()
{
    static const QColor c = srgb(0.2f, 0.2f, 0.22f);
    return c;
}
const QColor& line()
{
    static const QColor c = white(0.075);
    return c;
}
const QColor& accent()
{
    static const QColor c = srgb(0.957f, 0.58f, 0.518f);
    return c;
}
const QColor& accentSoft()
{
    static const QColor c = srgb(0.957f, 0.58f, 0.518f, 0.18f);
    return c;
}
const QColor& text()
{
    static const QColor c = white(0.92);
    return c;
}
const QColor& muted()
{
    static const QColor c = white(0.56);
    return c;
}
const QColor& faint()
{
    static const QColor c = white(0.34);
    return c;
}
const QColor& faintText()
{
    // The lambda runs once, on the first call. It raises the opacity in steps of 0.01 from faint's
    // own until white composed over panelAlt reaches 4.5:1 there, or until the opacity reaches 1.
    static const QColor c = [] {
        // The lightest fill text sits on is the card's; over it the ratio is lowest.
        qreal opacity = faint().alphaF();
        while (opacity < 1 && contrast(composed(white(opacity), panelAlt()), panelAlt()) < 4.5)
            opacity += 0.01;
        return white(opacity);
    }();
    return c;
}
const QColor& good()
{
    static const QColor c = srgb(0.49f, 0.83f, 0.56f);
    return c;
}
const QColor& warn()
{
    static const QColor c = srgb(0.98f, 0.74f, 0.36f);
    return c;
}
const QColor& bad()
{
    static const QColor c = srgb(0.96f, 0.45f, 0.45f);
    return c;
}

// Tone::faint maps to faintText() and not to faint(), so text given that tone reads at the
// body-text ratio.
const QColor& color(Tone tone)
{
    switch (tone) {
    case Tone::text:
        return text();
    case Tone::muted:
        return muted();
    case Tone::faint:
        return faintText();
    case Tone::accent:
        return accent();
    case Tone::good:
        return good();
    case Tone::warn:
        return warn();
    case Tone::bad:
        return bad();
    }
    return text();
}

// The property feeds the style sheet's tone rules and the palette covers drawing done without a
// sheet; both carry the same colour.
void setTone(QWidget* widget, Tone tone)
{
    widget->setProperty("tone", QString::fromLatin1(toneName(tone)));
    setTextColor(widget, color(tone));
}

// Brushes are cached by their 8-bit RGBA value, so colours that differ only below 8 bits share one
// brush. The cache only grows: it gains one entry for each distinct colour ever passed in.
void setTextColor(QWidget* widget, const QColor& color)
{
    // One brush per colour, shared by every entry of every widget in it: a colour set as such makes a brush
    // of each entry's own, nine per widget, held as long as the widget.
    static QHash<QRgb, QBrush> brushes;
    // With 8-bit channels, as the colours of every other themed text.
    const QRgb rgba = color.rgba();
    auto brush = brushes.constFind(rgba);
    if (brush == brushes.constEnd())
        brush = brushes.insert(rgba, QBrush(QColor::fromRgba(rgba)));
    // Every state, disabled too: a toned caption keeps its colour when its control is turned off.
    QPalette colours = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            colours.setBrush(group, role, *brush);
    // This overrides the application palette's faint disabled text for this widget alone.
    widget->setPalette(colours);
}

namespace {
// The dynamic property that holds a Surface in a QVariant. setSurface() writes it and surface()
// reads it first.
const char* const surfaceProperty = "themeSurface";
} // namespace

// The border is line() composed over panelAlt in advance, so it is drawn as an opaque colour. The
// radius is 10 and there is no padding.
Surface cardSurface()
{
    return {panelAlt(), composed(line(), panelAlt()), 10};
}

// ThemeStyle reads this property when it paints, places and sizes the widget. WA_StyledBackground
// makes Qt ask the style to draw the background (PE_Widget) at all.
void setSurface(QWidget* widget, const Surface& surface)
{
    widget->setProperty(surfaceProperty, QVariant::fromValue(surface));
    widget->setAttribute(Qt::WA_StyledBackground);
    // A frame places its content inside the border and padding the style reports.
    if (auto* frame = qobject_cast<QFrame*>(widget))
        frame->setFrameStyle(frame->frameStyle());
    widget->update();
}

// Lookup order: a surface set on the widget wins; otherwise only text fields get one, chosen by
// their parent and their "chrome" property; every other widget gets none.
std::optional<Surface> surface(const QWidget* widget)
{
    if (!widget)
        return std::nullopt;
    const QVariant own = widget->property(surfaceProperty);
    if (own.isValid())
        return own.value<Surface>();
    // Spin boxes and combo boxes are not fields in this check; only the line edit inside them is,
    // and the holder test catches that case.
    const bool field = qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
                       qobject_cast<const QPlainTextEdit*>(widget);
    if (!field)
        return std::nullopt;
    const QWidget* holder = widget->parentWidget();
    // An empty Surface: invalid fill and border, zero radius and padding. The inner editor draws
    // nothing, so the frame of the box that holds it shows through.
    if (qobject_cast<const QAbstractSpinBox*>(holder) || qobject_cast<const QComboBox*>(holder))
        return Surface{};
    // A plain field keeps its text clear of the ring drawn over its edge, unless the ring is on its box.
    if (widget->property("chrome").toString() == u"plain") {
        // When the ring is drawn on the enclosing box, the text has nothing to keep clear of, so
        // the padding drops to zero.
        const int room = FocusRing::shownOnFrame(widget) ? 0 : FocusRing::room;
        return Surface{.paddingX = room, .paddingY = room};
    }
    // This matches the style sheet's field rule: bg fill, line border, radius 6, padding 7 across
    // and 5 down (the designated order is fill, border, radius, paddingX, paddingY).
    return Surface{bg(), line(), 6, 7, 5};
}

const QStringList& fallbackFamilies()
{
    // Installed by scripts/setup. Japanese comes before Chinese: a Han character both faces have takes
    // the Japanese form.
    static const QStringList families = {
        QStringLiteral("DejaVu Sans"), QStringLiteral("Lohit Devanagari"),    QStringLiteral("Loma"),
        QStringLiteral("IPAGothic"),   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Symbola"),
    };
    return families;
}

// The size is set in points, converted at 72 points per 96 logical pixels, so font(13) asks for
// 9.75 points.
QFont font(qreal pixelSize, QFont::Weight weight)
{
    QFont f(QStringLiteral("Inter"));
    // Inter comes first, then the fallback faces in their listed order, for characters Inter
    // lacks. The SansSerif hint guides the system's choice after those.
    f.setFamilies(QStringList{QStringLiteral("Inter")} + fallbackFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize(pixelSize));
    f.setWeight(weight);
    return f;
}

QFont capsFont(qreal pixelSize, QFont::Weight weight, qreal tracking)
{
    QFont f = font(pixelSize, weight);
    f.setCapitalization(QFont::AllUppercase);
    // AbsoluteSpacing adds `tracking` pixels between letters; it is not a percentage of the normal
    // spacing.
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QFont monoFont(qreal pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setFamilies(QStringList{QStringLiteral("DejaVu Sans Mono")} + fallbackFamilies());
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(pointSize(pixelSize));
    return f;
}

// For example, 13-pixel text gets a 16-pixel symbol (15.6, rounded).
int symbolSize(qreal fontPixelSize)
{
    return qRound(fontPixelSize * 1.2);
}

QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, Tone tone, QWidget* parent)
{
    // Built as a ShapedLabel and returned as a QLabel. PlainText keeps markup-like characters in
    // the text from being read as rich text.
    auto* line = new ShapedLabel(text, parent);
    line->setTextFormat(Qt::PlainText);
    line->setFont(font(pixelSize, weight));
    setTone(line, tone);
    return line;
}

// The application-wide palette. The style sheet's %onAccent token reads HighlightedText from it,
// so the two agree.
QPalette palette()
{
    QPalette p;
    p.setColor(QPalette::Window, bg());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Base, bg());
    p.setColor(QPalette::AlternateBase, panel());
    p.setColor(QPalette::Text, text());
    p.setColor(QPalette::PlaceholderText, faintText());
    p.setColor(QPalette::Button, raised());
    p.setColor(QPalette::ButtonText, text());
    p.setColor(QPalette::BrightText, bad());
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, QColor(0, 0, 0, 217));
    p.setColor(QPalette::Link, accent());
    p.setColor(QPalette::LinkVisited, accent());
    p.setColor(QPalette::ToolTipBase, panelAlt());
    p.setColor(QPalette::ToolTipText, text());
    p.setColor(QPalette::Light, raised().lighter(130));
    p.setColor(QPalette::Midlight, raised());
    p.setColor(QPalette::Mid, panelAlt());
    p.setColor(QPalette::Dark, panel());
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Disabled text in all three roles takes faint(). setTextColor() overrides this for toned
    // widgets, which keep their colour when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faint());
    p.setColor(QPalette::Disabled, QPalette::Button, raised());
    return p;
}

namespace {

QString generatedStyleSheet()
{
    // Qt style sheets match a namespaced class by its name with "::" written as "--". The %name
    // placeholders are filled in below.
    QString sheet = QStringLiteral(R"(
QToolTip { color: %text; background: %panelAlt; border: 1px solid %line; padding: 4px 6px; }

nomira--Card, nomira--StatTile { background: %panelAlt; border: 1px solid %cardLine; border-radius: 10px; }
nomira--Divider { background: %line; border: none; }
nomira--Divider[upright="true"] { background: %paneLine; }
#threePaneSide, #threePaneInspector { background: %panel; }
#threePaneMain { background: %bg; }

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    color: %text; background: %bg; border: 1px solid %line; border-radius: 6px; padding: 5px 7px;
    selection-background-color: %accentSoft; selection-color: %text;
}
QAbstractSpinBox > QLineEdit, QComboBox > QLineEdit { background: transparent; border: none; padding: 0; }
QComboBox QAbstractItemView {
    color: %text; background: %panelAlt; border: 1px solid %line;
    selection-background-color: %accentSoft; selection-color: %accent;
}
*[chrome="plain"] { background: transparent; border: none; padding: 0; }

nomira--SearchBox { background: %bg; border: 1px solid %line; border-radius: 7px; }

nomira--SegmentedControl QPushButton {
    color: %muted; background: %bg; border: 1px solid %line; border-radius: 0; padding: 3px 6px;
}
nomira--SegmentedControl QPushButton:checked { color: %onAccent; background: %accent; border-color: %accent; }
nomira--SegmentedControl QPushButton[segment="first"] {
    border-top-left-radius: 6px; border-bottom-left-radius: 6px;
}
nomira--SegmentedControl QPushButton[segment="last"] {
    border-top-right-radius: 6px; border-bottom-right-radius: 6px;
}

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: %raised; border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: %faint; }
QScrollBar::handle:vertical { min-height: 28px; }
QScrollBar::handle:horizontal { min-width: 28px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QCheckBox { color: %text; spacing: 8px; }
QCheckBox::indicator {
    width: 14px; height: 14px; border: 1px solid %muted; border-radius: 4px; background: %bg;
}
QCheckBox::indicator:checked { border-color: %accent; background: %accent; image: url(:/icons/check.svg); }
QCheckBox::indicator:disabled { border-color: %faint; }

QMenu { color: %text; background: %panelAlt; border: 1px solid %line; }
QMenu::item:selected { background: %accentSoft; color: %accent; }
)");
    // One rule per tone, built with css() directly, so these rules hold no placeholders. The faint
    // rule gets faintText() through color().
    for (Tone tone : {Tone::text, Tone::muted, Tone::faint, Tone::accent, Tone::good, Tone::warn, Tone::bad})
        sheet += QStringLiteral("*[tone=\"%1\"] { color: %2; }\n")
                     .arg(QString::fromLatin1(toneName(tone)), css(color(tone)));

    // These hairlines are composed over the fill each one lies on (cards on panelAlt, upright
    // dividers on bg), so they are drawn as opaque colours.
    const QColor cardLine = composed(line(), panelAlt());
    const QColor paneLine = composed(line(), bg());
    const std::pair<const char*, const QColor&> tokens[] = {
        {"%cardLine", cardLine},
        {"%paneLine", paneLine},
        {"%panelAlt", panelAlt()},
        {"%panel", panel()},
        {"%bg", bg()},
        {"%raised", raised()},
        {"%line", line()},
        {"%accentSoft", accentSoft()},
        {"%accent", accent()},
        {"%text", text()},
        {"%muted", muted()},
        {"%faint", faint()},
        {"%onAccent", palette().color(QPalette::HighlightedText)},
    };
    // Longer names first ("%panelAlt" before "%panel"), so no name is replaced inside another.
    for (const auto& [name, value] : tokens)
        sheet.replace(QLatin1String(name), css(value));
    return sheet;
}

} // namespace

const QString& styleSheet()
{
    // Every combo box and date field sets it: generated once, from tokens that never change.
    static const QString sheet = generatedStyleSheet();
    // Callers receive a reference to the one static string, so no copy is made per control.
    return sheet;
}

void apply(QApplication& app)
{
    // QApplication takes ownership of a style passed to setStyle().
    QApplication::setStyle(new ThemeStyle);
    QApplication::setPalette(palette());
    QApplication::setFont(font(13));
    FocusRing::install(app);
}

// The fill covers the whole rect, and paintEdge() lays the border half a pixel inside it. save()
// and restore() leave the caller's pen, brush and hints as they were.
void paintSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, bool bordered)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    if (bordered)
        paintEdge(painter, rect, radius, line());
    painter.restore();
}

void paintEdge(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.0));
    // The stroke's centre sits half a pixel inside, so the whole line stays within the shape.
    const QRectF centre = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius shrinks by the same half pixel, so the stroke's centre follows the inset curve.
    const qreal centreRadius = radius - 0.5;
    // Stroked whole, the border reaches the raster engine in runs of pixels long enough that it hands their
    // blending to worker threads and waits for them, which costs more than the drawing itself (a few
    // tenths of a millisecond per control on a busy machine). On whole pixels the same pixels come from
    // stroking each corner within its own square and filling the straight edges; elsewhere (scaled,
    // fractional places) it is stroked whole.
    const QTransform& device = painter.deviceTransform();
    const QRect box = rect.toRect();
    const int corner = qCeil(radius);
    // The split path needs all of these: a device transform that is at most a translation, by
    // whole pixels; a rect already on integer coordinates; a radius of at least 2; and corner
    // squares that do not overlap. For example, a 100×30 rect with radius 6 has corner 6, and 12 ≤
    // 100 and 12 ≤ 30, so it is split.
    const bool wholePixels = device.type() <= QTransform::TxTranslate &&
                             device.dx() == std::round(device.dx()) &&
                             device.dy() == std::round(device.dy()) && QRectF(box) == rect && radius >= 2 &&
                             2 * corner <= box.width() && 2 * corner <= box.height();
    if (!wholePixels) {
        painter.drawRoundedRect(centre, centreRadius, centreRadius);
        painter.restore();
        return;
    }
    // The first column and first row of the right and bottom corner squares. A box spanning x
    // 0..99 with corner 6 gives right = 99 − 6 + 1 = 94, so that square covers 94..99.
    const int right = box.right() - corner + 1;
    const int bottom = box.bottom() - corner + 1;
    for (const QPoint& at :
         {box.topLeft(), QPoint(right, box.top()), QPoint(box.left(), bottom), QPoint(right, bottom)}) {
        painter.save();
        // Each square clips the full rounded stroke, so only its own arc lands there, antialiased
        // exactly as a whole stroke would be.
        painter.setClipRect(QRect(at, QSize(corner, corner)), Qt::IntersectClip);
        painter.drawRoundedRect(centre, centreRadius, centreRadius);
        painter.restore();
    }
    // The straight edges are one pixel thick on the outermost row or column, the pixels the
    // half-pixel-inset stroke covers there. In the 100×30 example they are 88 long across and 18
    // long down.
    const int across = box.width() - 2 * corner;
    const int down = box.height() - 2 * corner;
    for (const QRect& edge :
         {QRect(box.left() + corner, box.top(), across, 1),
          QRect(box.left() + corner, box.bottom(), across, 1), QRect(box.left(), box.top() + corner, 1, down),
          QRect(box.right(), box.top() + corner, 1, down)}) {
        // An edge is empty when a side is all corner, that is when twice the corner equals its
        // width or height.
        if (!edge.isEmpty())
            painter.fillRect(edge, color);
    }
    painter.restore();
}

} // namespace nomira::Theme
