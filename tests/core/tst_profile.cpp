/*
 * Tests how Profile writes JSON and reads it with its own parser: the key order and defaults of a
 * new profile, a full fixture read field by field and round-tripped, fallback of a single damaged
 * key, and agreement with QJsonDocument on which texts parse and what each value reads to. Further
 * tests check that texts read share memory (repeated short texts, and invoice client fields equal
 * to their contact's) while still changing one at a time. The last ones fix JsonWriter's exact
 * output for texts, identifiers and numbers. Helpers load fixtures from NOMIRA_FIXTURES, recover
 * top-level key order from raw text and compare string data pointers.
 */
#include "model/InvoiceTotals.h"
#include "model/JsonWriter.h"
#include "model/Profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace nomira;

namespace {

QByteArray fixture(const char* name)
{
    // NOMIRA_FIXTURES is a string literal joined with "/" at compile time to form the fixture
    // directory.
    QFile file(QStringLiteral(NOMIRA_FIXTURES "/") + QString::fromLatin1(name));
    // A file that cannot be opened yields empty bytes, which fromJson refuses, so read() then
    // stops the run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A string at depth 1 that is followed directly by ':' counts as a top-level key, so the text must
// have no whitespace between key and colon, as toJson writes it. In {"a":{"b":1}}, "a" is taken at
// depth 1 and "b" is skipped at depth 2.
QStringList keysInWrittenOrder(const QByteArray& json)
{
    // QJsonObject sorts its keys, so read the order from the text itself.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // A backslash skips the next byte, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                // The key is taken from the raw bytes, with escapes left undecoded.
                if (depth == 1 && i + 1 < json.size() && json[i + 1] == ':')
                    keys << QString::fromUtf8(json.mid(start, i - start));
            }
        } else if (c == '"') {
            inString = true;
            start = i + 1;
        } else if (c == '{' || c == '[') {
            // Braces and brackets count alike, since only depth 1 matters.
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

// Texts read are packed side by side in shared blocks, so the block they share tells nothing: the same
// characters in the same memory do.
bool sameMemory(const QString& a, const QString& b)
{
    // Pointer and length together; a text that is only a prefix of another in the same block does
    // not count as the same memory.
    return a.constData() == b.constData() && a.size() == b.size();
}

// qFatal stops the whole run when the text fails to read, so callers never see an empty optional.
Profile read(const QByteArray& json, QStringList* fellBack = nullptr)
{
    const auto profile = Profile::fromJson(json, fellBack);
    if (!profile)
        qFatal("profile did not read");
    return *profile;
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultDocumentWritesItsKeysInOrder()
    {
        // toJson returns an optional, empty only when writing fails; a default profile always
        // writes.
        const QByteArray json = *Profile().toJson();
        // The written order, which a QJsonObject cannot show because it sorts its keys.
        const QStringList expected = {
            QStringLiteral("setupComplete"), QStringLiteral("userName"),        QStringLiteral("business"),
            QStringLiteral("currency"),      QStringLiteral("enabledModules"),  QStringLiteral("permissions"),
            QStringLiteral("mail"),          QStringLiteral("aiModel"),         QStringLiteral("messages"),
            QStringLiteral("contacts"),      QStringLiteral("events"),          QStringLiteral("expenses"),
            QStringLiteral("budgets"),       QStringLiteral("invoices"),        QStringLiteral("ledger"),
            QStringLiteral("campaigns"),     QStringLiteral("prospects"),       QStringLiteral("acquisition"),
            QStringLiteral("docs"),          QStringLiteral("booking"),         QStringLiteral("rooms"),
            QStringLiteral("invoiceSeq"),    QStringLiteral("bookingPublished")};
        QCOMPARE(keysInWrittenOrder(json), expected);

        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object.value(u"currency").toString(), QStringLiteral("USD"));
        QCOMPARE(object.value(u"aiModel").toString(), QStringLiteral("nomira"));
        QCOMPARE(object.value(u"invoiceSeq").toInteger(), 1);
        QVERIFY(object.value(u"permissions").isObject());
        // Permissions are written as an empty object rather than left out.
        QVERIFY(object.value(u"permissions").toObject().isEmpty());
        QCOMPARE(object.value(u"mail").toObject().value(u"imapPort").toInteger(), 993);
        QCOMPARE(object.value(u"mail").toObject().value(u"smtpPort").toInteger(), 465);
        QCOMPARE(object.value(u"booking").toObject().value(u"weekdays").toArray(),
                 QJsonArray({2, 3, 4, 5, 6}));
    }

    void handWrittenDocumentReadsEveryField()
    {
        QStringList fellBack;
        // Every field of the fixture must read without any key falling back.
        const Profile p = read(fixture("profile-full.json"), &fellBack);
        QVERIFY2(fellBack.isEmpty(), qPrintable(fellBack.join(u',')));
        QVERIFY(p.setupComplete);
        QCOMPARE(p.currency, QStringLiteral("EUR"));
        QCOMPARE(p.enabledModules, (std::vector<Module>{Module::crm, Module::mail}));
        QCOMPARE(p.permissions.value(QStringLiteral("mail.send")), Permission::free);
        QCOMPARE(p.permissions.value(QStringLiteral("inv.send")), Permission::off);
        // An id the catalogue does not know is kept in the map as read, although
        // Permissions::level still reports off for it.
        QCOMPARE(p.permissions.value(QStringLiteral("acq.unknown")), Permission::ask);
        QCOMPARE(p.mail.username, QStringLiteral("mira@example.org"));
        QCOMPARE(p.messages.size(), size_t(2));
        QCOMPARE(p.messages[0].triage->importance, 4);
        QCOMPARE(*p.messages[0].draft, QStringLiteral("Happy to."));
        // The second message has neither triage nor draft, so both optionals stay empty.
        QVERIFY(!p.messages[1].triage);
        QVERIFY(!p.messages[1].draft);
        QCOMPARE(p.lastMailSync->seconds, 818000000.25);
        QCOMPARE(p.contacts[0].createdAt.seconds, -31536000.0);
        QCOMPARE(p.events[0].contactID, p.contacts[0].id);
        // The totals are computed by invoiceTotals from the items read, not stored in the profile.
        QCOMPARE(invoiceTotals(p.invoices[0], p.currency).subtotal, 450.0);
        QCOMPARE(invoiceTotals(p.invoices[0], p.currency).total, 508.5);
        // The fixture's first invoice has no contact.
        QVERIFY(!p.invoices[0].contactID);
        QCOMPARE(p.ledger[0].refID, p.invoices[0].id);
        QCOMPARE(p.campaigns[0].sentCount, 12);
        QCOMPARE(p.acquisition.titles,
                 (std::vector<QString>{QStringLiteral("Owner"), QStringLiteral("Founder")}));
        QVERIFY(!p.acquisition.lastRun);
        QCOMPARE(p.booking.durations, (std::vector<qint64>{30, 60}));
        QCOMPARE(p.rooms[0].code, QStringLiteral("a1b2c3d4"));
        QCOMPARE(p.invoiceSeq, 8);
        QCOMPARE(p.lastAccountSync->seconds, 818500000.0);
        QVERIFY(p.bookingPublished);
    }

    void roundTripKeepsEverything()
    {
        const Profile original = read(fixture("profile-full.json"));
        // Written, read and written again, the bytes must be identical.
        const QByteArray written = *original.toJson();
        const Profile again = read(written);
        QCOMPARE(*again.toJson(), written);
        QCOMPARE(again.contacts, original.contacts);
        QCOMPARE(again.invoices, original.invoices);
        QCOMPARE(again.messages, original.messages);
        // Identifiers go out in upper case whatever case they came in.
        QVERIFY(written.contains("\"contactID\":\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\""));
        // Unknown top-level keys in the fixture are dropped on writing.
        QVERIFY(!written.contains("unknownTopLevelKey"));
        // No null appears anywhere in the output: absent values are not written as null.
        QVERIFY(!written.contains("null"));
    }

    // Each row damages one key of the full document; only that field falls back.
    void damagedKeyFallsBackAlone_data()
    {
        // Each value is raw JSON that replaces the row's key in the full fixture.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");

        QTest::newRow("currency not a string") << "currency" << QByteArray("5");
        // One entry with the wrong case makes the whole list fall back, not just that entry.
        QTest::newRow("unknown module in list") << "enabledModules" << QByteArray(R"(["mail","Mail"])");
        QTest::newRow("mail lacks a key") << "mail" << QByteArray(R"({"email":"a@b.c"})");
        QTest::newRow("port as text")
            << "mail" << QByteArray(R"({"email":"","displayName":"","imapHost":"","imapPort":"993",
                                                       "smtpHost":"","smtpPort":465,"username":""})");
        QTest::newRow("message uid missing")
            << "messages" << QByteArray(R"([{"from":"","subject":"","date":"","body":""}])");
        // A number with a fraction is no uid.
        QTest::newRow("fractional uid")
            << "messages" << QByteArray(R"([{"uid":1.5,"from":"","subject":"","date":"","body":""}])");
        QTest::newRow("triage importance as text")
            << "messages" << QByteArray(R"([{"uid":1,"from":"","subject":"","date":"","body":"",
                             "triage":{"importance":"4","category":"","summary":"","needsReply":false}}])");
        QTest::newRow("contact lacks stage")
            << "contacts"
            << QByteArray(R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"","company":"","email":"",
                             "phone":"","notes":"","createdAt":0}])");
        // A null inside a record is unreadable, unlike a null at top level, which
        // missingAndNullKeysTakeDefaults shows takes the default.
        QTest::newRow("phone null") << "contacts"
                                    << QByteArray(R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"",
                                                     "company":"","email":"","phone":null,"stage":"lead",
                                                     "notes":"","createdAt":0}])");
        QTest::newRow("contactID a number")
            << "events"
            << QByteArray(R"([{"id":"11111111-2222-3333-4444-555555555555","title":"","start":0,"end":0,
                             "location":"","notes":"","contactID":7}])");
        // Braces around an identifier are refused, although QUuid's own parser accepts them.
        QTest::newRow("uuid with braces")
            << "budgets" << QByteArray(R"([{"id":"{33333333-2222-3333-4444-555555555555}",
                                                           "category":"","monthlyLimit":1}])");
        // One bad line item makes the whole invoice list fall back.
        QTest::newRow("line item bad") << "invoices" << QByteArray(R"([{"items":[{}]}])");
        QTest::newRow("booking lacks buffer")
            << "booking"
            << QByteArray(
                   R"({"slug":"x","title":"T","durations":[30],"weekdays":[2],"startHour":9,"endHour":17})");
        QTest::newRow("duration fraction")
            << "booking"
            << QByteArray(
                   R"({"slug":"x","title":"T","durations":[30.5],"weekdays":[2],"startHour":9,"endHour":17,
                            "bufferMinutes":15})");
        QTest::newRow("acquisition titles not text")
            << "acquisition" << QByteArray(R"({"goal":"","titles":[1],"locations":[],"keywords":""})");
        QTest::newRow("sequence fraction") << "invoiceSeq" << QByteArray("4.5");
        QTest::newRow("sync as text") << "lastMailSync" << QByteArray(R"("yesterday")");
        // 1 is not accepted as a boolean.
        QTest::newRow("flag as number") << "bookingPublished" << QByteArray("1");
        QTest::newRow("permissions not an object") << "permissions" << QByteArray(R"(["mail.send"])");
    }
    void damagedKeyFallsBackAlone()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QJsonObject document = QJsonDocument::fromJson(fixture("profile-full.json")).object();
        // The value is parsed inside a wrapper object, because QJsonDocument only parses a whole
        // document, never a bare scalar.
        const QJsonValue damaged = QJsonDocument::fromJson("{\"v\":" + value + "}").object().value(u"v");
        document.insert(key, damaged);
        QStringList fellBack;
        const Profile p = read(QJsonDocument(document).toJson(), &fellBack);
        // Exactly the damaged key is reported, nothing else.
        QCOMPARE(fellBack, QStringList{key});

        const Profile defaults;
        const Profile full = read(fixture("profile-full.json"));
        // Fields are compared through their written JSON, so one lambda works for every key
        // whatever the field's type.
        const auto field = [](const Profile& profile, const QString& name) {
            const QJsonObject object = QJsonDocument::fromJson(*profile.toJson()).object();
            return object.value(name);
        };
        // The damaged field ends up equal to a new profile's default.
        QCOMPARE(field(p, key), field(defaults, key));
        // Every other field kept its stored value.
        QJsonObject rest = QJsonDocument::fromJson(*p.toJson()).object();
        QJsonObject fullRest = QJsonDocument::fromJson(*full.toJson()).object();
        rest.remove(key);
        fullRest.remove(key);
        // With the damaged key removed from both sides, everything else written matches the
        // undamaged fixture.
        QCOMPARE(rest, fullRest);
    }

    void unreadableLevelCountsAsOff()
    {
        QStringList fellBack;
        // Unknown level names and non-text levels inside the permissions object.
        const Profile p =
            read(R"({"permissions":{"mail.send":"free","mail.read":"sometimes","inv.send":3}})", &fellBack);
        // Bad levels do not make the permissions key fall back as a whole.
        QVERIFY(fellBack.isEmpty());
        QCOMPARE(Permissions::level(p.permissions, u"mail.send"), Permission::free);
        // An unreadable stored level reads as off, not as the default.
        QCOMPARE(Permissions::level(p.permissions, u"mail.read"), Permission::off);
        QCOMPARE(Permissions::level(p.permissions, u"inv.send"), Permission::off);
    }

    void missingAndNullKeysTakeDefaults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("only unknown keys") << QByteArray(R"({"colour":"red","version":3})");
        // Top-level nulls count like absent keys.
        QTest::newRow("nulls") << QByteArray(R"({"lastMailSync":null,"currency":null,"contacts":null})");
    }
    void missingAndNullKeysTakeDefaults()
    {
        QFETCH(QByteArray, json);
        QStringList fellBack;
        const Profile p = read(json, &fellBack);
        QVERIFY(fellBack.isEmpty());
        // Byte-identical to a new profile's output, so nothing read left a trace.
        QCOMPARE(*p.toJson(), *Profile().toJson());
    }

    void notAnObjectFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("not json") << QByteArray("{\"userName\":");
        // Empty bytes fail the whole read, as a non-object or truncated text does.
        QTest::newRow("empty") << QByteArray();
    }
    void notAnObjectFailsWhole()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!Profile::fromJson(json));
    }

    // The profile is read from the text directly; it must take exactly the texts the JSON parser takes, and
    // read each value to what the parser's value reads to.
    void readsWhatTheJsonParserReads_data()
    {
        // The record is left open so rows can append further fields before closing it.
        const QByteArray contact = R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"N","company":"",
                                       "email":"","phone":"","stage":"lead","notes":"","createdAt":0)";
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("escapes") << QByteArray(
            "{\"userName\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"}");
        QTest::newRow("unknown escape") << QByteArray("{\"userName\":\"\\q\\'\"}");
        QTest::newRow("lone surrogate escape") << QByteArray(R"({"userName":"\ud800x"})");
        QTest::newRow("short unicode escape") << QByteArray(R"({"userName":"\u00e"})");
        QTest::newRow("raw control character") << QByteArray("{\"userName\":\"a\x01\tb\"}");
        QTest::newRow("non-ASCII text") << QByteArray("{\"userName\":\"M\xc3\xbcller \xf0\x9f\x98\x80\"}");
        QTest::newRow("text starting with a mark") << QByteArray("{\"userName\":\"\xef\xbb\xbfx\"}");
        QTest::newRow("mark before an escape") << QByteArray("{\"userName\":\"\xef\xbb\xbfx\\n\"}");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"userName\":\"\xff\"}");
        QTest::newRow("overlong UTF-8") << QByteArray("{\"userName\":\"\xc0\xaf\"}");
        QTest::newRow("UTF-8 surrogate") << QByteArray("{\"userName\":\"\xed\xa0\x80\"}");
        QTest::newRow("invalid UTF-8 in an unknown key's value") << QByteArray("{\"x\":[\"\xff\"]}");
        QTest::newRow("invalid UTF-8 in a key") << QByteArray("{\"\xff\":1}");
        QTest::newRow("escaped key") << QByteArray(R"({"user\u004eame":"n"})");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"userName\":\"b\"}");
        QTest::newRow("white space") << QByteArray(
            " \t\r\n{ \"userName\" :\n\"a\" , \"x\" : [ 1 , { } ] }\n");
        QTest::newRow("trailing comma in object") << QByteArray(R"({"userName":"a",})");
        QTest::newRow("trailing comma in array") << QByteArray(R"({"x":[1,]})");
        QTest::newRow("missing colon") << QByteArray(R"({"userName" "a"})");
        QTest::newRow("missing comma") << QByteArray(R"({"userName":"a" "x":1})");
        QTest::newRow("garbage after") << QByteArray(R"({"userName":"a"}x)");
        QTest::newRow("two objects") << QByteArray("{}{}");
        QTest::newRow("unterminated string") << QByteArray("{\"userName\":\"a}");
        QTest::newRow("unterminated object") << QByteArray("{\"x\":{}");
        QTest::newRow("numbers") << QByteArray(R"({"invoiceSeq":12,"x":[-0,0.5,1e3,1E-3,-1.5e+2,0.0]})");
        QTest::newRow("odd numbers") << QByteArray(R"({"x":[.5,1.,-.5]})");
        QTest::newRow("leading zero") << QByteArray(R"({"x":01})");
        QTest::newRow("lone minus") << QByteArray(R"({"x":-})");
        QTest::newRow("plus sign") << QByteArray(R"({"x":+1})");
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"invoiceSeq":123456789012345678901})");
        QTest::newRow("whole double") << QByteArray(R"({"invoiceSeq":7.0})");
        QTest::newRow("exponent count") << QByteArray(R"({"invoiceSeq":2e3})");
        QTest::newRow("huge exponent") << QByteArray(R"({"x":1e400})");
        QTest::newRow("literals") << QByteArray(R"({"x":[true,false,null]})");
        QTest::newRow("misspelt literal") << QByteArray(R"({"x":nul})");
        QTest::newRow("capital literal") << QByteArray(R"({"x":True})");
        // The outer object plus 1023 arrays makes 1024 levels and one more array makes 1025, so
        // these rows pin the reader's depth limit to the parser's at that edge.
        QTest::newRow("1024 levels") << "{\"x\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}";
        QTest::newRow("1025 levels") << "{\"x\":" + QByteArray(1024, '[') + QByteArray(1024, ']') + "}";
        // Both readers must agree which value of a repeated key counts, and whether an unreadable
        // earlier or later one is reported.
        QTest::newRow("last of a key counts") << QByteArray(R"({"userName":"a","userName":"b"})");
        QTest::newRow("unreadable then readable") << QByteArray(R"({"invoiceSeq":"x","invoiceSeq":5})");
        QTest::newRow("readable then unreadable") << QByteArray(R"({"invoiceSeq":5,"invoiceSeq":"x"})");
        QTest::newRow("value then null") << QByteArray(R"({"userName":"a","userName":null})");
        QTest::newRow("record field given twice")
            << R"({"contacts":[)" + contact + R"(,"name":5,"name":"M"}]})";
        QTest::newRow("record field unreadable last") << R"({"contacts":[)" + contact + R"(,"name":5}]})";
        QTest::newRow("record with unknown keys")
            << R"({"contacts":[)" + contact + R"(,"extra":{"a":[1,{"b":null}]}}]})";
        QTest::newRow("record field null") << R"({"contacts":[)" + contact + R"(,"name":null}]})";
        QTest::newRow("record not an object") << QByteArray(R"({"contacts":[[]]})");
        // Texts met again are handed out shared; each must still read as written.
        const auto named = [&](const QByteArray& name) { return contact + ",\"name\":\"" + name + "\"}"; };
        // Equal and nearly equal names in marked, escaped and plain spellings, so sharing a
        // repeated text must go by its decoded value.
        QTest::newRow("repeated texts") << R"({"contacts":[)" + named("\xef\xbb\xbfN") + "," + contact +
                                               "}," + contact + "}," + named("Na") + "," + named("N\\n") +
                                               "," + named("\\u004e") + "," + named("N") + "]}";
        // Identifiers in plain ASCII are read from their bytes, any other text through the decoded string.
        const auto identified = [](const QByteArray& id) {
            return "{\"contacts\":[{\"id\":\"" + id +
                   "\",\"name\":\"N\",\"company\":\"\",\"email\":\"\",\"phone\":\"\","
                   "\"stage\":\"lead\",\"notes\":\"\",\"createdAt\":0}]}";
        };
        QTest::newRow("identifier in lower case") << identified("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
        QTest::newRow("identifier with an escape")
            << identified("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F\\u0030");
        QTest::newRow("identifier after a mark") << identified("\xef\xbb\xbf"
                                                               "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        QTest::newRow("identifier too short") << identified("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F");
        QTest::newRow("identifier not hex") << identified("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG");
        QTest::newRow("identifier with a dash astray") << identified("0F1E2D3-C4B5A-6978-8796-A5B4C3D2E1F0");
        QTest::newRow("identifier in braces") << identified("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
        QTest::newRow("identifier with a wide digit")
            << identified("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F\xef\xbc\x90");
        // Amounts in the plain forms are read directly, each to the double the general conversion gives.
        const auto amounts = [](const QByteArray& amount) {
            // The same number is used as the date and the amount, and both must read to the value
            // that QJsonDocument gives for it.
            return "{\"expenses\":[{\"id\":\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\",\"date\":" + amount +
                   ",\"vendor\":\"V\",\"amount\":" + amount + ",\"category\":\"Other\",\"note\":\"\"}]}";
        };
        for (const char* amount :
             {"0.1", "-3.25", "123.456", "0.000001", "0.30000000000000004", "900719925474099.2",
              "900719925474099.3", "1.7976931348623157", "123456789012345678", "-123456789012345678",
              "1234567890123456789", "-0.0", "0.000", "-0", "1.0000000000000000000001", "5e-324", "2.5E+3",
              "0.1234567890123456789012"})
            QTest::newRow(amount) << amounts(amount);
        // Records are read into chunks of the list: across their ends too.
        QByteArray many = R"({"contacts":[)";
        // Two full chunks and three records more, so records end inside a third chunk.
        for (size_t n = 0; n < 2 * RecordList<Contact>::chunkSize + 3; ++n)
            many += (n > 0 ? "," : "") + named(QByteArray::number(n));
        QTest::newRow("records across chunks") << many + "]}";
        // Texts of every length up to past the longest that shares a block, plain, non-ASCII and escaped,
        // so that they fill several blocks and end at every place in them.
        QByteArray lengths = R"({"contacts":[)";
        for (int n = 0; n < 700; ++n) {
            // The text unit cycles every three lengths, so each length n meets every spelling in
            // turn.
            const QByteArray unit = n % 3 == 0 ? "x" : n % 3 == 1 ? "\u00e9" : "Ã©";
            lengths += (n > 0 ? "," : "") + named(unit.repeated(n));
        }
        QTest::newRow("texts of every length") << lengths + "]}";
        // Long lists are read apart from the rest of the document: where they end, what is wrong deep in
        // them, and a key given twice.
        QByteArray longList = R"({"contacts":[)";
        for (int n = 0; n < 2000; ++n)
            longList += (n > 0 ? "," : "") + named("]\\\"[}{\\" + QByteArray::number(n));
        QTest::newRow("long list with brackets in its texts") << longList + "]}";
        QTest::newRow("long list with invalid UTF-8 at its end") << longList + "," + named("\xff") + "]}";
        QTest::newRow("long list unterminated") << longList + "}";
        QTest::newRow("long list given twice") << longList + R"(],"contacts":[)" + named("last") + "]}";
        // A broken list followed by a valid one for the same key; the document is still malformed
        // and must fail as QJsonDocument fails it.
        QTest::newRow("broken list given again") << QByteArray(R"({"contacts":[1 2],"contacts":[]})");
        QTest::newRow("broken list given again as null")
            << QByteArray(R"({"contacts":[1,],"contacts":null})");
        QTest::newRow("broken long list given again") << longList + R"(,1 2],"contacts":[]})";
        QTest::newRow("long list then broken text") << longList + R"(],"userName":"a" "x":1})";
        // Longer lists still are cut into runs of records read apart: what is wrong in a middle run or at
        // the last one's end.
        QByteArray runs;
        // 64000 records, far past a single long list, so the list is split into several runs.
        for (int n = 0; n < 64000; ++n)
            runs += (n > 0 ? "," : "") + named("]\\\"[}{\\" + QByteArray::number(n));
        // The first record boundary at or after the middle, so an insertion lands between two
        // records of a middle run.
        const qsizetype middle = runs.indexOf(",{", runs.size() / 2);
        const auto cutInto = [&](const QByteArray& inserted) {
            return R"({"contacts":[)" + runs.left(middle) + inserted + runs.mid(middle) + "]}";
        };
        QTest::newRow("list read in runs") << cutInto({});
        // A readable document with one unreadable record in a middle run must make the list fall
        // back, not fail the document.
        QTest::newRow("list read in runs, a record unreadable") << cutInto(R"(,{"id":5})");
        QTest::newRow("list read in runs, a comma missing") << cutInto(",1 2");
        QTest::newRow("list read in runs, a comma too many") << cutInto(",");
        QTest::newRow("list read in runs, ending in a comma") << R"({"contacts":[)" + runs + ",]}";
        QTest::newRow("list read in runs, closed as an object") << R"({"contacts":[)" + runs + "}}";
        // Runs that end in a text or a number: an unreadable list, not a malformed document.
        QTest::newRow("list read in runs, all texts")
            << R"({"contacts":[)" + QByteArray(R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",)").repeated(280000) +
                   R"("x"]})";
        // 16 digits and a comma are 17 bytes, so 520000 repeats make 8 840 000 bytes of numbers.
        QTest::newRow("list read in runs, all numbers")
            << R"({"contacts":[)" + QByteArray("1234567890123456,").repeated(520000) + "7]}";
        // The depth edge from the 1024-level rows, placed inside a middle run.
        QTest::newRow("list read in runs, too deep")
            << cutInto("," + QByteArray(1023, '[') + QByteArray(1023, ']'));
        // Backslashes and quotes at every place in the blocks a container's end is looked for in.
        QByteArray escapes = R"({"x":[)";
        for (int n = 0; n < 140; ++n) {
            const QByteArray pad(n, 'p');
            // Each step opens a text that ends in an escaped backslash and then its real closing
            // quote, and another that holds an escaped quote followed by "]{" as plain text;
            // growing the padding by one each time moves these to every offset of a scanning
            // block.
            escapes += (n > 0 ? ",\"" : "\"") + pad + "\\\\\",\"" + pad + "\\\"]{\"";
        }
        QTest::newRow("escapes at every place") << escapes + R"(],"userName":"a"})";
        // The same depth edge, now in a key the profile reads rather than an unknown one.
        QTest::newRow("1024 levels in a read member")
            << "{\"contacts\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}";
        QTest::newRow("1025 levels in a read member")
            << "{\"contacts\":" + QByteArray(1024, '[') + QByteArray(1024, ']') + "}";
    }
    void readsWhatTheJsonParserReads()
    {
        QFETCH(QByteArray, json);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QStringList fellBack;
        const std::optional<Profile> profile = Profile::fromJson(json, &fellBack);
        // fromJson must succeed exactly when QJsonDocument parses the text to an object.
        QCOMPARE(profile.has_value(), error.error == QJsonParseError::NoError && document.isObject());
        if (!profile)
            return;

        const Profile defaults;
        const QJsonObject object = document.object();
        QStringList unreadable;
        // The expected value is what readJson makes of the parser's value, starting from the
        // default; a key that is present, not null and unreadable is expected in the fallback
        // list.
        const auto expect = [&](const char* key, auto value, const auto& read) {
            const QJsonValue stored = object.value(QLatin1String(key));
            if (!stored.isUndefined() && !stored.isNull() && !readJson(stored, value))
                unreadable << QString::fromLatin1(key);
            QCOMPARE(read, value);
        };
        expect("userName", defaults.userName, profile->userName);
        expect("contacts", defaults.contacts, profile->contacts);
        expect("expenses", defaults.expenses, profile->expenses);
        expect("invoiceSeq", defaults.invoiceSeq, profile->invoiceSeq);
        // The fallback list must hold the same keys in the same order as these four calls, which
        // follow the order of the profile's fields.
        QCOMPARE(fellBack, unreadable);
    }

    void repeatedShortTextsAreHeldOnce()
    {
        const QByteArray contact = R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"Acme Ltd",
                                       "company":"Acme Ltd","email":"","phone":"","stage":"lead","notes":"",
                                       "createdAt":0})";
        const auto profile = Profile::fromJson(R"({"contacts":[)" + contact + "," + contact + "]}");
        QVERIFY(profile);
        const RecordList<Contact>& contacts = profile->contacts;
        QCOMPARE(contacts[0].name, QStringLiteral("Acme Ltd"));
        // A short text given twice in one record, and again in the next record, is held once in
        // memory.
        QVERIFY(sameMemory(contacts[0].name, contacts[0].company));
        QVERIFY(sameMemory(contacts[0].name, contacts[1].name));
    }

    // Texts read side by side in shared memory change one at a time, as any texts do; a profile changed
    // after reading writes exactly what the same profile made in memory writes after the same change.
    void textsReadChangeAlone_data()
    {
        // Six kinds of change; the numbers match the cases in the edit lambda, and 5 is handled
        // apart below.
        QTest::addColumn<int>("change");
        QTest::newRow("append to one") << 0;
        QTest::newRow("change a character in place") << 1;
        QTest::newRow("empty one") << 2;
        QTest::newRow("take a neighbour's text") << 3;
        QTest::newRow("remove a record") << 4;
        QTest::newRow("grow the last text left") << 5;
    }
    void textsReadChangeAlone()
    {
        QFETCH(int, change);
        Profile made;
        // Forty contacts with non-ASCII companies; reading them back from written JSON puts
        // loaded's texts into the reader's shared blocks.
        for (int n = 0; n < 40; ++n) {
            made.contacts.push_back(Contact{.name = QStringLiteral("Client %1").arg(n),
                                            .company = QStringLiteral("Société %1").arg(n),
                                            .email = QStringLiteral("c%1@example.com").arg(n)});
        }
        Profile loaded = read(*made.toJson());
        QCOMPARE(loaded.contacts, made.contacts);
        // The same change is made to the profile built in memory and to the one read, so any
        // difference comes from the shared blocks.
        const auto edit = [&](Profile& p) {
            switch (change) {
            case 0:
                p.contacts[7].name += QStringLiteral(" and Sons");
                break;
            case 1:
                // Writing one character in place must detach the text, leaving neighbours in the
                // same block untouched.
                p.contacts[7].company[0] = u'X';
                break;
            case 2:
                p.contacts[7].email.clear();
                break;
            case 3:
                // Assigning a neighbour's text must copy its value, not its place in the block.
                p.contacts[7].company = p.contacts[8].name;
                break;
            case 4:
                p.contacts.erase(p.contacts.begin() + 7);
                break;
            }
        };
        if (change == 5) {
            // Once every other text is gone, the one left owns the memory its neighbours had.
            QString last = loaded.contacts[7].name;
            loaded = Profile();
            last += QStringLiteral(" and a longer tail than its neighbour had");
            // After the tail is added and the first letter replaced, the expected text reads
            // "Klient 7 and a longer tail than its neighbour had".
            last[0] = u'K';
            QCOMPARE(last, QStringLiteral("Klient 7 and a longer tail than its neighbour had"));
            return;
        }
        edit(made);
        edit(loaded);
        QCOMPARE(loaded.contacts, made.contacts);
        // The written bytes must match as well, not only the compared fields.
        QCOMPARE(*loaded.toJson(), *made.toJson());
    }

    void invoiceSharesItsClientsTextsWhileTheyAreEqual_data()
    {
        QTest::addColumn<bool>("ownClient");
        QTest::addColumn<QString>("clientName");
        QTest::newRow("same name") << true << QStringLiteral("Acme Ltd");
        QTest::newRow("client renamed since") << true << QStringLiteral("Acme Limited");
        QTest::newRow("another client's invoice") << false << QStringLiteral("Acme Ltd");
    }

    void invoiceSharesItsClientsTextsWhileTheyAreEqual()
    {
        QFETCH(bool, ownClient);
        QFETCH(QString, clientName);
        // Long texts, so the reader's own sharing of short ones plays no part.
        const QString tail =
            QStringLiteral(" and Sons, Makers of Fine Preserves since 1901, Northern Branch");
        const QString email =
            QStringLiteral("the-accounts-receivable-department-of-acme-and-sons@fine-preserves.example");
        Profile written;
        // A long shared tail keeps the reader's own sharing of short texts out of these checks.
        written.contacts = {Contact{.name = QStringLiteral("Acme Ltd") + tail, .email = email}};
        // Either the written contact's id or a fresh random id that matches no contact.
        written.invoices = {Invoice{.contactID = ownClient ? written.contacts[0].id : QUuid::createUuid(),
                                    .clientName = clientName + tail,
                                    .clientEmail = email}};
        const auto profile = Profile::fromJson(*written.toJson());
        QVERIFY(profile);
        QCOMPARE(profile->invoices, written.invoices);
        const Contact& contact = profile->contacts[0];
        const Invoice& invoice = profile->invoices[0];
        // The name is shared only for the contact's own invoice while the name is still equal; the
        // renamed row and another client's invoice get memory of their own.
        QCOMPARE(sameMemory(invoice.clientName, contact.name), ownClient && clientName == u"Acme Ltd");
        // The email is equal in every row, so ownership alone decides whether it is shared.
        QCOMPARE(sameMemory(invoice.clientEmail, contact.email), ownClient);
    }

    void nonFiniteNumberFailsTheWrite()
    {
        Profile p;
        p.invoices.push_back(Invoice{.taxRate = std::numeric_limits<double>::infinity()});
        // JSON has no infinity, so writing fails and toJson returns an empty optional.
        QVERIFY(!p.toJson());
    }

    void writtenTextReadsBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QStringLiteral("Acme Ltd") << QByteArray("[\"Acme Ltd\"]");
        QTest::newRow("empty") << QString() << QByteArray("[\"\"]");
        QTest::newRow("quote and backslash")
            << QStringLiteral("say \"hi\" \\ bye") << QByteArray("[\"say \\\"hi\\\" \\\\ bye\"]");
        QTest::newRow("line breaks and tab")
            << QStringLiteral("a\nb\r\tc") << QByteArray("[\"a\\nb\\r\\tc\"]");
        QTest::newRow("other control characters")
            << QString::fromUtf16(u"\u0001\u001f\b\f") << QByteArray("[\"\\u0001\\u001f\\b\\f\"]");
        QTest::newRow("right-to-left and emoji") << QStringLiteral("فاتورة 🧾 ok")
                                                 << QStringLiteral("[\"فاتورة 🧾 ok\"]").toUtf8();
        // A reader drops a mark that opens a text as it stands: written escaped, it reads back.
        QTest::newRow("byte order marks")
            << QStringLiteral("\uFEFFAcme\uFEFF") << QByteArray("[\"\\ufeffAcme\xef\xbb\xbf\"]");
        // Longer than any first allocation, with an escape at the far end.
        const QString longText = QString(70000, u'x') + u'"';
        QTest::newRow("long") << longText << ("[\"" + QByteArray(70000, 'x') + "\\\"\"]");
    }

    void writtenTextReadsBackExactly()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        // beginArray, value, endArray and then take() hands back the bytes written.
        JsonWriter writer;
        writer.beginArray();
        writer.value(text);
        writer.endArray();
        const QByteArray json = writer.take();
        QCOMPARE(json, written);
        // QJsonDocument must read the written text back to the original.
        QCOMPARE(QJsonDocument::fromJson(json).array().at(0).toString(), text);
        // The profile's own reader, for a field and for a record's text.
        Profile profile;
        profile.userName = text;
        profile.contacts.push_back(Contact{.name = text});
        const std::optional<Profile> again = Profile::fromJson(*profile.toJson());
        // The profile's own reader must also restore the text, both in a top-level field and
        // inside a record.
        QCOMPARE(again->userName, text);
        QCOMPARE(again->contacts.front().name, text);
    }

    void identifiersAndNumbersAreWrittenCanonically()
    {
        JsonWriter writer;
        writer.beginObject();
        writer.key("id");
        // Written in upper case without braces, whatever form it was given in.
        writer.value(QUuid(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}")));
        writer.key("none");
        writer.value(QUuid());
        writer.key("n");
        // One past 2^53 in magnitude, which a double cannot hold, so it must be written as an
        // exact integer.
        writer.value(qint64(-9007199254740993));
        writer.key("x");
        // value(double) reports success; 0.1 is written in its shortest form.
        QVERIFY(writer.value(0.1));
        // A signed zero reads back as 0: written so, a saved file reads and saves again byte for byte.
        writer.key("z");
        QVERIFY(writer.value(-0.0));
        writer.key("yes");
        writer.value(true);
        writer.endObject();
        QCOMPARE(writer.take(), QByteArray("{\"id\":\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\","
                                           "\"none\":\"00000000-0000-0000-0000-000000000000\","
                                           "\"n\":-9007199254740993,\"x\":0.1,\"z\":0,\"yes\":true}"));

        Profile zero;
        zero.expenses = {Expense{.amount = -0.0}};
        const QByteArray written = *zero.toJson();
        // An amount of -0.0 writes as 0, so reading and writing again gives the same bytes.
        QCOMPARE(*Profile::fromJson(written)->toJson(), written);
    }
};

// A QCoreApplication is enough, as only parsing and writing are tested.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
