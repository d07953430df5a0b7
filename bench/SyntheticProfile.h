#pragma once

#include "model/Profile.h"

namespace nomira::bench {

// A profile whose JSON is about `targetBytes` long, spread over the lists a busy user fills.
inline Profile syntheticProfile(qsizetype targetBytes)
{
    Profile profile;
    profile.userName = QStringLiteral("Mira Okafor");
    profile.business = QStringLiteral("Brand strategy for small food makers");
    const QString body =
        QStringLiteral("Hello Mira, could you send me a quote for the spring workshop? ").repeated(20);
    for (int i = 0; profile.toJson()->size() < targetBytes; ++i) {
        for (int j = 0; j < 20; ++j) {
            const int n = i * 20 + j;
            profile.contacts.push_back(Contact{.name = QStringLiteral("Client %1").arg(n),
                                               .company = QStringLiteral("Company %1").arg(n),
                                               .email = QStringLiteral("client%1@example.com").arg(n)});
            profile.events.push_back(CalEvent{.title = QStringLiteral("Meeting %1").arg(n)});
            profile.expenses.push_back(
                Expense{.vendor = QStringLiteral("Vendor %1").arg(n), .amount = 12.5 + n});
            profile.invoices.push_back(
                Invoice{.number = QStringLiteral("INV-%1").arg(n, 4, 10, QLatin1Char('0')),
                        .clientName = QStringLiteral("Client %1").arg(n)});
            profile.ledger.push_back(
                LedgerEntry{.description = QStringLiteral("Entry %1").arg(n), .amount = -3.25});
            if (n < 40)
                profile.messages.push_back(MailMessage{.uid = n,
                                                       .from = QStringLiteral("a@example.com"),
                                                       .subject = QStringLiteral("Quote"),
                                                       .body = body});
        }
    }
    return profile;
}

} // namespace nomira::bench
