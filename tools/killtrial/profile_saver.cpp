// Changes a ~1 MB profile over and over and saves it as the application does, through its saver: the writes
// run on a worker thread while the next changes are made, and each prints a line once it ended, until the
// program is killed. With --check it only reads the profile and exits 0 when it opens (or there is none),
// 1 when it does not or a copy was kept aside; --opens is the same check with kept copies allowed.
// --fallback-fixture writes a profile of about --megabytes N MB that reads with a fallback (one client
// without a stage) and exits; --announce prints "ready" once the profile is read, before the first change.
#include "../../bench/SyntheticProfile.h"

#include "model/ProfileSaver.h"
#include "services/SecureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace nomira;

namespace {

int writeFallbackFixture(qsizetype megabytes)
{
    Profile profile = bench::syntheticProfile(megabytes * 1024 * 1024);
    // Set up, so the app opens it on the main window.
    profile.setupComplete = true;
    profile.enabledModules = {Module::crm};
    QByteArray json = *profile.toJson();
    const QByteArray stage = "\"stage\":\"lead\",";
    const qsizetype at = json.indexOf(stage);
    if (at < 0)
        return 2;
    json.remove(at, stage.size());
    return SecureStore::saveJson(json) ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype megabytesAt = args.indexOf(QStringLiteral("--megabytes"));
    const qsizetype megabytes = megabytesAt > 0 ? args.value(megabytesAt + 1).toLongLong() : 1;
    if (args.contains(QStringLiteral("--fallback-fixture")))
        return writeFallbackFixture(megabytes);
    const SecureStore::LoadResult loaded = SecureStore::read();
    const bool unreadable = loaded.outcome == SecureStore::LoadOutcome::unreadable ||
                            loaded.outcome == SecureStore::LoadOutcome::keyUnavailable;
    if (args.contains(QStringLiteral("--opens")))
        return loaded.outcome == SecureStore::LoadOutcome::loaded ? 0 : 1;
    if (args.contains(QStringLiteral("--check"))) {
        const QStringList aside = QDir(SecureStore::directory())
                                      .entryList({QStringLiteral("profile.enc.unreadable-*")}, QDir::Files);
        return unreadable || !aside.isEmpty() ? 1 : 0;
    }
    if (unreadable)
        return 1;
    Profile profile = loaded.profile.value_or(bench::syntheticProfile(megabytes * 1024 * 1024));
    ProfileSaver saver(profile, 60 * 1000);
    saver.loaded(loaded.key);
    qint64 writes = 0;
    QObject::connect(&saver, &ProfileSaver::wrote, &app, [&writes](bool saved) {
        if (!saved)
            QCoreApplication::exit(2);
        std::printf("%lld\n", static_cast<long long>(writes++));
        std::fflush(stdout);
    });
    if (args.contains(QStringLiteral("--announce"))) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    // A change at every turn of the event loop: a name and one client's notes.
    qint64 round = 0;
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, &app, [&] {
        profile.userName = QStringLiteral("Round %1").arg(round);
        if (!profile.contacts.empty())
            profile.contacts[size_t(round) % profile.contacts.size()].notes = profile.userName;
        ++round;
        saver.changed();
    });
    changes.start(0);
    return QCoreApplication::exec();
}
