#include "theme/ExactTextEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace nomira {

namespace {

const QChar paragraphBreak(QChar::ParagraphSeparator);

// A text as the document holds it once inserted: each line break one paragraph break.
QString documentForm(const QString& text)
{
    QString form;
    form.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        form += c == u'\r' || c == u'\n' ? paragraphBreak : c;
    }
    return form;
}

} // namespace

ExactTextEdit::ExactTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, &ExactTextEdit::takeChange);
}

void ExactTextEdit::setExactText(const QString& text)
{
    m_setting = true;
    setPlainText(text);
    m_setting = false;
    m_shown = document()->toRawText();
    // Characters the document changes in other ways (its frame marks) cannot be followed: the text is
    // then kept as the document reads.
    m_exact = documentForm(text) == m_shown ? text : QString(m_shown).replace(paragraphBreak, u'\n');
}

void ExactTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText())
        m_paste = Paste{textCursor().selectionStart(), source->text()};
    QPlainTextEdit::insertFromMimeData(source);
    m_paste.reset();
}

qsizetype ExactTextEdit::exactIndex(qsizetype documentPosition) const
{
    // Every character is one position of the document, but a CR LF pair is one paragraph break.
    qsizetype index = 0;
    qsizetype position = 0;
    for (;;) {
        const qsizetype pair = m_exact.indexOf(QLatin1String("\r\n"), index);
        if (pair < 0 || position + (pair - index) >= documentPosition)
            return index + (documentPosition - position);
        position += pair - index + 1;
        index = pair + 2;
    }
}

void ExactTextEdit::takeChange(int position, int removed, int added)
{
    if (m_setting)
        return;
    const QString now = document()->toRawText();
    const qsizetype before = m_shown.size();
    const qsizetype after = now.size();
    // The document says where the change is; its counts may take in the paragraph break after the last
    // paragraph, which the text does not hold. A report that does not add up is worked out from the texts.
    qsizetype from = std::min<qsizetype>(position, std::min(before, after));
    qsizetype removedTo = std::min<qsizetype>(position + removed, before);
    qsizetype addedTo = std::min<qsizetype>(position + added, after);
    if (before - (removedTo - from) + (addedTo - from) != after) {
        from = 0;
        removedTo = before;
        addedTo = after;
    }
    // Within it, only what differs: the document may report a whole paragraph for one letter.
    const auto* a = m_shown.utf16();
    const auto* b = now.utf16();
    while (from < removedTo && from < addedTo && a[from] == b[from])
        ++from;
    while (removedTo > from && addedTo > from && a[removedTo - 1] == b[addedTo - 1]) {
        --removedTo;
        --addedTo;
    }
    QString inserted = now.mid(from, addedTo - from);
    inserted.replace(paragraphBreak, u'\n');
    if (m_paste) {
        // The pasted text lies whole in the document at the cursor: it goes in as it was given.
        const QString pasted = documentForm(m_paste->text);
        const qsizetype end = m_paste->at + pasted.size();
        const qsizetype pastedSuffix = after - end;
        if (from >= m_paste->at && addedTo <= end && end <= after && before - pastedSuffix >= m_paste->at &&
            QStringView(now).mid(m_paste->at, pasted.size()) == pasted) {
            from = m_paste->at;
            removedTo = before - pastedSuffix;
            inserted = m_paste->text;
        }
    }
    const qsizetype start = exactIndex(from);
    m_exact.replace(start, exactIndex(removedTo) - start, inserted);
    m_shown = now;
    Q_EMIT exactTextEdited(m_exact);
}

} // namespace nomira
