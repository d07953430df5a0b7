#pragma once

#include "model/MailRecords.h"

#include <QString>

#include <vector>

// What the inbox derives from the stored messages, afresh at every redraw.
namespace nomira::MailList {

// The sidebar's filters in their order: three, then the categories the model rates a message with.
enum class MailFilter { all, important, needsReply, client, invoice, meeting, newsletter };

// A sidebar filter: its id (a category's is the category's own name), title, symbol and whether its row
// shows a count.
struct Filter {
    MailFilter filter;
    QString id;
    QString title;
    QString symbol;
    bool counted = false;
};
// One entry a filter, in the enum's order.
const std::vector<Filter>& filters();
// How many filters come before the "Categories" label.
constexpr int unlabelledFilters = 3;

bool keeps(const MailMessage& message, MailFilter filter);
// Messages the filter keeps whose subject, sender or body contains the query (case folded, not trimmed),
// in stored order.
std::vector<const MailMessage*> list(const std::vector<MailMessage>& messages, MailFilter filter,
                                     const QString& query);
// The filter's count over all stored messages, whatever the search.
int count(const std::vector<MailMessage>& messages, MailFilter filter);

// What the list and the reading pane show of a message without text (its body held none).
inline const QString noText = QStringLiteral("(no text)");

// The sender's display name, unquoted, else the whole From text; as shown (withControlsShown).
QString senderName(const QString& from);
// The display name, unquoted, and the address in angle brackets, or the address alone; the whole From text
// when it holds no address; as shown (withControlsShown).
QString senderLine(const QString& from);
// The rating's summary; "Analyzing…" for an unrated message during a sync; else the body's start, or
// `noText`.
QString summaryLine(const MailMessage& message, bool syncing);
QString subjectLine(const MailMessage& message);

// A mailbox counts as connected when the account names an IMAP server and the secret store holds a
// mail password that is text (UTF-8). Asked at every redraw, answered from what the store remembers.
bool isConnected(const MailAccount& account);

} // namespace nomira::MailList
