#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"
#include "model/SendGuard.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace nomira {

class AppState;
class LedgerOperations;
class GhostButton;
class DateRow;
class TextRow;
class ClientPicker;
class InvoiceLineRow;
class NumberField;
class PaneHeader;
class ResultLine;
class Tag;

// Edits one invoice in place (every change is written through the binding and saved), and offers its
// actions: save the PDF into the invoices folder and show it, send it to the client (under the
// "inv.send" permission) with the PDF attached, mark it paid. While an invoice's e-mail is on its way,
// Send is disabled for that invoice, wherever it is shown, so one press sends one e-mail.
class InvoiceInspector : public QWidget {
    Q_OBJECT
public:
    InvoiceInspector(AppState* state, LedgerOperations* ledger, RecordRef<Invoice> invoice,
                     std::function<void(const QUuid&)> onDelete, QWidget* parent = nullptr);

    QUuid invoiceId() const { return m_invoice.id(); }
    // The client's name, the first field that a picked client leaves to the user.
    QWidget* nameField() const;
    // Shows the stored invoice; a field being edited keeps its text.
    void refresh();
    // Shows another invoice, as a panel made for it would: no notice, no edit history of the last one.
    void showRecord(RecordRef<Invoice> invoice);

    // The actions of the Actions row.
    QCoro::Task<void> savePDF();
    void requestSend();
    QCoro::Task<void> send(SendGuard::Mark seen);
    void markPaid();

private:
    void showInvoice(const Invoice& invoice);
    void refreshLines(const Invoice& invoice);
    void dropLineRows();
    void refreshActions(const Invoice& invoice);
    void setNotice(const QString& text);
    void pickClient(const QUuid& value);
    // Stores a typed quantity, price or rate when the invoice's amounts stay held exactly; gives what
    // was kept.
    std::optional<double> storeFigure(const std::function<void(Invoice&)>& change, double typed);

    AppState* m_state;
    LedgerOperations* m_ledger;
    RecordRef<Invoice> m_invoice;
    // Lives while the invoice is shown: a save or send started for it reports back only as long as it is.
    QObject* m_shown;

    PaneHeader* m_header;
    GhostButton* m_delete;
    ClientPicker* m_client;
    TextRow* m_name;
    TextRow* m_email;
    DateRow* m_issued;
    DateRow* m_due;
    QVBoxLayout* m_linesLayout;
    std::vector<InvoiceLineRow*> m_lineRows;
    GhostButton* m_addLine;
    NumberField* m_tax;
    QLabel* m_total;
    TextRow* m_notes;
    GhostButton* m_savePdf;
    GhostButton* m_send;
    GhostButton* m_markPaid;
    Tag* m_paid;
    ResultLine* m_result;
};

} // namespace nomira
