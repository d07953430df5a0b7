#pragma once

#include <QObject>

class QSocketNotifier;

namespace nomira {

// Ends the application through its event loop on SIGTERM (a logout), SIGINT and SIGHUP, so the usual quit
// steps run (the last save attempt among them) instead of the process dying with unsaved changes. It never
// asks: the windows are not closed first, so no question about unsaved changes waits for an answer. The
// handler only writes the signal's number into a socket pair; the event loop reads it and quits. One per
// process.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

    // False when the socket pair or a handler could not be set up; the signals then end the process as
    // before.
    bool installed() const { return m_installed; }

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace nomira
