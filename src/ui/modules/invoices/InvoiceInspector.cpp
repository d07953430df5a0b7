/*
 * Builds the invoice inspector from stacked sections (client, dates, lines with tax and total,
 * notes, actions) and wires each field so an edit goes to the ledger as a change keyed by the
 * shown invoice's id. Showing always runs through showInvoice, which fills the header, fields,
 * line rows and action buttons from the stored invoice; showRecord first swaps the record and
 * resets what belonged to the last one. m_shown is a token object replaced on each showRecord, and
 * the save and send coroutines hold a QPointer to it so their notices only land on the invoice
 * they were started for. Typed figures (tax rate, quantity, price) go through storeFigure, which
 * gives the field back the value that was kept, or nothing.
 */
#include "modules/invoices/InvoiceInspector.h"

#include "model/AppState.h"
#include "model/InvoiceMail.h"
#include "model/InvoiceTotals.h"
#include "modules/ClientPicker.h"
#include "modules/DesktopServices.h"
#include "modules/ModuleWidgets.h"
#include "modules/ResultLine.h"
#include "modules/SendGate.h"
#include "modules/invoices/InvoiceLineRow.h"
#include "modules/invoices/InvoicePDF.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"
#include "services/DocumentWriter.h"
#include "services/Documents.h"
#include "services/Error.h"
#include "theme/FieldText.h"
#include "theme/FigureLabel.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/NumberField.h"
#include "theme/PaneHeader.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "util/Format.h"
#include "util/Money.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Shared by savePDF and send for the case where rendering gives no PDF; either one then stops
// before writing or sending anything.
const QString couldNotRender = QStringLiteral("Couldn't render the PDF.");

// One line's quantity or price set, as a change of its invoice.
std::function<void(Invoice&)> lineChange(const QUuid& lineId, double LineItem::*figure, double value)
{
    // Captures by value so the change outlives this call; the pointer-to-member picks which figure
    // is set, e.g. lineChange(id, &LineItem::qty, 3) sets qty to 3 on the item whose id matches.
    // Every matching item is set, and an invoice with no matching line is left unchanged.
    return [=](Invoice& invoice) {
        for (LineItem& item : invoice.items) {
            if (item.id == lineId)
                item.*figure = value;
        }
    };
}

// The shortest form that reads back to the same value, in the user's locale, so a rate of 20 shows
// as "20" and 7.5 as "7.5" (or "7,5" where the comma is the decimal sign).
QString taxText(double rate, const QLocale& locale)
{
    return locale.toString(rate, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The token m_shown is a child of this widget, so it lives at most as long as the inspector; the
// other parts are made without a parent and are placed by the layouts below.
InvoiceInspector::InvoiceInspector(AppState* state, LedgerOperations* ledger, RecordRef<Invoice> invoice,
                                   std::function<void(const QUuid&)> onDelete, QWidget* parent)
    : QWidget(parent), m_state(state), m_ledger(ledger), m_invoice(std::move(invoice)),
      m_shown(new QObject(this)),
      m_delete(new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad())),
      m_client(new ClientPicker(QStringLiteral("Client"), QStringLiteral("Custom"))),
      m_name(new TextRow(QStringLiteral("Name"), false)),
      m_email(new TextRow(QStringLiteral("Email"), false)),
      m_issued(new DateRow(QStringLiteral("Issued"), false)),
      m_due(new DateRow(QStringLiteral("Due"), false)), m_linesLayout(new QVBoxLayout),
      m_addLine(new GhostButton(QStringLiteral("Add line"), QStringLiteral("plus"), Theme::text())),
      m_tax(new NumberField(&taxText)), m_total(new FigureLabel(13, QFont::DemiBold, Theme::Tone::text)),
      m_notes(new TextRow(QStringLiteral("Notes"), true)),
      m_savePdf(new GhostButton(QStringLiteral("Save PDF"), QStringLiteral("arrow.down.doc"), Theme::text())),
      m_send(new GhostButton(QStringLiteral("Send"), QStringLiteral("paperplane"), Theme::accent())),
      m_markPaid(
          new GhostButton(QStringLiteral("Mark paid"), QStringLiteral("checkmark.seal"), Theme::good())),
      m_paid(new Tag(QString(), Theme::good())), m_result(new ResultLine)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header carries the Delete button; its title is set from the invoice number in
    // showInvoice.
    m_header = new PaneHeader(QString(), m_delete);
    layout->addWidget(m_header);

    auto* client = new InspectorSection(QStringLiteral("Client"));
    client->addRow(m_client);
    client->addRow(m_name);
    client->addRow(m_email);
    layout->addWidget(client);

    auto* dates = new InspectorSection(QStringLiteral("Dates"));
    dates->addRow(m_issued);
    dates->addRow(m_due);
    layout->addWidget(dates);

    auto* lines = new InspectorSection(QStringLiteral("Lines"));
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(8);
    // Line rows added later by refreshLines go into this nested layout, so they always stay above
    // the Add line button and the tax row.
    lines->rowsLayout()->addLayout(m_linesLayout);
    lines->rowsLayout()->addWidget(m_addLine, 0, Qt::AlignLeft);
    auto* taxRow = new QHBoxLayout;
    taxRow->addWidget(Theme::label(QStringLiteral("Tax %"), 12, QFont::Normal, Theme::Tone::muted));
    m_tax->setFont(Theme::monoFont(12));
    m_tax->setFixedWidth(50);
    m_tax->setAccessibleName(QStringLiteral("Tax %"));
    taxRow->addWidget(m_tax);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The total takes the row's stretch, which pushes it to the right edge beside the fixed-width
    // tax field.
    taxRow->addWidget(m_total, 1);
    lines->rowsLayout()->addLayout(taxRow);
    layout->addWidget(lines);

    auto* notes = new InspectorSection(QStringLiteral("Notes on the invoice"));
    notes->addRow(m_notes);
    layout->addWidget(notes);

    auto* actions = new InspectorSection(QStringLiteral("Actions"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_savePdf);
    buttons->addWidget(m_send);
    buttons->addWidget(m_markPaid);
    buttons->addWidget(m_paid);
    buttons->addStretch(1);
    actions->rowsLayout()->addLayout(buttons);
    actions->addRow(m_result);
    layout->addWidget(actions);
    layout->addStretch(1);

    // invoiceId() is read at click time, so after showRecord the button deletes whichever invoice
    // is shown now, not the one the panel was made with.
    connect(m_delete, &GhostButton::clicked, this,
            [this, onDelete = std::move(onDelete)] { onDelete(invoiceId()); });
    connect(m_client, &ClientPicker::picked, this,
            [this](const QVariant& value) { pickClient(value.toUuid()); });
    // One helper wires the name, email and notes rows: the pointer-to-member names the invoice
    // field, and each edited signal becomes one ledger edit of the shown invoice.
    const auto edit = [this](TextRow* field, QString Invoice::*member) {
        connect(field, &TextRow::edited, this, [this, member](const QString& text) {
            m_ledger->editInvoice(m_invoice.id(), [&](Invoice& invoice) { invoice.*member = text; });
        });
    };
    edit(m_name, &Invoice::clientName);
    edit(m_email, &Invoice::clientEmail);
    edit(m_notes, &Invoice::notes);
    // The picker's local date-time is turned into the stored Date before the ledger edit.
    const auto editDate = [this](DateRow* field, Date Invoice::*member) {
        connect(field, &DateRow::edited, this, [this, member](const QDateTime& moment) {
            m_ledger->editInvoice(m_invoice.id(),
                                  [&](Invoice& invoice) { invoice.*member = Date::fromDateTime(moment); });
        });
    };
    editDate(m_issued, &Invoice::issued);
    editDate(m_due, &Invoice::due);
    // The rate's field keeps what storeFigure gives back: the typed rate when the ledger accepts
    // the change, nothing when it refuses.
    m_tax->setStore(
        [this](double rate) { return storeFigure([&](Invoice& invoice) { invoice.taxRate = rate; }, rate); });
    // Only the ledger is asked here; no row is made by this handler, and the new line gets its row
    // when refreshLines next sees a changed list of line ids.
    connect(m_addLine, &GhostButton::clicked, this, [this] { m_ledger->addInvoiceLine(m_invoice.id()); });
    connect(m_savePdf, &GhostButton::clicked, this, [this] { savePDF(); });
    connect(m_send, &GhostButton::clicked, this, &InvoiceInspector::requestSend);
    connect(m_markPaid, &GhostButton::clicked, this, &InvoiceInspector::markPaid);
    nameParts({{m_header, "header"},
               {m_delete, "deleteButton"},
               {m_client, "clientPicker"},
               {m_name, "nameField"},
               {m_email, "emailField"},
               {m_issued, "issuedField"},
               {m_due, "dueField"},
               {m_addLine, "addLineButton"},
               {m_tax, "taxField"},
               {m_total, "totalLabel"},
               {m_notes, "notesField"},
               {m_savePdf, "savePdfButton"},
               {m_send, "sendButton"},
               {m_markPaid, "markPaidButton"},
               {m_paid, "paidTag"},
               {m_result, "resultLine"}});

    // Fills every field from the invoice before the panel is first shown.
    refresh();
    makeLastTabStop(m_delete, this);
}

QWidget* InvoiceInspector::nameField() const
{
    return m_name;
}

void InvoiceInspector::showRecord(RecordRef<Invoice> invoice)
{
    m_invoice = std::move(invoice);
    // Deleting the old token clears the QPointers held by a save or send still running for the
    // last invoice, so their notices never reach this one.
    delete m_shown;
    m_shown = new QObject(this);
    // Only a notice that has text is cleared.
    if (!m_result->text().isEmpty())
        setNotice(QString());
    // Rows made afresh, as a new panel's: no text, cursor or undo of the last invoice's lines.
    dropLineRows();
    const Invoice& shown = m_invoice.get();
    m_name->showAnew(shown.clientName);
    m_email->showAnew(shown.clientEmail);
    m_notes->showAnew(shown.notes);
    // Emptied, the rate's field shows its figure anew too.
    m_tax->setText(QString());
    showInvoice(shown);
}

void InvoiceInspector::refresh()
{
    // Looked up once: the invoices are searched by id.
    showInvoice(m_invoice.get());
}

void InvoiceInspector::showInvoice(const Invoice& invoice)
{
    const Profile& profile = m_state->profile();
    m_header->setTitle(invoice.number);
    m_client->showClients(profile.contacts, invoice.contactID);
    showStoredText(m_name, invoice.clientName);
    showStoredText(m_email, invoice.clientEmail);
    // A picker with the keyboard focus keeps what the user is entering; only unfocused pickers are
    // rewritten.
    if (!m_issued->picker()->hasFocus())
        m_issued->setDateTime(invoice.issued.toDateTime().toLocalTime());
    if (!m_due->picker()->hasFocus())
        m_due->setDateTime(invoice.due.toDateTime().toLocalTime());
    m_tax->setValue(invoice.taxRate);
    // The total is worked out in the profile's currency, the same currency each line row is shown
    // in.
    m_total->setText(QStringLiteral("Total ") +
                     money(invoiceTotals(invoice, profile.currency).total, profile.currency));
    showStoredText(m_notes, invoice.notes);
    refreshLines(invoice);
    refreshActions(invoice);
}

void InvoiceInspector::dropLineRows()
{
    // Hidden at once so the row disappears now; deleteLater waits for the event loop, so a row can
    // be dropped from within a handler of its own signal, such as its remove button.
    for (InvoiceLineRow* row : m_lineRows) {
        row->hide();
        row->deleteLater();
    }
    m_lineRows.clear();
}

void InvoiceInspector::refreshLines(const Invoice& invoice)
{
    const QString& currency = m_state->profile().currency;
    // Rows are kept only when the ids match one for one in order: ids [a, b] against [b, a] or [a]
    // makes all rows again, while a changed price keeps them, so a focused field keeps its cursor.
    bool sameLines = m_lineRows.size() == invoice.items.size();
    for (size_t i = 0; sameLines && i < invoice.items.size(); ++i)
        sameLines = m_lineRows[i]->lineId() == invoice.items[i].id;
    if (!sameLines) {
        dropLineRows();
        for (const LineItem& line : invoice.items) {
            auto* row = new InvoiceLineRow(line.id);
            const QUuid id = line.id;
            // The line is looked up by id when the edit happens, not by position, so the edit
            // reaches its line wherever it now sits in the invoice.
            const auto change = [this, id](auto&& apply) {
                m_ledger->editInvoice(m_invoice.id(), [&](Invoice& edited) {
                    for (LineItem& item : edited.items) {
                        if (item.id == id)
                            apply(item);
                    }
                });
            };
            connect(row, &InvoiceLineRow::descEdited, this,
                    [change](const QString& text) { change([&](LineItem& item) { item.desc = text; }); });
            row->qtyField()->setStore(
                [this, id](double qty) { return storeFigure(lineChange(id, &LineItem::qty, qty), qty); });
            // The price is held to the digits the field shows, so the amounts follow what is seen.
            row->priceField()->setStore([this, id](double price) {
                // The rounded price is both what is stored and what the field is given back.
                const double held = roundedTo(price, unitPriceDigits);
                return storeFigure(lineChange(id, &LineItem::unitPrice, held), held);
            });
            connect(row, &InvoiceLineRow::removeClicked, this,
                    [this, id] { m_ledger->removeInvoiceLine(m_invoice.id(), id); });
            m_linesLayout->addWidget(row);
            // The first row follows the Due picker in tab order and each later row follows the one
            // before it.
            keepTabOrder(row, m_lineRows.empty() ? static_cast<QWidget*>(m_due) : m_lineRows.back());
            m_lineRows.push_back(row);
        }
    }
    // Runs for kept and new rows alike; after the branch above there is exactly one row per item,
    // so the indexes match.
    for (size_t i = 0; i < invoice.items.size(); ++i)
        m_lineRows[i]->show(invoice.items[i], currency);
}

std::optional<double> InvoiceInspector::storeFigure(const std::function<void(Invoice&)>& change, double typed)
{
    // The ledger's answer decides: the typed figure when the change was taken, nullopt when it was
    // not.
    if (m_ledger->changeInvoiceFigures(m_invoice.id(), change))
        return typed;
    return std::nullopt;
}

void InvoiceInspector::refreshActions(const Invoice& invoice)
{
    const bool paid = invoice.status == InvoiceStatus::paid;
    // The in-flight state is read from the outbox's send guard under the invoice's key, the same
    // key requestSend checks.
    const bool sending = m_state->operations().outbox().sendGuard().inFlight(SendGuard::invoice(invoice.id));
    // A focused action that goes away hands the keyboard to its neighbour in the row, not to whatever the
    // focus chain finds next (a line's remove button, which the next Space would press).
    if (paid && (m_send->hasFocus() || m_markPaid->hasFocus()))
        m_savePdf->setFocus(Qt::OtherFocusReason);
    m_send->setVisible(!paid);
    m_markPaid->setVisible(!paid);
    // While a send is in flight the button reads "Sending…" and is disabled; updateGeometry
    // follows because the text's width changes.
    m_send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    m_send->setEnabled(!sending);
    m_send->updateGeometry();
    m_paid->setVisible(paid);
    // Shows "paid " with the short paid date, or just "paid " when no paid date is stored.
    m_paid->setText(QStringLiteral("paid ") + (invoice.paidAt ? shortDate(*invoice.paidAt) : QString()));
}

void InvoiceInspector::setNotice(const QString& text)
{
    m_result->setResult(text);
}

void InvoiceInspector::pickClient(const QUuid& value)
{
    m_ledger->pickInvoiceClient(m_invoice.id(), value);
}

QCoro::Task<void> InvoiceInspector::savePDF()
{
    // A copy, so edits made while the write is awaited do not change the invoice this save is
    // about.
    const Invoice invoice = m_invoice.get();
    const auto pdf = InvoicePDF::render(invoice, m_state->profile());
    if (!pdf) {
        setNotice(couldNotRender);
        co_return;
    }
    const QString folder = Documents::invoicesFolder();
    const QString path = folder + u'/' + InvoiceMail::fileName(invoice);
    // Copied into the coroutine's own locals before it suspends, as is the token taken on the next
    // line.
    const QByteArray bytes = *pdf;
    QPointer<QObject> shown(m_shown);
    const std::optional<QString> failure = co_await DocumentWriter::writeFile(path, bytes);
    // The file is shown also when the inspector went meanwhile: the user asked for it.
    if (!failure)
        DesktopServices::reveal(path);
    // The notice is the writer's failure text, or the folder it was saved to, and appears only
    // while the same invoice is still shown.
    if (shown)
        setNotice(failure ? *failure : QStringLiteral("✓ Saved to ") + Documents::displayPath(folder));
}

void InvoiceInspector::requestSend()
{
    // A send already in flight for this invoice makes the press do nothing, so one press sends one
    // e-mail.
    const QString target = SendGuard::invoice(m_invoice.id());
    if (m_state->operations().outbox().sendGuard().inFlight(target))
        return;
    const Invoice invoice = m_invoice.get();
    // Passes the permission, the message for when it is off, the confirmation text, the recipient
    // and the guard key; the last argument runs send with the mark it is given.
    nomira::requestSend(m_state, CapabilityId::invoiceSend,
                        QStringLiteral("Sending invoices is off in permissions."),
                        InvoiceMail::confirmation(invoice, m_state->profile()), invoice.clientEmail, target,
                        this, [this](SendGuard::Mark seen) { send(seen); });
}

void InvoiceInspector::markPaid()
{
    m_ledger->markPaid(m_invoice.id());
}

QCoro::Task<void> InvoiceInspector::send(SendGuard::Mark seen)
{
    // A copy rendered and sent as it stands now, unaffected by edits made while the send is
    // awaited.
    const Invoice invoice = m_invoice.get();
    const auto pdf = InvoicePDF::render(invoice, m_state->profile());
    if (!pdf) {
        setNotice(couldNotRender);
        co_return;
    }
    // Any earlier notice is cleared before the send starts.
    setNotice(QString());
    QPointer<QObject> shown(m_shown);
    // Stays "✓ Sent." unless the ledger's send throws an Error, whose message is shown instead.
    QString result = QStringLiteral("✓ Sent.");
    try {
        QCoro::Task<void> sending = m_ledger->sendInvoice(invoice.id, *pdf, seen);
        // The send is in flight now: Send shows it at once.
        refreshActions(m_invoice.get());
        co_await std::move(sending);
    } catch (const Error& error) {
        result = error.message();
    }
    // Only the panel still showing this invoice gets the result and a refreshed Send button;
    // otherwise the result is dropped.
    if (shown) {
        setNotice(result);
        refreshActions(m_invoice.get());
    }
}

} // namespace nomira
