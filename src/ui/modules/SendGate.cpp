/*
 * Puts an assistant's send behind its capability's permission and keeps at most one confirmation
 * box per target. requestSend notifies and stops for off. For free it runs the send at once unless
 * the outbox guard refuses it, and otherwise it defers to confirmSend. confirmSend reads the
 * guard's mark when the box opens and hands that mark to the send when Send is clicked. A
 * process-wide map from target to box lets a repeated request bring the open box forward.
 */
#include "modules/SendGate.h"

#include "model/AppState.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"
#include "services/mail/MailAddress.h"
#include "theme/DialogClicks.h"
#include "theme/KeyHolds.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace nomira {

namespace {

// The latest confirmation of each target, for every screen of the run; a closed one is replaced.
QHash<QString, QPointer<QMessageBox>>& openConfirmations()
{
    // Entries are QPointers, so a box that deleted itself on close reads as null and counts as no
    // box.
    static QHash<QString, QPointer<QMessageBox>> boxes;
    return boxes;
}

} // namespace

QMessageBox* requestSend(AppState* state, CapabilityId capability, const QString& offNotice,
                         const QString& question, const QString& recipient, const QString& target,
                         QWidget* parent, GuardedSend send)
{
    switch (state->permission(capability)) {
    case Permission::off:
        state->notify(offNotice);
        return nullptr;
    case Permission::free:
        // The mark is read once and used both for the refusal check and for the send, so the send
        // carries exactly the mark the guard judged.
        if (const SendGuard::Mark mark = state->operations().outbox().sendGuard().mark(target);
            !state->operations().outbox().sendGuard().refusal(target, mark))
            send(mark);
        return nullptr;
    case Permission::ask:
        break;
    }
    return confirmSend(state, question, recipient, target, parent, std::move(send));
}

QMessageBox* confirmSend(AppState* state, const QString& question, const QString& recipient,
                         const QString& target, QWidget* parent, GuardedSend send)
{
    // A box that exists but is hidden is not reused; a new one replaces it.
    if (QPointer<QMessageBox> open = openConfirmations().value(target); open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("sendConfirmation"));
    // Deleted on close, which nulls its QPointer in the map.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(recipient.isEmpty()
                     ? question
                     : question + QStringLiteral("\n\nTo: ") + revealHidden(recipient.trimmed()));
    box->setWindowTitle(question);
    QPushButton* confirm = box->addButton(QStringLiteral("Send"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(confirm);
    const SendGuard::Mark seen = state->operations().outbox().sendGuard().mark(target);
    // parent is the connection's context, so the connection dies with parent and send can never
    // run after it.
    QObject::connect(confirm, &QPushButton::clicked, parent, [send = std::move(send), seen] { send(seen); });
    KeyHolds::instance().keepOutHeldKeys(box);
    keepClicksInDialog(box);
    // Overwrites any earlier entry for the same target.
    openConfirmations().insert(target, box);
    box->open();
    return box;
}

} // namespace nomira
