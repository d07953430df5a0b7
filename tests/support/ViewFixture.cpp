#include "ViewFixture.h"

#include "TestClock.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAIConfig.h"

#include <QFile>
#include <QTest>
#include <QUrl>

namespace nomira::test {

void ViewTestCase::init()
{
    QVERIFY(SecureStore::eraseAll().complete());
    TestClock::pin(m_pinned);
    AppState::timings().noticeMilliseconds = 60000;
    // Nothing listens on the discard port: no model anywhere.
    LocalAI::Config::current().ollamaBase = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    m_state = std::make_unique<AppState>();
}

void ViewTestCase::cleanup()
{
    m_state.reset();
    LocalAI::Config::reset();
    QFile::remove(Engine::defaultModelPath());
    TestClock::unpin();
}

} // namespace nomira::test
