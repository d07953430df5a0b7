#include "model/Profile.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <system_error>

namespace nomira {

bool writeJson(JsonWriter& w, Module module)
{
    w.value(Modules::rawValue(module));
    return true;
}

bool readJson(JsonReader& r, Module& out)
{
    QString text;
    const auto module = r.readString(text) ? Modules::fromRawValue(text) : std::nullopt;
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

bool readJson(JsonReader& r, PermissionMap& out)
{
    if (!r.enterObject())
        return false;
    PermissionMap permissions;
    while (r.nextKey()) {
        const QString account = QString::fromUtf8(r.key());
        QString text;
        const auto level = r.readString(text) ? Permissions::fromRawValue(text) : std::nullopt;
        permissions.insert(account, level.value_or(Permission::off));
    }
    out = std::move(permissions);
    return true;
}

namespace {

// Keeps the output buffer near the last document's size, so a large profile is not regrown at every
// encoding; any thread may encode.
std::atomic<qsizetype> s_lastEncodedSize = 4096;

const Profile& defaultProfile()
{
    static const Profile defaults;
    return defaults;
}

// A null value reads as absent, one that cannot be read as failed: either leaves the field's default.
template <class T> FieldRead readLeniently(JsonReader& r, Profile& profile, const Field<Profile, T>& f)
{
    T& member = profile.*(f.member);
    if (r.takeNull()) {
        member = defaultProfile().*(f.member);
        return FieldRead::absent;
    }
    bool ok;
    if constexpr (IsOptional<T>::value) {
        typename T::value_type value{};
        ok = readJson(r, value);
        if (ok)
            member = std::move(value);
    } else {
        ok = readJson(r, member);
    }
    if (!ok)
        member = defaultProfile().*(f.member);
    return ok ? FieldRead::read : FieldRead::failed;
}

// A member's value read on its own by a reader of its own, which tells whether the value was well-formed.
struct MemberRead {
    FieldRead read = FieldRead::absent;
    bool wellFormed = true;
};

template <class T>
MemberRead readMember(QByteArrayView value, int depth, Profile& profile, const Field<Profile, T>& f)
{
    JsonReader reader(value, depth);
    const FieldRead read = readLeniently(reader, profile, f);
    return {read, reader.finish()};
}

// Values this long (the record lists, most of a large profile) are read on threads of their own while the
// document's reader goes on to the next member.
constexpr qsizetype longValue = 256 * 1024;

// An invoice keeps its client's name and address as they were when it was made. While they still read the
// same as the client's, the invoice holds the client's strings instead of copies of its own.
void shareClientTexts(Profile& profile)
{
    QHash<QUuid, const Contact*> contacts;
    contacts.reserve(qsizetype(profile.contacts.size()));
    for (const Contact& contact : profile.contacts)
        contacts.insert(contact.id, &contact);
    for (Invoice& invoice : profile.invoices) {
        const Contact* contact = invoice.contactID ? contacts.value(*invoice.contactID) : nullptr;
        if (!contact)
            continue;
        if (!invoice.clientName.isEmpty() && invoice.clientName == contact->name)
            invoice.clientName = contact->name;
        if (!invoice.clientEmail.isEmpty() && invoice.clientEmail == contact->email)
            invoice.clientEmail = contact->email;
    }
}

} // namespace

std::optional<QByteArray> Profile::toJson() const
{
    const qsizetype last = s_lastEncodedSize.load(std::memory_order_relaxed);
    auto json = encodeJson(*this, last + last / 8);
    if (json)
        s_lastEncodedSize.store(json->size(), std::memory_order_relaxed);
    return json;
}

std::optional<Profile> Profile::fromJson(QByteArrayView json, QStringList* fellBack)
{
    JsonReader reader(json);
    if (!reader.enterObject())
        return std::nullopt;
    static constexpr auto fields = Profile::fields();
    constexpr size_t count = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
    std::array<MemberRead, count> reads{};
    Profile profile;
    // Each field's read on another thread, if any; all are waited for before `profile` goes.
    std::array<std::future<void>, count> apart;
    // A malformed value makes the whole text malformed, even when its key is given again later.
    bool malformed = false;
    size_t next = 0;
    while (reader.nextKey()) {
        const size_t found = namedField<Profile>(reader.key(), next);
        if (found == count) {
            reader.skip();
            continue;
        }
        [&]<size_t... I>(std::index_sequence<I...>)
        {
            const auto readOne = [&]<size_t Index>() {
                // A key given twice: the later value is the one kept, as it always was.
                if (apart[Index].valid())
                    apart[Index].get();
                malformed = malformed || !reads[Index].wellFormed;
                const JsonReader::Kind kind = reader.peek();
                if (kind != JsonReader::Kind::array && kind != JsonReader::Kind::object) {
                    reads[Index] = {readLeniently(reader, profile, std::get<Index>(fields)), true};
                    return;
                }
                const QByteArrayView value = reader.takeContainerText();
                const int depth = reader.depth();
                const auto read = [&reads, &profile, value, depth] {
                    reads[Index] = readMember(value, depth, profile, std::get<Index>(fields));
                };
                if (value.size() < longValue)
                    return read();
                try {
                    apart[Index] = std::async(std::launch::async, read);
                } catch (const std::system_error&) {
                    // No thread to be had: read here.
                    read();
                }
            };
            ((found == I ? readOne.template operator()<I>() : void()), ...);
        }
        (std::make_index_sequence<count>{});
    }
    for (std::future<void>& read : apart) {
        if (read.valid())
            read.get();
    }
    const bool wellFormed =
        std::all_of(reads.begin(), reads.end(), [](const MemberRead& read) { return read.wellFormed; });
    if (!reader.finish() || !wellFormed || malformed)
        return std::nullopt;
    shareClientTexts(profile);
    if (fellBack) {
        fellBack->clear();
        [&]<size_t... I>(std::index_sequence<I...>)
        {
            ((reads[I].read == FieldRead::failed
                  ? fellBack->append(QString::fromLatin1(std::get<I>(fields).key))
                  : void()),
             ...);
        }
        (std::make_index_sequence<count>{});
    }
    return profile;
}

} // namespace nomira
