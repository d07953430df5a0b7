#pragma once

#include "model/Profile.h"
#include "services/Crypto.h"
#include "services/DurableFile.h"
#include "services/Keyring.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nomira {

// Everything the application writes to disk about the user: the profile as one AES-256-GCM sealed file
// under a key held in the secret store, and the user's service secrets as secret-store items. Failures are
// silent towards the user; the boolean results are for callers that want to know.
class SecureStore {
public:
    static const QString masterKeyAccount;
    static const QString mailPasswordAccount;
    static const QString apolloKeyAccount;
    static const QString serviceKeyAccount;
    static const QString profileName;

    struct EraseResult {
        bool folderRemoved = true;
        bool secretsRemoved = true;
        bool complete() const { return folderRemoved && secretsRemoved; }
    };

    // The application folder's path, whether it exists or not.
    static QString folder();
    // The application folder, created (owner-only) when missing.
    static QString directory();
    static QString documentPath(const QString& name);

    struct SaveResult {
        bool saved = false;
        // Why nothing was written, in words that finish "Couldn't save your data: …".
        QString failure;
        // Where a file that this run neither wrote nor could read was kept before the new one replaced it.
        std::optional<QString> keptAside;
        // Nothing was written because the key could not be read without unlocking the keyring.
        bool keyringLocked = false;
        // The file holds the new bytes, also when making them last failed afterwards.
        bool replaced = false;
        explicit operator bool() const { return saved; }
    };

    enum class LoadOutcome {
        loaded,
        noFile,
        // The file is there but no key could be had (locked or absent collection, no service): it was not
        // read, and no save touches it until a later load reads it.
        keyUnavailable,
        // Damaged, or sealed under a key that is gone: the first save keeps it aside.
        unreadable
    };
    struct LoadResult {
        LoadOutcome outcome = LoadOutcome::noFile;
        std::optional<Profile> profile;
        // The key the file was opened with, for the saves that follow.
        std::optional<QByteArray> key;
    };

    // A file that this run neither wrote nor could read whole is kept aside, never overwritten; a file not
    // read for lack of a key is neither. The key is read at every call, never with an unlock prompt.
    static SaveResult save(const Profile& profile, const QString& name = profileName);
    // The same with the profile's JSON already made.
    static SaveResult saveJson(const QByteArray& json, const QString& name = profileName);

    // A save in parts, for one sealed and written off the main thread. `target` (main thread) says where
    // the file goes, or why no save may touch it; `sealingKey` (main thread) reads the key, never with an
    // unlock prompt; `checkKey` and a `SealedFile` (any thread, one save at a time) make sure the keyring
    // still holds the key and put the sealed bytes in place, keeping an unread file aside first; `wrote`
    // (main thread) takes note of the file written.
    struct Target {
        QString path;
        // The file there was neither read whole nor written by this run.
        bool keepAside = false;
        std::optional<SaveResult> refusal;
    };
    static Target target(const QString& name = profileName);
    struct SealingKey {
        std::optional<QByteArray> key;
        SaveResult refusal;
    };
    static SealingKey sealingKey(const QString& name = profileName);
    // Whether the keyring's item still holds the key a file is about to be sealed under, asked without a
    // prompt: the refusal when it holds another key, or is gone and cannot be stored again. An item in a
    // locked collection, which cannot change until it is unlocked, is taken to hold it still.
    static std::optional<SaveResult> checkKey(const QByteArray& key);
    // The file sealed under the key as its text is made, part by part: each part is sealed where it lies
    // and written to a temporary beside the file. `commit` keeps a file that must be kept aside under a
    // second name, durably, and only then puts the new file in its place; without a commit, nothing
    // changes.
    class SealedFile {
    public:
        SealedFile(Target target, const QByteArray& key);
        void write(char* part, qsizetype length);
        SaveResult commit();

    private:
        Target m_target;
        Crypto::Sealing m_sealing;
        DurableFile::Replacement m_file;
    };
    static void wrote(const Target& target, const SaveResult& result);
    // The newest copy a save kept aside of the document; none when there is none.
    static std::optional<QString> keptCopy(const QString& name = profileName);

    // Starts reading the master key on a thread of its own, never prompting, and with the key found, the
    // profile file: the first load finds both at hand, read while the toolkit comes up. Called once, first
    // thing at start-up.
    static void readProfileAhead();
    // For a start-up that ends before its first load: a read ahead not begun is skipped, one under way is
    // waited for, so none of it runs on while the process ends.
    static void dropProfileReadAhead();
    // Whether that read found the key (waiting for it to finish); false when nothing was read ahead.
    static bool masterKeyReadAhead();
    // Also removes the temporary files that interrupted saves left behind.
    static LoadResult read(const QString& name = profileName);
    static std::optional<Profile> load(const QString& name = profileName) { return read(name).profile; }

    // The item's bytes; none when it is missing or could not be read (a locked collection when unlocking is
    // never).
    static std::optional<QByteArray> readSecret(const QString& account,
                                                Keyring::Unlocking unlocking = Keyring::Unlocking::mayPrompt);
    // Stores the bytes as the item, replacing what it held; false when the keyring refused them.
    static bool writeSecret(const QByteArray& value, const QString& account);
    // The item as text; none when it is missing or its bytes are not valid UTF-8.
    static std::optional<QString> secretText(const QString& account);
    // Whether the item holds text (UTF-8); an item in a locked collection counts as stored. Asks the keyring
    // once, then answers from what this process stored and removed, so screens may ask at every redraw.
    // Never prompts.
    static bool secretStored(const QString& account);
    static bool removeSecret(const QString& account);
    static EraseResult eraseAll();

private:
    static std::optional<QByteArray> masterKey(const QString& documentPath, Keyring::Unlocking unlocking);
    // A name for a copy of the file, kept aside, that no file has yet.
    static QString asideName(const QString& path);
};

} // namespace nomira
