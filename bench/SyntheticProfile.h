#pragma once

#include "model/Profile.h"

#include <QLocale>

#include <algorithm>

namespace nomira::bench {

// A profile whose JSON is about `targetBytes` long, spread over the lists a busy user fills and over four
// years ending now, like a real one: events, expenses, invoices and ledger entries evenly over the years,
// invoices linked to their clients and mostly paid, the 40 newest messages over the last three weeks.
inline Profile syntheticProfile(qsizetype targetBytes)
{
    constexpr double day = 24 * 3600;
    constexpr double fourYears = 4 * 365 * day;
    const Date start = Date::now().addingSeconds(-fourYears);
    const QLocale c = QLocale::c();

    Profile profile;
    profile.userName = QStringLiteral("Mira Okafor");
    profile.business = QStringLiteral("Brand strategy for small food makers");
    const QString body =
        QStringLiteral("Hello Mira, could you send me a quote for the spring workshop? ").repeated(20);
    // The 40 newest messages, one every half day up to now.
    for (int n = 0; n < 40; ++n) {
        const QDateTime received = Date::now().addingSeconds(-(40 - n) * day / 2).toDateTime().toUTC();
        profile.messages.push_back(
            MailMessage{.uid = n,
                        .from = QStringLiteral("a@example.com"),
                        .subject = QStringLiteral("Quote"),
                        .date = c.toString(received, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss +0000")),
                        .body = body});
    }
    // The JSON is measured again after half the rounds it still seems to need, so a large profile is not
    // encoded once per round and still stops at the first round that reaches the target.
    const qsizetype messagesOnly = profile.toJson()->size();
    for (int i = 0, measureAt = 0;; ++i) {
        if (i == measureAt) {
            const qsizetype measured = profile.toJson()->size();
            if (measured >= targetBytes)
                break;
            const qsizetype perRound = i > 0 ? std::max<qsizetype>(1, (measured - messagesOnly) / i) : 0;
            measureAt =
                i + (perRound > 0 ? int(std::max<qsizetype>(1, (targetBytes - measured) / perRound / 2)) : 1);
        }
        for (int j = 0; j < 20; ++j) {
            const int n = i * 20 + j;
            Contact contact{.name = QStringLiteral("Client %1").arg(n),
                            .company = QStringLiteral("Company %1").arg(n),
                            .email = QStringLiteral("client%1@example.com").arg(n)};
            profile.events.push_back(CalEvent{.title = QStringLiteral("Meeting %1").arg(n)});
            profile.expenses.push_back(
                Expense{.vendor = QStringLiteral("Vendor %1").arg(n), .amount = 12.5 + n});
            Invoice invoice{.number = QStringLiteral("INV-%1").arg(n, 4, 10, QLatin1Char('0')),
                            .contactID = contact.id,
                            .clientName = contact.name};
            invoice.items = {LineItem{.desc = QStringLiteral("Workshop"), .qty = 1, .unitPrice = 400.0 + n}};
            invoice.status = n % 10 == 0 ? InvoiceStatus::sent : InvoiceStatus::paid;
            profile.invoices.push_back(invoice);
            profile.contacts.push_back(contact);
            profile.ledger.push_back(
                LedgerEntry{.description = QStringLiteral("Entry %1").arg(n), .amount = -3.25});
        }
    }
    // Dated once the count is known: evenly over the four years, the n-th of each list on the same day.
    const size_t count = profile.events.size();
    for (size_t n = 0; n < count; ++n) {
        const Date when = start.addingSeconds((double(n) + 0.5) * fourYears / double(count));
        profile.events[n].start = when;
        profile.events[n].end = when.addingSeconds(3600);
        profile.expenses[n].date = when;
        profile.ledger[n].date = when;
        Invoice& invoice = profile.invoices[n];
        invoice.issued = when;
        invoice.due = when.addingSeconds(30 * day);
        if (invoice.status == InvoiceStatus::paid)
            invoice.paidAt = invoice.due;
    }
    return profile;
}

} // namespace nomira::bench
