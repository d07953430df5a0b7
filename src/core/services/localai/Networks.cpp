#include "services/localai/Networks.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>

namespace nomira::LocalAI {

namespace {

QPointer<QNetworkAccessManager> loopback;
QPointer<QNetworkAccessManager> internet;

// Each manager runs a worker thread that reads the application's instance pointer while it delivers an
// event. The application clears that pointer before it deletes its children, so the managers go in a
// post routine, which runs just before: their threads have stopped by then.
void deleteManagers()
{
    delete loopback.data();
    delete internet.data();
}

QNetworkAccessManager& managerIn(QPointer<QNetworkAccessManager>& slot, bool direct)
{
    if (!slot) {
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        if (direct)
            slot->setProxy(QNetworkProxy::NoProxy);
        qAddPostRoutine(deleteManagers);
    }
    return *slot;
}

} // namespace

QNetworkAccessManager& loopbackNetwork()
{
    return managerIn(loopback, true);
}

QNetworkAccessManager& internetNetwork()
{
    return managerIn(internet, false);
}

} // namespace nomira::LocalAI
