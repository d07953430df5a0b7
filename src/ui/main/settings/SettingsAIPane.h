#pragma once

#include <QWidget>

namespace nomira {

class AppState;
class ValueRow;

// Settings: The local language model's state and the fallback.
class SettingsAIPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAIPane(AppState* state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
    ValueRow* m_fallback;
};

} // namespace nomira
