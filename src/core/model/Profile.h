#pragma once

#include "model/MailRecords.h"
#include "model/Modules.h"
#include "model/Records.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <vector>

namespace nomira {

// The one document that holds everything the application keeps about the user.
struct Profile {
    bool setupComplete = false;
    QString userName;
    QString business;
    QString currency = QStringLiteral("USD");
    std::vector<Module> enabledModules;
    PermissionMap permissions;
    MailAccount mail;
    QString aiModel = QStringLiteral("nomira");
    std::vector<MailMessage> messages;
    std::optional<Date> lastMailSync;
    RecordList<Contact> contacts;
    RecordList<CalEvent> events;
    RecordList<Expense> expenses;
    RecordList<BudgetEnvelope> budgets;
    RecordList<Invoice> invoices;
    RecordList<LedgerEntry> ledger;
    RecordList<Campaign> campaigns;
    RecordList<Prospect> prospects;
    AcquisitionSearch acquisition;
    RecordList<CopyDoc> docs;
    BookingSettings booking;
    RecordList<CallRoom> rooms;
    qint64 invoiceSeq = 1;
    std::optional<Date> lastAccountSync;
    bool bookingPublished = false;

    // The document as compact JSON, keys in field order; no value when a number in it has no JSON form.
    std::optional<QByteArray> toJson() const;

    // Reads key by key: a key that is absent, null or unreadable keeps its default. No value only when the
    // text is not JSON or its top level is not an object. `fellBack` receives the keys whose stored value
    // was present but could not be read, so the caller can keep the original.
    static std::optional<Profile> fromJson(QByteArrayView json, QStringList* fellBack = nullptr);

    static constexpr auto fields()
    {
        return std::tuple{field("setupComplete", &Profile::setupComplete),
                          field("userName", &Profile::userName),
                          field("business", &Profile::business),
                          field("currency", &Profile::currency),
                          field("enabledModules", &Profile::enabledModules),
                          field("permissions", &Profile::permissions),
                          field("mail", &Profile::mail),
                          field("aiModel", &Profile::aiModel),
                          field("messages", &Profile::messages),
                          field("lastMailSync", &Profile::lastMailSync),
                          field("contacts", &Profile::contacts),
                          field("events", &Profile::events),
                          field("expenses", &Profile::expenses),
                          field("budgets", &Profile::budgets),
                          field("invoices", &Profile::invoices),
                          field("ledger", &Profile::ledger),
                          field("campaigns", &Profile::campaigns),
                          field("prospects", &Profile::prospects),
                          field("acquisition", &Profile::acquisition),
                          field("docs", &Profile::docs),
                          field("booking", &Profile::booking),
                          field("rooms", &Profile::rooms),
                          field("invoiceSeq", &Profile::invoiceSeq),
                          field("lastAccountSync", &Profile::lastAccountSync),
                          field("bookingPublished", &Profile::bookingPublished)};
    }
};

bool writeJson(JsonWriter& w, Module module);
bool readJson(JsonReader& r, Module& out);
bool writeJson(JsonWriter& w, const PermissionMap& permissions);
// An object is read key by key: a level that cannot be read counts as off, so an unreadable value never
// loosens what the user chose.
bool readJson(JsonReader& r, PermissionMap& out);

} // namespace nomira
