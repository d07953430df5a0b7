#pragma once

#include <QObject>
#include <QStringList>

namespace nomira::test {

// A file manager on the tests' private session bus: it owns org.freedesktop.FileManager1 and records
// every ShowItems request, so a test can see which files the application asked to reveal.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManagerService(QObject* parent = nullptr);
    ~FileManagerService() override;

    // False when the bus name could not be taken.
    bool isRegistered() const { return m_registered; }
    // The URIs of every ShowItems call, in order, one list per call.
    const QList<QStringList>& shown() const { return m_shown; }
    // Returns once every call sent to the file manager before this one has been handled, since the bus
    // delivers one sender's calls in order; false when no answer came.
    bool earlierCallsHandled() const;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);
    void ShowItemProperties(const QStringList& uris, const QString& startupId);

private:
    bool m_registered = false;
    QList<QStringList> m_shown;
};

} // namespace nomira::test
