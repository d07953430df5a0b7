#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace nomira {

class AppState;
class GhostButton;
class NumberField;
class PrimaryButton;
class TextRow;

// Settings: The mail account: its servers, and the password kept in the keyring.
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
    NumberField* m_imapPort;
    TextRow* m_smtpHost;
    NumberField* m_smtpPort;
    TextRow* m_username;
    QLineEdit* m_password;
    GhostButton* m_savePassword;
    QLabel* m_passwordStatus;
    QLabel* m_passwordError;
};

} // namespace nomira
