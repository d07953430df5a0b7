#pragma once

#include "model/Profile.h"

#include <QDateTime>

namespace nomira {

// What the dashboard shows, derived from the profile at one instant in the user's calendar.
struct HomeFigures {
    std::vector<const MailMessage*> important; // rated above 3, stored order
    std::vector<const MailMessage*> toAnswer;  // rated as needing a reply
    std::vector<const CalEvent*> today;        // starting today, earliest first
    std::vector<const Invoice*> overdue;       // sent and past due
    double outstanding = 0;                    // total of every sent invoice
    double monthSpend = 0;                     // expenses of this calendar month
    QString greeting;

    static HomeFigures compute(const Profile& profile, const QDateTime& now);
};

} // namespace nomira
