#pragma once

#include "theme/PlainTextEdit.h"

#include <QCoroTask>

#include <optional>

namespace nomira {

// A plain-text editor that keeps its text exactly as it was given, pasted or typed. The editor's document
// holds its own form of a text: every line break (LF, CR, CR LF, U+2029) becomes a paragraph break, and
// its plain text turns no-break spaces into spaces and line separators into LF. Here the exact text is kept
// beside the document, and each change is carried over to it as a replacement of the part that changed:
// pasted text goes in as it was on the clipboard, a typed Return as LF, and the rest of the text, however
// it was written, stays as it was. Where an edit would bring a CR and an LF together at its edge, the LF
// (with any LFs right after it) is kept as CR, so the text still holds the two breaks the document shows.
class ExactTextEdit : public PlainTextEdit {
    Q_OBJECT
public:
    // Where an edit changed the exact text: `removed` characters at `at` became `added` ones.
    struct Edit {
        qsizetype at = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
    };

    explicit ExactTextEdit(QWidget* parent = nullptr);

    const QString& exactText() const { return m_exact; }
    // Shows the text; reports nothing.
    void setExactText(const QString& text);

Q_SIGNALS:
    // Every change the user makes: the whole exact text before and after it, and the part that changed.
    void exactTextEdited(const QString& before, const QString& after,
                         const nomira::ExactTextEdit::Edit& edit);

protected:
    void insertPastedText(const QString& text) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Paste {
        qsizetype at = 0;
        QString text;
    };

    // Carries one change of the document (its position and counts as the document reports them) over to
    // the exact text.
    void takeChange(int position, int removed, int added);
    // Where the document's position falls in the exact text: counted on from the last change's start (or
    // back to it), so a keystroke reads only the text between it and the one before.
    qsizetype exactIndex(qsizetype documentPosition) const;
    // Has a spare text made ahead on a worker when the one kept could not take the next key's text (there is
    // none, or it is the text the editor was given, with no room to spare).
    void keepSpareReady();
    QCoro::Task<> prepareSpare(qsizetype length);
    // The exact text with its characters from `start` to `end` replaced by `inserted`, in the spare text's
    // memory when it may be written.
    QString editedText(qsizetype start, qsizetype end, const QString& inserted);
    // The document's raw text between two positions (paragraph breaks as U+2029).
    QString documentText(qsizetype from, qsizetype to) const;

    QString m_exact;
    // The text before the last change, whose memory the next change is written into once no one else
    // holds it (a save may still): it is warm and freeing it would cost as much again. It matches the text
    // up to `m_spareSameUntil`. Let go when the editor loses the focus.
    QString m_spare;
    qsizetype m_spareSameUntil = 0;
    bool m_preparingSpare = false;
    // Counts the focus's leaving: a spare made ahead before it left is not kept.
    quint64 m_focusLosses = 0;
    // The document's length as last seen, in characters (its last paragraph break not counted).
    qsizetype m_length = 0;
    // A document position and the exact text's index there: where the last change began.
    qsizetype m_knownPosition = 0;
    qsizetype m_knownIndex = 0;
    std::optional<Paste> m_paste;
    bool m_setting = false;
};

} // namespace nomira
