#pragma once

#include <QWidget>

namespace nomira {

class AppState;

// Settings: Which modules are on.
class SettingsModulesPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsModulesPane(AppState* state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
};

} // namespace nomira
