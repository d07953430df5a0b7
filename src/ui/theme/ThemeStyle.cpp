/*
 * A proxy style over Fusion that draws the theme: widget and field surfaces taken from
 * Theme::surface(), tooltips, menus, check boxes, and a scroll bar with only a handle. Painting,
 * content rectangles and size hints all derive from the same Surface. paint() draws it, inset()
 * gives the room it takes, and subElementRect() and sizeFromContents() remove or add that room, so
 * a field's text lands inside the border and padding it is drawn with. polish() sets the palettes
 * of fields and menus as each widget is polished. Anything not handled falls through to Fusion.
 */
#include "theme/ThemeStyle.h"

#include "theme/FocusRing.h"
#include "theme/Theme.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>
#include <climits>

namespace nomira {

namespace {

// The same 10-pixel thickness the style sheet gives scroll bars.
constexpr int scrollBarExtent = 10;
// The handle keeps 28 pixels of length inside its 2-pixel margin.
constexpr int handleMargin = 2;
// The least handle length counts the margin at both ends: 28 + 4 = 32.
constexpr int handleLeast = 28 + 2 * handleMargin;
// The style sheet's 14-pixel indicator, plus 2.
constexpr int indicatorSize = 14 + 2;
constexpr int checkLabelSpacing = 8;
// Room between a tooltip's border and its text (Qt adds one pixel of margin of its own).
constexpr int tipPaddingX = 6;
constexpr int tipPaddingY = 4;

// Every control treated as a field, the compound spin box and combo box included. polish() and
// PE_Widget both rely on this test.
bool isField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

bool isTextEditor(const QWidget* widget)
{
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool isTip(const QWidget* widget)
{
    // Qt's tooltip label class is private, so it is matched by its class name.
    return widget && widget->inherits("QTipLabel");
}

// The room a surface takes on each side of its content: the border and the padding.
QMargins inset(const Theme::Surface& surface)
{
    // The border counts only when it is valid. An empty Surface has no inset, while the common
    // field surface (border, padding 7 by 5) gives 8 across and 6 down.
    const int border = surface.border.isValid() ? 1 : 0;
    return {border + surface.paddingX, border + surface.paddingY, border + surface.paddingX,
            border + surface.paddingY};
}

// A colour with 8-bit channels, as a style sheet writes it: text and fills blend to the same pixels.
QColor eightBit(const QColor& color)
{
    // rgba() rounds each channel to 8 bits, and fromRgba() rebuilds the colour from those.
    return QColor::fromRgba(color.rgba());
}

// The fill, then the border inside the edge. Under a border the fill stops half a pixel inside the edge.
void paint(QPainter& painter, const QRect& rect, const Theme::Surface& surface)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool bordered = surface.border.isValid();
    // With a border, the fill's edge lies on the stroke's centre, so no fill pixels show outside
    // the border. Without a border, the fill takes the whole rect and the full radius.
    const QRectF edge = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // Clamped at 0, so a radius-0 surface never passes a negative radius.
    const qreal inner = std::max(qreal(surface.radius) - 0.5, qreal(0));
    if (surface.fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(eightBit(surface.fill));
        if (bordered)
            painter.drawRoundedRect(edge, inner, inner);
        else
            painter.drawRoundedRect(QRectF(rect), surface.radius, surface.radius);
    }
    if (bordered)
        Theme::paintEdge(painter, QRectF(rect), surface.radius, eightBit(surface.border));
    painter.restore();
}

} // namespace

// QProxyStyle takes ownership of the Fusion style passed to it.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

void ThemeStyle::polish(QWidget* widget)
{
    // Fusion polishes first; the palette changes below are made over its result.
    QProxyStyle::polish(widget);
    if (isField(widget)) {
        // A field's text in the text colour whatever its state, its placeholder at half that opacity, and
        // selected text on the soft accent.
        QColor placeholder = eightBit(Theme::text());
        // Half the text's 8-bit alpha, rounded up: text()'s 235 gives (235 + 1) / 2 = 118.
        placeholder.setAlpha((placeholder.alpha() + 1) / 2);
        QPalette colours = widget->palette();
        // The disabled group is set too, so a disabled field keeps its text colour instead of the
        // application's faint disabled text.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                colours.setColor(group, role, eightBit(Theme::text()));
            colours.setColor(group, QPalette::PlaceholderText, placeholder);
            colours.setColor(group, QPalette::Highlight, eightBit(Theme::accentSoft()));
            colours.setColor(group, QPalette::HighlightedText, eightBit(Theme::text()));
        }
        widget->setPalette(colours);
    } else if (qobject_cast<QMenu*>(widget)) {
        QPalette colours = widget->palette();
        // The menu palette matches the panelAlt fill that PE_PanelMenu paints.
        colours.setColor(QPalette::Window, Theme::panelAlt());
        colours.setColor(QPalette::Base, Theme::panelAlt());
        widget->setPalette(colours);
    }
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case PE_Widget:
        // Fields are excluded here because their surface is drawn through PE_PanelLineEdit or
        // CE_ShapedFrame; painting it in PE_Widget as well would draw it twice.
        if (const auto own = Theme::surface(widget); own && !isField(widget)) {
            paint(*painter, option->rect, *own);
            return;
        }
        break;
    case PE_PanelLineEdit:
        // Any surface replaces Fusion's panel, even an empty one, for which paint() draws nothing.
        if (const auto own = Theme::surface(widget)) {
            paint(*painter, option->rect, *own);
            return;
        }
        break;
    case PE_FrameLineEdit:
        // A field with a surface gets no Fusion frame; its border, if any, is drawn with the
        // panel.
        if (Theme::surface(widget))
            return;
        break;
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, Theme::panelAlt());
        painter->setPen(Theme::line());
        // The half-pixel inset puts the 1-pixel line on whole pixels.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    case PE_PanelMenu:
        painter->fillRect(option->rect, Theme::panelAlt());
        return;
    case PE_FrameMenu:
        painter->setPen(Theme::line());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    case PE_IndicatorCheckBox: {
        // A checked box gets an accent border and fill. When it is also disabled, the border goes
        // faint but the fill stays accent.
        const bool checked = option->state & State_On;
        const bool enabled = option->state & State_Enabled;
        const QColor edge = checked ? Theme::accent() : (enabled ? Theme::muted() : Theme::faint());
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(checked && !enabled ? Theme::faint() : edge, 1));
        painter->setBrush(checked ? Theme::accent() : Theme::bg());
        painter->drawRoundedRect(box, 3.5, 3.5);
        if (checked) {
            // The icon is loaded once, at the first checked box drawn, and painted one pixel
            // inside the box.
            static const QIcon check(QStringLiteral(":/icons/check.svg"));
            check.paint(painter, option->rect.adjusted(1, 1, -1, -1));
        }
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // Text editors draw their surface as their frame. Returning even when there is no surface
    // suppresses Fusion's frame for them.
    if (element == CE_ShapedFrame && isTextEditor(widget)) {
        if (const auto own = Theme::surface(widget))
            paint(*painter, option->rect, *own);
        return;
    }
    // A selected item gets the soft accent fill, then Fusion draws it as unselected with accent
    // text, so Fusion's own highlight does not cover the fill.
    if (element == CE_MenuItem && (option->state & State_Selected)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            painter->fillRect(option->rect, Theme::accentSoft());
            QStyleOptionMenuItem shown(*item);
            shown.state &= ~State_Selected;
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                shown.palette.setColor(role, Theme::accent());
            // Fusion fills an unselected item with the menu's colour: leave the soft accent under it.
            shown.palette.setColor(QPalette::Window, Qt::transparent);
            shown.palette.setColor(QPalette::Base, Qt::transparent);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // No arrows and no track: a rounded handle, lighter under the pointer.
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // Nothing is drawn for a disabled bar or for a bar with no room for a handle.
    if (!slider.isValid() || !(option->state & State_Enabled))
        return;
    // The handle lightens only when the pointer is over the handle itself, not anywhere on the
    // bar.
    const bool hovered =
        (option->state & State_MouseOver) && (option->activeSubControls & SC_ScrollBarSlider);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(eightBit(hovered ? Theme::faint() : Theme::raised()));
    painter->drawRoundedRect(
        QRectF(slider).adjusted(handleMargin, handleMargin, -handleMargin, -handleMargin), 3, 3);
    painter->restore();
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return handleLeast;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return indicatorSize;
    case PM_CheckBoxLabelSpacing:
        return checkLabelSpacing;
    case PM_ToolTipLabelFrameWidth:
        return 0;
    case PM_MenuPanelWidth:
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ThemeStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_LineEditContents:
        if (const auto own = Theme::surface(widget))
            return option->rect.marginsRemoved(inset(*own));
        break;
    case SE_FrameContents:
    case SE_ShapedFrameContents:
        if (isTip(widget))
            return option->rect.adjusted(tipPaddingX + 1, tipPaddingY + 1, -tipPaddingX - 1,
                                         -tipPaddingY - 1);
        if (const auto own = Theme::surface(widget))
            return option->rect.marginsRemoved(inset(*own));
        break;
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QRect whole = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    // The handle's length is pageStep's share of range + pageStep. For example, a length of 200,
    // range 300 and pageStep 100 give 100·200/400 = 50 pixels. A zero range leaves the handle
    // filling the whole bar.
    int handle = length;
    if (bar->maximum != bar->minimum) {
        // qint64 keeps both the range and the product from overflowing int.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        handle = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
        const int least = pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        // The least length also applies to very large ranges.
        if (handle < least || range > INT_MAX / 2)
            handle = least;
        handle = std::min(handle, length);
    }
    // The position is mapped over the length left free by the handle, honouring upsideDown.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(whole.x() + from, whole.y(), size, whole.height())
                          : QRect(whole.x(), whole.y() + from, whole.width(), size);
    };
    QRect part;
    switch (subControl) {
    case SC_ScrollBarGroove:
        part = whole;
        break;
    case SC_ScrollBarSlider:
        part = along(start, handle);
        break;
    case SC_ScrollBarSubPage:
        part = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        // The sub and add pages are the spans before and after the handle; together with it they
        // tile the groove.
        part = along(start + handle, length - start - handle);
        break;
    default:
        // Arrow buttons and any other part get an empty rect, so no arrows take room.
        return {};
    }
    // Mirrors the part within the bar for right-to-left layouts.
    return visualRect(bar->direction, whole, part);
}

QSize ThemeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    if (type == CT_LineEdit) {
        if (const auto own = Theme::surface(widget)) {
            const QMargins room = inset(*own);
            // The hint grows by the same margins that subElementRect() removes for
            // SE_LineEditContents, so the contents keep the size Qt asked for.
            return size.grownBy(room);
        }
    }
    if (type == CT_CheckBox) {
        // The box and the spacing beside it, even with no text (a caption drawn by a label of its own), and
        // room for the focus ring around a caption, a pixel more for marks that reach past the font's height.
        const bool captioned = size.width() > 0;
        // A zero width means no caption, and then no room is kept for the ring.
        const int ringRoom = captioned ? FocusRing::room + 1 : 0;
        // The width is the caption plus 16 for the box, 8 of spacing and the ring room. The height
        // is the taller of the caption plus twice the ring room and the 16-pixel box.
        return {size.width() + indicatorSize + checkLabelSpacing + ringRoom,
                std::max(size.height() + 2 * ringRoom, indicatorSize)};
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

} // namespace nomira
