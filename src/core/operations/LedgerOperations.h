#pragma once

#include "model/Records.h"
#include "model/SendGuard.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace nomira {

class AppState;
class Outbox;

// Invoices, expenses and the ledger: numbering, lines and figures of an invoice, its sending and payment,
// expenses typed or read from words, and the ledger built from them. Each operation saves once.
class LedgerOperations : public QObject {
    Q_OBJECT
public:
    LedgerOperations(AppState& state, Outbox& outbox);

    Invoice newInvoice(const std::optional<Contact>& contact = std::nullopt);
    // E-mails the invoice as it is now to its client with `pdf` attached, then marks it sent unless it was
    // paid meanwhile; throws when nothing was sent.
    QCoro::Task<void> sendInvoice(QUuid invoiceId, QByteArray pdf,
                                  std::optional<SendGuard::Mark> seen = std::nullopt);
    // The ledger made again: the paid invoices' rows, the expenses' rows and the manual entries, latest
    // first. A change of an expense or of an invoice (marked paid, edited, removed) books only that record's
    // own rows, where this would put them.
    void rebuildLedger();
    void markPaid(const QUuid& invoiceId);
    // Sets the invoice's client and copies the client's name and e-mail; a null id clears the client only.
    void pickInvoiceClient(const QUuid& invoiceId, const QUuid& contactId);
    // Changes an invoice's texts or dates; nothing when it is gone.
    void editInvoice(const QUuid& invoiceId, const std::function<void(Invoice&)>& change);
    // The currency of every amount. Invoices are rounded to its minor unit, so a change of that books the
    // ledger again.
    void setCurrency(const QString& currency);
    void removeInvoice(const QUuid& invoiceId);
    // Stores the expense first in the list, or removes one, and books the change. Amounts are stored
    // rounded to the cent (util/Money.h).
    void addExpense(const Expense& expense);
    // Reads one expense from plain words with the model and stores it as addExpense does; gives its id.
    // Nothing while "exp.write" is off; a notice when the model gave nothing readable.
    QCoro::Task<std::optional<QUuid>> addExpenseFromWords(QString text);
    void removeExpense(const QUuid& expenseId);
    // Replaces the stored expense with the same id and books the change in its row, with one save;
    // nothing when it is gone.
    void editExpense(const Expense& changed);
    // Changes an invoice's quantities, prices or tax rate. A change after which an amount of the invoice is
    // not held exactly (invoiceFiguresHeld) is not kept: false, with the notice for a number that cannot be
    // stored. False too when the invoice is gone.
    bool changeInvoiceFigures(const QUuid& invoiceId, const std::function<void(Invoice&)>& change);
    // Appends an empty line (quantity 1, no price) to the invoice, or removes one of its lines.
    void addInvoiceLine(const QUuid& invoiceId);
    void removeInvoiceLine(const QUuid& invoiceId, const QUuid& lineId);
    // A ledger entry typed by hand: dated now, amount 0, first among the manual entries of its date, in the
    // account given or else "Other". Rebuilding the ledger keeps it where it is.
    void addManualEntry(std::optional<LedgerAccount> account);

private:
    // Stores the invoice at `index` changed, and books it again when it is or was paid, with one save.
    void storeInvoice(size_t index, const Invoice& changed);

    AppState& m_state;
    Outbox& m_outbox;
};

} // namespace nomira
