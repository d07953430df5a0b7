#pragma once

#include "services/DurableFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nomira {

// The user's Documents folder and the files Nomira writes under it.
namespace Documents {

// The user's Documents folder as the platform reports it (XDG user dirs on Linux), without a trailing "/".
QString folder();
// "Nomira/Invoices" in the Documents folder.
QString invoicesFolder();
// "Nomira/Year-End-<year>" in the Documents folder.
QString yearEndFolder(int year);

// The path as the user reads it: the home folder shown as "~" ("~/Documents/Nomira/Invoices").
QString displayPath(const QString& path);

// A file name made from free text (an invoice number, say) that stays inside its folder: every character
// other than letters, digits, ".", "_", "-" and space becomes "_", leading dots are dropped, and
// `fallback` is used when nothing is left. Add the extension after it.
QString safeFileName(const QString& text, const QString& fallback);

// Writes the bytes atomically: folders are created as needed, and a failed write keeps the file that was
// there before. Temporaries of this file that an interrupted write left beside it are removed first.
// Returns the system's reason shown to the user when it failed, nothing on success.
std::optional<QString> writeFile(const QString& path, const QByteArray& bytes);

// Starts writing the file as writeFile does (folders made, leftovers removed) for bytes made in parts:
// the caller writes them and commits.
DurableFile::Replacement startFile(const QString& path);

} // namespace Documents

} // namespace nomira
