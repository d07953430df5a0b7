#pragma once

#include "model/Profile.h"

#include <QByteArray>

#include <optional>

namespace nomira::InvoicePDF {

// The invoice as a PDF of US Letter pages (612 × 792 points), black on white in the theme's fonts
// (embedded), its texts as real text. Lines that do not fit continue on further pages of the same
// size, none dropped or shrunk; the totals share a page with the end of the last line, and the notes
// and closing line follow them. Nothing when the PDF could not be made.
std::optional<QByteArray> render(const Invoice& invoice, const Profile& profile);

} // namespace nomira::InvoicePDF
