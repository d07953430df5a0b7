#include "operations/LedgerOperations.h"

#include "model/AppState.h"
#include "model/InvoiceMail.h"
#include "model/InvoiceTotals.h"
#include "operations/Outbox.h"
#include "services/Error.h"
#include "services/localai/Tasks.h"
#include "util/Money.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace nomira {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// A sent invoice is marked sent, unless it was paid meanwhile.
void markSent(AppState& state, const QUuid& id)
{
    if (auto record = state.binding(&Profile::invoices, id)) {
        record->update([](Invoice& stored) {
            if (stored.status != InvoiceStatus::paid)
                stored.status = InvoiceStatus::sent;
        });
    }
}

LedgerEntry expenseRow(const Expense& expense)
{
    return LedgerEntry{.date = expense.date,
                       .account = LedgerAccount::expense,
                       .description = expense.vendor + separator + expense.category,
                       .amount = -expense.amount,
                       .source = LedgerSource::expense,
                       .refID = expense.id};
}

// The place of the expense's row in the ledger, or none.
std::optional<size_t> expenseRowIndex(const RecordList<LedgerEntry>& ledger, const QUuid& expenseId)
{
    const auto row = std::find_if(ledger.begin(), ledger.end(), [&](const LedgerEntry& entry) {
        return entry.source == LedgerSource::expense && entry.refID == expenseId;
    });
    return row == ledger.end() ? std::nullopt : std::optional<size_t>(row.index());
}

// Where a rebuild puts the row of the expense at `expenseIndex` in the expense list, in a ledger as a
// rebuild leaves it without that row: after the later dates, and among rows of the same date after the
// invoices' rows and those of the expenses listed before it.
size_t expenseRowPlace(const Profile& profile, const Date& date, size_t expenseIndex)
{
    const RecordList<LedgerEntry>& ledger = profile.ledger;
    const auto later = [&](const LedgerEntry& entry) { return entry.date > date; };
    const auto sameDate = [&](const LedgerEntry& entry) { return entry.date == date; };
    auto place = std::partition_point(ledger.begin(), ledger.end(), later);
    const auto sameDateEnd = std::partition_point(place, ledger.end(), sameDate);
    while (place != sameDateEnd && place->source == LedgerSource::invoice)
        ++place;
    QSet<QUuid> sameDateExpenses;
    for (auto row = place; row != sameDateEnd && row->source == LedgerSource::expense; ++row)
        sameDateExpenses.insert(row->refID.value_or(QUuid()));
    if (sameDateExpenses.isEmpty())
        return place.index();
    size_t listedBefore = 0;
    const RecordList<Expense>& expenses = profile.expenses;
    for (auto expense = expenses.begin(); expense != expenses.begin() + std::ptrdiff_t(expenseIndex);
         ++expense)
        listedBefore += sameDateExpenses.contains(expense->id) ? 1 : 0;
    return place.index() + listedBefore;
}

// Books the expense at `expenseIndex` in the expense list again: its row takes the expense's figures, in
// the place a rebuild would give it, and every other row stays as it is.
void rebookExpense(Profile& profile, size_t expenseIndex)
{
    const Expense& expense = std::as_const(profile.expenses)[expenseIndex];
    LedgerEntry row = expenseRow(expense);
    if (const auto index = expenseRowIndex(profile.ledger, expense.id)) {
        const LedgerEntry& booked = std::as_const(profile.ledger)[*index];
        row.id = booked.id;
        if (booked.date == row.date) {
            profile.ledger[*index] = std::move(row);
            return;
        }
        profile.ledger.erase(profile.ledger.cbegin() + std::ptrdiff_t(*index));
    }
    const size_t place = expenseRowPlace(profile, row.date, expenseIndex);
    profile.ledger.insert(profile.ledger.cbegin() + std::ptrdiff_t(place), std::move(row));
}

} // namespace

LedgerOperations::LedgerOperations(AppState& state, Outbox& outbox) : m_state(state), m_outbox(outbox)
{}

Invoice LedgerOperations::newInvoice(const std::optional<Contact>& contact)
{
    Invoice invoice;
    invoice.number = QStringLiteral("INV-%1").arg(m_state.profile().invoiceSeq, 4, 10, QLatin1Char('0'));
    if (contact) {
        invoice.contactID = contact->id;
        invoice.clientName = contact->name;
        invoice.clientEmail = contact->email;
    }
    // The number and the invoice are saved together: a crash keeps both or neither.
    m_state.updateProfile([&](Profile& profile) {
        profile.invoiceSeq += 1;
        profile.invoices.insert(profile.invoices.begin(), invoice);
    });
    return invoice;
}

void LedgerOperations::rebuildLedger()
{
    std::vector<LedgerEntry> entries;
    for (const Invoice& invoice : m_state.profile().invoices) {
        if (invoice.status != InvoiceStatus::paid)
            continue;
        const Date date = invoice.paidAt.value_or(invoice.issued);
        const InvoiceTotals totals = invoiceTotals(invoice, m_state.profile().currency);
        entries.push_back(LedgerEntry{.date = date,
                                      .account = LedgerAccount::income,
                                      .description = invoice.number + separator + invoice.clientName,
                                      .amount = totals.subtotal,
                                      .source = LedgerSource::invoice,
                                      .refID = invoice.id});
        if (totals.tax > 0) {
            entries.push_back(LedgerEntry{.date = date,
                                          .account = LedgerAccount::taxCollected,
                                          .description = invoice.number + QStringLiteral(" tax"),
                                          .amount = totals.tax,
                                          .source = LedgerSource::invoice,
                                          .refID = invoice.id});
        }
    }
    for (const Expense& expense : m_state.profile().expenses)
        entries.push_back(expenseRow(expense));
    for (const LedgerEntry& entry : m_state.profile().ledger) {
        if (entry.source == LedgerSource::manual)
            entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LedgerEntry& a, const LedgerEntry& b) { return a.date > b.date; });
    m_state.replaceList(&Profile::ledger, std::move(entries));
}

void LedgerOperations::markPaid(const QUuid& invoiceId)
{
    auto invoice = m_state.binding(&Profile::invoices, invoiceId);
    if (!invoice)
        return;
    m_state.changeTogether([&] {
        // Marking paid again moves the payment date: the latest "paid" is when the money came in.
        invoice->update([](Invoice& paid) {
            paid.status = InvoiceStatus::paid;
            paid.paidAt = Date::now();
        });
        rebuildLedger();
    });
}

void LedgerOperations::pickInvoiceClient(const QUuid& invoiceId, const QUuid& contactId)
{
    auto invoice = m_state.binding(&Profile::invoices, invoiceId);
    if (!invoice)
        return;
    const Contact* contact =
        contactId.isNull() ? nullptr : detail::findById(m_state.profile().contacts, contactId);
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

void LedgerOperations::removeInvoice(const QUuid& invoiceId)
{
    m_state.changeTogether([&] {
        m_state.remove(&Profile::invoices, invoiceId);
        rebuildLedger();
    });
}

void LedgerOperations::addExpense(const Expense& expense)
{
    Expense held = expense;
    held.amount = roundedTo(expense.amount, minorUnitDigits(m_state.profile().currency));
    m_state.updateProfile([&](Profile& profile) {
        profile.expenses.insert(profile.expenses.begin(), held);
        rebookExpense(profile, 0);
    });
}

QCoro::Task<std::optional<QUuid>> LedgerOperations::addExpenseFromWords(QString text)
{
    if (m_state.permission(CapabilityId::expensesWrite) == Permission::off)
        co_return std::nullopt;
    QPointer<LedgerOperations> self(this);
    QCoro::Task<LocalAI::ExpenseReading> reading = LocalAI::parseExpense(m_state.settings().localAI, text);
    const LocalAI::ExpenseReading read = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    if (read.unreadableAmount) {
        m_state.notify(QStringLiteral("Couldn't read the amount in that, so nothing was added."));
        co_return std::nullopt;
    }
    if (!read.expense) {
        m_state.notify(QStringLiteral("Couldn't read that. Is the AI running?"));
        co_return std::nullopt;
    }
    addExpense(*read.expense);
    co_return read.expense->id;
}

void LedgerOperations::removeExpense(const QUuid& expenseId)
{
    m_state.updateProfile([&](Profile& profile) {
        erase_if(profile.expenses, [&](const Expense& expense) { return expense.id == expenseId; });
        erase_if(profile.ledger, [&](const LedgerEntry& entry) {
            return entry.source == LedgerSource::expense && entry.refID == expenseId;
        });
    });
}

void LedgerOperations::editExpense(const Expense& changed)
{
    const RecordList<Expense>& expenses = m_state.profile().expenses;
    const auto stored = std::find_if(expenses.begin(), expenses.end(),
                                     [&](const Expense& expense) { return expense.id == changed.id; });
    if (stored == expenses.end())
        return;
    const size_t index = stored.index();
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
    m_state.updateProfile([&](Profile& profile) {
        profile.expenses[index] = edited;
        if (booked)
            rebookExpense(profile, index);
    });
}

bool LedgerOperations::changeInvoiceFigures(const QUuid& invoiceId,
                                            const std::function<void(Invoice&)>& change)
{
    auto invoice = m_state.binding(&Profile::invoices, invoiceId);
    if (!invoice)
        return false;
    Invoice changed = invoice->get();
    change(changed);
    if (!invoiceFiguresHeld(changed, m_state.profile().currency)) {
        m_state.notify(ProfileSaver::numberNotKept());
        return false;
    }
    invoice->set(changed);
    return true;
}

void LedgerOperations::addInvoiceLine(const QUuid& invoiceId)
{
    if (auto invoice = m_state.binding(&Profile::invoices, invoiceId))
        invoice->update([](Invoice& edited) { edited.items.push_back(LineItem{}); });
}

void LedgerOperations::removeInvoiceLine(const QUuid& invoiceId, const QUuid& lineId)
{
    if (auto invoice = m_state.binding(&Profile::invoices, invoiceId)) {
        invoice->update([&](Invoice& edited) {
            std::erase_if(edited.items, [&](const LineItem& item) { return item.id == lineId; });
        });
    }
}

void LedgerOperations::addManualEntry(std::optional<LedgerAccount> account)
{
    const LedgerEntry entry{.date = Date::now(),
                            .account = account.value_or(LedgerAccount::other),
                            .description = QStringLiteral("Manual entry"),
                            .amount = 0,
                            .source = LedgerSource::manual};
    m_state.updateProfile([&](Profile& profile) { profile.ledger.insert(profile.ledger.begin(), entry); });
}

QCoro::Task<void> LedgerOperations::sendInvoice(QUuid invoiceId, QByteArray pdf,
                                                std::optional<SendGuard::Mark> seen)
{
    const auto record = m_state.binding(&Profile::invoices, invoiceId);
    if (!record)
        throw Error::refusal(QStringLiteral("This invoice no longer exists, so it was not sent."));
    const QString target = SendGuard::invoice(invoiceId);
    m_outbox.refuseRepeatedSend(target, seen);
    const Invoice invoice = record->get();
    const MailAttachment attachment{std::move(pdf), InvoiceMail::fileName(invoice)};
    const QString subject = InvoiceMail::subject(invoice, m_state.profile());
    const QString body = InvoiceMail::body(invoice, m_state.profile());
    QPointer<LedgerOperations> self(this);
    {
        const Outbox::Sending sending(&m_outbox, target);
        auto mail = m_outbox.sendMail(invoice.clientEmail, subject, body, attachment);
        co_await std::move(mail);
    }
    if (self)
        markSent(m_state, invoiceId);
}

} // namespace nomira
