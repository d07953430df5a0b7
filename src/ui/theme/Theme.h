#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

class QApplication;
class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace nomira {

// The colours of the dark interface. Each token is built once on first use and never changes; there is
// no light variant. Opaque tokens are sRGB components, translucent ones white or accent at an opacity.
namespace Theme {

const QColor& bg();         // window, main pane, input fields
const QColor& panel();      // side and inspector panes
const QColor& panelAlt();   // cards and stat tiles
const QColor& raised();     // ghost buttons, a disabled primary button
const QColor& line();       // hairline borders and dividers
const QColor& accent();     // primary buttons, selected items, the application's tint
const QColor& accentSoft(); // behind selected items and active tool buttons
const QColor& text();       // primary text
const QColor& muted();      // secondary text and labels
const QColor& faint();      // icons of the third rank, disabled text
// Tertiary text, pane and section titles, counts, placeholders: white at the least opacity, from faint's
// up, that reads at 4.5:1 over every pane fill (WCAG's level for body text); faint itself reads at 3:1.
const QColor& faintText();
const QColor& good();
const QColor& warn();
const QColor& bad();

// The contrast ratio of two opaque colours as WCAG 2 defines it, from 1 to 21.
double contrast(const QColor& a, const QColor& b);
// `over` painted on the opaque `under`, as one opaque colour. (Hairlines are drawn so: a translucent fill
// is blended row by row, and Qt hands a tall one to worker threads; an opaque one is a plain fill.)
QColor composed(const QColor& over, const QColor& under);
// `tone` as it shows over the opaque `fill`, lightened toward white as little as it takes to read at 4.5:1
// there (WCAG's level for body text); as it shows where it already does. Opaque. For text on the lighter
// fills: a selected item, a tag's capsule, a raised cell.
QColor readableOver(const QColor& tone, const QColor& fill);
// What a selected item or row lies on: the soft accent over the fill of its pane.
QColor selectedFill(const QColor& pane);

// Text colours: setTone() colours a widget's text (its "tone" property names the tone).
enum class Tone { text, muted, faint, accent, good, warn, bad };
const QColor& color(Tone tone);
void setTone(QWidget* widget, Tone tone);
// A widget's text in any colour, as setTone() does.
void setTextColor(QWidget* widget, const QColor& color);

// The box a widget draws behind its content: a fill and a 1-pixel border inside its edge (each none when
// invalid), the corner radius, and the room between the border and the content on each side.
struct Surface {
    QColor fill;
    QColor border;
    int radius = 0;
    int paddingX = 0;
    int paddingY = 0;
};
// The look of cards and stat tiles: the raised panel, its line and 10-pixel corners.
Surface cardSurface();
// A field (one-line field, text editor) draws this instead of the common field look; any other widget draws
// it as its background, its content placed inside the border and padding where it is a frame (a label).
void setSurface(QWidget* widget, const Surface& surface);
// What a widget draws: its own surface, none for a field with the "chrome" property "plain" (a field
// inside a box that draws the frame; it keeps the focus ring's room around its text unless the ring is
// drawn on that box) or inside a spin box or pop-up menu, the common look for other fields (the window
// fill, a line border, radius 6, padding 7 by 5), and nothing for the rest.
std::optional<Surface> surface(const QWidget* widget);

// The faces that draw what Inter and DejaVu Sans Mono lack, in the order they are tried, before any face
// the system would pick: Arabic and Hebrew, Devanagari, Thai, Japanese, Chinese and Korean, then symbols
// and emoji. All have outlines, so a PDF embeds them (a colour emoji face has bitmaps only).
const QStringList& fallbackFamilies();
// The point size of type `pixelSize` logical pixels high, fractions kept: 72 points are 96 logical pixels.
constexpr qreal pointSize(qreal pixelSize)
{
    return pixelSize * 72.0 / 96.0;
}
// The interface font (Inter) at a size in pixels, fractions kept, falling back to fallbackFamilies().
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// A caption shown in capitals with extra letter spacing; the text itself is not changed.
QFont capsFont(qreal pixelSize, QFont::Weight weight, qreal tracking);
// The monospaced font (DejaVu Sans Mono) for figures that should line up, falling back as font() does.
QFont monoFont(qreal pixelSize);
// Pixel size of a symbol drawn beside text of the given size.
int symbolSize(qreal fontPixelSize);
// A label that shows its text as plain text, in the interface font at the size and weight, in the tone.
QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, Tone tone,
              QWidget* parent = nullptr);

QPalette palette();
// The style sheet of the controls that keep Qt's style-sheet drawing (pop-up menus, date fields: their
// drop-down button and pop-ups), set on each of them alone; generated from the tokens.
const QString& styleSheet();
// The theme's style over Fusion, dark palette and the interface font for the whole application.
void apply(QApplication& app);

// A filled rounded rectangle with a 1-pixel border in line() lying inside its edge.
void paintSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, bool bordered);
// The 1-pixel border of the rounded rectangle `rect` (corner `radius`), lying inside its edge, antialiased.
void paintEdge(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);

} // namespace Theme

} // namespace nomira
