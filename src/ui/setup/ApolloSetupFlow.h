#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace nomira {

class AppState;
class GhostButton;
class PrimaryButton;
class StepRow;

// Connects the user's own people-search key in three steps: open the service's API page, paste the key,
// test it with one real search and, when the service accepts it, keep it in the secret store. It never
// touches the profile.
class ApolloSetupFlow : public QWidget {
    Q_OBJECT
public:
    // The service's API settings page, opened by the first step.
    static const QUrl apiSettingsPage;

    explicit ApolloSetupFlow(AppState* state, QWidget* parent = nullptr);

    // 1 open the page, 2 paste the key, 3 test, 4 key accepted.
    int step() const { return m_step; }
    // Puts the keyboard in the current step: on its first field, else on what moves it on.
    void focusCurrentStep();
    StepRow* row(int n) const;

    // Searches once with the key; on success stores it and moves to step 4. A test that ends after the
    // flow is gone still stores an accepted key.
    QCoro::Task<> test();

Q_SIGNALS:
    // "Done" was pressed; the host closes the flow.
    void done();

private:
    void setStep(int step);
    void paste();
    void finish();
    void refresh();
    bool accepted() const;
    // The content of the current step's row, and its button that moves the flow on.
    QWidget* currentStep() const;
    QWidget* forward() const;

    AppState* m_state;
    int m_step = 1;
    bool m_testing = false;
    std::optional<QString> m_result;

    StepRow* m_rows[3];
    QLineEdit* m_key;
    PrimaryButton* m_openNext;
    PrimaryButton* m_keyNext;
    QLabel* m_resultLine;
    PrimaryButton* m_testButton;
    PrimaryButton* m_doneButton;
};

} // namespace nomira
