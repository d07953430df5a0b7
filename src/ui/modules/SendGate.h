#pragma once

#include "model/Modules.h"
#include "model/SendGuard.h"

#include <QStringView>

#include <functional>

class QMessageBox;
class QString;
class QWidget;

namespace nomira {

class AppState;

// What a confirmed send runs: the send of the target, given the guard's mark from when it was asked for.
using GuardedSend = std::function<void(SendGuard::Mark)>;

// The permission gate in front of an assistant's send of `target` (a SendGuard target). By the
// capability's level:
//   off  — `offNotice` goes to the application-wide notice (AppState::notify); nothing is sent;
//   ask  — the confirmation of confirmSend();
//   free — `send` runs at once with the target's current mark, unless the guard would refuse it (a send
//          of the target in flight or just ended: the second click of a double-click): then nothing
//          happens, and the send it repeats shows its own outcome.
// Returns the confirmation while it is shown (ask), else nullptr.
QMessageBox* requestSend(AppState* state, CapabilityId capability, const QString& offNotice,
                         const QString& question, const QString& recipient, const QString& target,
                         QWidget* parent, GuardedSend send);

// A window-modal confirmation on `parent` titled `question`, with only "Send" and Cancel. Its text is the
// question and, on a line of its own, the address the mail goes to, `recipient`, bare and left to right
// (every character that is not printable ASCII shown as <U+XXXX>), so a name can't disguise it; a campaign,
// which goes to many, gives none. "Send" runs `send` with the target's mark from when the confirmation
// opened, Cancel does nothing; a key already down when it opened does neither. At most one confirmation
// per target is open: asking again brings the open one forward and returns it. `send` never runs after
// `parent` is gone.
QMessageBox* confirmSend(AppState* state, const QString& question, const QString& recipient,
                         const QString& target, QWidget* parent, GuardedSend send);

} // namespace nomira
