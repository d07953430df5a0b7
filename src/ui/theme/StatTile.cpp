#include "theme/StatTile.h"

#include "theme/FigureLabel.h"
#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace {
// The 1-pixel border narrows the contents rectangle; the padding is counted from the outer edge.
constexpr int padding = 14 - 1;
} // namespace

StatTile::StatTile(const QString& title, const QString& value, const QString& symbol, const QColor& tint,
                   QWidget* parent)
    : QFrame(parent), m_symbol(new QLabel(this)), m_title(new QLabel(this)),
      // A wide figure takes smaller type, then a second line, before it is cut.
      m_value(new FigureLabel(26, QFont::DemiBold, Theme::Tone::text, 15, this))
{
    Theme::setSurface(this, Theme::cardSurface());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_symbol->setPixmap(Icons::pixmap(symbol, Theme::symbolSize(13), tint, devicePixelRatioF()));
    m_title->setFont(Theme::font(11.5));
    Theme::setTone(m_title, Theme::Tone::muted);

    auto* caption = new QHBoxLayout;
    caption->addWidget(m_symbol);
    caption->addWidget(m_title);
    caption->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    layout->addLayout(caption);
    layout->addWidget(m_value);

    setTitle(title);
    setValue(value);
}

void StatTile::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void StatTile::setValue(const QString& value)
{
    m_value->setText(value);
    setAccessibleDescription(value);
}

QString StatTile::value() const
{
    return m_value->text();
}

} // namespace nomira
