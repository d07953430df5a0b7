/*
 * Builds the chat request bodies for the built-in server and for Ollama, and turns their reply
 * bodies into an answer or an Error of the "LocalAI" domain. Both request builders share one
 * system-then-user message pair. Both answer readers pass the content they find through usable(),
 * which refuses overlong answers and treats blank ones as no answer. Ollama's model list is parsed
 * into a Status, which listsModel searches by name.
 */
#include "services/localai/ChatProtocol.h"

#include "services/Error.h"
#include "util/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace nomira::LocalAI {

namespace {

const QString domain = QStringLiteral("LocalAI");

QJsonArray messages(const QString& system, const QString& user)
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}}};
}

// Malformed JSON, or JSON whose top level is an array, yields an empty object, so every lookup
// below finds nothing and the callers fall through to their error texts.
QJsonObject objectIn(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// Whether a text shows nothing: white space, control and format characters (zero-width spaces, marks)
// alone.
bool showsNothing(const QString& text)
{
    // An empty text also shows nothing, since all_of holds over no characters.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

// The answer as it is used; none when, as it is kept, it shows nothing.
std::optional<QString> usable(const QString& answer)
{
    // The length check runs on the raw answer before anything else, so an overlong blank answer
    // throws tooLong() rather than counting as empty; e.g. a 20,001-code-point answer has a
    // shorter 20,000-code-point prefix and throws.
    if (leadingCodePoints(answer, maxAnswerLength).size() < answer.size())
        throw tooLong();
    QString kept = peerText(answer, maxAnswerLength);
    if (showsNothing(kept))
        return std::nullopt;
    return kept;
}

} // namespace

Error tooLong()
{
    return Error(
        domain, answerTooLong,
        QStringLiteral("The model's answer was far longer than Nomira asks for, so it was not used."));
}

QByteArray engineRequestBody(const QString& system, const QString& user, double temperature)
{
    // max_tokens is the 1,500 that the header's length limits are sized against, and thinking is
    // switched off through the chat template's arguments.
    const QJsonObject body{
        {QStringLiteral("model"), QStringLiteral("nomira")},
        {QStringLiteral("temperature"), temperature},
        {QStringLiteral("max_tokens"), 1500},
        {QStringLiteral("messages"), messages(system, user)},
        {QStringLiteral("chat_template_kwargs"), QJsonObject{{QStringLiteral("enable_thinking"), false}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray ollamaRequestBody(const QString& system, const QString& user, double temperature,
                             const QString& model)
{
    // With stream false, Ollama sends one JSON object rather than a sequence of chunks, which is
    // the form ollamaAnswer reads.
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("stream"), false},
        {QStringLiteral("think"), false},
        {QStringLiteral("messages"), messages(system, user)},
        {QStringLiteral("options"), QJsonObject{{QStringLiteral("temperature"), temperature}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString engineAnswer(const QByteArray& body)
{
    const QJsonObject reply = objectIn(body);
    const QJsonArray choices = reply.value(QLatin1String("choices")).toArray();
    // Only the first choice is read; with no choices, at(0) is undefined, so content is not a
    // string and the error path is taken.
    const QJsonValue content =
        choices.at(0).toObject().value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    if (content.isString()) {
        const QString text = content.toString();
        const QLatin1String closingTag("</think>");
        // Everything through the first closing think tag is dropped and the rest trimmed, e.g.
        // "<think>plan</think>\n Hi" gives "Hi"; with no tag the text goes on untrimmed.
        const qsizetype tag = text.indexOf(closingTag);
        if (auto answer = usable(tag < 0 ? text : text.mid(tag + closingTag.size()).trimmed()))
            return *answer;
        throw Error(domain, engineFailed, QStringLiteral("The built-in engine returned nothing."));
    }
    const QJsonValue message = reply.value(QLatin1String("error")).toObject().value(QLatin1String("message"));
    throw Error(domain, engineFailed,
                message.isString() ? peerWords(message.toString())
                                   : QStringLiteral("The built-in engine returned nothing."));
}

QString ollamaAnswer(const QByteArray& body)
{
    const QJsonObject reply = objectIn(body);
    const QJsonValue content =
        reply.value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    if (content.isString()) {
        if (auto answer = usable(content.toString()))
            return *answer;
        throw Error(domain, ollamaFailed, QStringLiteral("The local model returned nothing."));
    }
    // Ollama's error is a top-level string, not an object as in the built-in server's reply.
    const QJsonValue error = reply.value(QLatin1String("error"));
    throw Error(domain, ollamaFailed,
                error.isString() ? peerWords(error.toString())
                                 : QStringLiteral("The local model is not responding. Is Ollama running?"));
}

Status modelList(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    // Any JSON object means Ollama answered, so it is online even when "models" is missing or not
    // an array, which toArray() turns into an empty list.
    Status status{true, {}};
    const QJsonArray models = document.object().value(QLatin1String("models")).toArray();
    // A list with anything but objects in it counts as no list at all.
    if (!std::all_of(models.begin(), models.end(), [](const QJsonValue& model) { return model.isObject(); }))
        return status;
    // Objects without a string name are skipped rather than failing the list.
    for (const QJsonValue& model : models) {
        const QJsonValue name = model.toObject().value(QLatin1String("name"));
        if (name.isString())
            status.models.append(name.toString());
    }
    return status;
}

bool listsModel(const QStringList& installed, const QString& name)
{
    // For "nomira", both "nomira" and "nomira:latest" match but "nomira2" does not; a name that
    // already carries a tag matches only itself.
    const QString tagged = name + u':';
    return std::any_of(installed.begin(), installed.end(),
                       [&](const QString& model) { return model == name || model.startsWith(tagged); });
}

} // namespace nomira::LocalAI
