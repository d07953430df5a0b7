// Saves a ~1 MB profile over and over, as the application does at every change, until it is killed.
// With --check it only reads the profile and exits 0 when it opens (or there is none), 1 when it does not.
#include "../../bench/SyntheticProfile.h"

#include "services/SecureStore.h"

#include <QCoreApplication>
#include <QDir>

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
    for (qint64 round = 0;; ++round) {
        profile.userName = QStringLiteral("Round %1").arg(round);
        if (!SecureStore::save(profile))
            return 2;
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
