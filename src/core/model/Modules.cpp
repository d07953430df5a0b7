/*
 * Holds the fixed catalogue of thirteen modules, each with an id, display texts, a flag and the
 * capabilities it offers, built once and read by every lookup here. The Modules functions map
 * between the Module enum, its raw id and capabilities found by id or by key, all by reading that
 * one static array. Permissions converts the three levels to and from their stored strings. It
 * also gives a capability's effective level from a stored map, falling back to a default that
 * depends on whether the capability acts.
 */
#include "model/Modules.h"

namespace nomira {

namespace {

// Converts the UTF-8 literals of one catalogue entry into QStrings and keeps the key and the acts
// flag as given.
Capability cap(CapabilityId key, const char* id, const char* title, const char* detail, bool acts)
{
    return Capability{key, QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(detail), acts};
}

// The array is built on the first call and kept for the program's life, so pointers and references
// into its entries and capabilities stay valid. info() indexes it by the enum's value, so each
// entry's position must equal its module's numeric value; selectable() drops the first entry,
// home.
const std::array<ModuleInfo, 13>& catalogue()
{
    static const std::array<ModuleInfo, 13> modules = {{
        {Module::home,
         QStringLiteral("home"),
         QStringLiteral("Home"),
         QStringLiteral("sparkles"),
         false,
         QStringLiteral("What matters today, in 30 seconds."),
         {}},
        {Module::mail,
         QStringLiteral("mail"),
         QStringLiteral("Mail"),
         QStringLiteral("envelope"),
         false,
         QStringLiteral("Your inbox, sorted. Nomira flags what matters and prepares replies."),
         {cap(CapabilityId::mailRead, "mail.read", "Read emails", "Read messages in the connected inbox.",
              false),
          cap(CapabilityId::mailTriage, "mail.triage", "Flag what matters",
              "Rate and summarize each message.", false),
          cap(CapabilityId::mailDraft, "mail.draft", "Draft replies", "Prepare a reply for you.", false),
          cap(CapabilityId::mailSend, "mail.send", "Send emails", "Send a reply in your name.", true),
          cap(CapabilityId::mailDelete, "mail.delete", "Archive or delete", "Move or delete messages.",
              true)}},
        {Module::calendar,
         QStringLiteral("calendar"),
         QStringLiteral("Calendar"),
         QStringLiteral("calendar"),
         false,
         QStringLiteral("Your days, organized."),
         {cap(CapabilityId::calendarRead, "cal.read", "Read the calendar", "See your events.", false),
          cap(CapabilityId::calendarCreate, "cal.create", "Create events", "Add, move, cancel.", true)}},
        {Module::scheduler,
         QStringLiteral("scheduler"),
         QStringLiteral("Booking"),
         QStringLiteral("clock.badge.checkmark"),
         true,
         QStringLiteral("A public booking page where clients pick a time with you."),
         {cap(CapabilityId::bookingAccept, "sch.book", "Accept bookings",
              "Confirm an appointment booked on your page.", true)}},
        {Module::calls,
         QStringLiteral("calls"),
         QStringLiteral("Video calls"),
         QStringLiteral("video"),
         true,
         QStringLiteral("End-to-end encrypted video calls, inside the app."),
         {cap(CapabilityId::callStart, "call.start", "Start calls", "Create a call link and send it.",
              true)}},
        {Module::crm,
         QStringLiteral("crm"),
         QStringLiteral("Clients"),
         QStringLiteral("person.2"),
         false,
         QStringLiteral("Contacts, clients, follow-ups: all linked to mail and invoices."),
         {cap(CapabilityId::clientsRead, "crm.read", "Read client records", "See contacts and history.",
              false),
          cap(CapabilityId::clientsWrite, "crm.write", "Update client records",
              "Add notes, stages, contacts.", true)}},
        {Module::expenses,
         QStringLiteral("expenses"),
         QStringLiteral("Expenses"),
         QStringLiteral("creditcard"),
         false,
         QStringLiteral("Every expense captured and categorized."),
         {cap(CapabilityId::expensesRead, "exp.read", "Read expenses", "See receipts and transactions.",
              false),
          cap(CapabilityId::expensesWrite, "exp.write", "Categorize expenses", "Tag, attach a receipt.",
              true)}},
        {Module::budget,
         QStringLiteral("budget"),
         QStringLiteral("Budget"),
         QStringLiteral("chart.pie"),
         false,
         QStringLiteral("A budget that keeps itself up to date."),
         {cap(CapabilityId::budgetRead, "bud.read", "Read the budget", "See where the budget stands.", false),
          cap(CapabilityId::budgetWrite, "bud.write", "Adjust the budget", "Change the envelopes.", true)}},
        {Module::invoicing,
         QStringLiteral("invoicing"),
         QStringLiteral("Invoices"),
         QStringLiteral("doc.text"),
         false,
         QStringLiteral("Invoices sent, payments tracked."),
         {cap(CapabilityId::invoiceDraft, "inv.draft", "Prepare invoices", "Draft an invoice.", false),
          cap(CapabilityId::invoiceSend, "inv.send", "Send invoices", "Send to the client.", true)}},
        {Module::books,
         QStringLiteral("books"),
         QStringLiteral("Bookkeeping"),
         QStringLiteral("book.closed"),
         false,
         QStringLiteral("Books kept all year + a year-end package for your accountant."),
         {cap(CapabilityId::booksPost, "bk.post", "Post entries", "Keep the books up to date.", true),
          cap(CapabilityId::booksYearEnd, "bk.yearend", "Year-end package",
              "Assemble the file for your accountant.", false)}},
        {Module::copywriting,
         QStringLiteral("copywriting"),
         QStringLiteral("Writing & SEO"),
         QStringLiteral("pencil.and.outline"),
         false,
         QStringLiteral("Copy, SEO and GEO, written in your voice."),
         {cap(CapabilityId::copyWrite, "copy.write", "Write copy", "Pages, articles, ads.", false)}},
        {Module::massmail,
         QStringLiteral("massmail"),
         QStringLiteral("Campaigns"),
         QStringLiteral("paperplane"),
         false,
         QStringLiteral("Campaigns sent from your own sending account."),
         {cap(CapabilityId::campaignDraft, "mm.draft", "Prepare campaigns", "Write and segment.", false),
          cap(CapabilityId::campaignSend, "mm.send", "Send campaigns", "Through your own sending account.",
              true)}},
        {Module::acquisition,
         QStringLiteral("acquisition"),
         QStringLiteral("Acquisition"),
         QStringLiteral("magnifyingglass"),
         false,
         QStringLiteral("Nomira picks the Apollo filters, builds the list, writes and sends."),
         {cap(CapabilityId::acquisitionSearch, "acq.search", "Search Apollo",
              "Pick the filters and build the list.", false),
          cap(CapabilityId::acquisitionDraft, "acq.draft", "Write outreach", "One email per prospect.",
              false),
          cap(CapabilityId::acquisitionSend, "acq.send", "Send outreach",
              "From your sending account, with consent checks.", true)}},
    }};
    return modules;
}

} // namespace

namespace Modules {

const std::array<Module, 13>& all()
{
    // The list is read off the catalogue once, so its order is always the catalogue's order.
    static const std::array<Module, 13> modules = [] {
        std::array<Module, 13> list{};
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = catalogue()[i].module;
        return list;
    }();
    return modules;
}

const QList<Module>& selectable()
{
    // All modules after the first, which is home in the catalogue: 12 of the 13.
    static const QList<Module> modules(all().begin() + 1, all().end());
    return modules;
}

const ModuleInfo& info(Module module)
{
    // This works only for the 13 values the catalogue holds, since it indexes without a check.
    return catalogue()[static_cast<size_t>(module)];
}

QString rawValue(Module module)
{
    // The catalogue id serves as the raw value, e.g. Module::crm gives "crm", not its title
    // "Clients".
    return info(module).id;
}

std::optional<Module> fromRawValue(QStringView raw)
{
    // A linear search over the 13 entries that matches ids only, so "crm" gives Module::crm while
    // "Clients" gives nullopt.
    for (const ModuleInfo& entry : catalogue()) {
        if (entry.id == raw)
            return entry.module;
    }
    return std::nullopt;
}

const Capability* capability(QStringView id)
{
    // Every module's capabilities are searched by id, e.g. "mail.send"; the pointer points into
    // the static catalogue, and null means no module offers that id.
    for (const ModuleInfo& entry : catalogue()) {
        for (const Capability& c : entry.capabilities) {
            if (c.id == id)
                return &c;
        }
    }
    return nullptr;
}

const Capability& capability(CapabilityId key)
{
    for (const ModuleInfo& entry : catalogue()) {
        for (const Capability& c : entry.capabilities) {
            if (c.key == key)
                return c;
        }
    }
    // Every CapabilityId passed here must appear in the catalogue; a missing key is not reported
    // as an error the caller can test, since the end of the loop is marked unreachable.
    Q_UNREACHABLE();
}

} // namespace Modules

namespace Permissions {

const std::array<Permission, 3>& all()
{
    // The levels are listed off, ask, free, the order fromRawValue walks.
    static const std::array<Permission, 3> levels = {Permission::off, Permission::ask, Permission::free};
    return levels;
}

QString rawValue(Permission permission)
{
    switch (permission) {
    case Permission::off:
        return QStringLiteral("off");
    case Permission::ask:
        return QStringLiteral("ask");
    case Permission::free:
        return QStringLiteral("free");
    }
    Q_UNREACHABLE();
}

std::optional<Permission> fromRawValue(QStringView raw)
{
    // The comparison uses the same strings rawValue writes, so each level reads back from its raw
    // value; any other text, including a different case such as "Ask", gives nullopt.
    for (Permission level : all()) {
        if (rawValue(level) == raw)
            return level;
    }
    return std::nullopt;
}

Permission defaultLevel(const Capability& capability)
{
    // Capabilities that act start at ask, all others at free, e.g. mail.send defaults to ask and
    // mail.read to free.
    return capability.acts ? Permission::ask : Permission::free;
}

Permission level(const PermissionMap& stored, QStringView capabilityId)
{
    const Capability* capability = Modules::capability(capabilityId);
    // An id that no module offers is off, whatever the map stores under it.
    if (!capability)
        return Permission::off;
    const auto it = stored.constFind(capability->id);
    // A stored level overrides the default; e.g. with nothing stored, "mail.delete" gives ask, and
    // a stored free gives free.
    return it != stored.constEnd() ? *it : defaultLevel(*capability);
}

} // namespace Permissions

} // namespace nomira
