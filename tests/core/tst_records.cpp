/*
 * Checks the record types and the mail-address helpers against fixed expectations. It covers how
 * dates are counted and survive a JSON round trip, how optional fields are written, and how
 * strictly records are read. It also covers the defaults a new record gets, and that equality and
 * hashing notice a change to any field listed in a record's field table. The mail part covers
 * guessing servers from an address, carrying those guesses over when an address is corrected, and
 * judging whether an address is plain. Each test runs with TestClock pinned to one moment, so
 * defaults built from Date::now() compare exactly.
 */
#include "TestClock.h"
#include "model/InvoiceTotals.h"
#include "model/MailRecords.h"
#include "model/Records.h"
#include "services/mail/MailAddress.h"
#include "services/mail/MailProviders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace nomira;

namespace {

// Encodes the record and parses the bytes back into an object, so a test can look at which keys
// were written and how.
template <class T> QJsonObject written(const T& record)
{
    return QJsonDocument::fromJson(*encodeJson(record)).object();
}

// Wraps the given text as the value of key "v", so any JSON value reaches readJson, not only an
// object; an array such as "[]" or a malformed value is then judged by readJson itself. Gives
// nullopt whenever readJson reports failure.
template <class T> std::optional<T> readBack(const QByteArray& json)
{
    T record{};
    if (!readJson(QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(u"v"), record))
        return std::nullopt;
    return record;
}

// init pins the clock here, so within one test Date::now() returns this moment and two default
// records built from it agree.
const QDateTime pinned = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);

// A value other than the one given, for each kind of stored field.
QString changed(const QString& value)
{
    return value + u'x';
}
QUuid changed(const QUuid&)
{
    // A fresh random uuid, so it differs from the original.
    return QUuid::createUuid();
}
Date changed(const Date& value)
{
    // One second later, enough for a Date field to compare unequal.
    return value.addingSeconds(1);
}
double changed(double value)
{
    return value + 1;
}
qint64 changed(qint64 value)
{
    return value + 1;
}
bool changed(bool value)
{
    return !value;
}
// Changes the raw text instead of picking another member of E, so this works for any stored enum
// without knowing its members.
template <class E> Stored<E> changed(const Stored<E>& value)
{
    return Stored<E>::fromRawValue(value.rawValue() + u'x');
}
template <class T> std::optional<T> changed(const std::optional<T>& value)
{
    // Flips presence: an empty optional becomes a default T and a filled one becomes empty.
    return value ? std::nullopt : std::optional<T>(T{});
}
template <class T> std::vector<T> changed(std::vector<T> list)
{
    // Appends one default element, so the size changes even when every element is default.
    list.push_back(T{});
    return list;
}

// The keys of the fields, in the record's own table, whose change equality or hashing misses.
template <class R> QStringList unnoticedChanges()
{
    // Every field is checked against the same default record, so each field is changed on its own.
    const R original{};
    QStringList missed;
    const auto check = [&](const auto& field) {
        R copy = original;
        // field.member is a pointer to member, so copy.*member reaches the field whatever its
        // type, and overload resolution picks the matching changed().
        copy.*(field.member) = changed(original.*(field.member));
        // An equal hash counts as a miss too, so each field must reach qHash as well as
        // operator==, not only one of them.
        if (copy == original || qHash(copy) == qHash(original))
            missed.append(QString::fromLatin1(field.key));
    };
    // R::fields() gives a tuple of field descriptors; apply unpacks it and the comma fold runs
    // check once per field, in table order.
    std::apply([&](const auto&... fields) { (check(fields), ...); }, R::fields());
    return missed;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pinning before every test and unpinning after keeps Date::now() fixed inside a test without
    // leaking into later ones.
    void init() { TestClock::pin(pinned); }
    void cleanup() { TestClock::unpin(); }

    void datesAreSecondsSince2001()
    {
        // The reference moment itself counts as zero seconds.
        QCOMPARE(Date::fromDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)).seconds, 0.0);
        // The Unix epoch lies 978307200 s before the reference, so earlier moments come out
        // negative.
        QCOMPARE(Date::fromDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)).seconds,
                 -978307200.0);
        // A value with more fractional digits than a double keeps, to check that encoding writes
        // enough digits for reading to give back the same double.
        const Expense expense{.date = Date{818000000.123456789}};
        const auto again = readBack<Expense>(*encodeJson(expense));
        QVERIFY(again);
        QCOMPARE(again->date.seconds, 818000000.123456789);
        // The .5 fraction comes back as 500 ms, so conversion to QDateTime keeps millisecond
        // precision.
        QCOMPARE(Date{818000000.5}.toDateTime(),
                 QDateTime(QDate(2026, 12, 3), QTime(14, 13, 20, 500), Qt::UTC));
    }

    void optionalFieldsAreLeftOutNotNull()
    {
        const CalEvent event;
        const QJsonObject object = written(event);
        // A default event writes six keys; its empty contactID is left out rather than written as
        // null.
        QCOMPARE(object.size(), 6);
        QVERIFY(!object.contains(u"contactID"));

        const CalEvent linked{.contactID = QUuid::createUuid()};
        QCOMPARE(written(linked).value(u"contactID").toString(), uuidText(*linked.contactID));
        // Comparing the written text with its own upper-case form shows uuids are written in upper
        // case.
        QCOMPARE(written(linked).value(u"contactID").toString(),
                 written(linked).value(u"contactID").toString().toUpper());
    }

    void strictRecordReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        // Every contact key except phone, so the rows below decide whether phone is present, null
        // or empty.
        QByteArray fullContact =
            R"("id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"","company":"","email":"",)"
            R"("stage":"lead","notes":"","createdAt":0)";
        QTest::newRow("contact complete") << "{" + fullContact + R"(,"phone":""})" << true;
        // A key the record does not know is ignored rather than rejected.
        QTest::newRow("contact with unknown key") << "{" + fullContact + R"(,"phone":"","x":1})" << true;
        // Every field is required: a contact with no phone fails as a whole.
        QTest::newRow("contact without phone") << "{" + fullContact + "}" << false;
        // null is not taken as an empty string.
        QTest::newRow("contact phone null") << "{" + fullContact + R"(,"phone":null})" << false;
        QTest::newRow("contact not an object") << QByteArray("[]") << false;
        // The id is read without regard to case, although it is written in upper case.
        QTest::newRow("id lower case")
            << QByteArray(R"({"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","name":"",)"
                          R"("company":"","email":"","phone":"","stage":"lead",)"
                          R"("notes":"","createdAt":0})")
            << true;
        // An id not in the hyphenated form is rejected.
        QTest::newRow("id not canonical")
            << QByteArray(R"({"id":"0F1E2D3C4B5A697887960A5B4C3D2E1F0","name":"",)"
                          R"("company":"","email":"","phone":"","stage":"lead",)"
                          R"("notes":"","createdAt":0})")
            << false;
        // A number given as text is rejected; there is no conversion between types.
        QTest::newRow("date as text")
            << "{" + QByteArray(fullContact).replace("\"createdAt\":0", "\"createdAt\":\"0\"") +
                   R"(,"phone":""})"
            << false;
    }
    void strictRecordReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QCOMPARE(bool(readBack<Contact>(json)), reads);
    }

    void eventDefaultsEndOneHourAfterItsStart()
    {
        const CalEvent plain;
        // The default start is now, which init pinned, so the comparison is exact.
        QCOMPARE(plain.start, Date::now());
        QCOMPARE(plain.end.seconds, plain.start.seconds + 3600);

        const Date inTwoDays = Date::now().addingSeconds(2 * 86400);
        const CalEvent later{.start = inTwoDays};
        // The default end follows the start given in the initializer, not now: a start 172800 s
        // ahead gives an end 3600 s after that start.
        QCOMPARE(later.end.seconds, inTwoDays.seconds + 3600);
    }

    void newInvoiceAndItsMoney()
    {
        const Invoice fresh;
        // A new invoice starts with one line item of quantity 1 and a zero subtotal.
        QCOMPARE(fresh.items.size(), size_t(1));
        QCOMPARE(fresh.items[0].qty, 1.0);
        QCOMPARE(invoiceTotals(fresh, u"USD").subtotal, 0.0);
        QCOMPARE(fresh.status, InvoiceStatus::draft);
        // The default due date is 2592000 s, that is 30 days of 86400 s, after the issue date.
        QCOMPARE(fresh.due.seconds - fresh.issued.seconds, 2592000.0);

        Invoice billed{
            .items = {LineItem{.qty = 2, .unitPrice = 150}, LineItem{.qty = 1.5, .unitPrice = 100}},
            .taxRate = 13};
        // 2 × 150 + 1.5 × 100 = 450; tax at 13 % is 58.5, so the total is 508.5.
        QCOMPARE(invoiceTotals(billed, u"USD").subtotal, 450.0);
        QCOMPARE(invoiceTotals(billed, u"USD").tax, 58.5);
        QCOMPARE(invoiceTotals(billed, u"USD").total, 508.5);
        billed.items.clear();
        // With no items every figure is 0.
        QCOMPARE(invoiceTotals(billed, u"USD").total, 0.0);
    }

    void callRoomCodeIsItsOwn()
    {
        const CallRoom room;
        // The code is exactly eight lower-case hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(room.code).hasMatch());
        // The code is not the start of the id's text, so it is made apart from the id.
        QVERIFY(!uuidText(room.id).toLower().startsWith(room.code));
    }

    void equalityAndHashCoverEveryField_data()
    {
        QTest::addColumn<QStringList>("missed");
        // Each row carries the keys that went unnoticed, worked out while the data is built.
        QTest::newRow("Contact") << unnoticedChanges<Contact>();
        QTest::newRow("CalEvent") << unnoticedChanges<CalEvent>();
        QTest::newRow("Expense") << unnoticedChanges<Expense>();
        QTest::newRow("BudgetEnvelope") << unnoticedChanges<BudgetEnvelope>();
        QTest::newRow("LineItem") << unnoticedChanges<LineItem>();
        QTest::newRow("Invoice") << unnoticedChanges<Invoice>();
        QTest::newRow("LedgerEntry") << unnoticedChanges<LedgerEntry>();
        QTest::newRow("Campaign") << unnoticedChanges<Campaign>();
        QTest::newRow("Prospect") << unnoticedChanges<Prospect>();
        QTest::newRow("AcquisitionSearch") << unnoticedChanges<AcquisitionSearch>();
        QTest::newRow("CopyDoc") << unnoticedChanges<CopyDoc>();
        QTest::newRow("CallRoom") << unnoticedChanges<CallRoom>();
        QTest::newRow("BookingSettings") << unnoticedChanges<BookingSettings>();
        QTest::newRow("MailAccount") << unnoticedChanges<MailAccount>();
        QTest::newRow("MailMessage") << unnoticedChanges<MailMessage>();
        QTest::newRow("Triage") << unnoticedChanges<LocalAI::Triage>();
    }
    void equalityAndHashCoverEveryField()
    {
        // Each field of the record's table is changed alone; equality and the hash must both notice.
        QFETCH(QStringList, missed);
        // An empty list passes; otherwise the failure message names the fields that were missed.
        QCOMPARE(missed, QStringList());
    }

    void messageIdIsItsUid()
    {
        const MailMessage message{.uid = 7, .from = QStringLiteral("a")};
        MailMessage drafted = message;
        drafted.draft = QStringLiteral("Hi");
        // The id comes from the uid alone: a changed draft does not change it.
        QCOMPARE(message.id(), drafted.id());
        QCOMPARE(message.id(), qint64(7));
    }

    void triageReading()
    {
        // Importance given as text is rejected.
        QVERIFY(
            !readBack<LocalAI::Triage>(R"({"importance":"4","category":"","summary":"","needsReply":true})"));
        const auto extra = readBack<LocalAI::Triage>(
            R"({"importance":4,"category":"c","summary":"s","needsReply":true,"urgent":1})");
        QVERIFY(extra);
        // An unknown key is ignored when reading and is not written back.
        QVERIFY(!written(*extra).contains(u"urgent"));
        // The neutral triage is importance 3, category other, a fixed summary and no reply needed.
        QCOMPARE(
            LocalAI::Triage::neutral(),
            (LocalAI::Triage{3, QStringLiteral("other"), QStringLiteral("Summary unavailable."), false}));
    }

    void guessServers_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("imapBefore");
        QTest::addColumn<QString>("usernameBefore");
        QTest::addColumn<QString>("imapHost");
        QTest::addColumn<QString>("smtpHost");
        QTest::addColumn<qint64>("smtpPort");
        QTest::addColumn<QString>("username");

        // A known provider family overwrites a typed IMAP host and turns the 2525 SMTP port into
        // 465; an empty username becomes the whole address, case kept.
        QTest::newRow("family replaces typed hosts, submission port becomes 465")
            << "Ann@iCloud.com"
            << "mail.old.example"
            << ""
            << "imap.mail.me.com"
            << "smtp.mail.me.com" << qint64(465) << "Ann@iCloud.com";
        QTest::newRow("gmail") << "ann@gmail.com"
                               << ""
                               << ""
                               << "imap.gmail.com"
                               << "smtp.gmail.com" << qint64(465) << "ann@gmail.com";
        QTest::newRow("outlook family") << "a@hotmail.com"
                                        << ""
                                        << ""
                                        << "outlook.office365.com"
                                        << "smtp.office365.com" << qint64(465) << "a@hotmail.com";
        // A domain outside every family gets imap. and smtp. in front of the domain and keeps its
        // SMTP port.
        QTest::newRow("outlook domain outside the family") << "a@msn.com"
                                                           << ""
                                                           << ""
                                                           << "imap.msn.com"
                                                           << "smtp.msn.com" << qint64(2525) << "a@msn.com";
        // The domain is lower-cased in the hosts, and a username already present is left alone.
        QTest::newRow("unknown domain lower-cased") << "Bo@Shop.Example"
                                                    << ""
                                                    << "bo"
                                                    << "imap.shop.example"
                                                    << "smtp.shop.example" << qint64(2525) << "bo";
        // A typed IMAP host stays, and the SMTP host is then not guessed at all.
        QTest::newRow("typed host stays") << "bo@shop.example"
                                          << "mx.shop.example"
                                          << ""
                                          << "mx.shop.example"
                                          << "" << qint64(2525) << "bo@shop.example";
        // An empty address still gets the bare imap. and smtp. prefixes.
        QTest::newRow("empty address") << ""
                                       << ""
                                       << ""
                                       << "imap."
                                       << "smtp." << qint64(2525) << "";
        // With two at signs, the hosts take the text after the last one.
        QTest::newRow("two at signs") << "a@b@c.example"
                                      << ""
                                      << ""
                                      << "imap.c.example"
                                      << "smtp.c.example" << qint64(2525) << "a@b@c.example";
        // With nothing after the at sign, the hosts take the text before it.
        QTest::newRow("trailing at") << "host.example@"
                                     << ""
                                     << ""
                                     << "imap.host.example"
                                     << "smtp.host.example" << qint64(2525) << "host.example@";
    }
    void guessServers()
    {
        QFETCH(QString, email);
        QFETCH(QString, imapBefore);
        QFETCH(QString, usernameBefore);
        // The IMAP and SMTP ports start at 143 and 2525, so each row can show which of them
        // guessing changes.
        MailAccount account{.email = email,
                            .imapHost = imapBefore,
                            .imapPort = 143,
                            .smtpPort = 2525,
                            .username = usernameBefore};
        nomira::guessServers(account);
        QTEST(account.imapHost, "imapHost");
        QTEST(account.smtpHost, "smtpHost");
        QTEST(account.smtpPort, "smtpPort");
        QTEST(account.username, "username");
        // Guessing never touches the IMAP port in any row.
        QCOMPARE(account.imapPort, 143);
    }

    // A corrected address carries the servers and username along where they still hold the guess from
    // the mistyped one; what was typed by hand stays.
    void addressCorrection_data()
    {
        QTest::addColumn<QString>("imapHost");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("imapAfter");
        QTest::addColumn<QString>("smtpAfter");
        QTest::addColumn<QString>("usernameAfter");
        // The IMAP host and username equal what the mistyped address produced, so both count as
        // guesses and are redone for the corrected address.
        QTest::newRow("guesses follow") << "imap.vogt design.test"
                                        << "lena vogt@vogt design.test"
                                        << "imap.vogtdesign.test"
                                        << "smtp.vogtdesign.test"
                                        << "lena@vogtdesign.test";
        // A host that differs from the earlier guess stays; the SMTP host was never overwritten,
        // so it follows.
        QTest::newRow("typed host kept") << "mail.hosting.test"
                                         << "lena vogt@vogt design.test"
                                         << "mail.hosting.test"
                                         << "smtp.vogtdesign.test"
                                         << "lena@vogtdesign.test";
        // A username that is not the earlier address stays.
        QTest::newRow("typed username kept") << "imap.vogt design.test"
                                             << "lena"
                                             << "imap.vogtdesign.test"
                                             << "smtp.vogtdesign.test"
                                             << "lena";
    }
    void addressCorrection()
    {
        MailAccount account;
        // Fills the guesses from the mistyped address first.
        changeAddress(account, QStringLiteral("lena vogt@vogt design.test"));
        QFETCH(QString, imapHost);
        QFETCH(QString, username);
        // Overwriting the host and username here stands for what the user typed between the two
        // address changes.
        account.imapHost = imapHost;
        account.username = username;
        changeAddress(account, QStringLiteral("lena@vogtdesign.test"));
        QCOMPARE(account.email, QStringLiteral("lena@vogtdesign.test"));
        QTEST(account.imapHost, "imapAfter");
        QTEST(account.smtpHost, "smtpAfter");
        QTEST(account.username, "usernameAfter");
    }

    void plainAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "lena@vogtdesign.test" << true;
        QTest::newRow("subdomain, hyphen") << "a.b@mail.vogt-design.co.uk" << true;
        // A domain with non-ASCII letters is refused, while its xn-- ASCII form passes.
        QTest::newRow("non-ASCII domain") << "lena@müller.test" << false;
        QTest::newRow("non-ASCII name") << "jürgen@vogtdesign.test" << false;
        QTest::newRow("domain already in ASCII form") << "lena@xn--mller-kva.test" << true;
        // Invisible direction and format characters are refused anywhere in the address.
        QTest::newRow("right-to-left override") << "\u202emoc.knab@evil.test" << false;
        QTest::newRow("zero-width space") << "ceo\u200b@bank.test" << false;
        QTest::newRow("zero-width joiner in domain") << "ceo@ba\u200dnk.test" << false;
        QTest::newRow("left-to-right mark") << "ceo@bank.test\u200e" << false;
        QTest::newRow("zero-width no-break space") << "ceo@\ufeffbank.test" << false;
        QTest::newRow("soft hyphen") << "ceo@ba\u00adnk.test" << false;
        // Control characters, tab and DEL included, are refused.
        QTest::newRow("tab") << "ceo\t@bank.test" << false;
        QTest::newRow("DEL") << "ceo\u007f@bank.test" << false;
        QTest::newRow("space in name") << "lena vogt@vogtdesign.test" << false;
        QTest::newRow("space in domain") << "lena@vogt design.test" << false;
        // A single-label domain is allowed.
        QTest::newRow("one-label host") << "lena@localhost" << true;
        // A trailing dot, a label starting with a hyphen and an empty label are each refused.
        QTest::newRow("trailing dot") << "lena@vogtdesign.test." << false;
        QTest::newRow("label starts with hyphen") << "lena@-vogt.test" << false;
        QTest::newRow("empty label") << "lena@vogt..test" << false;
        // A list of addresses or a second at sign does not pass as one address.
        QTest::newRow("two addresses") << "a@b.test,c@d.test" << false;
        QTest::newRow("two at signs") << "a@b@c.test" << false;
    }
    void plainAddresses()
    {
        QFETCH(QString, address);
        QTEST(isPlainAddress(address), "plain");
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
