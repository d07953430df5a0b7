#include "model/JsonCoding.h"

#include "util/Text.h"

#include <array>
#include <cctype>
#include <cmath>

namespace nomira {

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != u'-' : !isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g'))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

namespace {

// The canonical form as uuidFromText takes it, read from its bytes: the hex digits in pairs, in the order
// of the identifier's bytes (no pair straddles a dash).
std::optional<QUuid> uuidFromAscii(QByteArrayView text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::array<char, 16> bytes{};
    size_t n = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i++] != '-')
                return std::nullopt;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[n++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

bool readJson(const QJsonValue& v, qint64& out)
{
    if (!v.isDouble())
        return false;
    // A whole number only: Qt keeps integers exactly, and a fraction gives the fallback.
    const qint64 whole = v.toInteger(0);
    if (whole == 0 && v.toDouble() != 0.0)
        return false;
    out = whole;
    return true;
}

bool readJson(const QJsonValue& v, QUuid& out)
{
    if (!v.isString())
        return false;
    const auto uuid = uuidFromText(v.toString());
    if (!uuid)
        return false;
    out = *uuid;
    return true;
}

bool readJson(JsonReader& r, qint64& out)
{
    JsonReader::Number number;
    if (!r.readNumber(number))
        return false;
    if (number.whole) {
        out = number.integer;
        return true;
    }
    // A double that is a whole number within range, as QJsonValue::toInteger takes it.
    constexpr double limit = 9223372036854775808.0;
    if (std::trunc(number.value) != number.value || number.value < -limit || number.value >= limit)
        return false;
    out = qint64(number.value);
    return true;
}

bool readJson(JsonReader& r, double& out)
{
    JsonReader::Number number;
    if (!r.readNumber(number))
        return false;
    out = number.value;
    return true;
}

bool readJson(JsonReader& r, Date& out)
{
    return readJson(r, out.seconds);
}

bool readJson(JsonReader& r, QUuid& out)
{
    QByteArrayView ascii;
    QString text;
    if (!r.takeAsciiString(ascii) && !r.readString(text))
        return false;
    const auto uuid = ascii.isNull() ? uuidFromText(text) : uuidFromAscii(ascii);
    if (!uuid)
        return false;
    out = *uuid;
    return true;
}

} // namespace nomira
