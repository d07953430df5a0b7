#include "services/SecureStore.h"

#include "services/Crypto.h"
#include "services/DurableFile.h"
#include "services/Keyring.h"
#include "services/ProfileHeapRoom.h"
#include "util/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace nomira {

const QString SecureStore::masterKeyAccount = QStringLiteral("master-key");
const QString SecureStore::mailPasswordAccount = QStringLiteral("mail-password");
const QString SecureStore::apolloKeyAccount = QStringLiteral("apollo-key");
const QString SecureStore::serviceKeyAccount = QStringLiteral("service-key");
const QString SecureStore::profileName = QStringLiteral("profile");

namespace {

bool isText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// Files this run has read whole or written itself; any other file in the way of a save is kept aside.
QSet<QString>& trustedFiles()
{
    static QSet<QString> files;
    return files;
}

// Files left unread because no key could be had: never kept aside, never replaced.
QSet<QString>& unopenedFiles()
{
    static QSet<QString> files;
    return files;
}

const QString keyringLocked = QStringLiteral("the system keyring is locked or not available");

// What identifies a file as read: replaced or written since, it differs.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
               a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(QFile& file)
{
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

// The profile file as opened ahead with the key read ahead.
struct ProfileOpenedAhead {
    FileIdentity file;
    // None when the file could not be opened with the key or read as a profile.
    std::optional<Profile> profile;
    QStringList fellBack;
};

// Lets the process end without a read ahead still running: once dropped, a read not begun is skipped and
// one under way is waited for. Shared with the reading thread, which may outlive the statics.
class ReadAheadGate {
public:
    bool begin()
    {
        const std::lock_guard lock(m_mutex);
        m_underWay = !m_dropped;
        return m_underWay;
    }
    void end()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_underWay = false;
        }
        m_ended.notify_all();
    }
    bool dropped()
    {
        const std::lock_guard lock(m_mutex);
        return m_dropped;
    }
    void drop()
    {
        std::unique_lock lock(m_mutex);
        m_dropped = true;
        m_ended.wait(lock, [this] { return !m_underWay; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_underWay = false;
    bool m_dropped = false;
};

std::optional<ProfileOpenedAhead> openProfileAhead(const QString& path, const QByteArray& key,
                                                   ReadAheadGate& gate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const std::optional<FileIdentity> identity = identityOf(file);
    if (!identity)
        return std::nullopt;
    ProfileOpenedAhead opened{*identity, std::nullopt, {}};
    const qint64 size = file.size();
    if (size < Crypto::nonceLength + Crypto::tagLength)
        return opened;
    PageBuffer room = takePlaintextRoom(std::size_t(std::max<qint64>(0, Crypto::openedLength(size))));
    // A start-up dropped meanwhile (another copy is running) waits for no decryption.
    if (gate.dropped())
        return opened;
    const std::optional<PageBuffer> json = Crypto::open(key, file, size, std::move(room));
    // A start-up dropped meanwhile (another copy is running) does not wait for the records.
    if (json && !gate.dropped())
        opened.profile = Profile::fromJson(json->view(), &opened.fellBack);
    return opened;
}

// The master key as read at start-up on a thread of its own, while the toolkit comes up, and the profile
// file opened with it; settled when first needed, and used by the first lookup only.
struct ReadAhead {
    std::future<Keyring::Lookup> pending;
    std::optional<Keyring::Lookup> answer;
    std::future<std::optional<ProfileOpenedAhead>> opened;
    std::shared_ptr<ReadAheadGate> gate;

    std::optional<Keyring::Lookup>& settled()
    {
        if (pending.valid())
            answer = pending.get();
        return answer;
    }
};

ReadAhead& readAhead()
{
    static ReadAhead ahead;
    return ahead;
}

// What was read ahead, taken once: a later lookup asks the keyring again, which may have changed since.
// The profile opened with the key goes with it.
std::optional<Keyring::Lookup> takeKeyReadAhead()
{
    readAhead().opened = {};
    return std::exchange(readAhead().settled(), std::nullopt);
}

// The profile opened ahead, with the key it was opened with, when `file` is the one opened (waiting for
// it); the key is then taken.
std::optional<std::pair<ProfileOpenedAhead, QByteArray>> takeProfileOpenedAhead(QFile& file)
{
    ReadAhead& ahead = readAhead();
    if (!ahead.opened.valid())
        return std::nullopt;
    std::optional<ProfileOpenedAhead> opened = ahead.opened.get();
    // A read ahead that failed is read again: the file may be sound and the failure passing.
    if (!opened || !opened->profile || opened->file != identityOf(file))
        return std::nullopt;
    const std::optional<Keyring::Lookup> key = std::exchange(ahead.settled(), std::nullopt);
    if (!key)
        return std::nullopt;
    return std::pair(std::move(*opened), key->value);
}

// Which items are stored, as far as this process knows; filled by asking the keyring once per item.
QHash<QString, bool>& storedSecrets()
{
    static QHash<QString, bool> stored;
    return stored;
}

} // namespace

QString SecureStore::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Nomira");
}

QString SecureStore::directory()
{
    const QString path = folder();
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).path());
        ::mkdir(QFile::encodeName(path).constData(), 0700);
    }
    return path;
}

QString SecureStore::documentPath(const QString& name)
{
    return directory() + u'/' + name + QStringLiteral(".enc");
}

void SecureStore::readProfileAhead()
{
    // The toolkit takes the first thread that meets it for its main thread: this one, before the reading
    // thread opens the file.
    QThread::currentThread();
    // A thread of its own, left to finish alone: a copy that quits at once (another one is running) must not
    // wait for the keyring on its way out.
    std::promise<Keyring::Lookup> answer;
    std::promise<std::optional<ProfileOpenedAhead>> opened;
    ReadAhead& ahead = readAhead();
    ahead.pending = answer.get_future();
    ahead.opened = opened.get_future();
    ahead.gate = std::make_shared<ReadAheadGate>();
    std::thread([answer = std::move(answer), opened = std::move(opened), gate = ahead.gate,
                 account = masterKeyAccount, path = documentPath(profileName)]() mutable {
        Keyring::Lookup lookup = Keyring::read(account, Keyring::Unlocking::never);
        const QByteArray key = lookup.value;
        const bool found = lookup.status == Keyring::Status::found && key.size() == Crypto::keyLength;
        answer.set_value(std::move(lookup));
        std::promise<std::optional<ProfileOpenedAhead>> result = std::move(opened);
        if (!found || !gate->begin()) {
            result.set_value(std::nullopt);
            return;
        }
        result.set_value(openProfileAhead(path, key, *gate));
        // Done with the promise before the gate opens: a dropped start-up may then end the process.
        result = {};
        gate->end();
    }).detach();
}

void SecureStore::dropProfileReadAhead()
{
    if (const std::shared_ptr<ReadAheadGate> gate = readAhead().gate)
        gate->drop();
    readAhead().opened = {};
}

bool SecureStore::masterKeyReadAhead()
{
    const std::optional<Keyring::Lookup>& ahead = readAhead().settled();
    return ahead && ahead->status == Keyring::Status::found;
}

std::optional<QByteArray> SecureStore::masterKey(const QString& documentPath, Keyring::Unlocking unlocking)
{
    takeKeyReadAhead();
    const Keyring::Lookup stored = Keyring::read(masterKeyAccount, unlocking);
    if (stored.status == Keyring::Status::found) {
        if (stored.value.size() != Crypto::keyLength)
            return std::nullopt;
        return stored.value;
    }
    // A new key only when the store really has none; a locked or unreachable store must never lead to a
    // key that would orphan an existing file.
    const bool mayCreate =
        stored.status == Keyring::Status::notFound ||
        (stored.status == Keyring::Status::noCollection && !QFileInfo::exists(documentPath));
    // The item may sit in a locked collection other than the default one, where the lookup cannot see it.
    if (!mayCreate || Keyring::presence(masterKeyAccount) != Keyring::Presence::absent)
        return std::nullopt;
    const auto key = Crypto::randomBytes(Crypto::keyLength);
    if (!key || !Keyring::write(masterKeyAccount, *key))
        return std::nullopt;
    const Keyring::Lookup readBack = Keyring::read(masterKeyAccount);
    if (readBack.status != Keyring::Status::found || readBack.value != *key)
        return std::nullopt;
    return key;
}

SecureStore::SaveResult SecureStore::save(const Profile& profile, const QString& name)
{
    const auto json = profile.toJson();
    if (!json)
        return SaveResult{false, QStringLiteral("a number in it cannot be stored"), std::nullopt};
    return saveJson(*json, name);
}

SecureStore::SaveResult SecureStore::saveJson(const QByteArray& json, const QString& name)
{
    const Target place = target(name);
    if (place.refusal)
        return *place.refusal;
    const SealingKey key = sealingKey(name);
    if (!key.key)
        return key.refusal;
    QByteArray text(json.constData(), json.size());
    SealedFile file(place, *key.key);
    file.write(text.data(), text.size());
    const SaveResult result = file.commit();
    wrote(place, result);
    return result;
}

SecureStore::Target SecureStore::target(const QString& name)
{
    const QString path = documentPath(name);
    Target place{path, !trustedFiles().contains(path) && QFileInfo::exists(path), std::nullopt};
    if (unopenedFiles().contains(path) && QFileInfo::exists(path))
        place.refusal =
            SaveResult{false, QStringLiteral("the stored data has not been opened yet"), std::nullopt};
    return place;
}

SecureStore::SealingKey SecureStore::sealingKey(const QString& name)
{
    auto key = masterKey(documentPath(name), Keyring::Unlocking::never);
    if (!key)
        return {std::nullopt, {false, keyringLocked, std::nullopt, true}};
    return {std::move(key), {}};
}

std::optional<SecureStore::SaveResult> SecureStore::checkKey(const QByteArray& key)
{
    const SaveResult locked{false, keyringLocked, std::nullopt, true};
    const Keyring::Lookup item = Keyring::read(masterKeyAccount, Keyring::Unlocking::never);
    switch (item.status) {
    case Keyring::Status::found:
        if (item.value == key)
            return std::nullopt;
        return SaveResult{false, QStringLiteral("the system keyring now holds another key for it"),
                          std::nullopt};
    case Keyring::Status::notFound:
    case Keyring::Status::noCollection:
        // Removed from the keyring while the file stays: without the item, the next start could not open
        // the file, so the key goes back first.
        if (Keyring::write(masterKeyAccount, key) &&
            Keyring::read(masterKeyAccount, Keyring::Unlocking::never).value == key)
            return std::nullopt;
        return SaveResult{false, QStringLiteral("its key could not be stored in the system keyring again"),
                          std::nullopt};
    case Keyring::Status::unavailable:
        break;
    }
    if (Keyring::presence(masterKeyAccount) == Keyring::Presence::present)
        return std::nullopt;
    return locked;
}

SecureStore::SealedFile::SealedFile(Target target, const QByteArray& key)
    : m_target(std::move(target)), m_sealing(key), m_file(m_target.path)
{
    m_file.write(m_sealing.nonce());
}

void SecureStore::SealedFile::write(char* part, qsizetype length)
{
    m_sealing.sealInPlace(part, length);
    if (m_sealing.ok())
        m_file.write(QByteArrayView(part, length));
}

SecureStore::SaveResult SecureStore::SealedFile::commit()
{
    const QByteArray tag = m_sealing.tag();
    if (tag.isEmpty())
        return SaveResult{false, QStringLiteral("it could not be encrypted"), std::nullopt};
    m_file.write(tag);
    SaveResult result{true, QString(), std::nullopt};
    // The earlier file keeps a second name, on disk for good, before the new one takes its first: a crash
    // or a full disk at any moment leaves the one or the other under the file's name, and the copy.
    std::optional<QString> aside;
    if (m_target.keepAside && !m_file.failed() && QFileInfo::exists(m_target.path)) {
        aside = asideName(m_target.path);
        if (const std::optional<QString> failure = DurableFile::keepCopy(m_target.path, *aside)) {
            QFile::remove(*aside);
            return SaveResult{
                false,
                QStringLiteral(
                    "the earlier file, which could not be read whole, could not be kept aside (%1)")
                    .arg(*failure),
                std::nullopt};
        }
    }
    const DurableFile::Outcome written = m_file.commit();
    result.replaced = written.replaced;
    if (written.error) {
        result.saved = false;
        result.failure = QStringLiteral("the file could not be written (%1)").arg(*written.error);
    }
    if (aside && written.replaced)
        result.keptAside = aside;
    else if (aside)
        QFile::remove(*aside);
    return result;
}

void SecureStore::wrote(const Target& target, const SaveResult& result)
{
    if (result.replaced)
        trustedFiles().insert(target.path);
}

QString SecureStore::asideName(const QString& path)
{
    const QString stamp = Clock::now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    return aside;
}

std::optional<QString> SecureStore::keptCopy(const QString& name)
{
    const QFileInfo document(documentPath(name));
    const QString prefix = document.fileName() + QStringLiteral(".unreadable-");
    QStringList copies = document.dir().entryList({prefix + u'*'}, QDir::Files);
    if (copies.isEmpty())
        return std::nullopt;
    // Named by the moment they were kept, then a number from 2 for those kept within one second.
    const auto order = [&prefix](const QString& copy) {
        const QString stamp = copy.mid(prefix.size());
        return std::pair(stamp.left(16), stamp.mid(17).toInt());
    };
    const auto newest =
        std::max_element(copies.begin(), copies.end(),
                         [&](const QString& a, const QString& b) { return order(a) < order(b); });
    return document.dir().filePath(*newest);
}

SecureStore::LoadResult SecureStore::read(const QString& name)
{
    const QString path = documentPath(name);
    DurableFile::removeLeftovers(path);
    // Whatever is on disk now counts as foreign until it has been read whole.
    trustedFiles().remove(path);
    unopenedFiles().remove(path);
    const LoadResult unreadable{LoadOutcome::unreadable, std::nullopt};
    QFile file(path);
    const bool fileOpen = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (fileOpen) {
        if (auto ahead = takeProfileOpenedAhead(file)) {
            auto& [opened, key] = *ahead;
            if (opened.fellBack.isEmpty())
                trustedFiles().insert(path);
            return {LoadOutcome::loaded, std::move(opened.profile), key};
        }
    }
    // Pages made ahead for this read go with it, whichever way it ends.
    PageBuffer room = takePlaintextRoom(std::size_t(std::max<qint64>(0, Crypto::openedLength(file.size()))));
    if (!fileOpen)
        return QFileInfo::exists(path) ? unreadable : LoadResult{LoadOutcome::noFile, std::nullopt};
    const qint64 size = file.size();
    if (size < Crypto::nonceLength + Crypto::tagLength)
        return unreadable;
    // The first load may use the key read ahead; anything but the key found there is asked again now.
    const std::optional<Keyring::Lookup> ahead = takeKeyReadAhead();
    const bool foundAhead = ahead && ahead->status == Keyring::Status::found;
    const auto key = foundAhead && ahead->value.size() == Crypto::keyLength
                         ? std::optional<QByteArray>(ahead->value)
                         : masterKey(path, Keyring::Unlocking::mayPrompt);
    if (!key) {
        unopenedFiles().insert(path);
        return {LoadOutcome::keyUnavailable, std::nullopt};
    }
    const std::optional<PageBuffer> json = Crypto::open(*key, file, size, std::move(room));
    if (!json)
        return unreadable;
    QStringList fellBack;
    auto profile = Profile::fromJson(json->view(), &fellBack);
    if (!profile)
        return unreadable;
    if (fellBack.isEmpty())
        trustedFiles().insert(path);
    return {LoadOutcome::loaded, std::move(profile), key};
}

std::optional<QByteArray> SecureStore::readSecret(const QString& account, Keyring::Unlocking unlocking)
{
    Keyring::Lookup item = Keyring::read(account, unlocking);
    if (item.status != Keyring::Status::found)
        return std::nullopt;
    return std::move(item.value);
}

bool SecureStore::writeSecret(const QByteArray& value, const QString& account)
{
    const bool written = Keyring::write(account, value);
    if (written)
        storedSecrets().insert(account, isText(value));
    return written;
}

std::optional<QString> SecureStore::secretText(const QString& account)
{
    const auto bytes = readSecret(account);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool SecureStore::removeSecret(const QString& account)
{
    const bool removed = Keyring::remove(account);
    if (removed)
        storedSecrets().insert(account, false);
    else
        storedSecrets().remove(account);
    return removed;
}

bool SecureStore::secretStored(const QString& account)
{
    auto& stored = storedSecrets();
    if (const auto it = stored.constFind(account); it != stored.constEnd())
        return *it;
    const Keyring::Lookup item = Keyring::read(account, Keyring::Unlocking::never);
    bool present = item.status == Keyring::Status::found && isText(item.value);
    if (item.status == Keyring::Status::unavailable) {
        const Keyring::Presence presence = Keyring::presence(account);
        // No answer at all (no service yet) is asked again next time.
        if (presence == Keyring::Presence::unknown)
            return false;
        present = presence == Keyring::Presence::present;
    }
    stored.insert(account, present);
    return present;
}

SecureStore::EraseResult SecureStore::eraseAll()
{
    EraseResult result;
    const QString path = folder();
    result.folderRemoved = !QFileInfo::exists(path) || QDir(path).removeRecursively();
    trustedFiles().clear();
    unopenedFiles().clear();
    storedSecrets().clear();
    result.secretsRemoved = Keyring::removeAll();
    return result;
}

} // namespace nomira
