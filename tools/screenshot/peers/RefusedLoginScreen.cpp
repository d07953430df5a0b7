// The settings sheet's mail pane after the server refused the stored password: a real sync against a
// Dovecot of the tool's own (started with the test peers' scripts, so run as root).
#include "LocalDovecot.h"
#include "Screens.h"

#include "MailPeers.h"
#include "main/SettingsView.h"
#include "model/AppState.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"

#include <QCoreApplication>

namespace nomira {

namespace {

// The mail client trusts the test peers' CA.
ServiceSettings mailPeerSettings()
{
    ServiceSettings settings;
    settings.timings.mail = test::testConnectionSettings();
    return settings;
}

QWidget* refusedLogin(AppState& state)
{
    bench::LocalDovecot dovecot;
    if (!dovecot.start())
        return nullptr;
    const test::DovecotMailbox box = test::DovecotMailbox::create(QStringLiteral("ana"));
    state.updateProfile([&](Profile& p) {
        p.setupComplete = true;
        p.enabledModules = {Module::mail};
        p.mail = box.account();
        p.mail.email = QStringLiteral("ana@lima-photo.pt");
    });
    SecureStore::writeSecret(QByteArrayLiteral("not-the-password"), SecureStore::mailPasswordAccount);
    auto sync = state.operations().mail().syncMail();
    while (!state.operations().mail().mailError())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto* sheet = new SettingsView(&state);
    sheet->setWindowModality(Qt::NonModal);
    sheet->showSection(QStringLiteral("mail"));
    return sheet;
}

const ScreenRegistration registration{
    {QStringLiteral("settings-mail-refused"),
     QStringLiteral("settings sheet: mail account after the server refused the password"), QSize(860, 620),
     refusedLogin, mailPeerSettings()},
};

} // namespace

} // namespace nomira
