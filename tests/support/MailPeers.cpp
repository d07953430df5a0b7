/*
 * Connects tests to the mail peers the fixtures start, reading each peer's host, port and folders
 * from an INI file under one process-wide peers folder that setPeersDir can replace.
 * DovecotMailbox::create makes a private Dovecot user with its own Maildir and passwd file. drop
 * writes messages straight into that Maildir, and expunge removes them either through doveadm or
 * by deleting the file. SmtpPeer reads what the test SMTP server spooled as JSON envelopes beside
 * .eml files, and ReceivedMail pulls headers and the decoded body out of those raw bytes.
 */
#include "MailPeers.h"

#include "services/mail/MIME.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace nomira::test {

namespace {

// Reads one group of a peer's settings file; a missing file means the test forgot its fixture.
QSettings& peerSettings(QSettings& settings, const QString& group)
{
    // QSettings gives no error for an absent file and would hand back empty hosts and zero ports,
    // so the check stops the test with a clear message instead.
    if (!QFile::exists(settings.fileName()))
        qFatal("%s is missing: does the test name its mail peer fixture?", qPrintable(settings.fileName()));
    // The group stays open on the caller's object, so its later value("host") and similar calls
    // read keys inside that group.
    settings.beginGroup(group);
    return settings;
}

// Dovecot reads mailboxes as nobody:nogroup; files the test makes as root are handed over to it.
void handToDovecot(const QString& path)
{
    // Only a root process can change a file's owner; other runs keep the files as they are.
    if (geteuid() != 0)
        return;
    const passwd* user = getpwnam("nobody");
    const group* grp = getgrnam("nogroup");
    // When either account is unknown, the chown is skipped without error; only a chown that fails
    // is fatal.
    if (user && grp && chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid) != 0)
        qFatal("cannot hand %s to the Dovecot user", qPrintable(path));
}

QString& peersDirectory()
{
    // A function-local static starts from the build's folder on first use and keeps whatever
    // setPeersDir last wrote for the rest of the process.
    static QString dir = QStringLiteral(NOMIRA_PEERS_DIR);
    return dir;
}

} // namespace

QString peersDir()
{
    return peersDirectory();
}

void setPeersDir(const QString& dir)
{
    peersDirectory() = dir;
}

QString peerCertificatePath(const QString& fileName)
{
    // For example, "ca.pem" becomes "<peersDir>/certs/ca.pem".
    return peersDir() + QStringLiteral("/certs/") + fileName;
}

QList<QSslCertificate> testRoots()
{
    // fromPath returns an empty list when the file is missing, which is the cue for the fatal
    // message below.
    const QList<QSslCertificate> roots =
        QSslCertificate::fromPath(peerCertificatePath(QStringLiteral("ca.pem")));
    if (roots.isEmpty())
        qFatal("the test CA is missing: does the test name the mailcerts fixture?");
    return roots;
}

MailConnectionSettings testConnectionSettings()
{
    MailConnectionSettings settings;
    settings.trustedRoots = testRoots();
    return settings;
}

DovecotMailbox DovecotMailbox::create(const QString& prefix, const QString& password)
{
    // Counts the mailboxes made by this process. Together with the pid it keeps user names apart
    // across calls and across test processes: prefix "inbox", pid 4242 and the third call give
    // "inbox-4242-3".
    static int created = 0;
    QSettings settings(peersDir() + QStringLiteral("/dovecot.ini"), QSettings::IniFormat);
    peerSettings(settings, QStringLiteral("imap"));

    DovecotMailbox box;
    box.host = settings.value(QStringLiteral("host")).toString();
    box.port = quint16(settings.value(QStringLiteral("port")).toUInt());
    box.user = QStringLiteral("%1-%2-%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++created);
    box.password = password;
    // The settings file that expunge passes to doveadm with -c.
    box.m_config = settings.value(QStringLiteral("root")).toString() + QStringLiteral("/dovecot.conf");

    const QString home = settings.value(QStringLiteral("mail")).toString() + u'/' + box.user;
    box.maildir = home + QStringLiteral("/Maildir");
    // The home and the Maildir's cur, new and tmp folders are each made and handed to Dovecot's
    // user, so the mailbox starts empty and writable by Dovecot.
    for (const QString& dir : {home, box.maildir, box.maildir + QStringLiteral("/cur"),
                               box.maildir + QStringLiteral("/new"), box.maildir + QStringLiteral("/tmp")}) {
        if (!QDir().mkpath(dir))
            qFatal("cannot make %s", qPrintable(dir));
        handToDovecot(dir);
    }

    // Each user has a passwd file of its own, readable by Dovecot's group.
    QFile passwd(settings.value(QStringLiteral("passwd")).toString() + u'/' + box.user);
    // One line of the form "user:{PLAIN}password", in a file named after the user.
    if (!passwd.open(QIODevice::WriteOnly) ||
        passwd.write((box.user + QStringLiteral(":{PLAIN}") + password + u'\n').toUtf8()) < 0)
        qFatal("cannot add the user %s", qPrintable(box.user));
    passwd.close();
    // As root, the file becomes owned by root with the dovecot group, so Dovecot can read it
    // through its group.
    if (geteuid() == 0) {
        const group* dovecot = getgrnam("dovecot");
        if (!dovecot || chown(QFile::encodeName(passwd.fileName()).constData(), 0, dovecot->gr_gid) != 0)
            qFatal("cannot hand the passwd file of %s to Dovecot", qPrintable(box.user));
    }
    return box;
}

MailAccount DovecotMailbox::account() const
{
    MailAccount account;
    account.email = user + QStringLiteral("@example.test");
    account.imapHost = host;
    account.imapPort = port;
    account.username = user;
    return account;
}

QByteArray questionMail(int n)
{
    // The minute digit is n % 10, so questionMail(12) has subject "Question 12" and time 09:02,
    // and messages ten apart share a minute.
    return "From: Jo Baker <jo@example.com>\r\nTo: me@example.org\r\nSubject: Question " +
           QByteArray::number(n) + "\r\nDate: Mon, 7 Dec 2026 09:0" + QByteArray::number(n % 10) +
           ":00 +0100\r\n" +
           "Content-Type: text/plain; charset=utf-8\r\n\r\nCould you send a quote for item " +
           QByteArray::number(n) + "?\r\n";
}

void DovecotMailbox::drop(const QByteArray& message)
{
    // Dovecot numbers new messages in the order of the time stamp that starts each file name.
    ++m_dropped;
    // The third drop is named "1700000003.M3P<pid>.nomira". The stamp grows by one with each drop,
    // so names sort in drop order, and the M part repeats the count so expunge can find the file
    // by UID.
    const QString name = QStringLiteral("%1.M%2P%3.nomira")
                             .arg(1'700'000'000 + m_dropped)
                             .arg(m_dropped)
                             .arg(QCoreApplication::applicationPid());
    // The file is written in tmp/ and then renamed into new/, so Dovecot never sees a half-written
    // message.
    const QString staged = maildir + QStringLiteral("/tmp/") + name;
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size())
        qFatal("cannot write %s", qPrintable(staged));
    file.close();
    handToDovecot(staged);
    if (!QFile::rename(staged, maildir + QStringLiteral("/new/") + name))
        qFatal("cannot deliver %s", qPrintable(staged));
}

void DovecotMailbox::expunge(int uid, Expunge how)
{
    // doveadm expunges through Dovecot itself, with the test's settings file and this user's
    // INBOX; a nonzero exit stops the test.
    if (how == Expunge::throughDovecot) {
        const int status =
            QProcess::execute(QStringLiteral("doveadm"),
                              {QStringLiteral("-c"), m_config, QStringLiteral("expunge"),
                               QStringLiteral("-u"), user, QStringLiteral("mailbox"), QStringLiteral("INBOX"),
                               QStringLiteral("uid"), QString::number(uid)});
        if (status != 0)
            qFatal("doveadm could not expunge UID %d of %s", uid, qPrintable(user));
        return;
    }
    // The file of the uid-th dropped message, in new/ or, once Dovecot has seen it, in cur/.
    const QString name = QStringLiteral("%1.M%2P").arg(1'700'000'000 + uid).arg(uid);
    for (const QString& folder : {QStringLiteral("/new"), QStringLiteral("/cur")}) {
        const QDir dir(maildir + folder);
        const QStringList files = dir.entryList({name + u'*'}, QDir::Files);
        if (files.isEmpty())
            continue;
        if (!QFile::remove(dir.filePath(files.first())))
            qFatal("cannot remove %s", qPrintable(dir.filePath(files.first())));
        return;
    }
    // Reached only when neither new/ nor cur/ holds a matching file.
    qFatal("no file of UID %d in %s", uid, qPrintable(maildir));
}

QJsonArray DovecotMailbox::readIndependently() const
{
    QProcess reader;
    // Passes host, port, user, password and the test CA path as arguments, then waits at most 60
    // seconds for the script to finish.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NOMIRA_PEER_SCRIPTS_DIR "/read_mail.py"), host, QString::number(port), user,
                  password, peerCertificatePath(QStringLiteral("ca.pem"))});
    if (!reader.waitForFinished(60'000) || reader.exitCode() != 0) {
        qWarning("read_mail.py failed: %s", reader.readAllStandardError().constData());
        return {};
    }
    // Output that is not a JSON array yields an empty array, the same as a failed run.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

SmtpPeer SmtpPeer::fromFixture()
{
    QSettings settings(peersDir() + QStringLiteral("/smtp.ini"), QSettings::IniFormat);
    peerSettings(settings, QStringLiteral("smtp"));
    SmtpPeer peer;
    peer.host = settings.value(QStringLiteral("host")).toString();
    peer.port = quint16(settings.value(QStringLiteral("port")).toUInt());
    peer.user = settings.value(QStringLiteral("user")).toString();
    peer.password = settings.value(QStringLiteral("password")).toString();
    peer.spool = settings.value(QStringLiteral("spool")).toString();
    return peer;
}

MailAccount SmtpPeer::account(const QString& email, const QString& displayName) const
{
    MailAccount account;
    account.email = email;
    account.displayName = displayName;
    account.smtpHost = host;
    account.smtpPort = port;
    account.username = user;
    return account;
}

QList<ReceivedMail> SmtpPeer::received() const
{
    QList<ReceivedMail> found;
    const QDir dir(spool);
    // Envelopes are taken in file-name order; unreadable ones are skipped.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile envelopeFile(dir.filePath(name));
        if (!envelopeFile.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject envelope = QJsonDocument::fromJson(envelopeFile.readAll()).object();
        ReceivedMail mail;
        mail.from = envelope.value(QStringLiteral("from")).toString();
        for (const QJsonValue& to : envelope.value(QStringLiteral("to")).toArray())
            mail.to.append(to.toString());
        // chopped(5) strips ".json", so "0001.json" pairs with "0001.eml". If that file cannot be
        // opened, the mail is still listed, with empty data.
        QFile data(dir.filePath(name.chopped(5) + QStringLiteral(".eml")));
        if (data.open(QIODevice::ReadOnly))
            mail.data = data.readAll();
        found.append(mail);
    }
    return found;
}

QList<ReceivedMail> SmtpPeer::receivedFor(const QString& recipient) const
{
    QList<ReceivedMail> found = received();
    // Matches the envelope recipients exactly, not the To header of the message.
    found.removeIf([&](const ReceivedMail& mail) { return !mail.to.contains(recipient); });
    return found;
}

QString ReceivedMail::header(const QByteArray& name) const
{
    const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
    // A folded header continues on a line that starts with a space or tab, so "Subject: a\r\n b"
    // becomes "Subject: a b".
    const QByteArray unfolded = QByteArray(head).replace("\r\n ", " ").replace("\r\n\t", " ");
    for (const QByteArray& line : unfolded.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The comparison ignores case and needs the colon right after the name. The first matching
        // header wins, and its value is decoded with MIME::decodeWords.
        if (trimmed.toLower().startsWith(name.toLower() + ':'))
            return MIME::decodeWords(QString::fromUtf8(trimmed.mid(name.size() + 1).trimmed()));
    }
    return {};
}

QString ReceivedMail::text() const
{
    const qsizetype split = data.indexOf("\r\n\r\n");
    // The +4 skips the blank line; a message with no blank line has an empty body.
    QByteArray body = split < 0 ? QByteArray() : data.mid(split + 4);
    const QString encoding = header("Content-Transfer-Encoding").toLower();
    if (encoding == u"base64")
        body = QByteArray::fromBase64(body);
    else if (encoding == u"quoted-printable")
        body = MIME::decodeQP(body);
    // The body is read as UTF-8, and CRLF line ends become line feeds for easy comparison in
    // tests.
    return QString::fromUtf8(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace nomira::test
