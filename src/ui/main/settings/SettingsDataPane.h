#pragma once

#include <QWidget>

class QLabel;

namespace nomira {

class AppState;

// Settings: Where the data is kept, and erasing all of it.
class SettingsDataPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDataPane(AppState* state, QWidget* parent = nullptr);

Q_SIGNALS:
    // Everything was erased; the sheet closes.
    void erased();

private:
    void confirmErase();

    AppState* m_state;
    QLabel* m_leftOver;
};

} // namespace nomira
