/*
 * Checks that each state enum maps to and from the text a profile stores, and that a Stored<E>
 * keeps whatever text it reads, listed or not. Data rows name a kind and give a value. forKind
 * turns that kind into its enum type and runs one of three check functors on it: full table,
 * unlisted text, or a JSON value that is not text. Two more slots read a fixture profile and
 * hand-written records, and require the JSON written back to match what was read. Fixture files
 * come from the folder the NOMIRA_FIXTURES literal names.
 */
#include "model/Profile.h"
#include "model/States.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace nomira;

namespace nomira {

// A failed comparison shows the stored text.
template <class E> char* toString(const Stored<E>& state)
{
    // Declared in namespace nomira so argument-dependent lookup finds it. QCOMPARE on two
    // Stored<E> values then prints each one's raw text.
    return QTest::toString(state.rawValue());
}

} // namespace nomira

namespace {

// Gives the file's bytes, or an empty QByteArray when it cannot be opened, so a missing fixture
// shows up as a failure in the checks that use it rather than here.
QByteArray fixture(const char* name)
{
    // NOMIRA_FIXTURES is a string literal joined at compile time with "/", so the path is the
    // fixtures folder plus the given name.
    QFile file(QStringLiteral(NOMIRA_FIXTURES "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each value of E, in declaration order, against the string it is stored as: both ways, and as a Stored<E>
// read and written.
template <class E> void checkTable(const QStringList& stored)
{
    // The table must list as many strings as States::all<E>() has values; otherwise the loop would
    // cover only part of the enum and still pass.
    QCOMPARE(qsizetype(States::all<E>().size()), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        // Casting the index assumes the enumerators count from 0 in declaration order, matching
        // the order of the list; for invoice status, i = 2 gives the value stored as "paid".
        const E value = static_cast<E>(i);
        QCOMPARE(States::rawValue(value), stored[i]);
        QCOMPARE(States::fromRawValue<E>(stored[i]), std::optional(value));
        const Stored<E> read = Stored<E>::fromRawValue(stored[i]);
        QCOMPARE(read.value(), std::optional(value));
        // A Stored read from text must equal one built from the enum value, so both ways of making
        // it compare alike.
        QCOMPARE(read, Stored<E>(value));
        // The expected bytes are a compact one-element JSON array with no spaces, e.g. ["sent"].
        QCOMPARE(*encodeJson(std::vector{read}), "[\"" + stored[i].toUtf8() + "\"]");
    }
}

// A text the table of E does not list: it reads, equals no value of E, and is written back as it came.
template <class E> void checkUnlisted(const QString& raw)
{
    // Unlisted text gives no enum value at all, not a nearest match: "Paid" does not turn into
    // paid.
    QVERIFY(!States::fromRawValue<E>(raw));
    // The target starts at the first listed value so the test can see readJson replace it.
    Stored<E> read = States::all<E>()[0].value;
    // Any JSON string reads successfully; being unlisted is not a failure.
    QVERIFY(readJson(QJsonValue(raw), read));
    QVERIFY(!read.value());
    // The raw text is kept exactly, case and blanks included: " paid" keeps its leading space.
    QCOMPARE(read.rawValue(), raw);
    for (const StateName<E>& name : States::all<E>())
        QVERIFY(read != name.value);
    QCOMPARE(read, Stored<E>::fromRawValue(raw));
    // Equal stored texts must give equal hashes, so a read value and one built from the same text
    // land together in hash containers.
    QCOMPARE(qHash(read), qHash(Stored<E>::fromRawValue(raw)));
    // Equality compares the whole text: one extra character makes a different value.
    QVERIFY(read != Stored<E>::fromRawValue(raw + u'x'));
    QCOMPARE(*encodeJson(std::vector{read}), "[\"" + raw.toUtf8() + "\"]");
}

// Starts from the value at index 1, not 0, so a failed read that fell back to the first value
// would also show as a change; every table here has at least three values.
template <class E> void checkNotText(const QJsonValue& value)
{
    Stored<E> read = States::all<E>()[1].value;
    QVERIFY(!readJson(value, read));
    QCOMPARE(read, States::all<E>()[1].value);
}

// Maps a kind label to its enum type and runs Check<E>{} on the argument. Check is a class
// template because a function template cannot be passed as a template template argument. An
// unknown label fails the row.
template <template <class> class Check, class Arg> void forKind(const QString& kind, const Arg& arg)
{
    if (kind == u"contact stage")
        Check<ContactStage>{}(arg);
    else if (kind == u"invoice status")
        Check<InvoiceStatus>{}(arg);
    else if (kind == u"campaign audience")
        Check<CampaignAudience>{}(arg);
    else if (kind == u"campaign status")
        Check<CampaignStatus>{}(arg);
    else if (kind == u"prospect status")
        Check<ProspectStatus>{}(arg);
    else if (kind == u"ledger source")
        Check<LedgerSource>{}(arg);
    else if (kind == u"ledger account")
        Check<LedgerAccount>{}(arg);
    else
        QFAIL("unknown kind");
}

// These three wrappers turn the check function templates into class templates that forKind can
// take.
template <class E> struct TableCheck {
    void operator()(const QStringList& stored) const { checkTable<E>(stored); }
};
template <class E> struct UnlistedCheck {
    void operator()(const QString& raw) const { checkUnlisted<E>(raw); }
};
template <class E> struct NotTextCheck {
    void operator()(const QJsonValue& value) const { checkNotText<E>(value); }
};

} // namespace

// Each slot with a _data partner runs once per row; QFETCH reads that row's columns by name.
class TestStates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each list gives the stored strings in the enum's declaration order; ledger accounts are
    // stored capitalised and with spaces.
    void everyValueHasItsStoredString_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("contact stage") << "contact stage" << QStringList{"lead", "active", "past"};
        QTest::newRow("invoice status") << "invoice status" << QStringList{"draft", "sent", "paid"};
        // The first audience is stored as "all" although oldProfileReadsTheSame calls that value
        // everyone, and the first prospect status as "new" for found: these lists hold stored
        // text, not enumerator names.
        QTest::newRow("campaign audience")
            << "campaign audience" << QStringList{"all", "lead", "active", "past"};
        QTest::newRow("campaign status") << "campaign status" << QStringList{"draft", "sending", "sent"};
        QTest::newRow("prospect status")
            << "prospect status" << QStringList{"new", "drafted", "sent", "skipped"};
        QTest::newRow("ledger source") << "ledger source" << QStringList{"manual", "invoice", "expense"};
        QTest::newRow("ledger account")
            << "ledger account" << QStringList{"Income", "Expense", "Tax collected", "Owner draw", "Other"};
    }
    void everyValueHasItsStoredString()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, stored);
        forKind<TableCheck>(kind, stored);
    }

    // Rows hold texts close to a listed one, or names used elsewhere, none of which are stored
    // strings.
    void unlistedTextIsKeptAsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("raw");
        QTest::newRow("other letter case") << "invoice status"
                                           << "Paid";
        QTest::newRow("surrounding blank") << "invoice status"
                                           << " paid";
        QTest::newRow("empty") << "invoice status"
                               << "";
        QTest::newRow("the overdue shown, never stored") << "invoice status"
                                                         << "overdue";
        QTest::newRow("a label, not the stored value") << "contact stage"
                                                       << "Active client";
        QTest::newRow("a stage of its own") << "contact stage"
                                            << "prospect";
        // "found" is the enumerator whose stored text is "new", so reading "found" must not give
        // that value.
        QTest::newRow("the enum's name, not its stored string") << "prospect status"
                                                                << "found";
        QTest::newRow("everyone by another name") << "campaign audience"
                                                  << "everyone";
        QTest::newRow("a later status") << "campaign status"
                                        << "queued";
        QTest::newRow("an import") << "ledger source"
                                   << "import";
        // Lower-case "income" differs from the listed "Income", so it is kept as a text of its
        // own.
        QTest::newRow("an account of the user's own") << "ledger account"
                                                      << "income";
    }
    void unlistedTextIsKeptAsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, raw);
        forKind<UnlistedCheck>(kind, raw);
    }

    // Only a value that is not text fails, and leaves the target as it was.
    void notTextFailsTheRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("value");
        // The number 2 is the index paid has in the table; a number must still fail rather than be
        // taken as an index.
        QTest::newRow("number") << "invoice status" << QJsonValue(2);
        QTest::newRow("null") << "prospect status" << QJsonValue(QJsonValue::Null);
        QTest::newRow("flag") << "contact stage" << QJsonValue(true);
        // Even an array holding a listed string fails: only a bare JSON string reads.
        QTest::newRow("list") << "ledger source" << QJsonValue(QJsonArray{QStringLiteral("manual")});
    }
    void notTextFailsTheRead()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, value);
        forKind<NotTextCheck>(kind, value);
    }

    // A profile written before states were enums, with listed and unlisted texts in every state field,
    // loses no record and saves back what it held.
    void oldProfileReadsTheSame()
    {
        const QByteArray old = fixture("profile-states.json");
        QStringList fellBack;
        // The second argument collects what fell back while reading; the test requires nothing
        // there.
        const auto profile = Profile::fromJson(old, &fellBack);
        QVERIFY(profile);
        // On failure the collected entries, joined with commas, become the message.
        QVERIFY2(fellBack.isEmpty(), qPrintable(fellBack.join(u',')));

        std::vector<Stored<ContactStage>> stages;
        for (const Contact& contact : profile->contacts)
            stages.push_back(contact.stage);
        // Each expected list follows the fixture's record order, and its last entry is an unlisted
        // text kept as raw value, e.g. "Past client".
        QCOMPARE(stages, (std::vector<Stored<ContactStage>>{
                             ContactStage::lead, ContactStage::active, ContactStage::past,
                             Stored<ContactStage>::fromRawValue(u"Past client")}));
        std::vector<Stored<InvoiceStatus>> invoices;
        for (const Invoice& invoice : profile->invoices)
            invoices.push_back(invoice.status);
        QCOMPARE(invoices, (std::vector<Stored<InvoiceStatus>>{
                               InvoiceStatus::draft, InvoiceStatus::sent, InvoiceStatus::paid,
                               Stored<InvoiceStatus>::fromRawValue(u"PAID")}));
        std::vector<Stored<LedgerSource>> sources;
        for (const LedgerEntry& entry : profile->ledger)
            sources.push_back(entry.source);
        QCOMPARE(sources, (std::vector<Stored<LedgerSource>>{LedgerSource::manual, LedgerSource::invoice,
                                                             LedgerSource::expense,
                                                             Stored<LedgerSource>::fromRawValue(u"import")}));
        std::vector<Stored<CampaignAudience>> audiences;
        std::vector<Stored<CampaignStatus>> campaigns;
        for (const Campaign& campaign : profile->campaigns) {
            audiences.push_back(campaign.audience);
            campaigns.push_back(campaign.status);
        }
        QCOMPARE(audiences, (std::vector<Stored<CampaignAudience>>{
                                CampaignAudience::everyone, CampaignAudience::lead, CampaignAudience::active,
                                CampaignAudience::past, Stored<CampaignAudience>::fromRawValue(u"vip")}));
        // Five campaigns, two of them sent, so audiences and statuses are checked as pairs from
        // the same records.
        QCOMPARE(campaigns, (std::vector<Stored<CampaignStatus>>{
                                CampaignStatus::draft, CampaignStatus::sending, CampaignStatus::sent,
                                CampaignStatus::sent, Stored<CampaignStatus>::fromRawValue(u"queued")}));
        std::vector<Stored<ProspectStatus>> prospects;
        for (const Prospect& prospect : profile->prospects)
            prospects.push_back(prospect.status);
        // The last prospect holds the text "found", which is unlisted: it differs from
        // ProspectStatus::found, whose stored text is "new".
        QCOMPARE(prospects, (std::vector<Stored<ProspectStatus>>{
                                ProspectStatus::found, ProspectStatus::drafted, ProspectStatus::sent,
                                ProspectStatus::skipped, Stored<ProspectStatus>::fromRawValue(u"found")}));

        // Saved, every record list holds what the old document held, state texts included.
        const QByteArray written = *profile->toJson();
        const QJsonObject before = QJsonDocument::fromJson(old).object();
        const QJsonObject after = QJsonDocument::fromJson(written).object();
        // Only the five record lists are compared, as parsed JSON arrays, so key order and spacing
        // in the fixture do not matter here.
        for (const char* list : {"contacts", "invoices", "ledger", "campaigns", "prospects"})
            QCOMPARE(after[QLatin1String(list)].toArray(), before[QLatin1String(list)].toArray());
        // A second read and write must give the same bytes: the written form is stable after one
        // round trip.
        QCOMPARE(*Profile::fromJson(written)->toJson(), written);
    }

    // The record a state belongs to reads and writes back byte for byte, whatever text the state holds.
    void recordWithStateWritesBackItsBytes_data()
    {
        // Each record is compact JSON with keys in the order the encoder writes them, since the
        // test compares bytes.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("contact, unlisted stage")
            << "contact"
            << QByteArray(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"Jo","company":"",)"
                          R"("email":"","phone":"","stage":"Lead ","notes":"","createdAt":0})");
        QTest::newRow("invoice, unlisted status")
            << "invoice"
            << QByteArray(
                   R"({"id":"44444444-2222-3333-4444-555555555555","number":"INV-0007","clientName":"",)"
                   R"("clientEmail":"","items":[],"issued":0,"due":0,"status":"void","taxRate":0,)"
                   R"("notes":""})");
        // Both the account and the source here are listed texts.
        QTest::newRow("ledger entry, listed source")
            << "ledger entry"
            << QByteArray(R"({"id":"77777777-2222-3333-4444-555555555555","date":1,"account":"Income",)"
                          R"("description":"","amount":2.5,"source":"expense"})");
        QTest::newRow("campaign, unlisted audience and status")
            << "campaign"
            << QByteArray(R"({"id":"88888888-2222-3333-4444-555555555555","name":"","subject":"","body":"",)"
                          R"("audience":"vip","status":"paused","sentCount":3})");
        QTest::newRow("prospect, listed status")
            << "prospect"
            << QByteArray(R"({"id":"99999999-2222-3333-4444-555555555555","name":"","title":"","company":"",)"
                          R"("email":"","linkedin":"","location":"","draft":"","status":"new"})");
    }
    void recordWithStateWritesBackItsBytes()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        // The object is wrapped in a QJsonValue, the form readJson takes.
        const QJsonValue value = QJsonDocument::fromJson(json).object();
        // The record is taken by value, so each kind starts from a default-constructed record that
        // readJson fills in place.
        const auto again = [&](auto record) {
            QVERIFY(readJson(value, record));
            QCOMPARE(*encodeJson(record), json);
        };
        // Any label not matched above falls to Prospect; only the "prospect" row reaches it.
        if (kind == u"contact")
            again(Contact{});
        else if (kind == u"invoice")
            again(Invoice{});
        else if (kind == u"ledger entry")
            again(LedgerEntry{});
        else if (kind == u"campaign")
            again(Campaign{});
        else
            again(Prospect{});
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestStates)
#include "tst_states.moc"
