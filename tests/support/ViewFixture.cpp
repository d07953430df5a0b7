#include "ViewFixture.h"

#include "model/AppState.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAIConfig.h"
#include "util/Clock.h"

#include <QFile>
#include <QUrl>

namespace nomira::test {

bool startViewTest(const QDateTime& pinned)
{
    if (!SecureStore::eraseAll().complete())
        return false;
    Clock::pin(pinned);
    AppState::timings().noticeMilliseconds = 60000;
    // Nothing listens on the discard port: no model anywhere.
    LocalAI::Config::current().ollamaBase = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    return true;
}

void endViewTest()
{
    LocalAI::Config::reset();
    QFile::remove(Engine::defaultModelPath());
    Clock::unpin();
}

} // namespace nomira::test
