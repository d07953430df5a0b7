#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace nomira {

class AppState;
class GhostButton;
class TextRow;
class PrimaryButton;
class ValueRow;

// The panes of the settings sheet. Each reads the profile through the state, writes every edit back as
// it is made, and refreshes in place on profile changes without touching the field being edited.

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

class SettingsModulesPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsModulesPane(AppState* state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
};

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

class SettingsMailPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsMailPane(AppState* state, QWidget* parent = nullptr);

    // Re-reads the keyring, e.g. after the guided setup stored a password.
    void refresh();

Q_SIGNALS:
    void guidedSetupRequested();

private:
    void savePassword();

    AppState* m_state;
    QLabel* m_status;
    QLabel* m_syncError;
    PrimaryButton* m_guided;
    TextRow* m_address;
    TextRow* m_displayName;
    TextRow* m_imapHost;
    QLineEdit* m_imapPort;
    TextRow* m_smtpHost;
    QLineEdit* m_smtpPort;
    TextRow* m_username;
    QLineEdit* m_password;
    GhostButton* m_savePassword;
    QLabel* m_passwordStatus;
    QLabel* m_passwordError;
};

class SettingsAIPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAIPane(AppState* state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
    ValueRow* m_fallback;
};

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
