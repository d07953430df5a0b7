/*
 * Builds the client pane. Identity and notes fields write each edit into the bound contact through
 * RecordRef::update. The stage picker stores the picked raw value, and the buttons start an
 * invoice, ask for a summary or run the owner's delete callback. refresh() copies the stored
 * contact back into the fields, then rebuilds the Money and Activity rows; each first renders its
 * content as a list of strings and skips the rebuild when that list equals the last one shown.
 * summarize() is a coroutine that marks the pane busy, awaits the record operations' summary and
 * drops it if the pane was destroyed meanwhile.
 */
#include "modules/clients/ContactInspector.h"

#include "model/AppState.h"
#include "model/ClientRecords.h"
#include "model/InvoiceTotals.h"
#include "modules/ModuleWidgets.h"
#include "modules/clients/ClientList.h"
#include "operations/LedgerOperations.h"
#include "operations/RecordOperations.h"
#include "theme/ElidedLabel.h"
#include "theme/FieldText.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Tag.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"
#include "util/Format.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

namespace nomira {

namespace {

// showBrief shows this whenever no summary text is held, so an empty summary coming back from the
// request also falls back to it, in muted 12-point text.
const QString briefPlaceholder = QStringLiteral("Ask Nomira to sum up where things stand.");

// Options follow the order of ClientList::stages(); each option carries the stage's raw value,
// which refresh matches with setSelection and the picked handler turns back through fromRawValue.
QList<ChoiceRow::Option> stageOptions()
{
    QList<ChoiceRow::Option> options;
    for (const auto& stage : ClientList::stages())
        options.append({stage.value, stage.label});
    return options;
}

// Renders the icon in the faint tone at the parent's device pixel ratio so it stays sharp on
// high-density screens; parent is dereferenced, so it must not be null.
QLabel* symbolLabel(const QString& symbol, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(
        Icons::pixmap(symbol, Theme::symbolSize(12), Theme::faint(), parent->devicePixelRatioF()));
    return label;
}

// A wrapped text cut to two lines, the second ending in "…" when more would follow; the whole text is
// the tooltip then.
class TwoLineLabel : public QLabel {
public:
    explicit TwoLineLabel(const QString& text) : m_fullText(text)
    {
        setTextFormat(Qt::PlainText);
        // An ignored horizontal policy lets the row give the label any width regardless of the
        // full text's width hint; the height then follows that width through heightForWidth.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The accessible name is always the whole text, so screen readers get it even when the
        // visible text is cut.
        setAccessibleName(text);
        // Cut to two lines once the label knows its width.
        setText(text);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The height is the number of lines kept for that width, one or two, times the line
        // spacing; a text that would wrap to four lines still gives 2 × lineSpacing.
        return int(lines(width).size()) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override
    {
        // The width hint is the whole text on one line; the height is what a 200-pixel width would
        // need, a fixed guess used before the real width is known.
        return {fontMetrics().horizontalAdvance(m_fullText), heightForWidth(200)};
    }
    // The label may shrink to zero width but keeps one line of height, so the row can narrow it
    // freely.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        bool cut = false;
        // Runs on every resize because the wrap points depend on the width; the tooltip carries
        // the full text only when the second line was shortened.
        setText(lines(contentsRect().width(), &cut).join(u'\n'));
        setToolTip(cut ? m_fullText : QString());
    }

private:
    // Lays the full text out at the given width, using at least 1 pixel so a zero width still
    // produces lines. The first wrapped line is kept, trimmed. At the second line, all remaining
    // text, with its whitespace collapsed, is fitted into one width by fittedText, and the loop
    // stops there. The cut flag reports whether fitting changed that rest. When no line comes out,
    // one empty line is returned so the label keeps one line of height.
    QStringList lines(int width, bool* cut = nullptr) const
    {
        QTextLayout layout(m_fullText, font());
        layout.beginLayout();
        QStringList shown;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(width, 1));
            if (shown.size() == 1) {
                // The rest is taken from the second line's start to the end of the text, not just
                // that line's length, so the fitted line can show that more text follows.
                const QString rest = m_fullText.mid(line.textStart()).simplified();
                const QString last = fittedText(fontMetrics(), rest, width);
                if (cut)
                    *cut = last != rest;
                shown.append(last);
                break;
            }
            shown.append(m_fullText.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return shown.isEmpty() ? QStringList{QString()} : shown;
    }

    QString m_fullText;
};

// One line of the Money or Activity section; screen readers read it by its text.
QWidget* sectionRow(const QString& accessibleName, QHBoxLayout*& layout)
{
    // Returns a row without a parent; adding it to a layout reparents it. The layout argument is
    // an out-parameter set to the row's zero-margin horizontal layout.
    auto* row = new QWidget;
    row->setAccessibleName(accessibleName);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

// This is a vertical stack with 8-pixel spacing that refreshMoney and refreshActivity clear and
// refill; their static_cast to QVBoxLayout relies on this layout type.
QWidget* rowsBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return box;
}

} // namespace

ContactInspector::ContactInspector(AppState* state, RecordOperations* records, LedgerOperations* ledger,
                                   RecordRef<Contact> contact, std::function<void()> onDelete,
                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records), m_ledger(ledger), m_contact(std::move(contact)),
      m_name(new TextRow(QStringLiteral("Name"), false)),
      m_company(new TextRow(QStringLiteral("Company"), false)),
      m_email(new TextRow(QStringLiteral("Email"), false)),
      m_phone(new TextRow(QStringLiteral("Phone"), false)),
      m_stage(new ChoiceRow(QStringLiteral("Stage"), stageOptions())),
      m_brief(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::muted)),
      m_summarize(new GhostButton(QStringLiteral("Summarize relationship"), QStringLiteral("sparkles"),
                                  Theme::accent())),
      m_money(rowsBox(this)), m_newInvoice(new GhostButton(QStringLiteral("New invoice"),
                                                           QStringLiteral("doc.badge.plus"), Theme::text())),
      m_activity(rowsBox(this)), m_notes(new TextRow(QStringLiteral("Notes"), true)),
      m_delete(new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Client"), m_delete));
    nameParts({{m_name, "nameField"},
               {m_company, "companyField"},
               {m_email, "emailField"},
               {m_phone, "phoneField"},
               {m_stage, "stagePicker"},
               {m_notes, "notesField"},
               {m_brief, "briefLabel"},
               {m_summarize, "summarizeButton"},
               {m_newInvoice, "newInvoiceButton"},
               {m_delete, "deleteButton"},
               {m_money, "moneyRows"},
               {m_activity, "activityRows"}});

    auto* identity = new InspectorSection(QStringLiteral("Identity"));
    for (QWidget* row :
         {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_company), static_cast<QWidget*>(m_email),
          static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_stage)})
        identity->addRow(row);
    layout->addWidget(identity);

    auto* read = new InspectorSection(QStringLiteral("Nomira's read"));
    m_brief->setWordWrap(true);
    m_brief->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    read->addRow(m_brief);
    // The button goes straight into the section's layout with stretch 0 and left alignment, so it
    // keeps its natural width.
    read->rowsLayout()->addWidget(m_summarize, 0, Qt::AlignLeft);
    layout->addWidget(read);

    auto* money = new InspectorSection(QStringLiteral("Money"));
    money->addRow(m_money);
    money->rowsLayout()->addWidget(m_newInvoice, 0, Qt::AlignLeft);
    layout->addWidget(money);

    auto* activity = new InspectorSection(QStringLiteral("Activity"));
    activity->addRow(m_activity);
    layout->addWidget(activity);

    auto* notes = new InspectorSection(QStringLiteral("Notes"));
    notes->addRow(m_notes);
    layout->addWidget(notes);
    // The stretch keeps the sections at the top when the pane is taller than its content.
    layout->addStretch();

    // Binds one text row to one QString member of Contact through a pointer-to-member; for
    // example, edit(m_email, &Contact::email) makes each edited text set c.email through
    // m_contact.update.
    const auto edit = [this](TextRow* field, QString Contact::*member) {
        connect(field, &TextRow::edited, this, [this, member](const QString& text) {
            m_contact.update([&](Contact& c) { c.*member = text; });
        });
    };
    edit(m_name, &Contact::name);
    edit(m_company, &Contact::company);
    edit(m_email, &Contact::email);
    edit(m_phone, &Contact::phone);
    edit(m_notes, &Contact::notes);
    // The picked option's value is the stage's raw value from stageOptions, read back here as a
    // stored stage.
    connect(m_stage, &ChoiceRow::picked, this, [this](const QVariant& value) {
        m_contact.update([&](Contact& c) { c.stage = Stored<ContactStage>::fromRawValue(value.toString()); });
    });
    connect(m_summarize, &GhostButton::clicked, this, [this] { summarize(); });
    // The ledger creates an invoice for this contact, then the app opens that invoice in the
    // invoicing module.
    connect(m_newInvoice, &GhostButton::clicked, this, [this] {
        const Invoice invoice = m_ledger->newInvoice(m_contact.get());
        m_state->openRecord(Module::invoicing, invoice.id);
    });
    // Deleting is left to the owner's callback; the pane itself removes no record here.
    connect(m_delete, &GhostButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });

    makeLastTabStop(m_delete, this);
    // showBrief sets the placeholder and button label before anything is asked for; refresh then
    // fills the fields and sections.
    showBrief();
    refresh();
}

void ContactInspector::refresh()
{
    const Contact& contact = m_contact.get();
    showStoredText(m_name, contact.name);
    showStoredText(m_company, contact.company);
    showStoredText(m_email, contact.email);
    showStoredText(m_phone, contact.phone);
    showStoredText(m_notes, contact.notes);
    // A stage outside the table shows no chosen option.
    m_stage->setSelection(contact.stage.rawValue());
    // Both sections compare what they would show with what they show, so frequent refreshes
    // rebuild no rows when only fields changed.
    refreshMoney();
    refreshActivity();
}

void ContactInspector::refreshMoney()
{
    const Profile& profile = m_state->profile();
    const auto invoices = ClientRecords::invoicesOf(profile.invoices, m_contact.id());
    // The current date is read once, so every row's status colour is judged against the same
    // moment.
    const Date now = Date::now();
    // Every change of the profile comes here (each keystroke in this client, too): rows that would look the
    // same are kept, not made again.
    QStringList shown;
    // Each invoice adds four strings in a fixed order: number, raw status, formatted total and
    // status colour name. The loop below reads each total back at index 4·i+2, so the second
    // invoice (i = 1) has its total at index 6, and this order must stay.
    for (const Invoice* invoice : invoices)
        shown << invoice->number << invoice->status.rawValue()
              << money(invoiceTotals(*invoice, profile.currency).total, profile.currency)
              << ClientList::statusColor(*invoice, now).name();
    if (m_moneyShown && *m_moneyShown == shown)
        return;
    m_moneyShown = shown;
    auto* layout = static_cast<QVBoxLayout*>(m_money->layout());
    clearLayout(layout);
    // With no invoices only the placeholder is added; the loop below then adds nothing.
    if (invoices.empty()) {
        QLabel* none = Theme::label(QStringLiteral("No invoices."), 12, QFont::Normal, Theme::Tone::muted);
        none->setAccessibleName(none->text());
        layout->addWidget(none);
    }
    for (size_t i = 0; i < invoices.size(); ++i) {
        const Invoice* invoice = invoices[i];
        const QString& total = shown.at(qsizetype(4 * i + 2));
        QHBoxLayout* line = nullptr;
        QWidget* row =
            sectionRow(QStringList{invoice->number, invoice->status.rawValue(), total}.join(u", "), line);
        QLabel* number = Theme::label(invoice->number, 12, QFont::Normal, Theme::Tone::text);
        // The invoice number uses the monospaced font.
        number->setFont(Theme::monoFont(12));
        line->addWidget(number);
        line->addWidget(new Tag(invoice->status.rawValue(), ClientList::statusColor(*invoice, now)));
        line->addStretch();
        line->addWidget(Theme::label(total, 12, QFont::Normal, Theme::Tone::text));
        layout->addWidget(row);
    }
}

void ContactInspector::refreshActivity()
{
    const Profile& profile = m_state->profile();
    const Contact& contact = m_contact.get();
    // Events are matched by the contact's id, while mails are matched by its email address, so
    // changing the email changes which mails are listed.
    const auto events = ClientRecords::eventsOf(profile.events, contact.id);
    const auto mails = ClientRecords::mailsOf(profile.messages, contact.email);
    QStringList shown;
    for (size_t i = 0; i < events.size() && i < activityLimit; ++i)
        shown << shortDate(events[i]->start) + QStringLiteral(" · ") + withControlsShown(events[i]->title);
    // The empty separator marks where events end and mails begin, so a line moving from one part
    // to the other still counts as a change.
    shown << QString();
    for (size_t i = 0; i < mails.size() && i < activityLimit; ++i)
        shown << (mails[i]->triage ? mails[i]->triage->summary : mails[i]->subject);
    if (m_activityShown && *m_activityShown == shown)
        return;
    m_activityShown = shown;
    auto* layout = static_cast<QVBoxLayout*>(m_activity->layout());
    clearLayout(layout);
    // The placeholder appears only when both lists are empty, and the early return skips both
    // loops.
    if (events.empty() && mails.empty()) {
        QLabel* none = Theme::label(QStringLiteral("No emails or meetings linked yet."), 12, QFont::Normal,
                                    Theme::Tone::muted);
        none->setAccessibleName(none->text());
        layout->addWidget(none);
        return;
    }
    for (size_t i = 0; i < events.size() && i < activityLimit; ++i) {
        // Event lines come first in shown, so index i is the i-th event's text.
        const QString& text = shown.at(qsizetype(i));
        QHBoxLayout* line = nullptr;
        QWidget* row = sectionRow(text, line);
        // The calendar icon is centred because an event line is a single line; the envelope below
        // is top-aligned because a mail label may run to two lines.
        line->addWidget(symbolLabel(QStringLiteral("calendar"), row), 0, Qt::AlignVCenter);
        line->addWidget(Theme::lineLabel(text, 12, QFont::Normal, Theme::Tone::text), 1);
        layout->addWidget(row);
    }
    for (size_t i = 0; i < mails.size() && i < activityLimit; ++i) {
        const MailMessage& mail = *mails[i];
        // The triage summary wins over the subject when the mail has one, matching the text
        // compared in shown.
        const QString text = mail.triage ? mail.triage->summary : mail.subject;
        QHBoxLayout* line = nullptr;
        QWidget* row = sectionRow(text, line);
        line->addWidget(symbolLabel(QStringLiteral("envelope"), row), 0, Qt::AlignTop);
        auto* label = new TwoLineLabel(text);
        label->setFont(Theme::font(12));
        Theme::setTone(label, Theme::Tone::text);
        line->addWidget(label, 1);
        layout->addWidget(row);
    }
}

// With no summary text, the placeholder shows in muted 12-point text; a summary shows in
// 12.5-point text tone. The button label follows m_busy, and updateGeometry lets the layout resize
// for the new label length.
void ContactInspector::showBrief()
{
    const bool empty = m_briefText.isEmpty();
    m_brief->setText(empty ? briefPlaceholder : m_briefText);
    m_brief->setFont(Theme::font(empty ? 12 : 12.5));
    Theme::setTone(m_brief, empty ? Theme::Tone::muted : Theme::Tone::text);
    m_summarize->setText(m_busy ? QStringLiteral("Thinking…") : QStringLiteral("Summarize relationship"));
    m_summarize->updateGeometry();
}

// Nothing is asked when the clients-read permission is off, so the busy label never appears then.
QCoro::Task<void> ContactInspector::summarize()
{
    if (m_state->permission(CapabilityId::clientsRead) == Permission::off)
        co_return;
    m_busy = true;
    showBrief();
    // The QPointer is taken before the co_await because the pane may be destroyed while the
    // request runs; a null pointer after resuming means no member may be touched.
    QPointer<ContactInspector> self(this);
    QCoro::Task<QString> request = m_records->summarizeContact(m_contact.id());
    const QString brief = co_await std::move(request);
    if (!self)
        co_return;
    m_briefText = brief;
    m_busy = false;
    showBrief();
}

} // namespace nomira
