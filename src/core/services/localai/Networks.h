#pragma once

class QNetworkAccessManager;

namespace nomira::LocalAI {

// Requests to the model servers on 127.0.0.1: never through a proxy.
QNetworkAccessManager& loopbackNetwork();
// Requests to the internet (the model download): through the system's proxy settings.
QNetworkAccessManager& internetNetwork();

} // namespace nomira::LocalAI
