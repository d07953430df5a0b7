/*
 * Runs IMAPClient against the real mail server of the fixture. Each test creates its own
 * DovecotMailbox, drops raw messages into it and reads them back through the client. Two helper
 * coroutines drive the client in the order it needs: connect with the user and password, ask
 * latestUIDs for the newest UIDs, optionally fetch each one, then close. Each test hands such a
 * coroutine to run, which yields an outcome holding either the value or an error. The tests then
 * compare the decoded sender, subject, date and body, the UID order, the flags left on disk, or
 * the error reported for a refused login.
 */
#include "AsyncTest.h"
#include "MailPeers.h"

#include "services/mail/IMAPClient.h"
#include "services/mail/MailError.h"

#include <QDir>
#include <QTest>

using namespace nomira;
using namespace nomira::test;

// Registers the Expunge enum with Qt's metatype system, which QTest::addColumn requires before a
// data column can hold it.
Q_DECLARE_METATYPE(nomira::test::DovecotMailbox::Expunge)

namespace {

// Sends no fetch at all, so it tests only the UID search. The UIDs come back newest first, as
// listsTheNewestUids shows, and the connection is closed before the list is returned.
QCoro::Task<QList<qint64>> listNewest(IMAPClient& client, QString user, QString password, int count)
{
    co_await client.connect(user, password);
    const QList<qint64> uids = co_await client.latestUIDs(count);
    client.close();
    co_return uids;
}

// Fetches the UIDs one at a time, awaiting each fetch before sending the next. Messages therefore
// come out in the order latestUIDs gave them, newest first. fetchAll is the pipelined alternative.
QCoro::Task<QList<MailMessage>> fetchNewest(IMAPClient& client, QString user, QString password, int count)
{
    co_await client.connect(user, password);
    const QList<qint64> uids = co_await client.latestUIDs(count);
    QList<MailMessage> messages;
    for (const qint64 uid : uids)
        messages.append(co_await client.fetch(uid));
    client.close();
    co_return messages;
}

// Prefixes fixed From, To and Date fields. headers must end with CRLF, because the CRLF added
// after it is the blank line that ends the header. The Date here is the one
// fetchesMessagesOfEachShape compares.
QByteArray message(const QByteArray& headers, const QByteArray& body)
{
    return "From: Ana Lima <ana@example.test>\r\nTo: me@example.test\r\nDate: Tue, 5 Mar 2024 09:30:00 "
           "+0100\r\n" +
           headers + "\r\n" + body;
}

} // namespace

// Against the real Dovecot of the `dovecot` fixture; each test has a user and inbox of its own.
class TestImap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchesMessagesOfEachShape_data();
    void fetchesMessagesOfEachShape();
    void listsTheNewestUids();
    void leavesOutAMessageExpungedMeanwhile_data();
    void leavesOutAMessageExpungedMeanwhile();
    void readsWithoutMarkingAsRead();
    void logsInWithPasswordsThatNeedQuotingOrALiteral_data();
    void logsInWithPasswordsThatNeedQuotingOrALiteral();
    void reportsARefusedLogin();
};

void TestImap::fetchesMessagesOfEachShape_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");

    // The body's trailing CRLF is not in the expected text while the inner blank line is, so only
    // the end of the body is trimmed.
    QTest::newRow("plain text")
        << message("Subject: Lunch on Friday?\r\nContent-Type: text/plain; charset=utf-8\r\n",
                   "Are you free on Friday?\r\n\r\nAna\r\n")
        << "Ana Lima <ana@example.test>"
        << "Lunch on Friday?"
        << "Are you free on Friday?\r\n\r\nAna";
    // The = before CRLF is a quoted-printable soft line break, so the two lines join with no
    // break. Each =C3=A9 pair decodes as UTF-8 to é.
    QTest::newRow("quoted-printable")
        << message("Subject: Devis\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n",
                   "Voici le devis d=C3=A9taill=C3=A9 pour la r=C3=A9novation de la cuisine, =\r\ncomme "
                   "convenu.\r\n")
        << "Ana Lima <ana@example.test>"
        << "Devis"
        << QStringLiteral("Voici le devis détaillé pour la rénovation de la cuisine, comme convenu.");
    // The body is base64 of UTF-8 bytes, so the ü and ß must survive both the transfer decoding
    // and the charset.
    QTest::newRow("base64") << message("Subject: Photos\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                       "Content-Transfer-Encoding: base64\r\n",
                                       QByteArray("Die Fotos sind im Anhang. Grüße!").toBase64() + "\r\n")
                            << "Ana Lima <ana@example.test>"
                            << "Photos" << QStringLiteral("Die Fotos sind im Anhang. Grüße!");
    // The only alternative is HTML, so the text comes from stripping its markup. The heading and
    // the paragraph are joined by one space, and the entity is decoded.
    QTest::newRow("alternative with HTML only")
        << message(
               "Subject: Newsletter\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative;\r\n"
               "\tboundary=\"----=_Part_17_99\"\r\n",
               "This is a multi-part message in MIME format.\r\n\r\n------=_Part_17_99\r\n"
               "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
               "<html><body><h1>March news</h1><p>New prices from April&nbsp;1.</p></body></html>\r\n"
               "------=_Part_17_99--\r\n")
        << "Ana Lima <ana@example.test>"
        << "Newsletter"
        << "March news New prices from April 1.";
    // Built without message(), so no To field is present. The body is raw Latin-1 bytes under an
    // 8bit encoding, and the From name is an ISO-8859-1 encoded word. The Subject is two adjacent
    // encoded words in different charsets, and the expected subject shows the space between them
    // dropped.
    QTest::newRow("Latin-1 body, encoded-word headers")
        << QByteArray(
               "From: =?ISO-8859-1?Q?Jos=E9_Mu=F1oz?= <jose@example.test>\r\nDate: Tue, 5 Mar 2024 09:30:00 "
               "+0100\r\n"
               "Subject: =?iso-8859-1?q?R=E9union_d=27=E9quipe?= =?utf-8?b?4oCUIGp1ZGk=?=\r\n"
               "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
               "Rendez-vous \xe0 9h, caf\xe9 offert.\r\n")
        << QStringLiteral("José Muñoz <jose@example.test>") << QStringLiteral("Réunion d'équipe— judi")
        << QStringLiteral("Rendez-vous à 9h, café offert.");
    // The sole part is a PDF attachment, so the expected body is empty rather than the
    // attachment's bytes.
    QTest::newRow("a PDF attachment only: no text")
        << message("Subject: Invoice\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n",
                   "--m\r\nContent-Type: application/pdf; name=\"invoice.pdf\"\r\n"
                   "Content-Disposition: attachment; filename=\"invoice.pdf\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcfsj6IKNSAwIG9iago=\r\n--m--\r\n")
        << "Ana Lima <ana@example.test>"
        << "Invoice"
        << "";
    // 9,000 bytes of A become 12,000 bytes of base64, so the text part starts past the 6,000 bytes
    // fetched. The body is a fixed notice instead.
    QTest::newRow("text after a photo past the bytes read")
        << message("Subject: Photo\r\nContent-Type: multipart/related; boundary=\"r\"\r\n",
                   "--r\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                       QByteArray(9'000, 'A').toBase64() +
                       "\r\n--r\r\nContent-Type: text/plain\r\n\r\nThe photo above.\r\n--r--\r\n")
        << "Ana Lima <ana@example.test>"
        << "Photo"
        << QStringLiteral("(Its text, if any, lies past the first 6,000 bytes, which is all Nomira reads of "
                          "a message.)");
    // The text comes from the text/plain inside the forwarded message/rfc822 part, while the
    // subject stays that of the outer message.
    QTest::newRow("a forwarded message as the only part")
        << message(
               "Subject: Fwd: Devis\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n",
               "--m\r\nContent-Type: message/rfc822\r\n\r\nFrom: Bea <bea@example.test>\r\n"
               "Subject: Devis\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\nLe devis d=C3=A9taill=C3=A9.\r\n--m--\r\n")
        << "Ana Lima <ana@example.test>"
        << "Fwd: Devis" << QStringLiteral("Le devis détaillé.");
    // The quotes, comma and parentheses were encoded inside the word, so after decoding they
    // appear as literal characters in the From value.
    QTest::newRow("a sender name encoded with its quotes and comma")
        << QByteArray(
               "From: =?utf-8?q?=22M=C3=BCller=2C_J=C3=B6rg=22_=28B=C3=BCro=29?= <joerg@example.test>\r\n"
               "Date: Tue, 5 Mar 2024 09:30:00 +0100\r\nSubject: Termin\r\n\r\nBis morgen.\r\n")
        << QStringLiteral("\"Müller, Jörg (Büro)\" <joerg@example.test>") << "Termin"
        << "Bis morgen.";
    // Field names are matched regardless of case. The folded Subject is unfolded: the CRLF and tab
    // become a single space. A From with no display name comes back as the bare address.
    QTest::newRow("folded subject, lower-case field names")
        << QByteArray("from: ana@example.test\r\ndate: Tue, 5 Mar 2024 09:30:00 +0100\r\nsubject: A subject "
                      "that was\r\n"
                      "\tfolded by the sender\r\n\r\nBody.\r\n")
        << "ana@example.test"
        << "A subject that was folded by the sender"
        << "Body.";
}

void TestImap::fetchesMessagesOfEachShape()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, from);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    // Each row gets a fresh mailbox, so its single message is UID 1, and asking for 40 still
    // returns exactly one.
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("shape"));
    box.drop(raw);
    IMAPClient client(box.account(), testConnectionSettings());
    const auto outcome = run(fetchNewest(client, box.user, box.password, 40));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(outcome.value->size(), 1);
    const MailMessage& fetched = outcome.value->first();
    QCOMPARE(fetched.uid, 1);
    QCOMPARE(fetched.from, from);
    QCOMPARE(fetched.subject, subject);
    QCOMPARE(fetched.date, QStringLiteral("Tue, 5 Mar 2024 09:30:00 +0100"));
    QCOMPARE(fetched.body, body);
    // A fetch fills neither triage nor draft; both stay empty.
    QVERIFY(!fetched.triage && !fetched.draft);
}

void TestImap::listsTheNewestUids()
{
    // The first client lives in its own block and is destroyed before any message is dropped. A
    // second client then reads the filled inbox.
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("newest"));
    {
        IMAPClient client(box.account(), testConnectionSettings());
        // An empty inbox gives an empty list, not an error.
        const auto empty = run(listNewest(client, box.user, box.password, 40));
        QVERIFY2(empty.ok(), qPrintable(empty.describe()));
        QCOMPARE(*empty.value, QList<qint64>{});
    }
    // The twelve short messages get UIDs 1 to 12. The long one dropped next is UID 13, the newest.
    for (int i = 1; i <= 12; ++i)
        box.drop(
            message("Subject: number " + QByteArray::number(i) + "\r\n", "text " + QByteArray::number(i)));
    // One long message: only the first 6000 bytes of its text are fetched.
    box.drop(message("Subject: long\r\n", QByteArray(20'000, 'x')));

    IMAPClient client(box.account(), testConnectionSettings());
    const auto outcome = run(fetchNewest(client, box.user, box.password, 4));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QList<qint64> uids;
    for (const MailMessage& fetched : *outcome.value)
        uids.append(fetched.uid);
    // Asking for 4 of 13 gives the four highest UIDs in descending order.
    QCOMPARE(uids, (QList<qint64>{13, 12, 11, 10}));
    // The long message's 20,000 x characters are cut to the 6,000 bytes fetched.
    QCOMPARE(outcome.value->at(0).body, QString(6000, u'x'));
    QCOMPARE(outcome.value->at(1).subject, QStringLiteral("number 12"));
    QCOMPARE(outcome.value->at(1).body, QStringLiteral("text 12"));

    IMAPClient all(box.account(), testConnectionSettings());
    // Asking for 100 when 13 exist returns all 13, still newest first, ending at UID 1.
    const auto everything = run(listNewest(all, box.user, box.password, 100));
    QVERIFY2(everything.ok(), qPrintable(everything.describe()));
    QCOMPARE(everything.value->size(), 13);
    QCOMPARE(everything.value->first(), 13);
    QCOMPARE(everything.value->last(), 1);
}

void TestImap::leavesOutAMessageExpungedMeanwhile_data()
{
    QTest::addColumn<DovecotMailbox::Expunge>("how");
    // Two ways the message can vanish: removed through the server, or removed from the mailbox
    // files without the server being told.
    QTest::newRow("through Dovecot") << DovecotMailbox::Expunge::throughDovecot;
    // Dovecot answers with the message's content NIL and completes the command with EXPUNGEISSUED.
    QTest::newRow("behind its back") << DovecotMailbox::Expunge::behindItsBack;
}

// Another program expunges a message between the search and the fetch: the others are fetched, that one
// is left out.
void TestImap::leavesOutAMessageExpungedMeanwhile()
{
    QFETCH(DovecotMailbox::Expunge, how);
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("expunged"));
    for (int n = 1; n <= 3; ++n)
        box.drop(questionMail(n));
    IMAPClient client(box.account(), testConnectionSettings());
    // The coroutine lambda captures nothing and takes client, box and how as parameters. A
    // capturing lambda temporary would be destroyed while its coroutine still runs, whereas
    // parameters live in the coroutine frame.
    const auto outcome = run([](IMAPClient& client, DovecotMailbox& box,
                                DovecotMailbox::Expunge how) -> QCoro::Task<IMAPClient::Fetched> {
        co_await client.connect(box.user, box.password);
        const QList<qint64> uids = co_await client.latestUIDs(40);
        // Message 2 goes after the search has already returned UIDs 3, 2 and 1, so fetchAll still
        // asks for it.
        box.expunge(2, how);
        co_return co_await client.fetchAll(uids);
    }(client, box, how));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QVERIFY(outcome.value->tooLarge.isEmpty());
    QStringList subjects;
    for (const MailMessage& fetched : outcome.value->messages)
        subjects.append(QString::number(fetched.uid) + u' ' + fetched.subject);
    // The expunged message is missing, and it is not reported as too large either. The rest keep
    // newest-first order.
    QCOMPARE(subjects, (QStringList{"3 Question 3", "1 Question 1"}));
}

void TestImap::readsWithoutMarkingAsRead()
{
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("peek"));
    box.drop(message("Subject: unread\r\n", "still unread"));
    IMAPClient client(box.account(), testConnectionSettings());
    const auto outcome = run(fetchNewest(client, box.user, box.password, 40));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
    QCOMPARE(outcome.value->first().body, QStringLiteral("still unread"));
    // Maildir keeps flags in the file name after ":2,"; S would mean seen.
    const QStringList files = QDir(box.maildir + QStringLiteral("/cur")).entryList(QDir::Files) +
                              QDir(box.maildir + QStringLiteral("/new")).entryList(QDir::Files);
    // There is exactly one file, in cur or new. A file still in new has no :2, part, so section
    // returns an empty string with no S in it.
    QCOMPARE(files.size(), 1);
    QVERIFY2(!files.first().section(QStringLiteral(":2,"), 1).contains(u'S'), qPrintable(files.first()));
}

void TestImap::logsInWithPasswordsThatNeedQuotingOrALiteral_data()
{
    QTest::addColumn<QString>("password");
    // The quote and the backslash both need escaping inside a quoted string.
    QTest::newRow("backslash and double quote") << QStringLiteral("se\"cr\\et");
    // Non-ASCII letters cannot go in a quoted string, so this password has to travel as a literal.
    QTest::newRow("8-bit text goes as a literal") << QStringLiteral("pässwörd ñ");
}

void TestImap::logsInWithPasswordsThatNeedQuotingOrALiteral()
{
    QFETCH(QString, password);
    // The mailbox is created with this password and the same one logs in; a successful outcome is
    // all that is checked.
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("login"), password);
    IMAPClient client(box.account(), testConnectionSettings());
    const auto outcome = run(listNewest(client, box.user, password, 1));
    QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
}

void TestImap::reportsARefusedLogin()
{
    DovecotMailbox box = DovecotMailbox::create(QStringLiteral("refused"));
    IMAPClient client(box.account(), testConnectionSettings());
    const auto outcome = run(listNewest(client, box.user, QStringLiteral("wrong password"), 1));
    QVERIFY(outcome.error);
    QVERIFY(outcome.error->isMailServer());
    // The error text is the Login refused prefix followed by the server's tagged NO reply,
    // response code included.
    QCOMPARE(outcome.error->message(),
             QStringLiteral("Login refused: NO [AUTHENTICATIONFAILED] Authentication failed."));
}

QTEST_GUILESS_MAIN(TestImap)
#include "tst_imap.moc"
