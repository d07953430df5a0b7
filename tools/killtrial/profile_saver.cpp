// Changes a ~1 MB profile over and over and saves it as the application does, through its saver: the writes
// run on a worker thread while the next changes are made, and each prints a line once it ended, until the
// program is killed. With --check it only reads the profile and exits 0 when it opens (or there is none),
// 1 when it does not.
#include "../../bench/SyntheticProfile.h"

#include "model/ProfileSaver.h"
#include "services/SecureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace nomira;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const SecureStore::LoadResult loaded = SecureStore::read();
    const bool unreadable = loaded.outcome == SecureStore::LoadOutcome::unreadable ||
                            loaded.outcome == SecureStore::LoadOutcome::keyUnavailable;
    if (app.arguments().contains(QStringLiteral("--check"))) {
        const QStringList aside = QDir(SecureStore::directory())
                                      .entryList({QStringLiteral("profile.enc.unreadable-*")}, QDir::Files);
        return unreadable || !aside.isEmpty() ? 1 : 0;
    }
    if (unreadable)
        return 1;
    Profile profile = loaded.profile.value_or(bench::syntheticProfile(1024 * 1024));
    ProfileSaver saver(profile, 60 * 1000);
    saver.loaded(loaded.key);
    qint64 writes = 0;
    QObject::connect(&saver, &ProfileSaver::wrote, &app, [&writes](bool saved) {
        if (!saved)
            QCoreApplication::exit(2);
        std::printf("%lld\n", static_cast<long long>(writes++));
        std::fflush(stdout);
    });
    // A change at every turn of the event loop: a name and one client's notes.
    qint64 round = 0;
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, &app, [&] {
        profile.userName = QStringLiteral("Round %1").arg(round);
        profile.contacts[size_t(round) % profile.contacts.size()].notes = profile.userName;
        ++round;
        saver.changed();
    });
    changes.start(0);
    return QCoreApplication::exec();
}
