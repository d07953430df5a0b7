#include "theme/EmptyState.h"

#include "theme/Icons.h"
#include "theme/ShapedLabel.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new ShapedLabel(this)),
      m_detail(new ShapedLabel(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Plain texts, so the labels keep their lines between paints: a placeholder is drawn again each time
    // its screen is shown.
    m_title->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);

    m_symbol->setAlignment(Qt::AlignCenter);
    m_title->setFont(Theme::font(15, QFont::DemiBold));
    Theme::setTone(m_title, Theme::Tone::muted);
    m_title->setAlignment(Qt::AlignCenter);
    m_detail->setFont(Theme::font(12));
    Theme::setTone(m_detail, Theme::Tone::faint);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setMaximumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    // A wrapping label gets its height for the width it is given only without an alignment of its own,
    // so the line is centred by stretches on either side.
    auto* detailRow = new QHBoxLayout;
    detailRow->addStretch();
    detailRow->addWidget(m_detail, 1);
    detailRow->addStretch();
    layout->addLayout(detailRow);
    layout->addStretch();

    setSymbol(symbol);
    setTitle(title);
    setDetail(detail);
}

void EmptyState::setSymbol(const QString& symbol)
{
    m_symbol->setPixmap(Icons::pixmap(symbol, Theme::symbolSize(34), Theme::faint(), devicePixelRatioF()));
}

void EmptyState::setTitle(const QString& title)
{
    m_title->setText(title);
}

void EmptyState::setDetail(const QString& detail)
{
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

} // namespace nomira
