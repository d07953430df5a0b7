#pragma once

#include "model/Records.h"

#include <QDate>
#include <QStringList>

// The times a booking page offers, from the booking settings.
namespace nomira::BookingSlots {

// Calendar weekday numbers (1 = Sunday … 7 = Saturday) as the settings store them.
int weekdayNumber(const QDate& date);

// The whole-hour starting times ("09:00") offered on a weekday: none when the day is off or the hours
// are empty. The start hour is read as 0 to 23 and the end hour as 1 to 24, whatever is stored.
QStringList onWeekday(const BookingSettings& settings, int weekday);

} // namespace nomira::BookingSlots
