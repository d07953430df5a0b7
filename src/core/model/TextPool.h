#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace nomira {

// Makes the many short texts of a document as it is read: each is a QString of its own, but their
// characters lie side by side in shared blocks, each text holding one count on its block. A text of its
// own heap block costs a header, a terminator and the allocator's rounding, often more than its
// characters; here it costs its characters and a terminator. A block is freed when its last text goes.
// Texts behave as any implicitly shared QString: a change copies the text out first, unless it is the
// last one in its block, which then owns the whole block. `QString::isSharedWith` holds for any two texts
// of one block: whether two are one text is told by `constData()` and `size()`.
class TextPool {
public:
    TextPool() = default;
    ~TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // Room for a text of at most `length` units, to be written and then handed to `take`.
    QChar* reserve(qsizetype length);
    // The text of `length` units written at the last `reserve`.
    QString take(qsizetype length);
    QString copy(QStringView text);

private:
    using Block = QTypedArrayData<char16_t>;
    void release();
    void dropOwn();

    Block* m_block = nullptr;
    char16_t* m_next = nullptr;
    qsizetype m_room = 0;
    // A text too long to share a block gets one of its own.
    Block* m_own = nullptr;
    char16_t* m_ownData = nullptr;
};

} // namespace nomira
