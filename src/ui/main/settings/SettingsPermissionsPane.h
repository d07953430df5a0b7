#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace nomira {

class AppState;

// Settings: What each enabled module that asks for capabilities may do.
class SettingsPermissionsPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPermissionsPane(AppState* state, QWidget* parent = nullptr);

private:
    void rebuild();

    AppState* m_state;
    QVBoxLayout* m_cards;
    QStringList m_shownModules;
};

} // namespace nomira
