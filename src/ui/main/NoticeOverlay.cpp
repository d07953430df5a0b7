#include "main/NoticeOverlay.h"

#include "theme/Theme.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>

namespace nomira {

namespace {
constexpr int padX = 14;
constexpr int padY = 9;
constexpr int fadeMilliseconds = 200;
} // namespace

NoticeOverlay::NoticeOverlay(QWidget* parent)
    : QWidget(parent), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Notice"));
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (m_opacity->opacity() == 0.0)
            hide();
    });
    hide();
}

void NoticeOverlay::present(const std::optional<QString>& text)
{
    m_fade->stop();
    if (text) {
        m_text = *text;
        setAccessibleDescription(m_text);
        adjustSize();
        update();
        QWidget::show();
        raise();
    }
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(text ? 1.0 : 0.0);
    m_fade->start();
}

QSize NoticeOverlay::sizeHint() const
{
    const QFontMetrics metrics(Theme::font(12, QFont::Medium));
    return {padX * 2 + metrics.horizontalAdvance(m_text), padY * 2 + metrics.height()};
}

void NoticeOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), 9, Theme::raised(), true);
    painter.setFont(Theme::font(12, QFont::Medium));
    painter.setPen(Theme::text());
    painter.drawText(rect().adjusted(padX, 0, -padX, 0),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_text);
}

} // namespace nomira
