#pragma once

// Generic JSON coding of records. A record lists its fields once, in its stored key order, through a
// static `fields()` table; writing, strict reading, equality-consistent hashing and the profile's lenient
// reading are all derived from that one table.

#include "model/Date.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/RecordList.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace nomira {

template <class R, class T> struct Field {
    const char* key;
    T R::*member;
};

template <class R, class T> constexpr Field<R, T> field(const char* key, T R::*member)
{
    return {key, member};
}

template <class T>
concept StoredRecord = requires
{
    T::fields();
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// The canonical upper-case 8-4-4-4-12 form.
QString uuidText(const QUuid& uuid);
// Accepts only the canonical 36-character form (either letter case); anything else gives no value.
std::optional<QUuid> uuidFromText(QStringView text);

// --- writing ---------------------------------------------------------------------------------------------

inline bool writeJson(JsonWriter& w, const QString& v)
{
    w.value(v);
    return true;
}
inline bool writeJson(JsonWriter& w, bool v)
{
    w.value(v);
    return true;
}
inline bool writeJson(JsonWriter& w, qint64 v)
{
    w.value(v);
    return true;
}
inline bool writeJson(JsonWriter& w, double v)
{
    return w.value(v);
}
inline bool writeJson(JsonWriter& w, const QUuid& v)
{
    w.value(v);
    return true;
}
inline bool writeJson(JsonWriter& w, const Date& v)
{
    return w.value(v.seconds);
}
template <class T> bool writeJson(JsonWriter& w, const std::vector<T>& list);
template <class T> bool writeJson(JsonWriter& w, const RecordList<T>& list);
template <StoredRecord R> bool writeJson(JsonWriter& w, const R& record);

template <class List> bool writeJsonArray(JsonWriter& w, const List& list)
{
    w.beginArray();
    for (const auto& element : list) {
        if (!writeJson(w, element))
            return false;
    }
    w.endArray();
    return true;
}
template <class T> bool writeJson(JsonWriter& w, const std::vector<T>& list)
{
    return writeJsonArray(w, list);
}
template <class T> bool writeJson(JsonWriter& w, const RecordList<T>& list)
{
    return writeJsonArray(w, list);
}

template <StoredRecord R> bool writeJson(JsonWriter& w, const R& record)
{
    w.beginObject();
    const bool ok = std::apply(
        [&](const auto&... fields) {
            return ([&](const auto& f) {
                const auto& value = record.*(f.member);
                if constexpr (IsOptional<std::remove_cvref_t<decltype(value)>>::value) {
                    if (!value)
                        return true;
                    w.key(f.key);
                    return writeJson(w, *value);
                } else {
                    w.key(f.key);
                    return writeJson(w, value);
                }
            }(fields) &&
                    ...);
        },
        R::fields());
    w.endObject();
    return ok;
}

// Whether writing the value would succeed: only a number that is not finite has no JSON form. Cheaper than
// writing, for checking a change before it is saved.
inline bool encodable(double v)
{
    return std::isfinite(v);
}
inline bool encodable(const Date& v)
{
    return std::isfinite(v.seconds);
}
template <class T>
requires(!StoredRecord<T>) bool encodable(const T&)
{
    return true;
}
template <class T> bool encodable(const std::optional<T>& value);
template <class T> bool encodable(const std::vector<T>& list);
template <class T> bool encodable(const RecordList<T>& list);
template <StoredRecord R> bool encodable(const R& record);

template <class T> bool encodable(const std::optional<T>& value)
{
    return !value || encodable(*value);
}
template <class T> bool encodable(const std::vector<T>& list)
{
    return std::all_of(list.begin(), list.end(), [](const T& v) { return encodable(v); });
}
template <class T> bool encodable(const RecordList<T>& list)
{
    return std::all_of(list.begin(), list.end(), [](const T& v) { return encodable(v); });
}
template <StoredRecord R> bool encodable(const R& record)
{
    return std::apply([&](const auto&... fields) { return (encodable(record.*(fields.member)) && ...); },
                      R::fields());
}

// Encodes a whole record or document; no value when something in it has no JSON form.
template <class T> std::optional<QByteArray> encodeJson(const T& value, qsizetype reserve = 0)
{
    JsonWriter writer(reserve);
    if (!writeJson(writer, value))
        return std::nullopt;
    return writer.take();
}

// --- strict reading --------------------------------------------------------------------------------------

inline bool readJson(const QJsonValue& v, QString& out)
{
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}
inline bool readJson(const QJsonValue& v, bool& out)
{
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}
bool readJson(const QJsonValue& v, qint64& out);
inline bool readJson(const QJsonValue& v, double& out)
{
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}
inline bool readJson(const QJsonValue& v, Date& out)
{
    if (!v.isDouble())
        return false;
    out.seconds = v.toDouble();
    return true;
}
bool readJson(const QJsonValue& v, QUuid& out);
template <class T> bool readJson(const QJsonValue& v, std::vector<T>& out);
template <class T> bool readJson(const QJsonValue& v, RecordList<T>& out);
template <StoredRecord R> bool readJson(const QJsonValue& v, R& out);

template <class T> bool readJson(const QJsonValue& v, std::vector<T>& out)
{
    if (!v.isArray())
        return false;
    const QJsonArray array = v.toArray();
    std::vector<T> list;
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        T item{};
        if (!readJson(element, item))
            return false;
        list.push_back(std::move(item));
    }
    out = std::move(list);
    return true;
}
template <class T> bool readJson(const QJsonValue& v, RecordList<T>& out)
{
    std::vector<T> list;
    if (!readJson(v, list))
        return false;
    out = std::move(list);
    return true;
}

// Reads one field of a record: a required field must be present and not null; an optional one reads
// absent or null as nothing.
template <class R, class T> bool readField(const QJsonObject& object, R& record, const Field<R, T>& f)
{
    const auto it = object.constFind(QLatin1String(f.key));
    const bool missing = it == object.constEnd() || it->isNull();
    if constexpr (IsOptional<T>::value) {
        if (missing) {
            (record.*(f.member)).reset();
            return true;
        }
        typename T::value_type value{};
        if (!readJson(*it, value))
            return false;
        record.*(f.member) = std::move(value);
        return true;
    } else {
        return !missing && readJson(*it, record.*(f.member));
    }
}

template <StoredRecord R> bool readJson(const QJsonValue& v, R& out)
{
    if (!v.isObject())
        return false;
    const QJsonObject object = v.toObject();
    R record{};
    const bool ok = std::apply(
        [&](const auto&... fields) { return (readField(object, record, fields) && ...); }, R::fields());
    if (ok)
        out = std::move(record);
    return ok;
}

// --- reading straight from the text ----------------------------------------------------------------------
// The same strict reading from a JsonReader, without a document tree: each value reads as its QJsonValue
// would above. Keys a record does not have are skipped; of a key given twice the last one counts.

inline bool readJson(JsonReader& r, QString& out)
{
    return r.readSharedString(out);
}
inline bool readJson(JsonReader& r, bool& out)
{
    return r.readBool(out);
}
bool readJson(JsonReader& r, qint64& out);
bool readJson(JsonReader& r, double& out);
bool readJson(JsonReader& r, Date& out);
bool readJson(JsonReader& r, QUuid& out);
template <class T> bool readJson(JsonReader& r, std::vector<T>& out);
template <class T> bool readJson(JsonReader& r, RecordList<T>& out);
template <StoredRecord R> bool readJson(JsonReader& r, R& out);

// A record to read into: every field of it is read anew, so it is copied from one made once instead of
// made afresh, which would draw a new id and read the clock for values the reading replaces. Its lists
// are empty, so a copy allocates nothing.
template <class T> void emptyList(T&)
{}
template <class T> void emptyList(std::vector<T>& list)
{
    list = {};
}
template <StoredRecord R> const R& blankRecord()
{
    static const R blank = [] {
        R record{};
        std::apply([&](const auto&... fields) { (emptyList(record.*(fields.member)), ...); }, R::fields());
        return record;
    }();
    return blank;
}

template <StoredRecord R> bool readFields(JsonReader& r, R& record);

// Reads one element at the end of `list`; false, leaving the list as it was, when it cannot be read.
template <class T> bool readElement(JsonReader& r, std::vector<T>& list)
{
    if constexpr (StoredRecord<T>) {
        list.push_back(blankRecord<T>());
        if (readFields(r, list.back()))
            return true;
        list.pop_back();
        return false;
    } else {
        T item{};
        if (!readJson(r, item))
            return false;
        list.push_back(std::move(item));
        return true;
    }
}

template <class T> bool readJson(JsonReader& r, std::vector<T>& out)
{
    if (!r.enterArray())
        return false;
    std::vector<T> list;
    bool ok = true;
    while (r.nextElement()) {
        if (ok)
            ok = readElement(r, list);
        else
            r.skip();
    }
    if (ok) {
        // Growing by doubling leaves up to half of a long list's room unused for as long as it is held.
        list.shrink_to_fit();
        out = std::move(list);
    }
    return ok;
}
// Reads the elements up to the end of the array (or run) into pieces of a chunk's size, which a list takes
// as its chunks: no record is moved after it is read. False when one cannot be read; the rest is still
// checked.
template <class T> bool readChunks(JsonReader& r, std::vector<std::vector<T>>& chunks)
{
    std::vector<T> piece;
    bool ok = true;
    while (r.nextElement()) {
        if (!ok) {
            r.skip();
            continue;
        }
        if (piece.capacity() == 0)
            piece.reserve(RecordList<T>::chunkSize);
        ok = readElement(r, piece);
        if (piece.size() == RecordList<T>::chunkSize)
            chunks.push_back(std::exchange(piece, {}));
    }
    if (!ok)
        return false;
    if (!piece.empty()) {
        piece.shrink_to_fit();
        chunks.push_back(std::move(piece));
    }
    return true;
}

// A long list is cut into runs of records, each read on a thread of its own: a large profile's lists are
// most of its reading, which the window waits for at start-up. Runs of about one size, whichever list they
// are cut from, end at about the same time: the longest list is then not the last one read.
// Shorter lists are read whole: each run keeps a partly filled block of texts of its own.
constexpr qsizetype shortestRecordRun = 4 * 1024 * 1024;
constexpr int mostRecordRuns = 64;

template <class T>
bool readRuns(JsonReader& r, const QList<QByteArrayView>& runs, int depth,
              std::vector<std::vector<std::vector<T>>>& chunks)
{
    struct RunEnd {
        bool read = false;
        bool wellFormed = false;
    };
    std::vector<RunEnd> ends(size_t(runs.size()));
    const auto readRun = [&](size_t k) {
        JsonReader reader(runs[qsizetype(k)], depth, JsonReader::ElementRun{});
        ends[k].read = readChunks(reader, chunks[k]);
        ends[k].wellFormed = reader.finish();
    };
    // Each run is waited for before `ends` and `chunks` go.
    std::vector<std::future<void>> apart;
    apart.reserve(ends.size());
    for (size_t k = 1; k < ends.size(); ++k) {
        try {
            apart.push_back(std::async(std::launch::async, readRun, k));
        } catch (const std::system_error&) {
            // No thread to be had: read here.
            readRun(k);
        }
    }
    readRun(0);
    for (std::future<void>& run : apart)
        run.get();
    bool ok = true;
    for (const RunEnd& end : ends)
        ok = r.endRun(end.wellFormed) && end.read && ok;
    return ok;
}

template <class T> bool readJson(JsonReader& r, RecordList<T>& out)
{
    if (!r.enterArray())
        return false;
    const int depth = r.depth();
    const QList<QByteArrayView> runs = r.takeElementRuns(shortestRecordRun, mostRecordRuns);
    std::vector<std::vector<std::vector<T>>> chunks(size_t(std::max<qsizetype>(runs.size(), 1)));
    const bool ok = runs.isEmpty() ? readChunks(r, chunks[0]) : readRuns(r, runs, depth, chunks);
    if (!ok)
        return false;
    RecordList<T> list;
    for (std::vector<std::vector<T>>& run : chunks) {
        for (std::vector<T>& chunk : run)
            list.appendChunk(std::move(chunk));
    }
    out = std::move(list);
    return true;
}

// What became of one field of a record being read: null counts as absent.
enum class FieldRead : char { absent, read, failed };

// The keys of a record's fields, in their order.
template <class R> constexpr auto fieldKeys()
{
    return std::apply(
        [](const auto&... fields) {
            return std::array<std::string_view, sizeof...(fields)>{std::string_view(fields.key)...};
        },
        R::fields());
}

// The index of R's field named `key`, or the number of fields when none is. Keys mostly come in the order
// they are written, so the field after the one found last (`next`) is tried first; `next` moves on past a
// field found.
template <class R> size_t namedField(QByteArrayView key, size_t& next)
{
    static constexpr auto keys = fieldKeys<R>();
    constexpr size_t count = keys.size();
    for (size_t k = 0, i = next; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
        if (keys[i].size() == size_t(key.size()) &&
            std::char_traits<char>::compare(keys[i].data(), key.data(), keys[i].size()) == 0) {
            next = i + 1 == count ? 0 : i + 1;
            return i;
        }
    }
    return count;
}

// Reads the value of the member whose key the reader is at into the field of R of that name, through
// `read(field)`; false, with the value left to the caller, when no field has that name.
template <class R, size_t N, class Read>
bool readNamedField(JsonReader& r, std::array<FieldRead, N>& reads, size_t& next, Read&& read)
{
    static constexpr auto fields = R::fields();
    const size_t found = namedField<R>(r.key(), next);
    if (found == N)
        return false;
    return [&]<size_t... I>(std::index_sequence<I...>)
    {
        return ((found == I && (reads[I] = read(std::get<I>(fields)), true)) || ...);
    }
    (std::make_index_sequence<N>{});
}

template <class R, class T> FieldRead readField(JsonReader& r, R& record, const Field<R, T>& f)
{
    if (r.takeNull())
        return FieldRead::absent;
    if constexpr (IsOptional<T>::value) {
        typename T::value_type value{};
        if (!readJson(r, value))
            return FieldRead::failed;
        record.*(f.member) = std::move(value);
        return FieldRead::read;
    } else {
        return readJson(r, record.*(f.member)) ? FieldRead::read : FieldRead::failed;
    }
}

// A required field must have been read; an optional one read or absent, which leaves it empty.
template <class R, class T> bool finishField(R& record, const Field<R, T>& f, FieldRead read)
{
    if constexpr (IsOptional<T>::value) {
        if (read == FieldRead::absent)
            (record.*(f.member)).reset();
    } else if (read == FieldRead::absent) {
        return false;
    }
    return read != FieldRead::failed;
}

// Reads an object into `record`, a copy of blankRecord<R>(); false when it is not a record of R, after
// which the record is to be dropped.
template <StoredRecord R> bool readFields(JsonReader& r, R& record)
{
    if (!r.enterObject())
        return false;
    static constexpr auto fields = R::fields();
    constexpr size_t count = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
    std::array<FieldRead, count> reads{};
    size_t next = 0;
    while (r.nextKey()) {
        if (!readNamedField<R>(r, reads, next, [&](const auto& f) { return readField(r, record, f); }))
            r.skip();
    }
    return [&]<size_t... I>(std::index_sequence<I...>)
    {
        return (finishField(record, std::get<I>(fields), reads[I]) && ...);
    }
    (std::make_index_sequence<count>{});
}

template <StoredRecord R> bool readJson(JsonReader& r, R& out)
{
    R record = blankRecord<R>();
    if (!readFields(r, record))
        return false;
    out = std::move(record);
    return true;
}

// --- hashing, consistent with the records' field-wise equality -------------------------------------------

template <class T> size_t hashValue(const T& value, size_t seed);

template <class T> size_t hashValue(const std::optional<T>& value, size_t seed)
{
    seed = ::qHash(value.has_value(), seed);
    return value ? hashValue(*value, seed) : seed;
}

template <class T> size_t hashValue(const RecordList<T>& list, size_t seed)
{
    seed = ::qHash(list.size(), seed);
    for (const T& element : list)
        seed = hashValue(element, seed);
    return seed;
}

template <class T> size_t hashValue(const std::vector<T>& list, size_t seed)
{
    seed = ::qHash(list.size(), seed);
    for (const T& element : list)
        seed = hashValue(element, seed);
    return seed;
}

template <class T> size_t hashValue(const T& value, size_t seed)
{
    if constexpr (StoredRecord<T>) {
        std::apply([&](const auto&... fields) { ((seed = hashValue(value.*(fields.member), seed)), ...); },
                   T::fields());
        return seed;
    } else {
        using ::qHash;
        return QtPrivate::QHashCombine{}(seed, value);
    }
}

template <StoredRecord R> size_t qHash(const R& record, size_t seed = 0)
{
    return hashValue(record, seed);
}

} // namespace nomira
