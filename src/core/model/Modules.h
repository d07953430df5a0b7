#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace nomira {

// The application's tabs, in tab order.
enum class Module {
    home,
    mail,
    calendar,
    scheduler,
    calls,
    crm,
    expenses,
    budget,
    invoicing,
    books,
    copywriting,
    massmail,
    acquisition
};

// How freely the assistant may take one action.
enum class Permission { off, ask, free };

// The actions the assistant is given a permission level for, each stored under its id (the catalogue's
// table) in the profile's permissions.
enum class CapabilityId {
    mailRead,
    mailTriage,
    mailDraft,
    mailSend,
    mailDelete,
    calendarRead,
    calendarCreate,
    bookingAccept,
    callStart,
    clientsRead,
    clientsWrite,
    expensesRead,
    expensesWrite,
    budgetRead,
    budgetWrite,
    invoiceDraft,
    invoiceSend,
    booksPost,
    booksYearEnd,
    copyWrite,
    campaignDraft,
    campaignSend,
    acquisitionSearch,
    acquisitionDraft,
    acquisitionSend
};

struct Capability {
    CapabilityId key;
    QString id;
    QString title;
    QString detail;
    // Set on actions that send, create, change or delete something; decides the default level.
    bool acts = false;

    bool operator==(const Capability&) const = default;
};

struct ModuleInfo {
    Module module;
    QString id;
    QString title;
    QString icon;
    bool needsOnline;
    QString blurb;
    QList<Capability> capabilities;
};

using PermissionMap = QMap<QString, Permission>;

namespace Modules {

const std::array<Module, 13>& all();
// Every module but home: the ones a user can enable, in tab order.
const QList<Module>& selectable();
const ModuleInfo& info(Module module);

QString rawValue(Module module);
std::optional<Module> fromRawValue(QStringView raw);

// Finds a capability by id across the catalogue, module by module; null when no module lists it.
const Capability* capability(QStringView id);
const Capability& capability(CapabilityId key);

} // namespace Modules

namespace Permissions {

const std::array<Permission, 3>& all();
QString rawValue(Permission permission);
std::optional<Permission> fromRawValue(QStringView raw);

Permission defaultLevel(const Capability& capability);
// The stored level, else the default; an id that no module lists is off whatever is stored under it.
Permission level(const PermissionMap& stored, QStringView capabilityId);

} // namespace Permissions

} // namespace nomira
