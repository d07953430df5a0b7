#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace nomira {

// Memory tuning of the profile reader: the short texts decoded last, each in the slot its bytes hash to, so
// a text that keeps coming back (a category, an account, a currency) is handed out again, shared, and one
// met once is soon replaced. bench/bench_profile BM_DecodeJson, 10 MB profile, with it and without in one
// run: the records hold 10.7 MB of heap against 11.7 MB (0.91x), and reading takes 58-61 ms against
// 49-51 ms. The bytes lie in the text being read, which outlives the reader.
class RecentTexts {
public:
    // Texts that repeat are short; longer ones are rarely equal.
    static constexpr qsizetype longest = 64;

    // The text last kept for these bytes, or null.
    const QString* find(QByteArrayView bytes);
    void keep(QByteArrayView bytes, const QString& text);

private:
    struct Slot {
        QByteArrayView bytes;
        QString text;
    };
    Slot& slotOf(QByteArrayView bytes);

    std::vector<Slot> m_slots;
};

} // namespace nomira
