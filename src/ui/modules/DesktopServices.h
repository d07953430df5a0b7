#pragma once

class QString;
class QUrl;

namespace nomira {

class AppState;

// What the modules ask of the desktop.
namespace DesktopServices {

// Shows the file selected in the file manager (org.freedesktop.FileManager1 ShowItems on the session
// bus); when no file manager answers, opens the file's folder instead. Returns at once.
void reveal(const QString& filePath);
// Replaces the clipboard with one plain-text string and raises `notice` through AppState::notify.
void copyText(AppState* state, const QString& text, const QString& notice);
// Opens the address with the desktop's handler (the default browser for web links).
bool openUrl(const QUrl& url);

} // namespace DesktopServices

} // namespace nomira
