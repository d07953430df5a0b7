/*
 * Shows one stored message with its rating and a reply box, and runs the draft and send requests
 * for it. The inbox calls setMessage at each redraw, and the editor is reset or filled only when
 * the shown message changes or a new draft arrives into an empty editor. The draft and send
 * coroutines keep their running state by the uid they started for: m_drafting counts requests per
 * uid, and m_sending holds the uids being sent. refreshControls reads that state and AppState's
 * permissions to show "Writing…" or "Sending…" and to hide or disable buttons. After each await,
 * QPointer guards check that the widget still exists, and a result is shown only if m_uid still
 * equals the captured uid.
 */
#include "modules/mail/MessageDetail.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "modules/SendGate.h"
#include "modules/mail/MailList.h"
#include "modules/mail/RatingCard.h"
#include "operations/MailOperations.h"
#include "services/Error.h"
#include "services/mail/MIME.h"
#include "theme/Divider.h"
#include "theme/GhostButton.h"
#include "theme/PlainTextEdit.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Shown as the notice; since it does not start with "✓", setNotice gives it the bad tone.
const QString draftFailed = QStringLiteral("The draft failed. Is the local AI running?");

// A new title changes the button's size; the same one changes nothing.
void setButtonTitle(QAbstractButton* button, const QString& title)
{
    // refreshControls runs on every keystroke, so skipping an unchanged title avoids a relayout
    // each time.
    if (button->text() == title)
        return;
    button->setText(title);
    button->updateGeometry();
}

// A linear search of the profile's messages; returns null when the uid is no longer stored.
// Callers use the pointer at once and do not keep it.
const MailMessage* storedMessage(const AppState* state, qint64 uid)
{
    for (const MailMessage& message : state->profile().messages) {
        if (message.uid == uid)
            return &message;
    }
    return nullptr;
}

} // namespace

MessageDetail::MessageDetail(AppState* state, MailOperations* mail, QWidget* parent)
    : QWidget(parent), m_state(state), m_mail(mail),
      m_subject(Theme::label(QString(), 16, QFont::DemiBold, Theme::Tone::text)),
      m_from(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::text)),
      m_date(Theme::label(QString(), 11, QFont::Normal, Theme::Tone::faint)), m_rating(new RatingCard),
      m_body(Theme::label(QString(), 12.5, QFont::Normal, Theme::Tone::text)),
      m_draft(new GhostButton(QString(), QStringLiteral("sparkles"), Theme::accent())),
      m_editor(new PlainTextEdit), m_send(new PrimaryButton(QStringLiteral("Send"))),
      m_caption(Theme::label(QString(), 11, QFont::Normal, Theme::Tone::faint)),
      m_sendingOff(Theme::label(QStringLiteral("Sending is off in your permissions."), 11, QFont::Normal,
                                Theme::Tone::muted)),
      m_noticeLabel(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::good))
{
    // Header and body texts can be selected and copied, but not edited.
    for (QLabel* label : {m_subject, m_from, m_date, m_body}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_editor->setFont(Theme::font(12.5));
    m_editor->setMinimumHeight(130);
    m_editor->setAccessibleName(QStringLiteral("Reply"));
    // Tab moves focus on instead of typing a tab character into the reply.
    m_editor->setTabChangesFocus(true);
    m_editor->document()->setDocumentMargin(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(m_subject);
    auto* sender = new QVBoxLayout;
    sender->setSpacing(2);
    sender->addWidget(m_from);
    sender->addWidget(m_date);
    layout->addLayout(sender);
    layout->addWidget(m_rating);
    layout->addWidget(m_body);
    layout->addWidget(new Divider);

    auto* reply = new QVBoxLayout;
    reply->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(Theme::label(QStringLiteral("Reply"), 13, QFont::DemiBold, Theme::Tone::text));
    header->addStretch();
    header->addWidget(m_draft);
    reply->addLayout(header);
    reply->addWidget(m_editor);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(m_sendingOff);
    bottom->addWidget(m_send);
    bottom->addWidget(m_caption);
    bottom->addStretch();
    m_noticeLabel->setWordWrap(true);
    bottom->addWidget(m_noticeLabel, 1);
    reply->addLayout(bottom);
    layout->addLayout(reply);
    layout->addStretch();

    // requestDraft is a coroutine; the lambda starts it and ignores the task it returns.
    connect(m_draft, &GhostButton::clicked, this, [this] { requestDraft(); });
    connect(m_send, &PrimaryButton::clicked, this, &MessageDetail::onSendClicked);
    // Send is enabled or disabled as the text goes from empty to non-empty.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &MessageDetail::refreshControls);
    // Starts with the notice hidden.
    setNotice(std::nullopt);
    nameParts({{m_subject, "subjectLabel"},
               {m_from, "fromLabel"},
               {m_body, "bodyLabel"},
               {m_rating, "ratingCard"},
               {m_draft, "draftButton"},
               {m_editor, "editor"},
               {m_send, "sendButton"},
               {m_caption, "sendCaption"},
               {m_sendingOff, "sendingOff"},
               {m_noticeLabel, "noticeLabel"}});
}

void MessageDetail::setMessage(const MailMessage& message)
{
    // m_uid starts at -1, so the first message shown takes this branch unless its uid is -1.
    if (message.uid != m_uid) {
        // Another message: its stored draft (or nothing) replaces what was typed, and the result line
        // of the previous one goes.
        m_uid = message.uid;
        m_editor->setPlainText(message.draft.value_or(QString()));
        setNotice(std::nullopt);
    } else if (message.draft && message.draft != m_storedDraft && m_editor->toPlainText().isEmpty()) {
        // A draft that arrives fills an empty editor.
        m_editor->setPlainText(*message.draft);
    }
    // Kept so that the next redraw can tell a newly arrived draft from one already seen. For
    // example, if the stored draft "Hi" was already seen and the user then clears the editor, "Hi"
    // equals m_storedDraft and the editor is not refilled.
    m_storedDraft = message.draft;

    m_subject->setText(message.subject.isEmpty() ? QStringLiteral("(no subject)") : message.subject);
    m_from->setText(MailList::senderLine(message.from));
    m_date->setText(message.date);
    // Unrated messages have no triage, so the card is hidden rather than left showing stale
    // values.
    m_rating->setVisible(message.triage.has_value());
    if (message.triage)
        m_rating->setTriage(*message.triage);
    m_body->setText(message.body.isEmpty() ? MailList::noText : message.body);
    refreshControls();
}

void MessageDetail::refreshControls()
{
    // A count above zero means at least one draft request started for the shown message is still
    // running.
    const bool drafting = m_drafting.value(m_uid) > 0;
    // The draft button is hidden only when drafting is off; ask and free both show it.
    m_draft->setVisible(m_state->permission(CapabilityId::mailDraft) != Permission::off);
    setButtonTitle(m_draft, drafting ? QStringLiteral("Writing…") : QStringLiteral("Let Nomira draft it"));

    const Permission send = m_state->permission(CapabilityId::mailSend);
    const bool sending = m_sending.contains(m_uid);
    m_sendingOff->setVisible(send == Permission::off);
    m_send->setVisible(send != Permission::off);
    m_caption->setVisible(send != Permission::off);
    setButtonTitle(m_send, sending ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    // Any non-empty text enables Send, whitespace included. A send already running for this
    // message keeps it disabled.
    m_send->setDisabled(m_editor->toPlainText().isEmpty() || sending);
    // Any permission other than ask reaches this line only when the caption is visible, so it
    // reads "Free".
    m_caption->setText(send == Permission::ask ? QStringLiteral("You confirm before each send.")
                                               : QStringLiteral("Permission: Free."));
}

void MessageDetail::setNotice(const std::optional<QString>& notice)
{
    m_notice = notice;
    m_noticeLabel->setVisible(notice.has_value());
    m_noticeLabel->setText(notice.value_or(QString()));
    // The tone follows a leading "✓": "✓ Sent." is good, while error messages and draftFailed are
    // bad. A cleared notice gets the bad tone, but its label is hidden.
    Theme::setTone(m_noticeLabel, notice && notice->startsWith(u'✓') ? Theme::Tone::good : Theme::Tone::bad);
}

QCoro::Task<void> MessageDetail::requestDraft()
{
    // Captured so that the result is matched against the message the request was started for, even
    // if m_uid changes during the await.
    const qint64 uid = m_uid;
    // A counter rather than a flag. Two clicks start two requests and hold the count at 2; after
    // the first finishes it drops to 1, and the button still reads "Writing…".
    ++m_drafting[uid];
    refreshControls();
    // The widget or the app state can be destroyed while the request is awaited.
    QPointer<MessageDetail> self(this);
    QPointer<AppState> state(m_state);
    QCoro::Task<bool> request = m_mail->draftReply(uid);
    const bool drafted = co_await std::move(request);
    if (!self || !state)
        co_return;
    // The entry is removed at zero, so value() returns the default 0 for it again and the hash
    // only holds running uids.
    if (--m_drafting[uid] <= 0)
        m_drafting.remove(uid);
    // If the user moved to another message meanwhile, nothing is filled in and no failure is shown
    // there.
    if (m_uid == uid) {
        // The draft is read back from the stored message rather than from the request. If the
        // message is no longer stored, neither the draft nor the failure is shown.
        if (const MailMessage* stored = storedMessage(m_state, uid)) {
            if (drafted && stored->draft && !stored->draft->isEmpty())
                m_editor->setPlainText(*stored->draft);
            else
                // What the user typed stays; only the failure is reported.
                setNotice(draftFailed);
        }
    }
    // Runs in every case, so that "Writing…" clears even when the message changed or disappeared.
    refreshControls();
}

void MessageDetail::onSendClicked()
{
    // Off shows no Send button; this stops a press that was on its way.
    if (m_state->permission(CapabilityId::mailSend) == Permission::off)
        return;
    // Captured at the click, so the confirmation callback can tell whether the user moved to
    // another message while it was open.
    const qint64 uid = m_uid;
    const MailMessage* message = storedMessage(m_state, uid);
    // When the message is no longer stored, the prompt and the address are built from an empty
    // sender.
    const QString from = message ? message->from : QString();
    // The reply goes to the message this dialog was opened for, with the text the editor holds then.
    requestSend(m_state, CapabilityId::mailSend, QString(),
                QStringLiteral("Send this reply to %1?").arg(withControlsShown(from)),
                MIME::splitMailbox(from).address, SendGuard::reply(uid), this,
                [this, uid](SendGuard::Mark seen) {
                    // A confirmation given after the user switched messages is dropped, since send
                    // reads the current m_uid and editor text.
                    if (m_uid == uid)
                        send(seen);
                });
}

QCoro::Task<void> MessageDetail::send(SendGuard::Mark seen)
{
    // The uid and the text are taken when send starts, so edits made while the send is running are
    // not part of it.
    const qint64 uid = m_uid;
    const QString text = m_editor->toPlainText();
    // Membership in the set marks the message as sending for refreshControls and disables its Send
    // button.
    m_sending.insert(uid);
    // Clears the previous send or draft result before a new attempt.
    setNotice(std::nullopt);
    refreshControls();
    QPointer<MessageDetail> self(this);
    // The success text is replaced by the error's message when sendReply throws an Error; other
    // exception types are not caught here.
    QString result = QStringLiteral("✓ Sent.");
    try {
        QCoro::Task<void> request = m_mail->sendReply(uid, text, seen);
        co_await std::move(request);
    } catch (const Error& error) {
        result = error.message();
    }
    // If the widget is gone, there is nothing left to update.
    if (!self)
        co_return;
    // The uid leaves the sending set even after the user moved away, while the result is shown
    // only on the message it belongs to.
    m_sending.remove(uid);
    if (m_uid == uid)
        setNotice(result);
    refreshControls();
}

} // namespace nomira
