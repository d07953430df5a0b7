/*
 * Forwards the setup panel's requests to the engine through a guarded pointer, so each one is
 * dropped once the engine is deleted.
 */
#include "services/localai/ModelSetup.h"

#include "services/localai/Engine.h"

namespace nomira {

ModelSetup::ModelSetup(Engine* engine) : m_engine(engine)
{}

void ModelSetup::download()
{
    if (m_engine)
        m_engine->download();
}

void ModelSetup::cancelDownload()
{
    if (m_engine)
        m_engine->cancelDownload();
}

void ModelSetup::restart()
{
    if (m_engine)
        m_engine->start();
}

void ModelSetup::useModelFile(const QString& path)
{
    if (m_engine && !path.isEmpty())
        m_engine->useModelFile(path);
}

} // namespace nomira
