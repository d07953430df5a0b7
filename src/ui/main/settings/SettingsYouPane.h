#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace nomira {

class AppState;
class TextRow;

// Settings: The user's name, currency and what the business does.
class SettingsYouPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsYouPane(AppState* state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
    TextRow* m_name;
    TextRow* m_currency;
    QPlainTextEdit* m_business;
};

} // namespace nomira
