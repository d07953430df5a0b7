#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nomira::LocalAI {

// Whether Ollama answered its model list, and with which installed models.
struct Status {
    bool online = false;
    QStringList models;

    bool operator==(const Status&) const = default;
};

// The bytes of the two model servers' chat exchanges, apart from sending them: request bodies in, reply
// bodies out. The HTTP status is never looked at; only the body decides.

// An OpenAI-style chat completion for the built-in server; the model name there is always "nomira".
QByteArray engineRequestBody(const QString& system, const QString& user, double temperature);
// Ollama's chat request, without streaming or thinking.
QByteArray ollamaRequestBody(const QString& system, const QString& user, double temperature,
                             const QString& model);

// The built-in server's answer, cut after a closing think tag. Throws Error "LocalAI" 2 when the body
// holds no answer.
QString engineAnswer(const QByteArray& body);
// Ollama's answer, unchanged. Throws Error "LocalAI" 1 when the body holds no answer.
QString ollamaAnswer(const QByteArray& body);

// Ollama's model list: offline unless the body is a JSON object.
Status modelList(const QByteArray& body);
// A model counts as installed under its own name or under the name with a tag ("nomira:latest").
bool listsModel(const QStringList& installed, const QString& name);

} // namespace nomira::LocalAI
