// Invoice numbering and lines, the ledger rebuilt from paid invoices and expenses, entries typed by hand,
// and marking paid.
#include "model/AppState.h"
#include "model/InvoiceTotals.h"
#include "services/localai/Tasks.h"
#include "util/Money.h"

namespace nomira {

namespace {

// Joins the two halves of a ledger description, as in an invoice number followed by the client
// name, or an expense's vendor followed by its category.
const QString separator = QStringLiteral(" \u00B7 ");

} // namespace

// Builds a draft invoice numbered from the profile's running sequence and stores it at the front
// of the invoice list; with a contact, the link, client name and client e-mail are copied from it,
// and without one they stay at their defaults.
Invoice AppState::newInvoice(const std::optional<Contact>& contact)
{
    Invoice invoice;
    // The number is read before the sequence is raised, e.g. invoiceSeq 7 gives "INV-0007"; the
    // width of four pads with zeros but never cuts, so 12345 gives "INV-12345".
    invoice.number = QStringLiteral("INV-%1").arg(m_profile.invoiceSeq, 4, 10, QLatin1Char('0'));
    if (contact) {
        invoice.contactID = contact->id;
        invoice.clientName = contact->name;
        invoice.clientEmail = contact->email;
    }
    // The number and the invoice are saved together: a crash keeps both or neither.
    updateProfile([&](Profile& profile) {
        profile.invoiceSeq += 1;
        profile.invoices.insert(profile.invoices.begin(), invoice);
    });
    return invoice;
}

// Rebuilds the whole ledger from scratch: an income entry and possibly a tax entry for each paid
// invoice, a negative entry for each expense, and the hand-typed entries carried over unchanged.
void AppState::rebuildLedger()
{
    std::vector<LedgerEntry> entries;
    for (const Invoice& invoice : m_profile.invoices) {
        // Any status other than paid adds nothing, so an invoice counts in the books only once
        // paid.
        if (invoice.status != InvoiceStatus::paid)
            continue;
        // Without a stored payment date, the issue date stands in as the booking date.
        const Date date = invoice.paidAt.value_or(invoice.issued);
        // Income and tax are booked apart: a subtotal of 100 with 20 tax gives an income entry of
        // 100 and a tax entry of 20, both with the same date and refID.
        const InvoiceTotals totals = invoiceTotals(invoice, m_profile.currency);
        entries.push_back(LedgerEntry{.date = date,
                                      .account = LedgerAccount::income,
                                      .description = invoice.number + separator + invoice.clientName,
                                      .amount = totals.subtotal,
                                      .source = LedgerSource::invoice,
                                      .refID = invoice.id});
        // An invoice with no tax gets no tax entry at all.
        if (totals.tax > 0) {
            entries.push_back(LedgerEntry{.date = date,
                                          .account = LedgerAccount::taxCollected,
                                          .description = invoice.number + QStringLiteral(" tax"),
                                          .amount = totals.tax,
                                          .source = LedgerSource::invoice,
                                          .refID = invoice.id});
        }
    }
    for (const Expense& expense : m_profile.expenses) {
        // Expenses enter negated, so an expense of 50 books as -50 and sums over the ledger need
        // no sign handling.
        entries.push_back(LedgerEntry{.date = expense.date,
                                      .account = LedgerAccount::expense,
                                      .description = expense.vendor + separator + expense.category,
                                      .amount = -expense.amount,
                                      .source = LedgerSource::expense,
                                      .refID = expense.id});
    }
    // Only manual entries survive from the old ledger; entries from invoices and expenses are made
    // again above, so a removed invoice or expense leaves no entry behind.
    for (const LedgerEntry& entry : m_profile.ledger) {
        if (entry.source == LedgerSource::manual)
            entries.push_back(entry);
    }
    // Newest first; the stable sort keeps entries of equal date in build order, so an invoice's
    // income stays just before its tax, and invoice entries come before expenses, then manual
    // entries.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LedgerEntry& a, const LedgerEntry& b) { return a.date > b.date; });
    replaceList(&Profile::ledger, std::move(entries));
}

void AppState::markPaid(const QUuid& invoiceId)
{
    auto invoice = binding(&Profile::invoices, invoiceId);
    if (!invoice)
        return;
    // The status change and the rebuild run inside one changeTogether call.
    changeTogether([&] {
        // Marking paid again moves the payment date: the latest "paid" is when the money came in.
        invoice->update([](Invoice& paid) {
            paid.status = InvoiceStatus::paid;
            paid.paidAt = Date::now();
        });
        // Must follow the update, because rebuildLedger reads the stored invoices and counts this
        // one only once its status is paid.
        rebuildLedger();
    });
}

// A null contact id unlinks the invoice but keeps the name and e-mail already on it; an id found
// among the contacts links it and copies that contact's name and e-mail; an id not found is stored
// as the link with name and e-mail left as they were.
void AppState::pickInvoiceClient(const QUuid& invoiceId, const QUuid& contactId)
{
    auto invoice = binding(&Profile::invoices, invoiceId);
    if (!invoice)
        return;
    const Contact* contact = contactId.isNull() ? nullptr : detail::findById(m_profile.contacts, contactId);
    // Name and e-mail are copied out first, so the update lambda reads no pointer into the contact
    // list.
    const QString name = contact ? contact->name : QString();
    const QString email = contact ? contact->email : QString();
    invoice->update([&](Invoice& picked) {
        picked.contactID = contactId.isNull() ? std::nullopt : std::optional<QUuid>(contactId);
        if (contact) {
            picked.clientName = name;
            picked.clientEmail = email;
        }
    });
}

// The rebuild drops the removed invoice's income and tax entries.
void AppState::removeInvoice(const QUuid& invoiceId)
{
    changeTogether([&] {
        remove(&Profile::invoices, invoiceId);
        rebuildLedger();
    });
}

void AppState::addExpense(const Expense& expense)
{
    Expense held = expense;
    // The amount is rounded to the digit count minorUnitDigits gives for the profile currency
    // before it is stored.
    held.amount = roundedTo(expense.amount, minorUnitDigits(m_profile.currency));
    changeTogether([&] {
        updateProfile([&](Profile& profile) { profile.expenses.insert(profile.expenses.begin(), held); });
        rebuildLedger();
    });
}

// Returns the id of the expense added, or nothing when the permission is off, the model object was
// destroyed during the await, or the reading failed; the reading failures each post their own
// notice.
QCoro::Task<std::optional<QUuid>> AppState::addExpenseFromWords(QString text)
{
    if (permission(CapabilityId::expensesWrite) == Permission::off)
        co_return std::nullopt;
    QPointer<AppState> self(this);
    QCoro::Task<LocalAI::ExpenseReading> reading = LocalAI::parseExpense(text);
    const LocalAI::ExpenseReading read = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    // Checked before the missing expense, so a reading that found text but no usable amount gets
    // the more specific notice.
    if (read.unreadableAmount) {
        notify(QStringLiteral("Couldn't read the amount in that, so nothing was added."));
        co_return std::nullopt;
    }
    if (!read.expense) {
        notify(QStringLiteral("Couldn't read that. Is the AI running?"));
        co_return std::nullopt;
    }
    addExpense(*read.expense);
    // addExpense stores a copy with the same id, so the id returned matches the stored expense.
    co_return read.expense->id;
}

void AppState::removeExpense(const QUuid& expenseId)
{
    changeTogether([&] {
        remove(&Profile::expenses, expenseId);
        rebuildLedger();
    });
}

void AppState::editExpense(const Expense& changed)
{
    auto expense = binding(&Profile::expenses, changed.id);
    if (!expense)
        return;
    // A reference into the stored expense, read only before set replaces it, so the comparisons
    // below see the old values.
    const Expense& before = expense->get();
    Expense edited = changed;
    // Only a changed amount is held to the currency's minor unit: one stored under another currency stays as
    // it is when another field changes.
    if (changed.amount != before.amount)
        edited.amount = roundedTo(changed.amount, minorUnitDigits(m_profile.currency));
    // The books show an expense's date, vendor, category and amount; a note or anything else leaves them as
    // they are, so typing a note does not rebuild every entry.
    const bool booked = edited.date != before.date || edited.vendor != before.vendor ||
                        edited.category != before.category || edited.amount != before.amount;
    changeTogether([&] {
        expense->set(edited);
        if (booked)
            rebuildLedger();
    });
}

// The change is tried on a copy; if invoiceFiguresHeld rejects the result, nothing is stored, a
// notice is posted and false is returned, so the caller can keep its old figures on screen.
bool AppState::changeInvoiceFigures(const QUuid& invoiceId, const std::function<void(Invoice&)>& change)
{
    auto invoice = binding(&Profile::invoices, invoiceId);
    if (!invoice)
        return false;
    Invoice changed = invoice->get();
    change(changed);
    if (!invoiceFiguresHeld(changed, m_profile.currency)) {
        notifyNumberNotKept();
        return false;
    }
    invoice->set(changed);
    return true;
}

// Appends one default line; an unknown invoice id does nothing.
void AppState::addInvoiceLine(const QUuid& invoiceId)
{
    if (auto invoice = binding(&Profile::invoices, invoiceId))
        invoice->update([](Invoice& edited) { edited.items.push_back(LineItem{}); });
}

void AppState::removeInvoiceLine(const QUuid& invoiceId, const QUuid& lineId)
{
    if (auto invoice = binding(&Profile::invoices, invoiceId)) {
        invoice->update([&](Invoice& edited) {
            // Removes every line with that id; an unknown line id leaves the invoice unchanged.
            std::erase_if(edited.items, [&](const LineItem& item) { return item.id == lineId; });
        });
    }
}

// Adds a zero-amount placeholder dated now, under the given account or "other", at the front of
// the ledger; it is marked manual, so later rebuilds keep it and the next sort places it by date.
void AppState::addManualEntry(std::optional<LedgerAccount> account)
{
    const LedgerEntry entry{.date = Date::now(),
                            .account = account.value_or(LedgerAccount::other),
                            .description = QStringLiteral("Manual entry"),
                            .amount = 0,
                            .source = LedgerSource::manual};
    updateProfile([&](Profile& profile) { profile.ledger.insert(profile.ledger.begin(), entry); });
}

} // namespace nomira
