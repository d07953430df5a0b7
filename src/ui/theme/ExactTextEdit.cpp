#include "theme/ExactTextEdit.h"

#include "util/Heap.h"
#include "util/Worker.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace nomira {

namespace {

const QChar paragraphBreak(QChar::ParagraphSeparator);
// A text shorter than this gets fresh memory at a key when its spare is short: that costs less than having
// one made on a worker.
constexpr qsizetype spareMadeAheadFrom = 64 * 1024;

// A text made with room for `length` characters: the keys after it then fit the memory it leaves spare.
// Its pages are faulted in side by side, which a long text's copy would otherwise do a page at a time.
QString withRoomFor(qsizetype length)
{
    QString text;
    text.reserve(length + length / 64 + 64);
    faultInSideBySide(text.data(), std::size_t(text.capacity()) * sizeof(QChar));
    return text;
}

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

// The document's character for the exact text's character at `index`, and the index after it: a CR LF pair
// is one paragraph break.
QChar shownAfter(const QString& exact, qsizetype& index)
{
    const QChar c = exact.at(index);
    ++index;
    if (c == u'\r' && index < exact.size() && exact.at(index) == u'\n')
        ++index;
    return c == u'\r' || c == u'\n' ? paragraphBreak : c;
}

// The document's character for the exact text's character before `index`, and the index before it.
QChar shownBefore(const QString& exact, qsizetype& index)
{
    --index;
    const QChar c = exact.at(index);
    if (c == u'\n' && index > 0 && exact.at(index - 1) == u'\r')
        --index;
    return c == u'\r' || c == u'\n' ? paragraphBreak : c;
}

// Where an edit's text meets the text around it, a CR and an LF would read as one CR LF break while the
// editor shows two: the LF, and any LFs right after it, are kept as CRs. Returns the end of what the edit
// now changes (past `to` when LFs after the edit were kept so).
qsizetype keepBreaksApart(QString& text, qsizetype from, qsizetype to)
{
    qsizetype changedTo = to;
    for (const qsizetype edge : {from, to}) {
        if (edge == 0 || edge >= text.size() || text.at(edge - 1) != u'\r' || text.at(edge) != u'\n')
            continue;
        qsizetype index = edge;
        for (; index < text.size() && text.at(index) == u'\n'; ++index)
            text[index] = u'\r';
        changedTo = std::max(changedTo, index);
    }
    return changedTo;
}

} // namespace

ExactTextEdit::ExactTextEdit(QWidget* parent) : PlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, &ExactTextEdit::takeChange);
}

void ExactTextEdit::setExactText(const QString& text)
{
    m_setting = true;
    setPlainText(text);
    m_setting = false;
    const QString shown = document()->toRawText();
    // Characters the document changes in other ways (its frame marks) cannot be followed: the text is
    // then kept as the document reads.
    m_exact = documentForm(text) == shown ? text : QString(shown).replace(paragraphBreak, u'\n');
    m_length = shown.size();
    m_spareSameUntil = 0;
    m_knownPosition = 0;
    m_knownIndex = 0;
}

void ExactTextEdit::insertPastedText(const QString& text)
{
    m_paste = Paste{textCursor().selectionStart(), text};
    PlainTextEdit::insertPastedText(text);
    m_paste.reset();
}

void ExactTextEdit::focusInEvent(QFocusEvent* event)
{
    PlainTextEdit::focusInEvent(event);
    keepSpareReady();
}

void ExactTextEdit::focusOutEvent(QFocusEvent* event)
{
    // Typing has stopped: the spare text's memory goes back. A menu or popup over the editor is no stop.
    if (event->reason() != Qt::PopupFocusReason) {
        ++m_focusLosses;
        m_spare = QString();
    }
    PlainTextEdit::focusOutEvent(event);
}

void ExactTextEdit::keepSpareReady()
{
    if (m_preparingSpare || m_exact.size() < spareMadeAheadFrom || m_spare.capacity() > m_exact.size())
        return;
    prepareSpare(m_exact.size());
}

QCoro::Task<> ExactTextEdit::prepareSpare(qsizetype length)
{
    QPointer<ExactTextEdit> self(this);
    m_preparingSpare = true;
    const quint64 focusLosses = m_focusLosses;
    // Memory's first touch costs a fault per page, which a key would otherwise pay.
    QFuture<QString> making = onWorker([length] { return withRoomFor(length); });
    co_await making;
    if (!self)
        co_return;
    m_preparingSpare = false;
    // Dropped when the focus left meanwhile or the spare kept can take the next text by now.
    if (m_focusLosses != focusLosses || (m_spare.isDetached() && m_spare.capacity() > m_exact.size()))
        co_return;
    // Taken out of the future, which holds it no more: a key may write into it.
    m_spare = making.takeResult();
    m_spareSameUntil = 0;
}

qsizetype ExactTextEdit::exactIndex(qsizetype documentPosition) const
{
    // Every character is one position of the document, but a CR LF pair is one paragraph break.
    qsizetype index = 0;
    qsizetype position = 0;
    if (documentPosition >= m_knownPosition) {
        index = m_knownIndex;
        position = m_knownPosition;
    } else if (m_knownPosition - documentPosition < documentPosition) {
        index = m_knownIndex;
        for (position = m_knownPosition; position > documentPosition; --position)
            shownBefore(m_exact, index);
        return index;
    }
    for (;;) {
        const qsizetype pair = m_exact.indexOf(QLatin1String("\r\n"), index);
        if (pair < 0 || position + (pair - index) >= documentPosition)
            return index + (documentPosition - position);
        position += pair - index + 1;
        index = pair + 2;
    }
}

QString ExactTextEdit::documentText(qsizetype from, qsizetype to) const
{
    if (from >= to)
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

QString ExactTextEdit::editedText(qsizetype start, qsizetype end, const QString& inserted)
{
    const qsizetype length = m_exact.size() - (end - start) + inserted.size();
    QString edited = std::exchange(m_spare, QString());
    qsizetype same = std::min(m_spareSameUntil, start);
    if (!edited.isDetached() || edited.capacity() < length) {
        edited = withRoomFor(length);
        same = 0;
    }
    edited.resize(same);
    edited.append(QStringView(m_exact).sliced(same, start - same))
        .append(inserted)
        .append(QStringView(m_exact).sliced(end));
    return edited;
}

void ExactTextEdit::takeChange(int position, int removed, int added)
{
    if (m_setting)
        return;
    // Only the changed part of the document is read: a keystroke costs the same in a long text.
    const qsizetype before = m_length;
    const qsizetype after = document()->characterCount() - 1;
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
    const QString now = documentText(from, addedTo);
    qsizetype start = exactIndex(from);
    m_knownPosition = from;
    m_knownIndex = start;
    qsizetype end = exactIndex(removedTo);
    // Within it, only what differs: the document may report a whole paragraph for one letter.
    qsizetype first = 0;
    while (from < removedTo && first < now.size()) {
        qsizetype next = start;
        if (shownAfter(m_exact, next) != now.at(first))
            break;
        start = next;
        ++from;
        ++first;
    }
    qsizetype last = now.size();
    while (removedTo > from && last > first) {
        qsizetype previous = end;
        if (shownBefore(m_exact, previous) != now.at(last - 1))
            break;
        end = previous;
        --removedTo;
        --last;
    }
    addedTo = from + (last - first);
    QString inserted = now.mid(first, last - first);
    inserted.replace(paragraphBreak, u'\n');
    if (m_paste) {
        // The pasted text lies whole in the document at the cursor: it goes in as it was given.
        const QString pasted = documentForm(m_paste->text);
        const qsizetype pasteEnd = m_paste->at + pasted.size();
        const qsizetype pastedSuffix = after - pasteEnd;
        if (from >= m_paste->at && addedTo <= pasteEnd && pasteEnd <= after &&
            before - pastedSuffix >= m_paste->at && documentText(m_paste->at, pasteEnd) == pasted) {
            from = m_paste->at;
            removedTo = before - pastedSuffix;
            inserted = m_paste->text;
            start = exactIndex(from);
            end = exactIndex(removedTo);
        }
    }
    // A new text, not the old one changed: the old one is still the profile's (and a save's) until it
    // takes this one.
    QString edited = editedText(start, end, inserted);
    // LFs after the edit kept as CRs are part of what it changed.
    const qsizetype keptAfter =
        keepBreaksApart(edited, start, start + inserted.size()) - (start + inserted.size());
    m_spare = std::exchange(m_exact, std::move(edited));
    m_spareSameUntil = start;
    keepSpareReady();
    m_length = after;
    m_knownPosition = from;
    m_knownIndex = start;
    // Held here too while it is announced, so no change made meanwhile writes into it.
    const QString previous = m_spare;
    Q_EMIT exactTextEdited(previous, m_exact,
                           Edit{start, end - start + keptAfter, inserted.size() + keptAfter});
}

} // namespace nomira
