#include "main/ModuleTab.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace nomira {

namespace {
constexpr int symbolPixels = 14;
constexpr int gap = 6;
constexpr int padX = 11;
constexpr int padY = 7;
} // namespace

ModuleTab::ModuleTab(Module module, QWidget* parent) : PlainButton(parent), m_module(module)
{
    const ModuleInfo& info = Modules::info(module);
    setText(info.title);
    setAccessibleName(info.title);
    setToolTip(info.title);
    setCursor(Qt::PointingHandCursor);
}

void ModuleTab::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QFont ModuleTab::titleFont() const
{
    return Theme::font(12.5, m_selected ? QFont::DemiBold : QFont::Normal);
}

QSize ModuleTab::sizeHint() const
{
    const QFontMetrics metrics(Theme::font(12.5, QFont::DemiBold));
    return {padX * 2 + symbolPixels + gap + metrics.horizontalAdvance(text()),
            padY * 2 + qMax(symbolPixels, metrics.height())};
}

void ModuleTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    if (m_selected)
        Theme::paintSurface(painter, rect(), 8, Theme::accentSoft(), false);
    const QColor colour = m_selected ? Theme::accent() : Theme::muted();
    const QRect content = rect().adjusted(padX, 0, -padX, 0);
    const QPixmap icon =
        Icons::pixmap(Modules::info(m_module).icon, symbolPixels, colour, devicePixelRatioF());
    painter.drawPixmap(QPoint(content.left(), (height() - symbolPixels) / 2), icon);
    painter.setFont(titleFont());
    painter.setPen(colour);
    painter.drawText(content.adjusted(symbolPixels + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus())
        paintFocusRing(painter, 8);
}

} // namespace nomira
