// Sends a campaign to the test SMTP server until it is killed, as the application does; then, in a new
// process, compares the count the profile holds with what the server received.
//   campaign_sender <peers-dir> send <tag> <recipients>   fresh profile, prints "started", sends
//   campaign_sender <peers-dir> check <tag>               prints "stored=<n> received=<m>", exits 0 when
//                                                         they are equal, 3 when the count is one ahead
//                                                         (killed while the message it counts was being
//                                                         handed to the server), 1 otherwise
#include "MailPeers.h"

#include "model/AppState.h"
#include "model/CampaignRun.h"
#include "operations/AcquisitionOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace nomira;

namespace {

QString recipient(const QString& tag, int index)
{
    return QStringLiteral("%1-%2@example.org").arg(tag).arg(index);
}

int send(const QString& tag, int recipients)
{
    if (!SecureStore::eraseAll().complete())
        return 2;
    ServiceSettings settings;
    settings.timings.mail = test::testConnectionSettings();
    settings.timings.campaignPauseMilliseconds = 40;
    AppState state(settings);
    const test::SmtpPeer smtp = test::SmtpPeer::fromFixture();
    Campaign campaign;
    campaign.name = tag;
    campaign.subject = QStringLiteral("Hello {name}");
    campaign.body = QStringLiteral("Hi {name}, spring slots are open.");
    state.updateProfile([&](Profile& p) {
        p.userName = QStringLiteral("Trial");
        p.mail = smtp.account(QStringLiteral("trial@example.org"));
        for (int i = 0; i < recipients; ++i)
            p.contacts.push_back(Contact{.name = QStringLiteral("R%1").arg(i), .email = recipient(tag, i)});
        p.campaigns = {campaign};
    });
    SecureStore::writeSecret(smtp.password.toUtf8(), SecureStore::mailPasswordAccount);
    std::puts("started");
    std::fflush(stdout);
    CampaignRunner* runner = state.operations().acquisition().campaignRunner(campaign.id);
    QObject::connect(runner, &CampaignRunner::runningChanged, qApp, [](bool running) {
        if (!running)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    runner->run();
    return QCoreApplication::exec();
}

int check(const QString& tag)
{
    const AppState state;
    if (state.profile().campaigns.empty())
        return 2;
    const qint64 stored = state.profile().campaigns.front().sentCount;
    qint64 received = 0;
    for (const test::ReceivedMail& mail : test::SmtpPeer::fromFixture().received()) {
        if (mail.to.value(0).startsWith(tag + u'-'))
            ++received;
    }
    std::printf("stored=%lld received=%lld\n", static_cast<long long>(stored),
                static_cast<long long>(received));
    if (stored == received + 1)
        return 3;
    return stored == received ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    test::setPeersDir(args[1]);
    if (args[2] == u"send" && args.size() == 5)
        return send(args[3], args[4].toInt());
    if (args[2] == u"check")
        return check(args[3]);
    return 2;
}
