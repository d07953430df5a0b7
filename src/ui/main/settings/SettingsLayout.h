#pragma once

#include "theme/Theme.h"

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace nomira {

class Card;

// The building blocks of the settings sheet's panes. Each pane reads the profile through the state, writes
// every edit back as it is made, and refreshes in place on profile changes without touching the field being
// edited.
namespace SettingsLayout {

// A wrapping note in the tone.
QLabel* note(const QString& text, qreal size, Theme::Tone tone, QWidget* parent);
// The pane's column of cards.
QVBoxLayout* paneLayout(QWidget* pane);
Card* cardWithSpacing(int spacing, QWidget* parent);

} // namespace SettingsLayout

} // namespace nomira
