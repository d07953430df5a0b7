/*
 * Declares the records a profile keeps. Each is a plain value whose defaults make a fresh one
 * ready to add, with a member-wise equality and a fields() tuple that pairs every stored key with
 * its member, so one generic coding can read and write all of them. States are held as Stored<E>,
 * so a state text that no table lists survives a load and a save unchanged. Default ids come from
 * QUuid::createUuid() at construction, so each default-built record has its own id, while a copy
 * keeps the id of the one it came from.
 */
#pragma once

#include "model/JsonCoding.h"
#include "model/States.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

namespace nomira {

// The ten expense categories, in the order screens and prompts name them.
const QStringList& expenseCategories();

// A client record: a default-built one is a lead created now, with empty texts.
struct Contact {
    // createUuid() runs at each default construction, so every new record gets its own id, while
    // copying a record keeps the id it has.
    QUuid id = QUuid::createUuid();
    QString name;
    QString company;
    QString email;
    QString phone;
    Stored<ContactStage> stage = ContactStage::lead;
    QString notes;
    Date createdAt = Date::now();

    // Compares every member, id included, so two records with the same texts but different ids are
    // unequal.
    bool operator==(const Contact&) const = default;
    // Pairs each member with the quoted key the coding sees: the key, not the member's name, is
    // what is written, and a member not listed here takes no part in the coding that goes through
    // fields().
    static constexpr auto fields()
    {
        return std::tuple{field("id", &Contact::id),           field("name", &Contact::name),
                          field("company", &Contact::company), field("email", &Contact::email),
                          field("phone", &Contact::phone),     field("stage", &Contact::stage),
                          field("notes", &Contact::notes),     field("createdAt", &Contact::createdAt)};
    }
};

struct CalEvent {
    QUuid id = QUuid::createUuid();
    QString title = QStringLiteral("New event");
    // Declared above end on purpose: members initialise in declaration order and end's initialiser
    // reads start, so moving start below end would read it before it is set.
    Date start = Date::now();
    // One hour after the start, whether the start was given or taken from the clock.
    Date end = start.addingSeconds(3600);
    QString location;
    QString notes;
    // Empty when the event is tied to no contact.
    std::optional<QUuid> contactID;

    bool operator==(const CalEvent&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &CalEvent::id),
                          field("title", &CalEvent::title),
                          field("start", &CalEvent::start),
                          field("end", &CalEvent::end),
                          field("location", &CalEvent::location),
                          field("notes", &CalEvent::notes),
                          field("contactID", &CalEvent::contactID)};
    }
};

struct Expense {
    QUuid id = QUuid::createUuid();
    Date date = Date::now();
    QString vendor;
    double amount = 0;
    // Defaults to the last of expenseCategories(), but the field is free text, so a category
    // outside that list is kept as given.
    QString category = QStringLiteral("Other");
    QString note;

    bool operator==(const Expense&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &Expense::id),
                          field("date", &Expense::date),
                          field("vendor", &Expense::vendor),
                          field("amount", &Expense::amount),
                          field("category", &Expense::category),
                          field("note", &Expense::note)};
    }
};

struct BudgetEnvelope {
    QUuid id = QUuid::createUuid();
    // Defaults to the first of expenseCategories(), matched by text only, since category is a
    // plain string.
    QString category = QStringLiteral("Software");
    double monthlyLimit = 0;

    bool operator==(const BudgetEnvelope&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &BudgetEnvelope::id), field("category", &BudgetEnvelope::category),
                          field("monthlyLimit", &BudgetEnvelope::monthlyLimit)};
    }
};

struct LineItem {
    QUuid id = QUuid::createUuid();
    QString desc;
    // A new line is one unit at a price of zero.
    double qty = 1;
    double unitPrice = 0;

    bool operator==(const LineItem&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &LineItem::id), field("desc", &LineItem::desc),
                          field("qty", &LineItem::qty), field("unitPrice", &LineItem::unitPrice)};
    }
};

struct Invoice {
    QUuid id = QUuid::createUuid();
    QString number;
    std::optional<QUuid> contactID;
    QString clientName;
    QString clientEmail;
    // A default-built invoice has one blank line item, not an empty list.
    std::vector<LineItem> items = {LineItem{}};
    // issued and due each read the clock on their own, so due can fall a few milliseconds past
    // exactly thirty days after issued.
    Date issued = Date::now();
    // 30 × 24 × 3600 = 2,592,000 seconds, thirty days from creation.
    Date due = Date::now().addingSeconds(30 * 24 * 3600);
    Stored<InvoiceStatus> status = InvoiceStatus::draft;
    double taxRate = 0;
    QString notes;
    // Empty for an invoice that has no payment date.
    std::optional<Date> paidAt;

    // Its money comes from invoiceTotals() (model/InvoiceTotals.h), never from sums of its own.

    bool operator==(const Invoice&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &Invoice::id),
                          field("number", &Invoice::number),
                          field("contactID", &Invoice::contactID),
                          field("clientName", &Invoice::clientName),
                          field("clientEmail", &Invoice::clientEmail),
                          field("items", &Invoice::items),
                          field("issued", &Invoice::issued),
                          field("due", &Invoice::due),
                          field("status", &Invoice::status),
                          field("taxRate", &Invoice::taxRate),
                          field("notes", &Invoice::notes),
                          field("paidAt", &Invoice::paidAt)};
    }
};

// A book-keeping line: a default-built one is a manual income entry of zero, dated now.
struct LedgerEntry {
    QUuid id = QUuid::createUuid();
    Date date = Date::now();
    Stored<LedgerAccount> account = LedgerAccount::income;
    QString description;
    double amount = 0;
    Stored<LedgerSource> source = LedgerSource::manual;
    std::optional<QUuid> refID;

    bool operator==(const LedgerEntry&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &LedgerEntry::id),           field("date", &LedgerEntry::date),
            field("account", &LedgerEntry::account), field("description", &LedgerEntry::description),
            field("amount", &LedgerEntry::amount),   field("source", &LedgerEntry::source),
            field("refID", &LedgerEntry::refID)};
    }
};

// A mailing to clients: a default-built one is a draft to everyone, with a sent count of zero.
struct Campaign {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("New campaign");
    QString subject;
    QString body;
    // Stored as the text "all", not as the enum's name.
    Stored<CampaignAudience> audience = CampaignAudience::everyone;
    Stored<CampaignStatus> status = CampaignStatus::draft;
    qint64 sentCount = 0;
    std::optional<Date> sentAt;

    bool operator==(const Campaign&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &Campaign::id),
                          field("name", &Campaign::name),
                          field("subject", &Campaign::subject),
                          field("body", &Campaign::body),
                          field("audience", &Campaign::audience),
                          field("status", &Campaign::status),
                          field("sentCount", &Campaign::sentCount),
                          field("sentAt", &Campaign::sentAt)};
    }
};

// A person a people search returned. Status starts at found, whose stored text is "new".
struct Prospect {
    QUuid id = QUuid::createUuid();
    QString name;
    QString title;
    QString company;
    QString email;
    QString linkedin;
    QString location;
    QString draft;
    Stored<ProspectStatus> status = ProspectStatus::found;

    bool operator==(const Prospect&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &Prospect::id),
                          field("name", &Prospect::name),
                          field("title", &Prospect::title),
                          field("company", &Prospect::company),
                          field("email", &Prospect::email),
                          field("linkedin", &Prospect::linkedin),
                          field("location", &Prospect::location),
                          field("draft", &Prospect::draft),
                          field("status", &Prospect::status)};
    }
};

// The parameters of a people search. Unlike the list records it carries no id, and lastRun is
// empty by default.
struct AcquisitionSearch {
    QString goal;
    // Several job titles and locations may be given, each as its own entry.
    std::vector<QString> titles;
    std::vector<QString> locations;
    QString keywords;
    std::optional<Date> lastRun;

    bool operator==(const AcquisitionSearch&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{
            field("goal", &AcquisitionSearch::goal), field("titles", &AcquisitionSearch::titles),
            field("locations", &AcquisitionSearch::locations),
            field("keywords", &AcquisitionSearch::keywords), field("lastRun", &AcquisitionSearch::lastRun)};
    }
};

// The kinds of written document, in the order the Writing menu lists them.
const QStringList& copyDocKinds();

// A piece of written copy: kind defaults to the first of copyDocKinds() and updatedAt to the
// moment it was made.
struct CopyDoc {
    QUuid id = QUuid::createUuid();
    QString title = QStringLiteral("Untitled");
    // Plain text like Expense::category, so a kind that the list does not name still loads and
    // saves.
    QString kind = QStringLiteral("Landing page");
    QString brief;
    QString content;
    Date updatedAt = Date::now();

    bool operator==(const CopyDoc&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &CopyDoc::id),           field("title", &CopyDoc::title),
                          field("kind", &CopyDoc::kind),       field("brief", &CopyDoc::brief),
                          field("content", &CopyDoc::content), field("updatedAt", &CopyDoc::updatedAt)};
    }
};

// Eight lower-case hex digits taken from a second fresh UUID, never from the room's own id.
QString newCallRoomCode();

// A call room: its name defaults to "Call", and its code is made fresh at each default
// construction, as its id is.
struct CallRoom {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Call");
    QString code = newCallRoomCode();
    Date createdAt = Date::now();
    std::optional<QUuid> contactID;

    bool operator==(const CallRoom&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("id", &CallRoom::id), field("name", &CallRoom::name),
                          field("code", &CallRoom::code), field("createdAt", &CallRoom::createdAt),
                          field("contactID", &CallRoom::contactID)};
    }
};

// A default-built one offers durations {30}, weekdays 2 to 6 (Monday to Friday in the numbering
// below), hours 9 to 17 and a 15-minute buffer.
struct BookingSettings {
    QString slug;
    QString title = QStringLiteral("Book a call");
    // A list, so several lengths can be offered at once; the default offers one.
    std::vector<qint64> durations = {30};
    // Calendar weekday numbers, 1 = Sunday to 7 = Saturday.
    std::vector<qint64> weekdays = {2, 3, 4, 5, 6};
    qint64 startHour = 9;
    qint64 endHour = 17;
    qint64 bufferMinutes = 15;

    bool operator==(const BookingSettings&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{field("slug", &BookingSettings::slug),
                          field("title", &BookingSettings::title),
                          field("durations", &BookingSettings::durations),
                          field("weekdays", &BookingSettings::weekdays),
                          field("startHour", &BookingSettings::startHour),
                          field("endHour", &BookingSettings::endHour),
                          field("bufferMinutes", &BookingSettings::bufferMinutes)};
    }
};

} // namespace nomira
