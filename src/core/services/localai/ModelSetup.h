#pragma once

#include <QPointer>
#include <QString>

namespace nomira {

class Engine;

// What the user asks of the local model from a setup panel. A panel may outlive the engine at quit: once
// it is gone, every request is ignored.
class ModelSetup {
public:
    explicit ModelSetup(Engine* engine);

    // Starts downloading the model (only without one), or stops the download under way.
    void download();
    void cancelDownload();
    // Starts the server again, the running one stopped first; after a failure, tries again.
    void restart();
    // Boots with the model file the user picked; an empty path (nothing picked) changes nothing.
    void useModelFile(const QString& path);

private:
    QPointer<Engine> m_engine;
};

} // namespace nomira
