/*
 * Pastes by reading only the source's text and, when there is any, handing a text-only copy to
 * QPlainTextEdit's own insertion.
 */
#include "theme/PlainTextEdit.h"

#include <QMimeData>

namespace nomira {

void PlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    const QString text = source->text();
    if (!text.isEmpty())
        insertPastedText(text);
}

void PlainTextEdit::insertPastedText(const QString& text)
{
    QMimeData copy;
    copy.setText(text);
    QPlainTextEdit::insertFromMimeData(&copy);
}

} // namespace nomira
