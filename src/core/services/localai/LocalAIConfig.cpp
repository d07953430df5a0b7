/*
 * Builds the shipped Config from build-time macros and judges whether its model address names a
 * usable host.
 */
#include "services/localai/LocalAIConfig.h"

namespace nomira::LocalAI {

Config Config::builtIn()
{
    Config config;
    config.modelUrl = QUrl(QStringLiteral(NOMIRA_MODEL_URL));
    // Lower-cased to match toHex() output.
    config.modelSha256 = QByteArrayLiteral(NOMIRA_MODEL_SHA256).toLower();
    return config;
}

bool Config::hasModelAddress() const
{
    const QString host = modelUrl.host();
    return modelUrl.isValid() && !host.isEmpty() && host != QStringLiteral("invalid") &&
           !host.endsWith(QStringLiteral(".invalid"));
}

} // namespace nomira::LocalAI
