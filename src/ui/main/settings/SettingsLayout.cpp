/*
 * Small factories shared by the settings panes: a word-wrapped label, a pane's zero-margin column,
 * and a card with chosen spacing.
 */
#include "main/settings/SettingsLayout.h"

#include "theme/Card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nomira::SettingsLayout {

QLabel* note(const QString& text, qreal size, Theme::Tone tone, QWidget* parent)
{
    QLabel* label = Theme::label(text, size, QFont::Normal, tone, parent);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout* paneLayout(QWidget* pane)
{
    auto* layout = new QVBoxLayout(pane);
    // No margins here, since the settings dialog's holder already pads each pane by 20.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return layout;
}

Card* cardWithSpacing(int spacing, QWidget* parent)
{
    auto* card = new Card(parent);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace nomira::SettingsLayout
