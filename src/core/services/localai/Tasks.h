#pragma once

#include "model/MailRecords.h"
#include "model/Records.h"
#include "model/Triage.h"
#include "services/localai/LocalAIConfig.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

// The model's tasks: each builds a system text and a user text, asks the model through `LocalAI::chat`
// (where `config` says), and reads the reply leniently. None of them throws: any failure gives the task's
// neutral value. Every text an answer brings is peer text (util/Text.h), held to what was asked for: a
// rating's category is one of those offered (else "other") and its summary one sentence of at most 300
// characters; an event's title and place at most 200, its notes 2,000; an expense's vendor 200, its note
// 1,000; at most 6 job titles and 4 places of at most 100 characters each, and keywords of 200. Longer texts
// are cut there, entries past the counts dropped. (The answer itself is bounded by the transport:
// ChatProtocol.h.) Numbers and dates follow the rules of typed ones: an amount not held exactly
// (util/Money.h) reads as unreadable, and a date more than maxYearsFromNow from now as no date.
namespace nomira::LocalAI {

// The longest texts kept from an answer, in characters (code points).
inline constexpr qsizetype maxSummaryLength = 300;
inline constexpr qsizetype maxNameLength = 200;
inline constexpr qsizetype maxNotesLength = 2'000;
inline constexpr qsizetype maxNoteLength = 1'000;
inline constexpr qsizetype maxFilterLength = 100;
inline constexpr qsizetype maxKeywordsLength = 200;
// The most filters kept, as many as the prompt asks for.
inline constexpr size_t maxTitles = 6;
inline constexpr size_t maxLocations = 4;
// The furthest an event or expense the model read may lie from now, in years.
inline constexpr int maxYearsFromNow = 100;

// Placed in every prompt that hands the model outside content.
const QString& dataGuard();

// The JSON object spanning the reply's first "{" to its last "}", or none.
std::optional<QJsonObject> jsonObject(const QString& reply);

// Rates one incoming message; the neutral rating on failure.
QCoro::Task<Triage> triage(Config config, QString subject, QString from, QString body, QString userContext);
// One calendar event from plain words; `now` anchors relative dates.
QCoro::Task<std::optional<CalEvent>> parseEvent(Config config, QString text, QDateTime now);
// One expense from plain words: none when the model failed or its answer held no object, and none either
// when the answer's amount could not be read (`unreadableAmount`): anything but a number or a text that is
// wholly one, or an amount not held exactly. An answer without an amount gives 0.
struct ExpenseReading {
    std::optional<Expense> expense;
    bool unreadableAmount = false;
};
QCoro::Task<ExpenseReading> parseExpense(Config config, QString text);

// Three points on one client relationship: status, money, next step, the amounts in the user's currency as
// every screen shows them; "" on failure.
QCoro::Task<QString> contactBrief(Config config, Contact contact, std::vector<MailMessage> mails,
                                  std::vector<Invoice> invoices, QString currency);
// Marketing copy in Markdown; "" on failure.
QCoro::Task<QString> write(Config config, QString kind, QString brief, QString userContext);
// An SEO brief in Markdown; "" on failure.
QCoro::Task<QString> seoBrief(Config config, QString topic, QString userContext);

// People-search filters the model chose.
struct Filters {
    std::vector<QString> titles;
    std::vector<QString> locations;
    QString keywords;

    bool operator==(const Filters&) const = default;
};
// Search filters for a prospecting goal; empty filters on failure.
QCoro::Task<Filters> pickFilters(Config config, QString goal, QString userContext);
// A first cold e-mail to one prospect, "Subject: ..." on its first line; "" on failure.
QCoro::Task<QString> outreach(Config config, Prospect prospect, QString goal, QString userName,
                              QString userContext);

// Asks the model and gives "" on any failure; with `json`, the model is asked for a JSON reply, which
// the caller reads leniently (no object in "" gives the task's neutral value).
QCoro::Task<QString> textOrNothing(Config config, QString system, QString user, bool json,
                                   double temperature);

} // namespace nomira::LocalAI
