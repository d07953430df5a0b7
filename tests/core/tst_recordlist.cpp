#include "model/RecordList.h"
#include "model/Records.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <optional>

using namespace nomira;

namespace {

using List = RecordList<int>;
constexpr size_t chunk = List::chunkSize;

std::vector<int> counting(int from, size_t count)
{
    std::vector<int> values(count);
    std::iota(values.begin(), values.end(), from);
    return values;
}

// The records a list holds, read back through its const iterators, its indexes and backwards.
void checkHolds(const List& list, const std::vector<int>& expected)
{
    QCOMPARE(list.size(), expected.size());
    QCOMPARE(list.empty(), expected.empty());
    QCOMPARE(list.toVector(), expected);
    QVERIFY(list == expected);
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(list[i], expected[i]);
        QCOMPARE((list.begin() + std::ptrdiff_t(i)).index(), i);
    }
    QCOMPARE(size_t(list.end() - list.begin()), expected.size());
    QVERIFY(std::equal(std::make_reverse_iterator(list.end()), std::make_reverse_iterator(list.begin()),
                       expected.rbegin(), expected.rend()));
}

} // namespace

class TestRecordList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every change at every kind of place, each checked against a std::vector doing the same, while a copy
    // taken before the change keeps what it held.
    void changesMatchAVector_data()
    {
        QTest::addColumn<size_t>("size");
        QTest::newRow("empty") << size_t(0);
        QTest::newRow("one record") << size_t(1);
        QTest::newRow("one chunk") << chunk;
        QTest::newRow("past a chunk") << chunk + 1;
        QTest::newRow("many chunks") << 7 * chunk + 5;
    }
    void changesMatchAVector()
    {
        QFETCH(size_t, size);
        std::vector<int> model = counting(0, size);
        List list(model);
        checkHolds(list, model);
        QRandomGenerator random(quint32(size) + 1);
        for (int step = 0; step < 300; ++step) {
            const List before = list;
            const std::vector<int> modelBefore = model;
            const size_t at = model.empty() ? 0 : random.bounded(quint32(model.size()));
            const int kind = model.empty() ? 0 : random.bounded(9);
            const int value = 100000 + step;
            switch (kind) {
            case 0:
                list.insert(list.begin() + std::ptrdiff_t(at), value);
                model.insert(model.begin() + std::ptrdiff_t(at), value);
                break;
            case 1: {
                // A run long enough to split the chunk it lands in.
                const std::vector<int> run = counting(value * 10, 2 * chunk + 3);
                list.insert(list.cbegin() + std::ptrdiff_t(at), run.begin(), run.end());
                model.insert(model.begin() + std::ptrdiff_t(at), run.begin(), run.end());
                break;
            }
            case 2:
                list.erase(list.cbegin() + std::ptrdiff_t(at));
                model.erase(model.begin() + std::ptrdiff_t(at));
                break;
            case 3: {
                const size_t to = std::min(model.size(), at + random.bounded(quint32(2 * chunk)));
                list.erase(list.cbegin() + std::ptrdiff_t(at), list.cbegin() + std::ptrdiff_t(to));
                model.erase(model.begin() + std::ptrdiff_t(at), model.begin() + std::ptrdiff_t(to));
                break;
            }
            case 4:
                list[at] = value;
                model[at] = value;
                break;
            case 5: {
                const int divisor = 2 + random.bounded(5);
                const auto odd = [divisor](int v) { return v % divisor == 1; };
                QCOMPARE(erase_if(list, odd), size_t(std::erase_if(model, odd)));
                break;
            }
            case 6: {
                // Pieces of any size up to more than two chunks, a whole chunk among them.
                const size_t count = random.bounded(4) == 0 ? chunk : random.bounded(quint32(2 * chunk + 3));
                const std::vector<int> piece = counting(value * 10, count);
                list.append(piece);
                model.insert(model.end(), piece.begin(), piece.end());
                break;
            }
            case 7: {
                // A chunk of its own, however short, as a list read in runs is made of.
                const std::vector<int> piece = counting(value * 10, 1 + random.bounded(quint32(chunk)));
                list.appendChunk(piece);
                model.insert(model.end(), piece.begin(), piece.end());
                break;
            }
            default:
                list.push_back(value);
                model.push_back(value);
                break;
            }
            checkHolds(list, model);
            checkHolds(before, modelBefore);
        }
    }

    // A copy shares every chunk; a change unshares only the chunk it touches, and that is all a look at
    // what changed visits.
    void copiesShareWhatDidNotChange()
    {
        List list(counting(0, 10 * chunk));
        const List copy = list;
        QVERIFY(list.sharesAll(copy));
        std::vector<int> visited;
        list.forEachUnshared(copy, [&](int v) { visited.push_back(v); });
        QVERIFY(visited.empty());

        list[3 * chunk + 5] = -1;
        QVERIFY(!list.sharesAll(copy));
        QCOMPARE(copy[3 * chunk + 5], int(3 * chunk + 5));
        list.forEachUnshared(copy, [&](int v) { visited.push_back(v); });
        QCOMPARE(visited.size(), chunk);
        QVERIFY(std::find(visited.begin(), visited.end(), -1) != visited.end());

        // Taking begin() as a place to insert at unshares nothing but the chunk that grows.
        List front = copy;
        front.insert(front.begin(), -2);
        visited.clear();
        front.forEachUnshared(copy, [&](int v) { visited.push_back(v); });
        QCOMPARE(visited.size(), chunk + 1);
    }

    // The records an edit changed are found chunk by chunk beside what they were; a list whose records were
    // added, removed or moved is refused, so a screen makes its rows again.
    void changedSinceACopy()
    {
        const RecordList<Contact> before(std::vector<Contact>(4 * chunk));
        const auto names = [&](const RecordList<Contact>& now) -> std::optional<QStringList> {
            QStringList changed;
            if (!now.forEachChangedSince(before, [&](const Contact& old, const Contact& contact) {
                    if (old.id == contact.id && !(old == contact))
                        changed.append(old.name + u'>' + contact.name);
                }))
                return std::nullopt;
            return changed;
        };
        RecordList<Contact> edited = before;
        QCOMPARE(names(edited), QStringList());
        edited[chunk + 3].name = QStringLiteral("Ann");
        edited[3 * chunk].name = QStringLiteral("Ben");
        QCOMPARE(names(edited), (QStringList{">Ann", ">Ben"}));

        RecordList<Contact> moved = before;
        moved[0] = before[1];
        moved[1] = before[0];
        QCOMPARE(names(moved), std::nullopt);
        RecordList<Contact> grown = before;
        grown.push_back(Contact{});
        QCOMPARE(names(grown), std::nullopt);
        RecordList<Contact> replaced = before;
        replaced.erase(replaced.cbegin());
        replaced.push_back(Contact{});
        QCOMPARE(names(replaced), std::nullopt);
        QCOMPARE(names(RecordList<Contact>()), std::nullopt);
    }

    // Records as the profile holds them: found with the standard algorithms, compared and sorted.
    void algorithmsOverRecords()
    {
        RecordList<Contact> contacts;
        for (const char* name : {"Cleo", "Ada", "Bea"})
            contacts.push_back(Contact{.name = QString::fromLatin1(name)});
        const RecordList<Contact> before = contacts;
        const auto named = [](const char* name) {
            return [name](const Contact& c) { return c.name == QLatin1String(name); };
        };
        QCOMPARE(std::find_if(std::as_const(contacts).begin(), contacts.cend(), named("Ada"))->name, u"Ada");
        QVERIFY(std::none_of(contacts.cbegin(), contacts.cend(), named("Dan")));
        std::sort(contacts.begin(), contacts.end(),
                  [](const Contact& a, const Contact& b) { return a.name < b.name; });
        QCOMPARE(contacts.front().name, u"Ada");
        QCOMPARE(contacts.back().name, u"Cleo");
        QCOMPARE(before.front().name, u"Cleo");
        QVERIFY(!(contacts == before));
        for (Contact& contact : contacts)
            contact.notes = QStringLiteral("seen");
        QVERIFY(std::all_of(contacts.cbegin(), contacts.cend(),
                            [](const Contact& c) { return !c.notes.isEmpty(); }));
        QVERIFY(
            std::all_of(before.begin(), before.end(), [](const Contact& c) { return c.notes.isEmpty(); }));
    }
};

QTEST_APPLESS_MAIN(TestRecordList)
#include "tst_recordlist.moc"
