#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace nomira {

namespace detail {

// A reference count held by the object it counts. Copies are made and dropped on any thread; a holder
// that finds itself the only one (an acquiring load, so every other holder's reads came before) may
// change the object in place.
template <class T> class Counted {
public:
    Counted() = default;
    explicit Counted(T* owned) : m_p(owned) {}
    Counted(const Counted& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Counted(Counted&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Counted& operator=(Counted other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Counted()
    {
        if (m_p && m_p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_p;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool unique() const { return m_p->refs.load(std::memory_order_acquire) == 1; }
    bool operator==(const Counted& other) const { return m_p == other.m_p; }

    // Makes this holder the only one, copying the object when another holds it too.
    T& unshared()
    {
        if (!unique())
            *this = Counted(new T(*m_p));
        return *m_p;
    }

private:
    T* m_p = nullptr;
};

} // namespace detail

// A list of records, used like a std::vector, that copies in constant time: the records sit in chunks of
// at most 2 × `chunkSize` that copies share, and a change copies only the chunk it touches (and the table
// of chunks, when another list holds it). A save can so take the whole profile as it stands at every
// keystroke and encode it on another thread while the window goes on changing its own copy.
//
// Reading a const list never copies. A non-const iterator copies a shared chunk when it is dereferenced,
// so taking `begin()` as an insert position costs nothing, while a loop over `T&` unshares every chunk it
// reads; read through a const reference (`std::as_const`) where nothing is written. As with std::vector,
// a change invalidates iterators and references.
template <class T> class RecordList {
    struct Chunk {
        std::atomic<int> refs{1};
        std::vector<T> items;

        explicit Chunk(std::vector<T> records) : items(std::move(records)) {}
        Chunk(const Chunk& other) : items(other.items) {}
    };
    using ChunkRef = detail::Counted<Chunk>;

    struct Table {
        std::atomic<int> refs{1};
        std::vector<ChunkRef> chunks;
        // ends[k]: how many records chunks 0 to k hold together.
        std::vector<size_t> ends;

        Table() = default;
        Table(const Table& other) : chunks(other.chunks), ends(other.ends) {}

        size_t size() const { return ends.empty() ? 0 : ends.back(); }
        size_t start(size_t chunk) const { return chunk == 0 ? 0 : ends[chunk - 1]; }
        // The chunk holding record `index`, and the record's place in it.
        std::pair<size_t, size_t> locate(size_t index) const
        {
            const auto chunk = size_t(std::upper_bound(ends.begin(), ends.end(), index) - ends.begin());
            return {chunk, index - start(chunk)};
        }
        void recount(size_t from)
        {
            ends.resize(chunks.size());
            for (size_t k = from; k < chunks.size(); ++k)
                ends[k] = start(k) + chunks[k]->items.size();
        }
    };
    using TableRef = detail::Counted<Table>;

public:
    static constexpr size_t chunkSize = 64;

    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const T& operator*() const { return *m_at; }
        const T* operator->() const { return m_at; }
        const T& operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++()
        {
            if (++m_at == m_chunkEnd)
                enter(m_chunk + 1);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() { return *this = at(index() - 1); }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type n)
        {
            return *this = at(size_t(difference_type(index()) + n));
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.index()) - difference_type(b.index());
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        auto operator<=>(const const_iterator& other) const { return index() <=> other.index(); }

        // The record's place in the list.
        size_t index() const
        {
            if (!m_table || m_chunk >= m_table->chunks.size())
                return m_table ? m_table->size() : 0;
            return m_table->start(m_chunk) + size_t(m_at - m_table->chunks[m_chunk]->items.data());
        }

    private:
        friend class RecordList;
        const_iterator(const Table* table, size_t index) : m_table(table) { *this = at(index); }

        const_iterator at(size_t index) const
        {
            const_iterator it;
            it.m_table = m_table;
            if (!m_table || index >= m_table->size()) {
                it.m_chunk = m_table ? m_table->chunks.size() : 0;
                return it;
            }
            const auto [chunk, offset] = m_table->locate(index);
            it.enter(chunk);
            it.m_at += offset;
            return it;
        }
        void enter(size_t chunk)
        {
            m_chunk = chunk;
            if (chunk >= m_table->chunks.size()) {
                m_at = m_chunkEnd = nullptr;
                return;
            }
            const std::vector<T>& items = m_table->chunks[chunk]->items;
            m_at = items.data();
            m_chunkEnd = m_at + items.size();
        }

        const Table* m_table = nullptr;
        size_t m_chunk = 0;
        const T* m_at = nullptr;
        const T* m_chunkEnd = nullptr;
    };

    // Dereferencing writes: the chunk of the record is unshared first.
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        iterator() = default;
        T& operator*() const { return (*m_list)[m_index]; }
        T* operator->() const { return &**this; }
        T& operator[](difference_type n) const { return *(*this + n); }
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        iterator operator++(int) { return iterator(m_list, m_index++); }
        iterator& operator--()
        {
            --m_index;
            return *this;
        }
        iterator operator--(int) { return iterator(m_list, m_index--); }
        iterator& operator+=(difference_type n)
        {
            m_index = size_t(difference_type(m_index) + n);
            return *this;
        }
        iterator& operator-=(difference_type n) { return *this += -n; }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b)
        {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }
        auto operator<=>(const iterator& other) const { return m_index <=> other.m_index; }
        operator const_iterator() const { return const_iterator(m_list->m_table.get(), m_index); }

        size_t index() const { return m_index; }

    private:
        friend class RecordList;
        iterator(RecordList* list, size_t index) : m_list(list), m_index(index) {}

        RecordList* m_list = nullptr;
        size_t m_index = 0;
    };

    RecordList() = default;
    RecordList(std::initializer_list<T> records) : RecordList(std::vector<T>(records)) {}
    RecordList(std::vector<T> records) { append(std::move(records)); }
    template <std::input_iterator It> RecordList(It first, It last) : RecordList(std::vector<T>(first, last))
    {}

    size_t size() const { return m_table ? m_table->size() : 0; }
    bool empty() const { return size() == 0; }

    const_iterator begin() const { return const_iterator(m_table.get(), 0); }
    const_iterator end() const { return const_iterator(m_table.get(), size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }

    const T& operator[](size_t index) const
    {
        const auto [chunk, offset] = m_table->locate(index);
        return m_table->chunks[chunk]->items[offset];
    }
    T& operator[](size_t index)
    {
        const auto [chunk, offset] = m_table->locate(index);
        return unsharedChunk(chunk)[offset];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[size() - 1]; }
    const T& at(size_t index) const { return (*this)[index]; }

    void push_back(T record) { insert(cend(), std::move(record)); }
    iterator insert(const_iterator position, T record)
    {
        const size_t index = position.index();
        std::vector<T> one;
        one.push_back(std::move(record));
        insertAt(index, std::move(one));
        return iterator(this, index);
    }
    template <std::input_iterator It> iterator insert(const_iterator position, It first, It last)
    {
        const size_t index = position.index();
        insertAt(index, std::vector<T>(first, last));
        return iterator(this, index);
    }
    iterator insert(const_iterator position, std::initializer_list<T> records)
    {
        return insert(position, records.begin(), records.end());
    }
    iterator erase(const_iterator position) { return erase(position, std::next(position)); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t from = first.index();
        const size_t to = last.index();
        for (size_t n = from; n < to; ++n) {
            Table& table = m_table.unshared();
            const auto [chunk, offset] = table.locate(from);
            std::vector<T>& items = unsharedChunk(chunk);
            items.erase(items.begin() + std::ptrdiff_t(offset));
            if (items.empty())
                table.chunks.erase(table.chunks.begin() + std::ptrdiff_t(chunk));
            table.recount(chunk);
        }
        return iterator(this, from);
    }
    // Removes every record that `pred` holds for, copying only the chunks that lose one; gives their number.
    template <class Pred> friend size_t erase_if(RecordList& list, Pred pred)
    {
        if (!list.m_table)
            return 0;
        size_t removed = 0;
        for (size_t k = 0; k < list.m_table->chunks.size();) {
            const std::vector<T>& items = list.m_table->chunks[k]->items;
            if (std::none_of(items.begin(), items.end(), pred)) {
                ++k;
                continue;
            }
            std::vector<T>& kept = list.unsharedChunk(k);
            removed += size_t(std::erase_if(kept, pred));
            Table& table = list.m_table.unshared();
            if (kept.empty())
                table.chunks.erase(table.chunks.begin() + std::ptrdiff_t(k));
            else
                ++k;
        }
        if (removed > 0)
            list.m_table.unshared().recount(0);
        return removed;
    }
    void clear() { m_table = TableRef(); }

    // Adds `records` at the end: the last chunk is filled up to its size, then new chunks follow. Records
    // that start a chunk of their own and fit in one become that chunk as they are, so a list built in
    // pieces of `chunkSize` records never moves one.
    void append(std::vector<T> records)
    {
        if (records.empty())
            return;
        Table& table = ownTable();
        const size_t from = table.chunks.empty() ? 0 : table.chunks.size() - 1;
        if (!table.chunks.empty() && table.chunks.back()->items.size() < chunkSize) {
            std::vector<T>& items = unsharedChunk(table.chunks.size() - 1);
            const size_t room = std::min(chunkSize - items.size(), records.size());
            items.insert(items.end(), std::make_move_iterator(records.begin()),
                         std::make_move_iterator(records.begin() + std::ptrdiff_t(room)));
            records.erase(records.begin(), records.begin() + std::ptrdiff_t(room));
        }
        std::vector<ChunkRef> pieces = cut(std::move(records));
        table.chunks.insert(table.chunks.end(), std::make_move_iterator(pieces.begin()),
                            std::make_move_iterator(pieces.end()));
        table.recount(from);
    }

    // Adds `records` (at most 2 × `chunkSize`) at the end as a chunk of their own, however few: lists read
    // apart join without moving a record.
    void appendChunk(std::vector<T> records)
    {
        if (records.empty())
            return;
        Table& table = ownTable();
        table.chunks.push_back(ChunkRef(new Chunk(std::move(records))));
        table.recount(table.chunks.size() - 1);
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // Whether the two share every record, as a list and its unchanged copy do; cheaper than comparing.
    bool sharesAll(const RecordList& other) const
    {
        return m_table == other.m_table || (empty() && other.empty());
    }
    // Calls `visit` with each record of a chunk that `other` does not hold: everything changed since this
    // list was a copy of `other` (and a little around it).
    template <class Visit> void forEachUnshared(const RecordList& other, Visit&& visit) const
    {
        if (!m_table || m_table == other.m_table)
            return;
        std::vector<const Chunk*> theirs;
        if (other.m_table) {
            for (const ChunkRef& chunk : other.m_table->chunks)
                theirs.push_back(chunk.get());
            std::sort(theirs.begin(), theirs.end());
        }
        for (const ChunkRef& chunk : m_table->chunks) {
            if (std::binary_search(theirs.begin(), theirs.end(), chunk.get()))
                continue;
            for (const T& record : chunk->items)
                visit(record);
        }
    }

    // When this list holds the records of `before` (by id, in the same order, chunk for chunk, as a copy
    // changed in place does), calls `visit(old, now)` with each record of a chunk the two do not share and
    // gives true; gives false, visiting nothing, when records were added, removed or moved. A screen so
    // finds the records an edit changed without walking the whole list.
    template <class Visit> bool forEachChangedSince(const RecordList& before, Visit&& visit) const
    {
        if (m_table == before.m_table || (empty() && before.empty()))
            return true;
        if (!m_table || !before.m_table || m_table->ends != before.m_table->ends)
            return false;
        const auto& chunks = m_table->chunks;
        const auto& theirs = before.m_table->chunks;
        std::vector<size_t> changed;
        for (size_t k = 0; k < chunks.size(); ++k) {
            if (chunks[k] == theirs[k])
                continue;
            for (size_t i = 0; i < chunks[k]->items.size(); ++i) {
                if (chunks[k]->items[i].id != theirs[k]->items[i].id)
                    return false;
            }
            changed.push_back(k);
        }
        for (const size_t k : changed) {
            for (size_t i = 0; i < chunks[k]->items.size(); ++i)
                visit(theirs[k]->items[i], chunks[k]->items[i]);
        }
        return true;
    }

    friend bool operator==(const RecordList& a, const RecordList& b)
    {
        return a.sharesAll(b) || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const RecordList& a, const std::vector<T>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // The table of chunks, made or unshared to be changed.
    Table& ownTable()
    {
        if (!m_table)
            m_table = TableRef(new Table);
        return m_table.unshared();
    }

    std::vector<T>& unsharedChunk(size_t chunk) { return m_table.unshared().chunks[chunk].unshared().items; }

    // Adds `records` before record `index`: into the chunk there, split when it grows past twice the size.
    void insertAt(size_t index, std::vector<T> records)
    {
        if (records.empty())
            return;
        if (!m_table || m_table->chunks.empty()) {
            append(std::move(records));
            return;
        }
        Table& table = m_table.unshared();
        auto [chunk, offset] = table.locate(index);
        if (chunk == table.chunks.size()) {
            chunk -= 1;
            offset = table.chunks[chunk]->items.size();
        }
        std::vector<T>& items = unsharedChunk(chunk);
        items.insert(items.begin() + std::ptrdiff_t(offset), std::make_move_iterator(records.begin()),
                     std::make_move_iterator(records.end()));
        if (items.size() > 2 * chunkSize) {
            std::vector<ChunkRef> pieces = cut(std::move(items));
            table.chunks.erase(table.chunks.begin() + std::ptrdiff_t(chunk));
            table.chunks.insert(table.chunks.begin() + std::ptrdiff_t(chunk),
                                std::make_move_iterator(pieces.begin()),
                                std::make_move_iterator(pieces.end()));
        }
        table.recount(chunk);
    }

    // Chunks of `chunkSize` records (the last one may hold fewer).
    static std::vector<ChunkRef> cut(std::vector<T> records)
    {
        std::vector<ChunkRef> pieces;
        if (records.empty())
            return pieces;
        if (records.size() <= chunkSize) {
            pieces.emplace_back(new Chunk(std::move(records)));
            return pieces;
        }
        for (size_t from = 0; from < records.size(); from += chunkSize) {
            const size_t to = std::min(records.size(), from + chunkSize);
            std::vector<T> piece;
            piece.reserve(to - from);
            std::move(records.begin() + std::ptrdiff_t(from), records.begin() + std::ptrdiff_t(to),
                      std::back_inserter(piece));
            pieces.emplace_back(new Chunk(std::move(piece)));
        }
        return pieces;
    }

    TableRef m_table;
};

} // namespace nomira
