#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace nomira {

// What a user typed into a number or date field, read the one way every field reads it. A text that is
// not read gives nothing, and the field keeps the value it had.

// A number in the locale's own digits, grouping and decimal sign ("1,234.5" in English, "1.234,5" in
// German), spaces around it ignored; where the locale groups with a space, any of the usual spaces
// groups. Values a record cannot hold exactly are refused: not-a-number, either infinity, and numbers of
// moneyLimit (10^13) and more in size, whose amounts a double cannot keep to the cent. "-0" reads as 0.
std::optional<double> readNumber(const QString& text, const QLocale& locale = QLocale());

// The pattern date fields show: the locale's numeric month, day and year and, withTime, its hour and
// minute (in QDateTime's format syntax, with plain spaces).
QString typedDatePattern(bool withTime, const QLocale& locale = QLocale());

// A date, or with withTime a date and time, typed in the locale's short numeric form, with or without
// leading zeros and with a four- or two-digit year (two digits are this century, 29 February included).
// The day period may be typed in any case, by its first letter, and with or without a space before it.
// In a field with time, a date alone keeps the current time and a time alone keeps the current day. The
// result is a valid local time: a time the clocks skip when they go forward is taken as that long after
// the day's start (02:30 becomes 03:30).
std::optional<QDateTime> readDateTime(const QString& text, const QDateTime& current, bool withTime,
                                      const QLocale& locale = QLocale());

} // namespace nomira
