#include "services/localai/Networks.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>

namespace nomira::LocalAI {

namespace {

// Owned by the application object, so it goes before the event loop's infrastructure does.
QNetworkAccessManager& managerIn(QPointer<QNetworkAccessManager>& slot, bool direct)
{
    if (!slot) {
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        if (direct)
            slot->setProxy(QNetworkProxy::NoProxy);
    }
    return *slot;
}

} // namespace

QNetworkAccessManager& loopbackNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    return managerIn(manager, true);
}

QNetworkAccessManager& internetNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    return managerIn(manager, false);
}

} // namespace nomira::LocalAI
