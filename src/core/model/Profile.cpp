#include "model/Profile.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace nomira {

bool writeJson(JsonWriter& w, Module module)
{
    w.value(Modules::rawValue(module));
    return true;
}

bool readJson(const QJsonValue& v, Module& out)
{
    const auto module = v.isString() ? Modules::fromRawValue(v.toString()) : std::nullopt;
    if (!module)
        return false;
    out = *module;
    return true;
}

bool writeJson(JsonWriter& w, const PermissionMap& permissions)
{
    w.beginObject();
    for (auto it = permissions.cbegin(); it != permissions.cend(); ++it) {
        w.key(it.key());
        w.value(Permissions::rawValue(it.value()));
    }
    w.endObject();
    return true;
}

bool readJson(const QJsonValue& v, PermissionMap& out)
{
    if (!v.isObject())
        return false;
    const QJsonObject object = v.toObject();
    PermissionMap permissions;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto level = it->isString() ? Permissions::fromRawValue(it->toString()) : std::nullopt;
        permissions.insert(it.key(), level.value_or(Permission::off));
    }
    out = std::move(permissions);
    return true;
}

namespace {

// Keeps the output buffer near the last document's size, so a large profile is not regrown at every save.
qsizetype s_lastEncodedSize = 4096;

template <class T>
void readLeniently(const QJsonObject& object, Profile& profile, const Field<Profile, T>& f,
                   QStringList& fellBack)
{
    const auto it = object.constFind(QLatin1String(f.key));
    if (it == object.constEnd() || it->isNull())
        return;
    bool ok;
    if constexpr (IsOptional<T>::value) {
        typename T::value_type value{};
        ok = readJson(*it, value);
        if (ok)
            profile.*(f.member) = std::move(value);
    } else {
        T value{};
        ok = readJson(*it, value);
        if (ok)
            profile.*(f.member) = std::move(value);
    }
    if (!ok)
        fellBack.append(QString::fromLatin1(f.key));
}

} // namespace

std::optional<QByteArray> Profile::toJson() const
{
    auto json = encodeJson(*this, s_lastEncodedSize + s_lastEncodedSize / 8);
    if (json)
        s_lastEncodedSize = json->size();
    return json;
}

std::optional<Profile> Profile::fromJson(const QByteArray& json, QStringList* fellBack)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Profile profile;
    QStringList failedKeys;
    std::apply([&](const auto&... fields) { (readLeniently(object, profile, fields, failedKeys), ...); },
               Profile::fields());
    if (fellBack)
        *fellBack = failedKeys;
    return profile;
}

} // namespace nomira
