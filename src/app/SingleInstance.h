#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>

namespace nomira {

// Keeps Nomira to one running copy per user session, so two copies never save over each other. The
// running copy holds a unique name on the session bus; a later start asks it to come to the front and
// then ends. Without a session bus, a lock file in the data folder stands in.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.nomira.Nomira.Instance")
public:
    static const QString serviceName;
    static const QString objectPath;

    explicit SingleInstance(QString lockFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy. False when another copy runs; it has been asked to
    // come to the front (when there is a bus to ask it on).
    bool claim();

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void activate();

Q_SIGNALS:
    void activationRequested();

private:
    bool claimLockFile();

    QString m_lockFolder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace nomira
