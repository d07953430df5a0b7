#pragma once

#include "services/Error.h"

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

// How much of an answer is taken. A request asks for at most 1,500 tokens, about 6,000 characters; an
// answer over maxAnswerLength characters (code points) is refused whole, and a reply body over
// maxReplyBytes is not read past that (Error "LocalAI" answerTooLong either way).
inline constexpr qsizetype maxAnswerLength = 20'000;
inline constexpr qint64 maxReplyBytes = 256 * 1024;
enum ErrorCode { ollamaFailed = 1, engineFailed = 2, answerTooLong = 3 };
// "The model's answer was far longer than Nomira asks for, so it was not used."
Error tooLong();

// The built-in server's answer, cut after a closing think tag, and Ollama's answer. Each comes as
// peerText(): without the control characters other than tab and line feed. Throws Error "LocalAI"
// engineFailed (ollamaFailed) when the body holds no answer or one that, so kept, shows nothing (white
// space, control and format characters alone), and tooLong() when the answer is longer than
// maxAnswerLength.
QString engineAnswer(const QByteArray& body);
QString ollamaAnswer(const QByteArray& body);

// Ollama's model list: offline unless the body is a JSON object.
Status modelList(const QByteArray& body);
// A model counts as installed under its own name or under the name with a tag ("nomira:latest").
bool listsModel(const QStringList& installed, const QString& name);

} // namespace nomira::LocalAI
