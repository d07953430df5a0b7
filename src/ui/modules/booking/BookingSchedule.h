#pragma once

#include "model/Records.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <vector>

namespace nomira::BookingSchedule {

// One column of the preview: the weekday as the locale abbreviates it, the day of the month and at most
// three slots.
struct Day {
    QString weekday;
    int dayOfMonth = 0;
    QStringList slots;

    bool operator==(const Day&) const = default;
};

// The five days from `now`'s own date on, in local time, whatever the first day of the week.
std::vector<Day> previewDays(const BookingSettings& settings, const QDateTime& now, const QLocale& locale);

// The call lengths the editor offers, in minutes.
const std::vector<qint64>& lengthChoices();
// The weekdays in the editor's order, Monday first, with their fixed abbreviations.
struct DayChoice {
    int number;
    QString name;
};
const std::vector<DayChoice>& dayChoices();

} // namespace nomira::BookingSchedule
