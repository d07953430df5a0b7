#pragma once

#include <QDialog>
#include <QString>
#include <QStringView>

#include <optional>

namespace nomira {

class AppState;

// The two accounts that can be connected step by step outside onboarding.
enum class SetupKind { mail, apollo };

namespace SetupKinds {
QString rawValue(SetupKind kind);
// Exactly "mail" and "apollo"; nothing for any other text.
std::optional<SetupKind> fromRawValue(QStringView raw);
// The sheet's title: "Connect your email", "Connect Apollo".
QString title(SetupKind kind);
} // namespace SetupKinds

// The sheet in which one guided setup runs: a header with the wordmark, the title and Close, then the
// flow of the kind, built afresh with each sheet so a setup always starts at its first step. It is
// window-modal, 720 by 560 whatever its content, and deletes itself once closed (Close, Escape or the
// flow's completion). Whatever the flow stored in the profile or the secret store stays. Open it with
// open().
class GuidedSetupSheet : public QDialog {
    Q_OBJECT
public:
    GuidedSetupSheet(SetupKind kind, AppState* state, QWidget* parent);

    SetupKind kind() const { return m_kind; }
    // The hosted MailSetupFlow or ApolloSetupFlow.
    QWidget* flow() const { return m_flow; }

private:
    SetupKind m_kind;
    QWidget* m_flow;
};

} // namespace nomira
