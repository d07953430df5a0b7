#include "model/JsonReader.h"

#include "util/Text.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nomira {

namespace {

// As deep as QJsonDocument nests.
constexpr int depthLimit = 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> exactPowersOfTen = [] {
    std::array<double, 23> powers{};
    double power = 1;
    for (double& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Reads the plain forms most numbers are written in, -?D+ and -?D+.D+, with few enough digits that the
// value comes out exactly as the general conversion gives it: a whole number of at most 18 digits fits
// 64 bits, and a fraction whose digits read as a whole number below 2^53, divided by a power of ten a
// double holds exactly, is the one correctly rounded quotient, as the conversion's result is. Anything else
// (a zero fraction too, for its sign) is left to the general conversion.
bool readPlainNumber(const char* from, const char* to, JsonReader::Number& out)
{
    const bool negative = from < to && *from == '-';
    const char* p = negative ? from + 1 : from;
    quint64 digits = 0;
    int count = 0;
    int fraction = -1;
    for (; p < to; ++p) {
        if (isDigit(*p)) {
            digits = digits * 10 + quint64(*p - '0');
            if (++count > 18)
                return false;
            if (fraction >= 0)
                ++fraction;
        } else if (*p == '.' && fraction < 0 && count > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || fraction == 0)
        return false;
    if (fraction < 0) {
        const qint64 integer = negative ? -qint64(digits) : qint64(digits);
        out = JsonReader::Number{true, integer, double(integer)};
        return true;
    }
    constexpr quint64 exactLimit = quint64(1) << 53;
    if (digits == 0 || digits > exactLimit || fraction >= int(exactPowersOfTen.size()))
        return false;
    const double value = double(digits) / exactPowersOfTen[size_t(fraction)];
    out = JsonReader::Number{false, 0, negative ? -value : value};
    return true;
}

// Where some bytes of a 64-byte block are, a bit each.
struct ByteBits {
    quint64 quotes = 0;
    quint64 backslashes = 0;
    quint64 opens = 0;
    quint64 closes = 0;
    quint64 commas = 0;
};

ByteBits bitsOf(const char* block)
{
    ByteBits bits;
#if defined(__SSE2__)
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        // '[' and '{' differ by one bit only, as do ']' and '}'; no other byte folds onto them.
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const auto where = [part](__m128i in, char c) {
            return quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(in, _mm_set1_epi8(c))))) << (16 * part);
        };
        bits.quotes |= where(bytes, '"');
        bits.backslashes |= where(bytes, '\\');
        bits.opens |= where(folded, '{');
        bits.closes |= where(folded, '}');
        bits.commas |= where(bytes, ',');
    }
#else
    for (int i = 0; i < 64; ++i) {
        const quint64 bit = quint64(1) << i;
        switch (block[i]) {
        case '"':
            bits.quotes |= bit;
            break;
        case '\\':
            bits.backslashes |= bit;
            break;
        case '[':
        case '{':
            bits.opens |= bit;
            break;
        case ']':
        case '}':
            bits.closes |= bit;
            break;
        case ',':
            bits.commas |= bit;
            break;
        default:
            break;
        }
    }
#endif
    return bits;
}

// Bit i set: an odd number of bits up to and including bit i are set.
quint64 prefixXor(quint64 bits)
{
    for (int shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

// The brackets and commas of JSON text that lie outside strings, 64 bytes at a time, as bits: a container's
// end is found without looking at each byte in turn.
class StructureBlocks {
public:
    StructureBlocks(const char* from, const char* end) : m_at(from), m_end(end) {}

    // Takes the next block; false past the end.
    bool next()
    {
        if (m_at >= m_end)
            return false;
        m_start = m_at;
        const char* block = m_at;
        // The last few bytes are read from a copy; what pads them out is nothing JSON gives a meaning.
        std::array<char, 64> last{};
        if (m_end - m_at < 64) {
            std::memcpy(last.data(), m_at, size_t(m_end - m_at));
            block = last.data();
            m_at = m_end;
        } else {
            m_at += 64;
        }
        const ByteBits bits = bitsOf(block);
        const quint64 quotes = bits.quotes & ~escaped(bits.backslashes);
        // From an opening quote up to its closing one.
        const quint64 inString = prefixXor(quotes) ^ m_stringGoesOn;
        m_stringGoesOn = quint64(0) - (inString >> 63);
        opens = bits.opens & ~inString;
        closes = bits.closes & ~inString;
        commas = bits.commas & ~inString;
        return true;
    }

    const char* start() const { return m_start; }

    quint64 opens = 0;
    quint64 closes = 0;
    quint64 commas = 0;

private:
    // The bytes a backslash escapes. Backslashes are rare, so they are followed one by one.
    quint64 escaped(quint64 backslashes)
    {
        quint64 bits = std::exchange(m_firstEscaped, 0);
        while (backslashes) {
            const int at = std::countr_zero(backslashes);
            backslashes &= backslashes - 1;
            if (bits >> at & 1)
                continue;
            if (at == 63)
                m_firstEscaped = 1;
            else
                bits |= quint64(1) << (at + 1);
        }
        return bits;
    }

    const char* m_at;
    const char* m_end;
    const char* m_start = nullptr;
    // The next block starts with an escaped byte, or inside a string.
    quint64 m_firstEscaped = 0;
    quint64 m_stringGoesOn = 0;
};

// The closing bracket of the container opened just before `from`; null when it has none before `end`. With
// `cuts`, also the commas between its own elements met first at or after every `cutEvery` bytes.
const char* containerClose(const char* from, const char* end, qsizetype cutEvery = 0,
                           std::vector<const char*>* cuts = nullptr)
{
    StructureBlocks blocks(from, end);
    qsizetype depth = 1;
    const char* nextCut = cuts ? from + std::min(cutEvery, qsizetype(end - from)) : end;
    while (blocks.next()) {
        const int closing = std::popcount(blocks.closes);
        const bool cutting = nextCut - blocks.start() < 64;
        if (closing < depth && !cutting) {
            depth += std::popcount(blocks.opens) - closing;
            continue;
        }
        quint64 marks = blocks.opens | blocks.closes | (cutting ? blocks.commas : 0);
        while (marks) {
            const int at = std::countr_zero(marks);
            marks &= marks - 1;
            const char* mark = blocks.start() + at;
            if (blocks.opens >> at & 1) {
                ++depth;
            } else if (blocks.closes >> at & 1) {
                if (--depth == 0)
                    return mark;
            } else if (depth == 1 && mark >= nextCut) {
                cuts->push_back(mark);
                nextCut = mark + std::min(cutEvery, qsizetype(end - mark));
            }
        }
    }
    return nullptr;
}

} // namespace

JsonReader::JsonReader(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size())
{
    if (text.size() > 3 && text.startsWith("\xef\xbb\xbf"))
        m_at += 3;
}

JsonReader::JsonReader(QByteArrayView container, int depth)
    : m_at(container.data()), m_end(container.data() + container.size()), m_depth(depth), m_outerDepth(depth)
{}

JsonReader::JsonReader(QByteArrayView run, int depth, ElementRun)
    : m_at(run.data()), m_end(run.data() + run.size()), m_depth(depth), m_outerDepth(depth - 1),
      m_first(true), m_runDepth(depth)
{}

bool JsonReader::fail()
{
    m_failed = true;
    m_at = m_end;
    return false;
}

void JsonReader::skipSpace()
{
    while (m_at < m_end && isSpace(*m_at))
        ++m_at;
}

JsonReader::Kind JsonReader::peek()
{
    skipSpace();
    if (m_failed || (m_at == m_end && !fail()))
        return Kind::malformed;
    switch (*m_at) {
    case '"':
        return Kind::string;
    case '{':
        return Kind::object;
    case '[':
        return Kind::array;
    case 't':
    case 'f':
        return Kind::boolean;
    case 'n':
        return Kind::null;
    case ',':
    case ']':
    case '}':
        fail();
        return Kind::malformed;
    default:
        // Whatever else starts a value is read as a number, which decides.
        return Kind::number;
    }
}

bool JsonReader::readString(QString& out)
{
    if (peek() != Kind::string) {
        skip();
        return false;
    }
    return scanString(&out);
}

bool JsonReader::readSharedString(QString& out)
{
    if (peek() != Kind::string) {
        skip();
        return false;
    }
    return scanString(&out, Text::shared);
}

bool JsonReader::takeAsciiString(QByteArrayView& out)
{
    if (peek() != Kind::string)
        return false;
    const char* start = m_at + 1;
    const char* p = start;
    while (p < m_end && *p != '"' && *p != '\\' && uchar(*p) < 0x80)
        ++p;
    if (p == m_end || *p != '"')
        return false;
    out = QByteArrayView(start, p);
    m_at = p + 1;
    return valueMayEnd();
}

bool JsonReader::readBool(bool& out)
{
    if (peek() != Kind::boolean) {
        skip();
        return false;
    }
    const QByteArrayView literal = *m_at == 't' ? QByteArrayView("true") : QByteArrayView("false");
    if (!QByteArrayView(m_at, m_end).startsWith(literal))
        return fail();
    m_at += literal.size();
    out = literal.size() == 4;
    return true;
}

bool JsonReader::takeNull()
{
    if (peek() != Kind::null)
        return false;
    if (!QByteArrayView(m_at, m_end).startsWith("null"))
        return fail();
    m_at += 4;
    return true;
}

bool JsonReader::readNumber(Number& out)
{
    if (peek() != Kind::number) {
        skip();
        return false;
    }
    const char* start = m_at;
    bool whole = true;
    if (m_at < m_end && *m_at == '-')
        ++m_at;
    if (m_at < m_end && *m_at == '0') {
        ++m_at;
    } else {
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && *m_at == '.') {
        ++m_at;
        while (m_at < m_end && isDigit(*m_at)) {
            whole = false;
            ++m_at;
        }
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
        whole = false;
        ++m_at;
        if (m_at < m_end && (*m_at == '-' || *m_at == '+'))
            ++m_at;
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (!valueMayEnd())
        return false;
    if (readPlainNumber(start, m_at, out))
        return true;
    // The same conversions as QJsonDocument's, so the same texts are numbers and give the same values.
    const QByteArray text = QByteArray::fromRawData(start, m_at - start);
    bool ok = false;
    if (whole) {
        const qint64 integer = text.toLongLong(&ok);
        if (ok) {
            out = Number{true, integer, double(integer)};
            return true;
        }
    }
    const double value = text.toDouble(&ok);
    if (!ok)
        return fail();
    out = Number{false, 0, value};
    return true;
}

void JsonReader::skip()
{
    switch (peek()) {
    case Kind::string:
        scanString(nullptr);
        break;
    case Kind::number: {
        Number number;
        readNumber(number);
        break;
    }
    case Kind::boolean: {
        bool value;
        readBool(value);
        break;
    }
    case Kind::null:
        takeNull();
        break;
    case Kind::object:
        enterObject();
        while (nextKey())
            skip();
        break;
    case Kind::array:
        enterArray();
        while (nextElement())
            skip();
        break;
    case Kind::malformed:
        break;
    }
}

QByteArrayView JsonReader::takeContainerText()
{
    const Kind kind = peek();
    if (kind != Kind::array && kind != Kind::object) {
        skip();
        fail();
        return {};
    }
    // Only brackets outside strings count; the container's own reader checks all the rest.
    const char* close = containerClose(m_at + 1, m_end);
    if (!close) {
        fail();
        return {};
    }
    return QByteArrayView(std::exchange(m_at, close + 1), close + 1);
}

QList<QByteArrayView> JsonReader::takeElementRuns(qsizetype shortest, int most)
{
    const qsizetype left = m_end - m_at;
    const qsizetype length = std::max(shortest, left / std::max(most, 1));
    if (m_failed || !m_first || left < 2 * length)
        return {};
    std::vector<const char*> cuts;
    const char* close = containerClose(m_at, m_end, length, &cuts);
    // Read here, where what is wrong is found as the reading goes.
    if (!close || *close != ']' || cuts.empty())
        return {};
    QList<QByteArrayView> runs;
    runs.reserve(qsizetype(cuts.size()) + 1);
    for (const char* cut : cuts) {
        runs.append(QByteArrayView(m_at, cut));
        m_at = cut + 1;
    }
    runs.append(QByteArrayView(m_at, close));
    m_at = close;
    this->close();
    return runs;
}

bool JsonReader::valueMayEnd()
{
    // Only the last element of a run ends where the text does; any other value is followed by more.
    return m_at < m_end || (m_runDepth != 0 && m_depth == m_runDepth) || fail();
}

bool JsonReader::endRun(bool wellFormed)
{
    return wellFormed || fail();
}

bool JsonReader::enter(Kind kind)
{
    if (peek() != kind) {
        skip();
        return false;
    }
    if (++m_depth > depthLimit)
        return fail();
    ++m_at;
    m_first = true;
    return true;
}

bool JsonReader::close()
{
    ++m_at;
    m_first = false;
    --m_depth;
    return false;
}

bool JsonReader::enterObject()
{
    return enter(Kind::object);
}

bool JsonReader::nextKey()
{
    skipSpace();
    if (m_failed || m_at == m_end)
        return fail();
    if (*m_at == '}')
        return close();
    if (!std::exchange(m_first, false)) {
        if (*m_at != ',')
            return fail();
        ++m_at;
        skipSpace();
    }
    if (m_at == m_end || *m_at != '"' || !scanKey())
        return fail();
    skipSpace();
    if (m_at == m_end || *m_at != ':')
        return fail();
    ++m_at;
    return true;
}

bool JsonReader::enterArray()
{
    return enter(Kind::array);
}

bool JsonReader::nextElement()
{
    skipSpace();
    if (m_failed)
        return fail();
    if (m_at == m_end) {
        // A run ends after an element, and holds one at least.
        if (m_depth != m_runDepth || m_first)
            return fail();
        --m_depth;
        return false;
    }
    if (*m_at == ']')
        return close();
    if (!std::exchange(m_first, false)) {
        if (*m_at != ',')
            return fail();
        ++m_at;
    }
    return true;
}

bool JsonReader::finish()
{
    skipSpace();
    return !m_failed && m_depth == m_outerDepth && m_at == m_end;
}

bool JsonReader::decode(QStringDecoder& decoder, const char* from, const char* to, bool ascii, QString& out)
{
    // Plain ASCII needs no checking and reads the same as Latin-1, which widens faster.
    if (ascii) {
        out += QLatin1StringView(from, to);
        return true;
    }
    out += decoder.decode(QByteArrayView(from, to));
    return !decoder.hasError() || fail();
}

bool JsonReader::scanKey()
{
    // Plain ASCII keys, like every key the application writes, are looked at in place.
    const char* start = m_at + 1;
    const char* p = start;
    while (p < m_end && *p != '"' && *p != '\\' && uchar(*p) < 0x80)
        ++p;
    if (p < m_end && *p == '"') {
        m_key = QByteArrayView(start, p);
        m_at = p + 1;
        return m_at < m_end || fail();
    }
    m_scratch.clear();
    if (!scanString(&m_scratch, Text::key))
        return false;
    m_keyBuffer = m_scratch.toUtf8();
    m_key = m_keyBuffer;
    return true;
}

bool JsonReader::decodePooled(const char* from, const char* to, bool ascii, QString& out)
{
    const qsizetype bytes = to - from;
    QChar* at = m_pool.reserve(ascii ? bytes : m_utf8DroppingMark.requiredSpace(bytes));
    if (ascii) {
        for (qsizetype i = 0; i < bytes; ++i)
            at[i] = QChar(uchar(from[i]));
        out = m_pool.take(bytes);
        return true;
    }
    const QChar* end = m_utf8DroppingMark.appendToBuffer(at, QByteArrayView(from, to));
    if (m_utf8DroppingMark.hasError())
        return fail();
    // A text of nothing but a byte order mark.
    out = end == at ? QString() : m_pool.take(end - at);
    return true;
}

bool JsonReader::takeShared(const char* from, const char* to, bool ascii, QString& out)
{
    if (from == to) {
        out = QString();
        return true;
    }
    const QByteArrayView bytes(from, to);
    if (const QString* kept = m_recent.find(bytes)) {
        out = *kept;
        return true;
    }
    if (!decodePooled(from, to, ascii, out))
        return false;
    m_recent.keep(bytes, out);
    return true;
}

bool JsonReader::scanString(QString* out, Text kind)
{
    // A text for the pool with escapes in it is put together in the scratch string first.
    const bool pooled = kind == Text::shared;
    QString& text = out && !pooled ? *out : m_scratch;
    text.clear();
    const char* start = ++m_at;
    for (;;) {
        const char* run = m_at;
        uchar bits = 0;
        while (m_at < m_end && *m_at != '"' && *m_at != '\\')
            bits |= uchar(*m_at++);
        if (m_at == m_end)
            return fail();
        const bool ascii = bits < 0x80;
        const bool whole = run == start && *m_at == '"' && kind != Text::key;
        if (whole && pooled) {
            const bool read = m_at - run <= RecentTexts::longest ? takeShared(run, m_at, ascii, *out)
                                                                 : decodePooled(run, m_at, ascii, *out);
            if (!read)
                return false;
            ++m_at;
            return valueMayEnd();
        }
        if (run != m_at && !decode(whole ? m_utf8DroppingMark : m_utf8, run, m_at, ascii, text))
            return false;
        if (*m_at == '"')
            break;
        // An escape; one QJsonDocument does not know stands for the character itself.
        if (++m_at == m_end)
            return fail();
        const char escaped = *m_at++;
        switch (escaped) {
        case 'b':
            text += QChar(0x8);
            break;
        case 'f':
            text += QChar(0xc);
            break;
        case 'n':
            text += QChar(0xa);
            break;
        case 'r':
            text += QChar(0xd);
            break;
        case 't':
            text += QChar(0x9);
            break;
        case 'u': {
            if (m_end - m_at < 4)
                return fail();
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigitValue(*m_at++);
                if (digit < 0)
                    return fail();
                unit = char16_t(unit << 4 | digit);
            }
            text += QChar(unit);
            break;
        }
        default:
            text += QChar(uchar(escaped));
            break;
        }
    }
    ++m_at;
    if (pooled)
        *out = m_pool.copy(text);
    return valueMayEnd();
}

} // namespace nomira
