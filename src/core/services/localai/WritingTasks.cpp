/*
 * Builds the prompts for the model's writing tasks (contact brief, marketing copy, SEO brief,
 * search filters, cold e-mail) and sends each through textOrNothing, which turns any exception
 * from chat into "". Most tasks return the model's text as it came. pickFilters asks for a JSON
 * reply and reads it on a worker through filtersOnWorker, keeping only lists made wholly of
 * strings, bounded in count and length by peerText. Each task takes its inputs by value, so the
 * coroutine frame holds them across its awaits.
 */
#include "model/InvoiceTotals.h"
#include "services/localai/Tasks.h"

#include "services/localai/LocalAI.h"
#include "util/Format.h"
#include "util/Text.h"
#include "util/Worker.h"

#include <QCoroFuture>

#include <QJsonArray>

#include <algorithm>

namespace nomira::LocalAI {

namespace {

// The value's first `count` entries, each cut to `length`, when it is a list made only of texts; else no
// list.
std::vector<QString> textsOrNothing(const QJsonValue& value, size_t count, qsizetype length)
{
    // A value that is not an array, or an array holding any non-string, gives an empty list rather
    // than the strings among it: ["CEO", 3] gives none, while ["CEO", "CTO"] gives both.
    const QJsonArray array = value.toArray();
    if (!value.isArray() ||
        !std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); }))
        return {};
    std::vector<QString> texts;
    // Stops at `count` entries, so nine titles with count 6 keep the first six, each cut by
    // peerText to `length`.
    for (qsizetype i = 0; i < array.size() && texts.size() < count; ++i)
        texts.push_back(peerText(array.at(i).toString(), length));
    return texts;
}

// One "number status total" entry, the total taken from invoiceTotals in the user's currency and
// formatted by money. contactBrief joins these entries with "; ".
QString invoiceEntry(const Invoice& invoice, const QString& currency)
{
    return invoice.number + u' ' + invoice.status.rawValue() + u' ' +
           money(invoiceTotals(invoice, currency).total, currency);
}

// "[date] subject: summary". A mail without a triage rating keeps the trailing ": " with nothing
// after it.
QString mailEntry(const MailMessage& mail)
{
    return u'[' + mail.date + QStringLiteral("] ") + mail.subject + QStringLiteral(": ") +
           (mail.triage ? mail.triage->summary : QString());
}

} // namespace

QCoro::Task<QString> textOrNothing(Config config, QString system, QString user, bool json, double temperature)
{
    const QString model = QStringLiteral("nomira");
    // Every exception from chat ends here as "", so a failed call and an empty reply look alike to
    // callers. With `json`, jsonObject finds no object in "", and the task falls back to its
    // neutral value.
    try {
        co_return co_await chat(config, system, user, json, temperature, model);
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<QString> contactBrief(Config config, Contact contact, std::vector<MailMessage> mails,
                                  std::vector<Invoice> invoices, QString currency)
{
    // The user text carries contact notes and mail contents, so the guard goes into the system
    // text.
    const QString system =
        QStringLiteral("Summarize this client relationship for the user in 3 short bullet points: "
                       "status, money, next step. Plain words. ") +
        dataGuard();
    QStringList invoiceEntries;
    for (const Invoice& invoice : invoices)
        invoiceEntries.append(invoiceEntry(invoice, currency));
    QStringList mailEntries;
    // Only the first five mails, in the order given, are listed, while every invoice is.
    for (size_t i = 0; i < std::min<size_t>(mails.size(), 5); ++i)
        mailEntries.append(mailEntry(mails[i]));
    const QString user = QStringLiteral("Contact: ") + contact.name + QStringLiteral(", ") + contact.company +
                         QStringLiteral(", stage ") + contact.stage.rawValue() + QStringLiteral(". Notes: ") +
                         contact.notes + QStringLiteral("\nInvoices: ") +
                         invoiceEntries.join(QStringLiteral("; ")) + QStringLiteral("\nRecent emails: ") +
                         mailEntries.join(QStringLiteral(" | "));
    co_return co_await textOrNothing(config, system, user, false, 0.2);
}

QCoro::Task<QString> write(Config config, QString kind, QString brief, QString userContext)
{
    // The kind is lowercased into the sentence, and the user's context goes into the system text.
    // The brief alone is the user text.
    const QString system = QStringLiteral("You write ") + kind.toLower() +
                           QStringLiteral(" copy for a professional. About them: ") + userContext +
                           QStringLiteral(R"(
Rules: short sentences, plain words, no filler, no em dashes, no emojis, no exclamation marks, no "not only X but also Y". Lead with the reader's problem. Include a clear call to action. For web copy, write a keyword-led H1 and keep paragraphs under 60 words. Output the copy only, in Markdown.)");
    co_return co_await textOrNothing(config, system, brief, false, 0.5);
}

QCoro::Task<QString> seoBrief(Config config, QString topic, QString userContext)
{
    const QString system =
        QStringLiteral("You are an SEO strategist. About the business: ") + userContext +
        QStringLiteral(
            ". Produce: primary keyword, 8 secondary keywords, search intent, a page outline with "
            "H1/H2s, 3 title tags under 60 characters, 2 meta descriptions under 155 characters, and 5 "
            "questions people also ask. Markdown, concise.");
    co_return co_await textOrNothing(config, system, topic, false, 0.4);
}

namespace {

// Each field is read on its own. A titles list holding a non-string empties only the titles, and
// locations are still kept. A non-string keywords value gives "". No object at all gives empty
// Filters.
Filters filtersFrom(const QString& reply)
{
    const auto object = jsonObject(reply);
    if (!object)
        return Filters{};
    const QJsonValue keywords = object->value(QLatin1String("keywords"));
    return Filters{textsOrNothing(object->value(QLatin1String("titles")), maxTitles, maxFilterLength),
                   textsOrNothing(object->value(QLatin1String("locations")), maxLocations, maxFilterLength),
                   keywords.isString() ? peerText(keywords.toString(), maxKeywordsLength) : QString()};
}

// A model that runs on may list thousands of filters: they are read off the window's thread.
QFuture<Filters> filtersOnWorker(QString reply)
{
    // The reply is moved into the lambda, so the worker owns the text it reads.
    return onWorker([reply = std::move(reply)] { return filtersFrom(reply); });
}

} // namespace

QCoro::Task<Filters> pickFilters(Config config, QString goal, QString userContext)
{
    const QString system =
        QStringLiteral(
            "You choose the search filters for the Apollo people-search service. About the user: ") +
        userContext +
        QStringLiteral(
            R"(. Reply only in JSON: {"titles": [up to 6 job titles], "locations": [up to 4 "City, Country" or countries], "keywords": "company keywords"})");
    // On failure the reply is "", which filtersFrom turns into empty Filters.
    const QString reply = co_await textOrNothing(config, system, goal, true, 0.2);
    // The reply is parsed on the worker, and this coroutine resumes with the result.
    const QFuture<Filters> reading = filtersOnWorker(reply);
    co_return co_await reading;
}

QCoro::Task<QString> outreach(Config config, Prospect prospect, QString goal, QString userName,
                              QString userContext)
{
    // userName appears twice, once as the sender and once as the signature. The goal and the
    // context also sit in the system text.
    const QString system =
        QStringLiteral("Write a first cold email from ") + userName + QStringLiteral(" (") + userContext +
        QStringLiteral(") to one prospect. Goal: ") + goal +
        QStringLiteral(
            ".\nUnder 90 words. Lead with the offer and why it matters to them; never restate their "
            "own job or company back to them. One specific ask. Plain words, no flattery, no "
            "exclamation marks, no em dashes. Never invent facts about them. Sign \"") +
        userName + QStringLiteral(R"(". Output: first line "Subject: ..." then a blank line then the body.)");
    // The prospect's fields are joined as they are, so empty fields leave bare separators such as
    // " at ".
    const QString user = QStringLiteral("Prospect: ") + prospect.name + QStringLiteral(", ") +
                         prospect.title + QStringLiteral(" at ") + prospect.company + QStringLiteral(", ") +
                         prospect.location;
    co_return co_await textOrNothing(config, system, user, false, 0.5);
}

} // namespace nomira::LocalAI
