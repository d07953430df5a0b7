#pragma once

#include "services/mail/Autoconfig.h"
#include "setup/SetupWidgets.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace nomira {

class AppState;
class GhostButton;
class PrimaryButton;
class StepRow;

// Connects the user's mailbox in four steps: the address, the server settings (found with the user's
// consent, else guessed), an app password, and a login test. It writes the servers into the profile's
// mail account and, once the login worked, keeps the password in the secret store.
class MailSetupFlow : public QWidget {
    Q_OBJECT
public:
    explicit MailSetupFlow(AppState* state, QWidget* parent = nullptr,
                           SetupWidgets::FlowFit fit = SetupWidgets::FlowFit::scrolls);

    // 1 to 4 the current step; 5 once the test succeeded.
    int step() const { return int(m_step); }
    // Puts the keyboard in the current step: on its first field, else on what moves it on.
    void focusCurrentStep();
    StepRow* row(int n) const;
    // The trimmed address and the domain that the consent line names and the lookup asks for.
    QString address() const;
    QString domain() const;

    // Looks the servers up for the address and writes them into the profile. Its profile writes happen
    // also when the flow is gone by the time the answer comes.
    QCoro::Task<> lookup();
    // Logs in with the password; on success keeps it in the secret store and moves to the finished state.
    QCoro::Task<> test();

Q_SIGNALS:
    // "Done" was pressed; the host closes the flow or shows the connected address.
    void done();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The four steps, numbered as their rows; then the state once the test succeeded.
    enum class Step { address = 1, servers, password, test, connected };

    void setStep(Step step);
    void confirmAddress();
    void paste();
    void finish();
    void refresh();
    // The content of the current step's row, and its button that moves the flow on.
    QWidget* currentStep() const;
    QWidget* forward() const;

    AppState* m_state;
    Step m_step = Step::address;
    bool m_looking = false;
    std::optional<Autoconfig::Result> m_found;
    bool m_lookupFailed = false;
    bool m_testing = false;
    std::optional<QString> m_testResult;
    bool m_connected = false;

    StepRow* m_rows[4];
    QLineEdit* m_email;
    PrimaryButton* m_addressNext;
    QLabel* m_addressProblem;
    QLabel* m_foundLine;
    QLabel* m_failedLine;
    QWidget* m_consentRow;
    QCheckBox* m_consent;
    QLabel* m_consentText;
    PrimaryButton* m_lookUp;
    PrimaryButton* m_serversNext;
    QLabel* m_hint;
    GhostButton* m_openPage;
    QLineEdit* m_password;
    PrimaryButton* m_passwordNext;
    QLabel* m_resultLine;
    QLabel* m_guessedLine;
    PrimaryButton* m_testButton;
    PrimaryButton* m_doneButton;
};

} // namespace nomira
