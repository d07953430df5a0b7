#pragma once

#include <QStringView>

#include <functional>

class QMessageBox;
class QString;
class QWidget;

namespace nomira {

class AppState;

// The permission gate in front of an assistant's send. By the capability's level:
//   off  — `offNotice` goes to the application-wide notice (AppState::notify); nothing is sent;
//   ask  — a window-modal confirmation on `parent` whose title and text are `question`, with only "Send"
//          and Cancel, opened with open(); "Send" runs `send`, Cancel does nothing;
//   free — `send` runs at once.
// Returns the confirmation while it is shown (ask), else nullptr. `send` never runs after `parent` is gone.
QMessageBox* requestSend(AppState* state, QStringView capability, const QString& offNotice,
                         const QString& question, QWidget* parent, std::function<void()> send);

} // namespace nomira
