#pragma once

#include <QPlainTextEdit>

#include <optional>

namespace nomira {

// A plain-text editor that keeps its text exactly as it was given, pasted or typed. The editor's document
// holds its own form of a text: every line break (LF, CR, CR LF, U+2029) becomes a paragraph break, and
// its plain text turns no-break spaces into spaces and line separators into LF. Here the exact text is kept
// beside the document, and each change is carried over to it as a replacement of the part that changed:
// pasted text goes in as it was on the clipboard, a typed Return as LF, and the rest of the text, however
// it was written, stays as it was.
class ExactTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ExactTextEdit(QWidget* parent = nullptr);

    const QString& exactText() const { return m_exact; }
    // Shows the text; reports nothing.
    void setExactText(const QString& text);

Q_SIGNALS:
    // Every change the user makes, with the whole exact text after it.
    void exactTextEdited(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    struct Paste {
        qsizetype at = 0;
        QString text;
    };

    // Carries one change of the document (its position and counts as the document reports them) over to
    // the exact text.
    void takeChange(int position, int removed, int added);
    // Where the document's position falls in the exact text.
    qsizetype exactIndex(qsizetype documentPosition) const;

    QString m_exact;
    // The document's raw text (paragraph breaks as U+2029) as last seen.
    QString m_shown;
    std::optional<Paste> m_paste;
    bool m_setting = false;
};

} // namespace nomira
