/*
 * Sizes and paints one module tab from its Fit and its checked state. The full title's width is
 * measured once at construction; sizeHint and minimumSizeHint add the fixed paddings, symbol and
 * gap to it, and paintEvent fits the title to the tab's real width. The fitted title is cached per
 * checked state and fitted again only when the width or the fit changes, so a selection switch
 * repaints without measuring again.
 */
#include "main/ModuleTab.h"

#include "theme/ButtonAccessible.h"
#include "theme/Icons.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace nomira {

namespace {
constexpr int symbolPixels = 14;
constexpr int gap = 6;
// Horizontal padding on each side of the content; m_titleWidth already holds both.
constexpr int padX = 11;
constexpr int padY = 7;
} // namespace

ModuleTab::ModuleTab(Module module, QWidget* parent)
    : PlainButton(parent), m_module(module),
      m_titleWidth(
          padX * 2 +
          QFontMetrics(Theme::font(12.5, QFont::DemiBold)).horizontalAdvance(Modules::info(module).title))
{
    const ModuleInfo& info = Modules::info(module);
    setText(info.title);
    setAccessibleName(info.title);
    setToolTip(info.title);
    setCursor(Qt::PointingHandCursor);
    // Checked carries the selection, so assistive technology reports it; clicks never toggle it.
    makeSelectable(this, QAccessible::PageTab);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ModuleTab::setSelected(bool selected)
{
    // Same state: nothing to repaint or lay out again.
    if (selected == isChecked())
        return;
    setChecked(selected);
    // Only a tab showing its symbol alone widens when selected (see showsTitle): elsewhere the bar and the
    // window are not laid out again at each switch.
    if (m_fit == Fit::symbol)
        updateGeometry();
}

void ModuleTab::setFit(Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    updateGeometry();
    update();
}

bool ModuleTab::showsSymbol() const
{
    return m_fit != Fit::title;
}

bool ModuleTab::showsTitle() const
{
    return m_fit != Fit::symbol || isChecked();
}

QFont ModuleTab::titleFont() const
{
    return Theme::font(12.5, isChecked() ? QFont::DemiBold : QFont::Normal);
}

int ModuleTab::wholeWidth() const
{
    return titleWidth() + symbolPixels + gap;
}

int ModuleTab::titleWidth() const
{
    return m_titleWidth;
}

QSize ModuleTab::sizeHint() const
{
    const int height =
        padY * 2 + qMax(symbolPixels, QFontMetrics(Theme::font(12.5, QFont::DemiBold)).height());
    if (!showsTitle())
        return {padX * 2 + symbolPixels, height};
    return {showsSymbol() ? wholeWidth() : titleWidth(), height};
}

QSize ModuleTab::minimumSizeHint() const
{
    // Never narrower than the symbol and its padding, 11 + 14 + 11 = 36 pixels.
    return {padX * 2 + symbolPixels, sizeHint().height()};
}

QString ModuleTab::shownTitle() const
{
    if (!showsTitle())
        return QString();
    // Text room is the width less both paddings, less 20 for symbol and gap when the symbol shows;
    // e.g. a 120-pixel tab with its symbol leaves 120 − 22 − 20 = 78.
    const int room = width() - padX * 2 - (showsSymbol() ? symbolPixels + gap : 0);
    const QString title = fittedText(QFontMetrics(titleFont()), text(), room);
    // "…" alone, or one letter and "…", says nothing: the symbol stands alone then.
    return title.size() < 3 && title != text() ? QString() : title;
}

void ModuleTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    if (isChecked())
        Theme::paintSurface(painter, rect(), 8, Theme::accentSoft(), false);
    const QColor colour = isChecked() ? Theme::accent() : Theme::muted();
    const QRect content = rect().adjusted(padX, 0, -padX, 0);
    const QPixmap icon =
        Icons::pixmap(Modules::info(m_module).icon, symbolPixels, colour, devicePixelRatioF());
    // Index 1 for checked, 0 otherwise: the two looks use different weights, so each keeps its own
    // fitted and shaped title.
    Drawn& drawn = m_drawn[isChecked() ? 1 : 0];
    if (drawn.width != width() || drawn.fit != m_fit) {
        drawn.title = shownTitle();
        drawn.width = width();
        drawn.fit = m_fit;
    }
    const QString& title = drawn.title;
    QRect textRect = content;
    // The symbol is also drawn in title fit when the fitted title came out empty, so the tab is
    // never blank.
    if (showsSymbol() || title.isEmpty()) {
        // With no title the symbol is centred in the whole tab; otherwise it sits at the left
        // padding.
        const int left = title.isEmpty() ? (width() - symbolPixels) / 2 : content.left();
        painter.drawPixmap(QPoint(left, (height() - symbolPixels) / 2), icon);
        textRect.adjust(symbolPixels + gap, 0, 0, 0);
    }
    painter.setFont(titleFont());
    painter.setPen(colour);
    drawn.shaped.drawLine(&painter, this, title, textRect, Qt::AlignVCenter | Qt::AlignLeft);
    if (hasFocus())
        paintFocusRing(painter, 8);
}

} // namespace nomira
