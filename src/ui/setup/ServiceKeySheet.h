#pragma once

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace nomira {

class AppState;
class PrimaryButton;

// The small sheet that connects the user's account with the vendor service: paste the credential, test
// it with one call to the service that publishes nothing, and only when the service takes it keep it in
// the secret store, replacing any earlier one. Window-modal; open it with open(); it deletes itself
// once closed.
class ServiceKeySheet : public QDialog {
    Q_OBJECT
public:
    ServiceKeySheet(AppState* state, QWidget* parent);

    // Calls the service once with the pasted credential; stores it when the service accepts it. A test
    // that ends after the sheet is gone still stores an accepted credential.
    QCoro::Task<> test();

private:
    void paste();
    void finish();
    void refresh();

    AppState* m_state;
    bool m_testing = false;
    std::optional<QString> m_result;
    QLineEdit* m_key;
    QLabel* m_resultLine;
    PrimaryButton* m_testButton;
    PrimaryButton* m_doneButton;
};

} // namespace nomira
