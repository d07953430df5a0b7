/*
 * Keeps the ledger in step with invoices and expenses: a paid invoice books an income row plus a
 * tax row when it collected tax, an expense books one negative row, and manual entries are kept as
 * the user made them. The ledger runs newest date first and, within a date, invoices' rows, then
 * expenses', then manual ones, each in their list's order; rebuildLedger produces exactly this
 * order. Edits to a single record go through rebook, which replaces only that record's rows at the
 * place a rebuild would give them, so the other rows and their ids survive. Each change to a
 * record and to its rows is made in one updateProfile call. Invoices are mailed through the Outbox
 * and marked sent afterwards.
 */
#include "operations/LedgerOperations.h"

#include "model/AppState.h"
#include "model/InvoiceMail.h"
#include "model/InvoiceTotals.h"
#include "operations/Outbox.h"
#include "services/Error.h"
#include "services/localai/Tasks.h"
#include "util/Money.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace nomira {

namespace {

// The middle dot between the parts of a row's description.
const QString separator = QStringLiteral(" \u00B7 ");

// A sent invoice is marked sent, unless it was paid meanwhile.
void markSent(AppState& state, const QUuid& id)
{
    // An invoice removed while its mail was going out gives an empty binding and nothing changes.
    if (auto record = state.binding(&Profile::invoices, id)) {
        record->update([](Invoice& stored) {
            // A payment recorded during the send is not undone by the later sent mark.
            if (stored.status != InvoiceStatus::paid)
                stored.status = InvoiceStatus::sent;
        });
    }
}

LedgerEntry expenseRow(const Expense& expense)
{
    // The amount is negated so expenses count against income: an expense of 12.50 books -12.50.
    return LedgerEntry{.date = expense.date,
                       .account = LedgerAccount::expense,
                       .description = expense.vendor + separator + expense.category,
                       .amount = -expense.amount,
                       .source = LedgerSource::expense,
                       .refID = expense.id};
}

// A paid invoice's rows: its income, and the tax it collected when there is any. None for another invoice.
std::vector<LedgerEntry> invoiceRows(const Invoice& invoice, QStringView currency)
{
    if (invoice.status != InvoiceStatus::paid)
        return {};
    // A paid invoice without a payment date is booked on its issue date.
    const Date date = invoice.paidAt.value_or(invoice.issued);
    // Totals are worked out in the profile's currency, so their rounding follows that currency's
    // minor unit.
    const InvoiceTotals totals = invoiceTotals(invoice, currency);
    std::vector<LedgerEntry> rows{LedgerEntry{.date = date,
                                              .account = LedgerAccount::income,
                                              .description = invoice.number + separator + invoice.clientName,
                                              .amount = totals.subtotal,
                                              .source = LedgerSource::invoice,
                                              .refID = invoice.id}};
    // An invoice without tax books the income row alone.
    if (totals.tax > 0) {
        rows.push_back(LedgerEntry{.date = date,
                                   .account = LedgerAccount::taxCollected,
                                   .description = invoice.number + QStringLiteral(" tax"),
                                   .amount = totals.tax,
                                   .source = LedgerSource::invoice,
                                   .refID = invoice.id});
    }
    return rows;
}

// Among rows of one date a rebuild puts the invoices' rows first, then the expenses', then the manual
// entries.
int bookingOrder(LedgerSource source)
{
    // No default case, so manual entries and any value outside the listed cases both sort last.
    switch (source) {
    case LedgerSource::invoice:
        return 0;
    case LedgerSource::expense:
        return 1;
    case LedgerSource::manual:
        break;
    }
    return 2;
}

using LedgerRow = RecordList<LedgerEntry>::const_iterator;

// The rows of `source` dated `date` in a ledger in a rebuild's order: after the later dates and, among rows
// of that date, after those of the sources booked before it. Empty at the place where such a row goes.
std::pair<LedgerRow, LedgerRow> sourceRowsOn(const RecordList<LedgerEntry>& ledger, const Date& date,
                                             LedgerSource source)
{
    // The ledger must be ordered newest date first for these partition points to hold.
    const auto later = [&](const LedgerEntry& entry) { return entry.date > date; };
    const auto sameDate = [&](const LedgerEntry& entry) { return entry.date == date; };
    // dateStart is the first row not later than `date`; dateEnd is the end of the rows with
    // exactly that date.
    const LedgerRow dateStart = std::partition_point(ledger.begin(), ledger.end(), later);
    const LedgerRow dateEnd = std::partition_point(dateStart, ledger.end(), sameDate);
    const int order = bookingOrder(source);
    // A row without a source is ranked as manual. Example: rows on the date [invoice, invoice,
    // expense, manual] with source expense give first = the third row.
    const LedgerRow first = std::find_if(dateStart, dateEnd, [&](const LedgerEntry& entry) {
        return bookingOrder(entry.source.value().value_or(LedgerSource::manual)) >= order;
    });
    // The range runs up to the first row of another source. In the example above it holds the one
    // expense row; with rows [invoice, manual] it is empty at the manual row, where an expense row
    // would go.
    const LedgerRow last =
        std::find_if(first, dateEnd, [&](const LedgerEntry& entry) { return entry.source != source; });
    return {first, last};
}

// Where a rebuild puts the rows of the record at `index` in `records`, booked from `source` on `date`, in a
// ledger as a rebuild leaves it without them: among that date's rows of the source, after those of the
// records listed before it.
template <class T>
size_t rowPlace(const Profile& profile, const Date& date, LedgerSource source, const RecordList<T>& records,
                size_t index)
{
    // The range is taken from the ledger as it stands; rebook erases the record's own rows before
    // calling, so they are not counted.
    const auto [first, last] = sourceRowsOn(profile.ledger, date, source);
    // Counts the rows each record owns in the range; rows without a record id are counted under
    // the null id.
    QHash<QUuid, size_t> rowsOf;
    for (auto row = first; row != last; ++row)
        ++rowsOf[row->refID.value_or(QUuid())];
    size_t listedBefore = 0;
    // Adds up the rows of the records listed before `index`; take() removes each count so it is
    // added once, and the walk stops early once every counted row is accounted for.
    for (auto record = records.begin();
         !rowsOf.isEmpty() && record != records.begin() + std::ptrdiff_t(index); ++record)
        listedBefore += rowsOf.take(record->id);
    // Example: the range starts at ledger index 5 and the records are [A, B, C] with index 2; A
    // owns 1 row there and B owns 2, so C's rows go at 8.
    return first.index() + listedBefore;
}

// Books a record again: its rows in the ledger become `rows` (all dated alike), in the place a rebuild would
// give them, and every other row stays as it is. Rows kept in their place keep their ids.
template <class T>
void rebook(Profile& profile, LedgerSource source, const RecordList<T>& records, size_t index,
            std::vector<LedgerEntry> rows)
{
    const QUuid id = records[index].id;
    // The ledger may hold several rows for the record, and they need not be next to each other.
    const auto booked = [&](const LedgerEntry& entry) { return entry.source == source && entry.refID == id; };
    const RecordList<LedgerEntry>& ledger = profile.ledger;
    std::vector<size_t> places;
    // The positions of the record's current rows, in ledger order.
    for (auto row = std::find_if(ledger.begin(), ledger.end(), booked); row != ledger.end();
         row = std::find_if(row + 1, ledger.end(), booked))
        places.push_back(row.index());
    // Rows are matched by position: the first new row takes the first old row's id, and so on; new
    // rows beyond the old count keep their own ids.
    for (size_t k = 0; k < std::min(places.size(), rows.size()); ++k)
        rows[k].id = ledger[places[k]].id;
    // Rows can be replaced where they stand only when their count is unchanged, they are adjacent,
    // and their date is unchanged; a new date or count could put them elsewhere in the order.
    const bool inPlace = places.size() == rows.size() && !places.empty() &&
                         places.back() - places.front() + 1 == places.size() &&
                         ledger[places.front()].date == rows.front().date;
    if (inPlace) {
        for (size_t k = 0; k < rows.size(); ++k) {
            // Rows equal to what is stored are left untouched.
            if (ledger[places[k]] != rows[k])
                profile.ledger[places[k]] = std::move(rows[k]);
        }
        return;
    }
    // Otherwise the old rows go first, so the place is computed on a ledger without them.
    if (!places.empty())
        erase_if(profile.ledger, booked);
    // No new rows, such as an invoice no longer paid, leaves just the removal.
    if (rows.empty())
        return;
    // All rows of a record share one date, so the first row's date places them all.
    const size_t place = rowPlace(profile, rows.front().date, source, records, index);
    profile.ledger.insert(profile.ledger.cbegin() + std::ptrdiff_t(place), rows.begin(), rows.end());
}

// The rows a removed record had booked go with it; the others stay as they are.
void unbook(Profile& profile, LedgerSource source, const QUuid& id)
{
    // Rows of other sources with the same id are kept.
    erase_if(profile.ledger,
             [&](const LedgerEntry& entry) { return entry.source == source && entry.refID == id; });
}

void rebookExpense(Profile& profile, size_t expenseIndex)
{
    // An expense always books exactly one row, whatever its amount.
    rebook(profile, LedgerSource::expense, profile.expenses, expenseIndex,
           {expenseRow(std::as_const(profile.expenses)[expenseIndex])});
}

// A paid invoice's rows follow its figures, client and number; an invoice that is not paid has none.
void rebookInvoice(Profile& profile, size_t invoiceIndex)
{
    const Invoice& invoice = std::as_const(profile.invoices)[invoiceIndex];
    // An unpaid invoice passes no rows, so rebook removes any it had.
    rebook(profile, LedgerSource::invoice, profile.invoices, invoiceIndex,
           invoiceRows(invoice, profile.currency));
}

template <class T> std::optional<size_t> indexOf(const RecordList<T>& records, const QUuid& id)
{
    const auto record =
        std::find_if(records.begin(), records.end(), [&](const T& stored) { return stored.id == id; });
    // The position within the list, or nothing when the id is absent.
    return record == records.end() ? std::nullopt : std::optional<size_t>(record.index());
}

} // namespace

LedgerOperations::LedgerOperations(AppState& state, Outbox& outbox) : m_state(state), m_outbox(outbox)
{}

Invoice LedgerOperations::newInvoice(const std::optional<Contact>& contact)
{
    Invoice invoice;
    // The sequence number is padded to at least four digits: 7 gives "INV-0007", and 12345 gives
    // "INV-12345" untruncated.
    invoice.number = QStringLiteral("INV-%1").arg(m_state.profile().invoiceSeq, 4, 10, QLatin1Char('0'));
    // Without a contact the client fields stay empty.
    if (contact) {
        invoice.contactID = contact->id;
        invoice.clientName = contact->name;
        invoice.clientEmail = contact->email;
    }
    // The number and the invoice are saved together: a crash keeps both or neither.
    m_state.updateProfile([&](Profile& profile) {
        // The number was taken from the value before this increment, so the next invoice gets the
        // following one.
        profile.invoiceSeq += 1;
        profile.invoices.insert(profile.invoices.begin(), invoice);
    });
    return invoice;
}

void LedgerOperations::rebuildLedger()
{
    // Invoices, then expenses, then manual entries: the within-date order that sourceRowsOn and
    // rowPlace assume.
    std::vector<LedgerEntry> entries;
    for (const Invoice& invoice : m_state.profile().invoices) {
        std::vector<LedgerEntry> rows = invoiceRows(invoice, m_state.profile().currency);
        entries.insert(entries.end(), std::make_move_iterator(rows.begin()),
                       std::make_move_iterator(rows.end()));
    }
    for (const Expense& expense : m_state.profile().expenses)
        entries.push_back(expenseRow(expense));
    // Manual entries are carried over from the current ledger, since no record can produce them
    // again.
    for (const LedgerEntry& entry : m_state.profile().ledger) {
        if (entry.source == LedgerSource::manual)
            entries.push_back(entry);
    }
    // A stable sort on date alone, newest first, keeps that source order and each list's order
    // among rows of the same date.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LedgerEntry& a, const LedgerEntry& b) { return a.date > b.date; });
    // The whole list is replaced with the rebuilt rows, which carry fresh ids except for the
    // manual entries carried over.
    m_state.replaceList(&Profile::ledger, std::move(entries));
}

void LedgerOperations::markPaid(const QUuid& invoiceId)
{
    // Marking paid again moves the payment date: the latest "paid" is when the money came in.
    editInvoice(invoiceId, [](Invoice& paid) {
        // Marking an invoice paid makes storeInvoice book its rows.
        paid.status = InvoiceStatus::paid;
        paid.paidAt = Date::now();
    });
}

void LedgerOperations::pickInvoiceClient(const QUuid& invoiceId, const QUuid& contactId)
{
    // A null id unlinks the invoice; an id with no matching contact leaves the pointer null.
    const Contact* contact =
        contactId.isNull() ? nullptr : detail::findById(m_state.profile().contacts, contactId);
    // The name and address are copied out before the edit runs.
    const QString name = contact ? contact->name : QString();
    const QString email = contact ? contact->email : QString();
    editInvoice(invoiceId, [&](Invoice& picked) {
        // With no contact found, the id is still stored but the client name and address typed on
        // the invoice stay.
        picked.contactID = contactId.isNull() ? std::nullopt : std::optional<QUuid>(contactId);
        if (contact) {
            picked.clientName = name;
            picked.clientEmail = email;
        }
    });
}

void LedgerOperations::editInvoice(const QUuid& invoiceId, const std::function<void(Invoice&)>& change)
{
    // An unknown id changes nothing.
    const std::optional<size_t> index = indexOf(m_state.profile().invoices, invoiceId);
    if (!index)
        return;
    // The change works on a copy, which storeInvoice then writes and books.
    Invoice changed = std::as_const(m_state.profile().invoices)[*index];
    change(changed);
    storeInvoice(*index, changed);
}

void LedgerOperations::storeInvoice(size_t index, const Invoice& changed)
{
    const Invoice& before = std::as_const(m_state.profile().invoices)[index];
    // Rows are rebooked when the invoice is paid now or was paid before: going from paid to unpaid
    // removes its rows, and unpaid to unpaid needs no ledger work.
    const bool booked = changed.status == InvoiceStatus::paid || before.status == InvoiceStatus::paid;
    m_state.updateProfile([&](Profile& profile) {
        // The invoice and its rows change in one update.
        profile.invoices[index] = changed;
        if (booked)
            rebookInvoice(profile, index);
    });
}

void LedgerOperations::setCurrency(const QString& currency)
{
    // Only a change in minor-unit digits alters how totals round, so only that case rebuilds the
    // ledger.
    const bool sameRounding = minorUnitDigits(currency) == minorUnitDigits(m_state.profile().currency);
    // changeTogether groups the currency change and the rebuild.
    m_state.changeTogether([&] {
        m_state.updateProfile([&](Profile& profile) { profile.currency = currency; });
        if (!sameRounding)
            rebuildLedger();
    });
}

void LedgerOperations::removeInvoice(const QUuid& invoiceId)
{
    m_state.updateProfile([&](Profile& profile) {
        erase_if(profile.invoices, [&](const Invoice& invoice) { return invoice.id == invoiceId; });
        // The invoice's rows go in the same update as the invoice.
        unbook(profile, LedgerSource::invoice, invoiceId);
    });
}

void LedgerOperations::addExpense(const Expense& expense)
{
    Expense held = expense;
    // The amount is held to the current currency's minor unit before it is stored.
    held.amount = roundedTo(expense.amount, minorUnitDigits(m_state.profile().currency));
    m_state.updateProfile([&](Profile& profile) {
        // The new expense goes first in the list, so it is booked as index 0.
        profile.expenses.insert(profile.expenses.begin(), held);
        rebookExpense(profile, 0);
    });
}

QCoro::Task<std::optional<QUuid>> LedgerOperations::addExpenseFromWords(QString text)
{
    // With the capability off the model is not asked and nothing is added.
    if (m_state.permission(CapabilityId::expensesWrite) == Permission::off)
        co_return std::nullopt;
    QPointer<LedgerOperations> self(this);
    QCoro::Task<LocalAI::ExpenseReading> reading = LocalAI::parseExpense(m_state.settings().localAI, text);
    const LocalAI::ExpenseReading read = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    // An unreadable amount is reported apart from a failed reading, each with its own notice.
    if (read.unreadableAmount) {
        m_state.notify(QStringLiteral("Couldn't read the amount in that, so nothing was added."));
        co_return std::nullopt;
    }
    if (!read.expense) {
        m_state.notify(QStringLiteral("Couldn't read that. Is the AI running?"));
        co_return std::nullopt;
    }
    // addExpense keeps the parsed expense's id, so the returned id names the stored one.
    addExpense(*read.expense);
    co_return read.expense->id;
}

void LedgerOperations::removeExpense(const QUuid& expenseId)
{
    m_state.updateProfile([&](Profile& profile) {
        // The expense and its row go in one update.
        erase_if(profile.expenses, [&](const Expense& expense) { return expense.id == expenseId; });
        unbook(profile, LedgerSource::expense, expenseId);
    });
}

void LedgerOperations::editExpense(const Expense& changed)
{
    const RecordList<Expense>& expenses = m_state.profile().expenses;
    const auto stored = std::find_if(expenses.begin(), expenses.end(),
                                     [&](const Expense& expense) { return expense.id == changed.id; });
    // An edit of an expense that no longer exists changes nothing.
    if (stored == expenses.end())
        return;
    const size_t index = stored.index();
    // The stored version is compared before the update replaces it.
    const Expense& before = *stored;
    Expense edited = changed;
    // Only a changed amount is held to the currency's minor unit: one stored under another currency stays as
    // it is when another field changes.
    if (changed.amount != before.amount)
        edited.amount = roundedTo(changed.amount, minorUnitDigits(m_state.profile().currency));
    // The books show an expense's date, vendor, category and amount; a note or anything else leaves them as
    // they are.
    const bool booked = edited.date != before.date || edited.vendor != before.vendor ||
                        edited.category != before.category || edited.amount != before.amount;
    // Only a change the books show rebooks the row, which keeps the row's place and id when its
    // date is unchanged.
    m_state.updateProfile([&](Profile& profile) {
        profile.expenses[index] = edited;
        if (booked)
            rebookExpense(profile, index);
    });
}

bool LedgerOperations::changeInvoiceFigures(const QUuid& invoiceId,
                                            const std::function<void(Invoice&)>& change)
{
    const std::optional<size_t> index = indexOf(m_state.profile().invoices, invoiceId);
    if (!index)
        return false;
    // The change is tried on a copy so a refused one leaves the stored invoice as it was.
    Invoice changed = std::as_const(m_state.profile().invoices)[*index];
    change(changed);
    // Figures that cannot be held are refused with a notice, and false is returned with nothing
    // stored.
    if (!invoiceFiguresHeld(changed, m_state.profile().currency)) {
        m_state.notify(ProfileSaver::numberNotKept());
        return false;
    }
    storeInvoice(*index, changed);
    return true;
}

void LedgerOperations::addInvoiceLine(const QUuid& invoiceId)
{
    // Goes through the binding, not storeInvoice, so the ledger is not rebooked here; an empty
    // line adds nothing to the figures.
    if (auto invoice = m_state.binding(&Profile::invoices, invoiceId))
        invoice->update([](Invoice& edited) { edited.items.push_back(LineItem{}); });
}

void LedgerOperations::removeInvoiceLine(const QUuid& invoiceId, const QUuid& lineId)
{
    // Goes through editInvoice, so a paid invoice's rows follow the removed line.
    editInvoice(invoiceId, [&](Invoice& edited) {
        std::erase_if(edited.items, [&](const LineItem& item) { return item.id == lineId; });
    });
}

void LedgerOperations::addManualEntry(std::optional<LedgerAccount> account)
{
    // A blank entry dated now, with amount 0 and account `other` unless one is given.
    const LedgerEntry entry{.date = Date::now(),
                            .account = account.value_or(LedgerAccount::other),
                            .description = QStringLiteral("Manual entry"),
                            .amount = 0,
                            .source = LedgerSource::manual};
    m_state.updateProfile([&](Profile& profile) {
        // The first row of the manual range, so the new entry goes ahead of that date's earlier
        // manual entries and after its invoice and expense rows.
        const LedgerRow place = sourceRowsOn(profile.ledger, entry.date, LedgerSource::manual).first;
        profile.ledger.insert(place, entry);
    });
}

QCoro::Task<void> LedgerOperations::sendInvoice(QUuid invoiceId, QByteArray pdf,
                                                std::optional<SendGuard::Mark> seen)
{
    // A missing invoice throws before the repeat check, so nothing is sent.
    const auto record = m_state.binding(&Profile::invoices, invoiceId);
    if (!record)
        throw Error::refusal(QStringLiteral("This invoice no longer exists, so it was not sent."));
    const QString target = SendGuard::invoice(invoiceId);
    m_outbox.refuseRepeatedSend(target, seen);
    // A copy taken before the await, so the mail uses the invoice as it was when the send began.
    const Invoice invoice = record->get();
    const MailAttachment attachment{std::move(pdf), InvoiceMail::fileName(invoice)};
    const QString subject = InvoiceMail::subject(invoice, m_state.profile());
    const QString body = InvoiceMail::body(invoice, m_state.profile());
    QPointer<LedgerOperations> self(this);
    {
        // The Sending lives only for the send; a throwing send leaves the invoice's status
        // unchanged.
        const Outbox::Sending sending(&m_outbox, target);
        auto mail = m_outbox.sendMail(invoice.clientEmail, subject, body, attachment);
        co_await std::move(mail);
    }
    // The sent mark is skipped when this object was destroyed during the send.
    if (self)
        markSent(m_state, invoiceId);
}

} // namespace nomira
