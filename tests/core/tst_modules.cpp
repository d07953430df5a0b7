/*
 * Checks the fixed module catalogue: the order of modules, the count and uniqueness of
 * capabilities, which modules are selectable or need online, exact-case parsing of raw values,
 * default permission levels, and capability lookup by key and by id. Each test reads the static
 * tables through Modules and Permissions without building any state.
 */
#include "model/Modules.h"

#include <QSet>
#include <QTest>

using namespace nomira;

class TestModules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void catalogueShape()
    {
        // The thirteen raw values in the exact order Modules::all() must yield them.
        const QStringList order = {
            QStringLiteral("home"),       QStringLiteral("mail"),        QStringLiteral("calendar"),
            QStringLiteral("scheduler"),  QStringLiteral("calls"),       QStringLiteral("crm"),
            QStringLiteral("expenses"),   QStringLiteral("budget"),      QStringLiteral("invoicing"),
            QStringLiteral("books"),      QStringLiteral("copywriting"), QStringLiteral("massmail"),
            QStringLiteral("acquisition")};
        QStringList ids;
        QSet<QString> capabilityIds;
        // Entries are counted apart from the set of ids, so a duplicated id would show as a set
        // smaller than the count.
        int capabilityCount = 0;
        for (Module module : Modules::all()) {
            ids << Modules::rawValue(module);
            for (const Capability& capability : Modules::info(module).capabilities) {
                capabilityIds.insert(capability.id);
                ++capabilityCount;
            }
        }
        QCOMPARE(ids, order);
        QCOMPARE(capabilityCount, 25);
        // Both are 25: no capability id repeats across modules.
        QCOMPARE(capabilityIds.size(), 25);
        QVERIFY(Modules::info(Module::home).capabilities.isEmpty());
        // 13 modules minus home gives 12 selectable ones.
        QCOMPARE(Modules::selectable().size(), 12);
        QVERIFY(!Modules::selectable().contains(Module::home));
        QCOMPARE(Modules::info(Module::scheduler).title, QStringLiteral("Booking"));
        QCOMPARE(Modules::info(Module::copywriting).icon, QStringLiteral("pencil.and.outline"));
        // Exactly scheduler and calls need online; every other module must report false.
        for (Module module : Modules::all())
            QCOMPARE(Modules::info(module).needsOnline,
                     module == Module::scheduler || module == Module::calls);
    }

    void rawValuesAreExact_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("isModule");
        QTest::addColumn<bool>("isPermission");
        // Parsing is case-sensitive and rejects the empty text; "free" is a permission level but
        // no module.
        QTest::newRow("mail") << "mail" << true << false;
        QTest::newRow("Mail") << "Mail" << false << false;
        QTest::newRow("free") << "free" << false << true;
        QTest::newRow("Free") << "Free" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void rawValuesAreExact()
    {
        QFETCH(QString, raw);
        QTEST(Modules::fromRawValue(raw).has_value(), "isModule");
        QTEST(Permissions::fromRawValue(raw).has_value(), "isPermission");
    }

    void defaultLevelsFollowTheActsFlag()
    {
        // The twelve ids that must default to ask; every other capability defaults to free.
        const QSet<QString> acting = {
            QStringLiteral("mail.send"), QStringLiteral("mail.delete"), QStringLiteral("cal.create"),
            QStringLiteral("sch.book"),  QStringLiteral("call.start"),  QStringLiteral("crm.write"),
            QStringLiteral("exp.write"), QStringLiteral("bud.write"),   QStringLiteral("inv.send"),
            QStringLiteral("bk.post"),   QStringLiteral("mm.send"),     QStringLiteral("acq.send")};
        for (Module module : Modules::all()) {
            for (const Capability& capability : Modules::info(module).capabilities) {
                const Permission expected =
                    acting.contains(capability.id) ? Permission::ask : Permission::free;
                // An empty map is passed, so the level comes from the catalogue's defaults alone.
                QCOMPARE(Permissions::level({}, capability.id), expected);
            }
        }
    }

    // Every named capability stands once in the catalogue, under an id of its own.
    void everyCapabilityIdHasOneEntry()
    {
        QSet<QString> ids;
        int entries = 0;
        for (Module module : Modules::all()) {
            for (const Capability& capability : Modules::info(module).capabilities) {
                // capability(key) returns a reference and capability(id) a pointer; comparing
                // addresses proves both reach the very catalogue entry being iterated.
                QCOMPARE(&Modules::capability(capability.key), &capability);
                QCOMPARE(Modules::capability(capability.id), &capability);
                ids.insert(capability.id);
                ++entries;
            }
        }
        // Counting from zero, acquisitionSend is taken as the last enumerator, one per catalogue
        // entry.
        QCOMPARE(entries, int(CapabilityId::acquisitionSend) + 1);
        QCOMPARE(ids.size(), entries);
    }

    void storedLevelsWinExceptForUnknownIds()
    {
        PermissionMap stored;
        // A stored level overrides the default in either direction: mail.send goes from ask to
        // free, and mail.read from free to off.
        stored.insert(QStringLiteral("mail.send"), Permission::free);
        stored.insert(QStringLiteral("mail.read"), Permission::off);
        stored.insert(QStringLiteral("made.up"), Permission::free);
        QCOMPARE(Permissions::level(stored, u"mail.send"), Permission::free);
        QCOMPARE(Permissions::level(stored, u"mail.read"), Permission::off);
        // An id the catalogue does not know reads as off even when free is stored for it.
        QCOMPARE(Permissions::level(stored, u"made.up"), Permission::off);
        // Lookup is case-sensitive, so an upper-case spelling counts as an unknown id.
        QCOMPARE(Permissions::level(stored, u"MAIL.SEND"), Permission::off);
    }
};

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
