/*
 * Gives each view test a clean start: init empties the secure store, pins the test clock and
 * builds a fresh AppState from m_settings. cleanup drops that state first, then removes the
 * default model file and unpins the clock.
 */
#include "ViewFixture.h"

#include "TestClock.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"

#include <QFile>
#include <QTest>
#include <QUrl>

namespace nomira::test {

ViewTestCase::ViewTestCase(QDateTime pinned) : m_pinned(std::move(pinned))
{
    m_settings.timings.noticeMilliseconds = 60000;
    // Nothing listens on the discard port: no model anywhere.
    m_settings.localAI.ollamaBase = QUrl(QStringLiteral("http://127.0.0.1:9/"));
}

void ViewTestCase::init()
{
    QVERIFY(SecureStore::eraseAll().complete());
    TestClock::pin(m_pinned);
    m_state = std::make_unique<AppState>(m_settings);
}

void ViewTestCase::cleanup()
{
    m_state.reset();
    QFile::remove(Engine::defaultModelPath());
    TestClock::unpin();
}

} // namespace nomira::test
