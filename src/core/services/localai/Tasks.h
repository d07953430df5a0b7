#pragma once

#include "model/MailRecords.h"
#include "model/Records.h"
#include "model/Triage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The model's tasks: each builds a system text and a user text, asks the model through `LocalAI::chat`,
// and reads the reply leniently. None of them throws: any failure gives the task's neutral value.
namespace nomira::LocalAI {

// Placed in every prompt that hands the model outside content.
const QString& dataGuard();

// The JSON object spanning the reply's first "{" to its last "}", or none.
std::optional<QJsonObject> jsonObject(const QString& reply);

// Rates one incoming message; the neutral rating on failure.
QCoro::Task<Triage> triage(QString subject, QString from, QString body, QString userContext);
// One calendar event from plain words; `now` anchors relative dates.
QCoro::Task<std::optional<CalEvent>> parseEvent(QString text, QDateTime now);
// One expense from plain words.
QCoro::Task<std::optional<Expense>> parseExpense(QString text);

// Formats an amount in the user's currency.
using MoneyFormat = std::function<QString(double amount)>;

// Three points on one client relationship: status, money, next step; "" on failure.
QCoro::Task<QString> contactBrief(Contact contact, std::vector<MailMessage> mails,
                                  std::vector<Invoice> invoices, MoneyFormat money);
// Marketing copy in Markdown; "" on failure.
QCoro::Task<QString> write(QString kind, QString brief, QString userContext);
// An SEO brief in Markdown; "" on failure.
QCoro::Task<QString> seoBrief(QString topic, QString userContext);

// People-search filters the model chose.
struct Filters {
    std::vector<QString> titles;
    std::vector<QString> locations;
    QString keywords;

    bool operator==(const Filters&) const = default;
};
// Search filters for a prospecting goal; empty filters on failure.
QCoro::Task<Filters> pickFilters(QString goal, QString userContext);
// A first cold e-mail to one prospect, "Subject: ..." on its first line; "" on failure.
QCoro::Task<QString> outreach(Prospect prospect, QString goal, QString userName, QString userContext);

// Asks the model and gives "" on any failure; with `json`, the model is asked for a JSON reply, which
// the caller reads leniently (no object in "" gives the task's neutral value).
QCoro::Task<QString> textOrNothing(QString system, QString user, bool json, double temperature);

} // namespace nomira::LocalAI
