#pragma once

#include "MailPeers.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace nomira::bench {

// A Dovecot of its own in a temporary folder, started with the test peers' scripts (so run as root), with
// the test CA under certs/. While it lives, test::DovecotMailbox and test::testRoots() use it.
class LocalDovecot {
public:
    bool start()
    {
        test::setPeersDir(m_dir.path());
        return runScript(m_scripts + QStringLiteral("/make-certs.sh"),
                         {m_dir.path() + QStringLiteral("/certs")}) &&
               runScript(m_scripts + QStringLiteral("/dovecot.sh"), {QStringLiteral("start"), m_dir.path()});
    }

    ~LocalDovecot()
    {
        QProcess::execute(m_scripts + QStringLiteral("/dovecot.sh"), {QStringLiteral("stop"), m_dir.path()});
    }

private:
    static bool runScript(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        return process.waitForFinished(60'000) && process.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_scripts = QStringLiteral(NOMIRA_PEER_SCRIPTS);
};

} // namespace nomira::bench
