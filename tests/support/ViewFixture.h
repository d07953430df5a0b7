#pragma once

#include "model/AppState.h"

#include <QDateTime>
#include <QObject>

#include <memory>

namespace nomira::test {

// The fixture of a view test: before each test nothing is stored, the clock stands at `pinned`, notices stay
// up while a test looks at them and there is no language model unless the test starts the stand-in; each
// test gets a fresh state in m_state, built with m_settings.
class ViewTestCase : public QObject {
    Q_OBJECT
protected:
    explicit ViewTestCase(QDateTime pinned);

    // What each test's state is built with; a test points it at its peers before the state is built.
    ServiceSettings m_settings;
    std::unique_ptr<AppState> m_state;

private Q_SLOTS:
    void init();
    void cleanup();

private:
    QDateTime m_pinned;
};

} // namespace nomira::test
