/*
 * Builds a fixed-height header: an inner row 36 high holding the elided title, which takes the
 * stretch, and an optional trailing widget, stacked over a horizontal Divider with no margins or
 * spacing. The title and the trailing widget can be replaced later; m_row is kept so setTrailing
 * can append a new control after the title.
 */
#include "theme/PaneHeader.h"

#include "theme/Divider.h"
#include "theme/ElidedLabel.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

PaneHeader::PaneHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_title(new ElidedLabel(QString(), this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title->setFont(Theme::capsFont(11.5, QFont::DemiBold, 0.6));
    Theme::setTone(m_title, Theme::Tone::faint);

    auto* row = new QWidget(this);
    row->setFixedHeight(36);
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(14, 0, 14, 0);
    m_row->addWidget(m_title, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    layout->addWidget(new Divider(Qt::Horizontal, this));

    setTitle(title);
    setTrailing(trailing);
}

void PaneHeader::setTitle(const QString& title)
{
    // A long title (a person's name) ends in "…" rather than widening the pane.
    m_title->setFullText(title);
    setAccessibleName(title);
}

void PaneHeader::setTrailing(QWidget* trailing)
{
    if (m_trailing == trailing)
        return;
    // The old control is deleted later, not at once; the new one is appended after the stretched
    // title, so it sits at the right end.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (m_trailing)
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
}

} // namespace nomira
