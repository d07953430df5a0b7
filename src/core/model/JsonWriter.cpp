#include "model/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace nomira {

JsonWriter::JsonWriter(qsizetype reserve)
{
    m_out.reserve(reserve);
}

void JsonWriter::separate()
{
    if (m_needComma)
        m_out.append(',');
}

void JsonWriter::beginObject()
{
    separate();
    m_out.append('{');
    m_needComma = false;
}

void JsonWriter::endObject()
{
    m_out.append('}');
    m_needComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    m_out.append('[');
    m_needComma = false;
}

void JsonWriter::endArray()
{
    m_out.append(']');
    m_needComma = true;
}

void JsonWriter::key(const char* name)
{
    separate();
    appendString(QByteArrayView(name));
    m_out.append(':');
    m_needComma = false;
}

void JsonWriter::key(const QString& name)
{
    separate();
    appendString(QStringView(name));
    m_out.append(':');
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
    m_out.append(flag ? "true" : "false");
    m_needComma = true;
}

void JsonWriter::value(qint64 number)
{
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr - buffer);
    m_needComma = true;
}

void JsonWriter::value(const QUuid& uuid)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    separate();
    const QByteArray raw = uuid.toRfc4122();
    char text[38];
    char* out = text;
    *out++ = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        const auto byte = static_cast<unsigned char>(raw[i]);
        *out++ = hex[byte >> 4];
        *out++ = hex[byte & 0xf];
    }
    *out++ = '"';
    m_out.append(text, out - text);
    m_needComma = true;
}

bool JsonWriter::value(double number)
{
    if (!std::isfinite(number))
        return false;
    separate();
    char buffer[32];
    // Shortest text that reads back to the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr - buffer);
    m_needComma = true;
    return true;
}

void JsonWriter::appendString(QStringView text)
{
    // Plain ASCII, the bulk of any profile, is copied without a temporary UTF-8 array.
    qsizetype i = 0;
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    while (i < size && units[i] < 0x80 && units[i] >= 0x20 && units[i] != u'"' && units[i] != u'\\')
        ++i;
    if (i < size) {
        appendString(QByteArrayView(text.toUtf8()));
        return;
    }
    const qsizetype start = m_out.size();
    m_out.resize(start + size + 2);
    char* out = m_out.data() + start;
    *out++ = '"';
    for (qsizetype k = 0; k < size; ++k)
        *out++ = char(units[k]);
    *out = '"';
}

void JsonWriter::appendString(QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    m_out.append('"');
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_out.append(utf8.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        default:
            m_out.append("\\u00");
            m_out.append(hex[c >> 4]);
            m_out.append(hex[c & 0xf]);
        }
    }
    m_out.append(utf8.data() + runStart, utf8.size() - runStart);
    m_out.append('"');
}

} // namespace nomira
