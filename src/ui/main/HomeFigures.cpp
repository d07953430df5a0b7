/*
 * Gathers the home screen's figures for one moment from a profile. It collects triaged messages,
 * the local day's events ordered by start, overdue invoices, totals and a greeting. The lists hold
 * pointers into the profile's own collections.
 */
#include "main/HomeFigures.h"

#include "model/InvoiceRules.h"
#include "model/MoneyFigures.h"

#include <algorithm>

namespace nomira {

HomeFigures HomeFigures::compute(const Profile& profile, const QDateTime& now)
{
    HomeFigures figures;
    const QDateTime local = now.toLocalTime();
    for (const MailMessage& message : profile.messages) {
        // A message without triage is in neither list.
        if (!message.triage)
            continue;
        if (message.triage->importance > 3)
            figures.important.push_back(&message);
        if (message.triage->needsReply)
            figures.toAnswer.push_back(&message);
    }
    // A moment days away from now is on another local day whatever the zone does, and needs no conversion.
    constexpr double daysAway = 3 * 24 * 3600;
    const Date nowDate = Date::fromDateTime(now);
    // The bounds are strict, so an event exactly three days away is left out without a conversion.
    const Date earliest = nowDate.addingSeconds(-daysAway);
    const Date latest = nowDate.addingSeconds(daysAway);
    for (const CalEvent& event : profile.events) {
        if (event.start > earliest && event.start < latest &&
            event.start.toDateTime().toLocalTime().date() == local.date())
            figures.today.push_back(&event);
    }
    // A stable sort keeps the profile's order for events that start at the same moment.
    std::stable_sort(figures.today.begin(), figures.today.end(),
                     [](const CalEvent* a, const CalEvent* b) { return a->start < b->start; });
    for (const Invoice& invoice : profile.invoices) {
        if (InvoiceRules::isOverdue(invoice, nowDate))
            figures.overdue.push_back(&invoice);
    }
    figures.outstanding = InvoiceRules::outstanding(profile.invoices, profile.currency);
    figures.monthSpend = ExpenseList::spentInMonth(profile.expenses, now, profile.currency);
    // The local hour chooses the greeting: 11 gives morning, 12 to 17 afternoon, 18 and later
    // evening.
    const int hour = local.time().hour();
    const QString part = hour < 12   ? QStringLiteral("Good morning")
                         : hour < 18 ? QStringLiteral("Good afternoon")
                                     : QStringLiteral("Good evening");
    figures.greeting = part + QStringLiteral(", ") + profile.userName + u'.';
    return figures;
}

} // namespace nomira
