/*
 * Draws one side-pane row as a button: an optional symbol in a fixed column at the left, an
 * optional count at the right, and the title fitted between them, on a soft accent fill while
 * selected. The selection lives in the checked state, which the constructor and setSelected set
 * and makeSelectable reports. The size hints and painting share the padding and column constants
 * and titleFont, which turns demi-bold while selected, so a change of selection updates the
 * geometry too. The fitted title and both ShapedText layouts are kept between paints.
 */
#include "theme/SideItem.h"

#include "theme/ButtonAccessible.h"

#include "theme/Icons.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr int paddingX = 10;
constexpr int paddingY = 6;
constexpr int spacing = 8;
// Width set aside for the symbol whatever size it is drawn at; the size hint and painting both
// count it.
constexpr int iconColumn = 16;
constexpr qreal radius = 7;

QFont countFont()
{
    return Theme::font(11);
}
} // namespace

SideItem::SideItem(const QString& title, const QString& symbol, std::optional<int> count, bool selected,
                   QWidget* parent)
    : PlainButton(parent), m_symbol(symbol)
{
    // Checked carries the selection, so assistive technology reports it; clicks never toggle it.
    makeSelectable(this, QAccessible::Button);
    setChecked(selected);
    setFont(Theme::font(12.5));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTitle(title);
    setCount(count);
}

void SideItem::setTitle(const QString& title)
{
    setText(title);
    updateGeometry();
    update();
}

void SideItem::setCount(std::optional<int> count)
{
    m_count = count;
    // The count is read out as the description; without a count the description is cleared.
    setAccessibleDescription(count ? QString::number(*count) : QString());
    updateGeometry();
    update();
}

void SideItem::setSelected(bool selected)
{
    setChecked(selected);
    // The title's weight follows the selection, so its width, and with it the size hint, changes
    // too.
    updateGeometry();
    update();
}

QFont SideItem::titleFont() const
{
    return Theme::font(12.5, isChecked() ? QFont::DemiBold : QFont::Normal);
}

QSize SideItem::minimumSizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // The minimum width is the padding alone, so the title may be elided away; the height fits a
    // text line or the symbol column, whichever is taller.
    return {2 * paddingX, qMax(metrics.height(), iconColumn) + 2 * paddingY};
}

QSize SideItem::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // For a title 80 wide, with a symbol and a count 12 wide: 20 + 80 + 16 + 8 + 8 + 12 = 144.
    int width = 2 * paddingX + metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += iconColumn + spacing;
    if (m_count)
        width += spacing + QFontMetrics(countFont()).horizontalAdvance(QString::number(*m_count));
    return {width, minimumSizeHint().height()};
}

void SideItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool selected = isChecked();
    if (selected)
        Theme::paintSurface(painter, rect(), radius, Theme::accentSoft(), false);
    // Symbol, count and title are drawn at contentOpacity; it is reset to 1 before the focus ring.
    painter.setOpacity(contentOpacity());

    const QColor& color = selected ? Theme::accent() : Theme::text();
    QRect area = rect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
    if (!m_symbol.isEmpty()) {
        const int size = Theme::symbolSize(12);
        const QPixmap image = Icons::pixmap(m_symbol, size, color, devicePixelRatioF());
        // The symbol is centred in its column, and vertically in the padded area.
        painter.drawPixmap(area.x() + (iconColumn - size) / 2, area.y() + (area.height() - size) / 2, image);
        area.setLeft(area.left() + iconColumn + spacing);
    }
    if (m_count) {
        const QString number = QString::number(*m_count);
        painter.setFont(countFont());
        // Side items lie on the side pane; on the selection's fill the faint count is lightened to read.
        painter.setPen(selected ? Theme::readableOver(Theme::faintText(), Theme::selectedFill(Theme::panel()))
                                : Theme::faintText());
        // The count's width is measured apart from drawing, so that the title's room can shrink by
        // it and the spacing.
        const int width = QFontMetrics(countFont()).horizontalAdvance(number);
        m_shapedCount.drawLine(&painter, this, number, area, Qt::AlignRight | Qt::AlignVCenter);
        area.setRight(area.right() - width - spacing);
    }
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(color);
    // m_fittedRoom starts at -1, so the first paint always fits the title.
    if (area.width() != m_fittedRoom || font != m_fittedFont || text() != m_fittedFor) {
        m_fittedFor = text();
        m_fittedTitle = fittedText(QFontMetrics(font), m_fittedFor, area.width());
        m_fittedRoom = area.width();
        m_fittedFont = font;
    }
    m_shapedTitle.drawLine(&painter, this, m_fittedTitle, area, Qt::AlignLeft | Qt::AlignVCenter);
    painter.setOpacity(1.0);
    paintFocusRing(painter, radius);
}

} // namespace nomira
