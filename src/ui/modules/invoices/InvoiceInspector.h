#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"
#include "model/SendGuard.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace nomira {

class AppState;
class GhostButton;
class DateRow;
class TextRow;
class ChoiceRow;
class InvoiceLineRow;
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
    InvoiceInspector(AppState* state, RecordRef<Invoice> invoice, std::function<void()> onDelete,
                     QWidget* parent = nullptr);

    QUuid invoiceId() const { return m_invoice.id(); }
    // Shows the stored invoice; a field being edited keeps its text.
    void refresh();

    // The actions of the Actions row.
    void savePDF();
    void requestSend();
    QCoro::Task<void> send(SendGuard::Mark seen);
    void markPaid();

    // The parts, for tests and the screenshot script.
    PaneHeader* header() const { return m_header; }
    GhostButton* deleteButton() const { return m_delete; }
    ChoiceRow* clientPicker() const { return m_client; }
    TextRow* nameField() const { return m_name; }
    TextRow* emailField() const { return m_email; }
    DateRow* issuedField() const { return m_issued; }
    DateRow* dueField() const { return m_due; }
    const std::vector<InvoiceLineRow*>& lineRows() const { return m_lineRows; }
    GhostButton* addLineButton() const { return m_addLine; }
    QLineEdit* taxField() const { return m_tax; }
    QLabel* totalLabel() const { return m_total; }
    TextRow* notesField() const { return m_notes; }
    GhostButton* savePdfButton() const { return m_savePdf; }
    GhostButton* sendButton() const { return m_send; }
    GhostButton* markPaidButton() const { return m_markPaid; }
    Tag* paidTag() const { return m_paid; }
    ResultLine* resultLine() const { return m_result; }
    // The send confirmation while it is shown.
    QMessageBox* confirmation() const { return m_confirmation; }

private:
    void refreshLines();
    void refreshActions();
    void setNotice(const QString& text);
    void pickClient(const QUuid& value);

    AppState* m_state;
    RecordRef<Invoice> m_invoice;
    QPointer<QMessageBox> m_confirmation;

    PaneHeader* m_header;
    GhostButton* m_delete;
    ChoiceRow* m_client;
    TextRow* m_name;
    TextRow* m_email;
    DateRow* m_issued;
    DateRow* m_due;
    QVBoxLayout* m_linesLayout;
    std::vector<InvoiceLineRow*> m_lineRows;
    GhostButton* m_addLine;
    QLineEdit* m_tax;
    QLabel* m_total;
    TextRow* m_notes;
    GhostButton* m_savePdf;
    GhostButton* m_send;
    GhostButton* m_markPaid;
    Tag* m_paid;
    ResultLine* m_result;
};

} // namespace nomira
