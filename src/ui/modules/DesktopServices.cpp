/*
 * Hands file reveals, clipboard copies and address opens to the desktop. reveal asks the file
 * manager over the session bus without waiting for the answer. It opens the file's folder instead
 * when there is no bus, or when the call fails or times out. The call's watcher frees itself once
 * it finishes.
 */
#include "modules/DesktopServices.h"

#include "model/AppState.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace nomira::DesktopServices {

namespace {

// Past this wait the pending call finishes with an error, so the folder is opened instead.
constexpr int revealTimeoutMilliseconds = 5000;

void openFolderOf(const QString& filePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

} // namespace

void reveal(const QString& filePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(filePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the empty string passes none.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, revealTimeoutMilliseconds));
    // The watcher is the context object, so the lambda lives exactly as long as the watcher does.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [filePath](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             openFolderOf(filePath);
                         // deleteLater, because the watcher is still the sender while this slot
                         // runs.
                         finished->deleteLater();
                     });
}

void copyText(AppState* state, const QString& text, const QString& notice)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    state->notify(notice);
}

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace nomira::DesktopServices
