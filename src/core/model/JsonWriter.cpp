/*
 * Builds compact JSON in a QByteArray whose size is the room already allocated, while m_used
 * counts the bytes written so far. Every write asks room() for space, and room() calls grow() when
 * the buffer is full. With a sink, grow() passes the written bytes to the sink and reuses the
 * buffer from its start; without one, it enlarges the buffer. Keys and values call separate()
 * first and then set m_needComma, so commas fall only between members.
 */
#include "model/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nomira {

JsonWriter::JsonWriter(qsizetype reserve)
{
    // With m_used at zero, the whole reserve is writable room; take() later cuts the array back to
    // what was written.
    m_out.resize(reserve);
}

JsonWriter::JsonWriter(QByteArray buffer, qsizetype start) : m_out(std::move(buffer)), m_used(start)
{
    // A buffer another array shares would be copied, into more room than it had, at every use.
    if (!m_out.isDetached())
        m_out = QByteArray();
    // Resizing up to the capacity turns all the allocated room into writable bytes without
    // reallocating, and the max keeps the first start bytes inside the array.
    m_out.resize(std::max(m_out.capacity(), start));
}

JsonWriter::JsonWriter(QByteArray buffer, qsizetype partLength, Sink sink) : JsonWriter(std::move(buffer), 0)
{
    m_sink = std::move(sink);
    if (m_out.size() < partLength)
        m_out.resize(partLength);
}

// For example, without a sink, a 4096-byte buffer with 4000 bytes used and 200 wanted grows to
// max(8192, 4200, 4096) = 8192 bytes.
void JsonWriter::grow(qsizetype count)
{
    // The sink empties a full buffer, which is then reused; only a single write larger than the
    // whole buffer still enlarges it.
    if (m_sink && m_used > 0) {
        m_sink(m_out.data(), m_used);
        m_used = 0;
        if (count <= m_out.size())
            return;
    }
    // Doubling keeps appends amortised constant; resize leaves the new bytes unwritten, so it costs no fill.
    m_out.resize(std::max({m_out.size() * 2, m_used + count, qsizetype(4096)}));
}

QByteArray JsonWriter::finish()
{
    // The sink is called without a check, so bytes may be left here only in a writer made with
    // one; the array returns at its full room, ready for the next writer.
    if (m_used > 0)
        m_sink(m_out.data(), m_used);
    m_used = 0;
    return std::move(m_out);
}

QByteArray JsonWriter::take()
{
    // The truncated array holds exactly the kept start plus what was written.
    m_out.truncate(m_used);
    m_used = 0;
    return std::move(m_out);
}

void JsonWriter::key(const char* name)
{
    separate();
    const auto length = qsizetype(std::strlen(name));
    // Three bytes beyond the name cover its two quotes and the colon, reserved in one call so the
    // pointer stays valid for the whole key.
    char* out = room(length + 3);
    *out++ = '"';
    std::memcpy(out, name, size_t(length));
    out += length;
    *out++ = '"';
    *out = ':';
    m_used += length + 3;
    m_needComma = false;
}

void JsonWriter::key(const QString& name)
{
    separate();
    appendString(QStringView(name));
    put(':');
    m_needComma = false;
}

void JsonWriter::value(const QString& text)
{
    separate();
    appendString(QStringView(text));
    m_needComma = true;
}

void JsonWriter::value(bool flag)
{
    separate();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
    m_needComma = true;
}

void JsonWriter::value(qint64 number)
{
    separate();
    // 24 bytes cover the longest 64-bit integer, "-9223372036854775808", which has 20 characters.
    char* out = room(24);
    m_used += std::to_chars(out, out + 24, number).ptr - out;
    m_needComma = true;
}

void JsonWriter::value(const QUuid& uuid)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    separate();
    const auto hexDigits = [](char* out, quint64 number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number >>= 4)
            out[i] = hex[number & 0xf];
        return out + digits;
    };
    // The eight bytes of data4 are folded most significant first, so the top 16 bits give the
    // fourth group and the low 48 bits give the last twelve digits.
    quint64 tail = 0;
    for (const uchar byte : uuid.data4)
        tail = tail << 8 | byte;
    char* out = room(38);
    *out++ = '"';
    out = hexDigits(out, uuid.data1, 8);
    *out++ = '-';
    out = hexDigits(out, uuid.data2, 4);
    *out++ = '-';
    out = hexDigits(out, uuid.data3, 4);
    *out++ = '-';
    out = hexDigits(out, tail >> 48, 4);
    *out++ = '-';
    out = hexDigits(out, tail & 0xffff'ffff'ffffULL, 12);
    *out = '"';
    m_used += 38;
    m_needComma = true;
}

bool JsonWriter::value(double number)
{
    // The check comes before separate(), so a rejected number writes no comma.
    if (!std::isfinite(number))
        return false;
    separate();
    // Shortest text that reads back to the same double; a signed zero is written "0", as it reads back.
    char* out = room(32);
    // Adding 0.0 turns -0.0 into +0.0.
    m_used += std::to_chars(out, out + 32, number + 0.0).ptr - out;
    m_needComma = true;
    return true;
}

void JsonWriter::appendString(QStringView text)
{
    // Plain ASCII, the bulk of any profile, is copied without a temporary UTF-8 array.
    qsizetype i = 0;
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    // Any non-ASCII unit, control character, quote or backslash sends the whole text through the
    // UTF-8 path, which escapes it.
    while (i < size && units[i] < 0x80 && units[i] >= 0x20 && units[i] != u'"' && units[i] != u'\\')
        ++i;
    if (i < size) {
        appendString(QByteArrayView(text.toUtf8()));
        return;
    }
    char* out = room(size + 2);
    *out++ = '"';
    for (qsizetype k = 0; k < size; ++k)
        *out++ = char(units[k]);
    *out = '"';
    m_used += size + 2;
}

void JsonWriter::appendString(QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    put('"');
    qsizetype runStart = 0;
    // A reader takes a byte order mark that opens a text as an encoding mark and drops it: escaped, it
    // stays a character of the text.
    if (utf8.startsWith("\xef\xbb\xbf")) {
        put("\\ufeff", 6);
        runStart = 3;
    }
    // Bytes that need no escape, including every byte of a multi-byte UTF-8 sequence, build up as
    // a run that a single put copies.
    for (qsizetype i = runStart; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        put(utf8.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            put("\\\"", 2);
            break;
        case '\\':
            put("\\\\", 2);
            break;
        case '\n':
            put("\\n", 2);
            break;
        case '\r':
            put("\\r", 2);
            break;
        case '\t':
            put("\\t", 2);
            break;
        case '\b':
            put("\\b", 2);
            break;
        case '\f':
            put("\\f", 2);
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            put(escaped, 6);
        }
        }
    }
    put(utf8.data() + runStart, utf8.size() - runStart);
    put('"');
}

} // namespace nomira
