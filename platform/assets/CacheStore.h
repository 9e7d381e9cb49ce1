// A package's local cache in the application's data folder: the files it has verified, the
// saved manifests and version. A file counts as held only when its recorded size and
// SHA-256 match the manifest and the file on disk is still the one recorded (same size and
// modification time). Every write goes to a temporary file, is verified, then renamed, and
// a verified file is recorded in an append-only journal, so an interrupted run loses
// nothing already verified. A cached file that fails verification is removed.
//
// Layout below Root(): Files/<name>, Temp/ (temporary files; Open clears all but the part
// files a download can resume, and those too once they are two weeks old; Temp/ is never
// followed when it is a symbolic link), Manifests/<package>_<version>.manifest, Version,
// Sequence (the highest manifest sequence accepted), Journal, Lock.
//
// One store at a time uses a folder, in any process: the store holds an exclusive lock on
// Lock (flock) from TryLock or Open until it is destroyed, so a second launcher on the same
// data folder waits or stops instead of clearing the first one's temporary files and writing
// into its journal. Nothing unchanged is written again, so a folder that is up to date opens
// and serves from read-only storage.
// Thread-safe: the transfer worker records files while the main thread asks what is held.
// Errors: the blocking calls return an error text, empty when they worked (they run on the
// worker threads and in the transfer loop); ReadFile returns none and sets `error`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarnwick/platform/assets/PackageManifest.h"

namespace Platform::Assets {

class CacheStore {
public:
    explicit CacheStore(std::filesystem::path root);
    ~CacheStore();
    CacheStore(const CacheStore&) = delete;
    CacheStore& operator=(const CacheStore&) = delete;

    const std::filesystem::path& Root() const { return m_Root; }
    std::filesystem::path FilesDir() const { return m_Root / "Files"; }
    std::filesystem::path TempDir() const { return m_Root / "Temp"; }
    std::filesystem::path ManifestsDir() const { return m_Root / "Manifests"; }
    std::filesystem::path VersionFile() const { return m_Root / "Version"; }
    std::filesystem::path SequenceFile() const { return m_Root / "Sequence"; }
    std::filesystem::path LockFile() const { return m_Root / "Lock"; }
    // The cached file of a plain name (the caller has checked the name).
    std::filesystem::path FilePath(const std::string& name) const { return FilesDir() / name; }
    // A fresh temporary path for a file of that name.
    std::filesystem::path NewTempPath(const std::string& name);
    // The name (below TempDir()) of the part file a download of `file` writes and resumes:
    // the file's name and the start of its SHA-256, so a part never serves other contents.
    static std::string PartFileName(const ManifestFile& file);
    // Opens the temporary folder for writing below it with *at() calls; refuses (-1, `error`
    // set) a folder that is a symbolic link or not a folder.
    static int OpenTempDir(const std::filesystem::path& dir, std::string* error);
    // Makes `dir` and the folders above it; returns the error text ("Cannot create the cache
    // folder ..."), empty when it is a folder.
    static std::string MakeFolder(const std::filesystem::path& dir);
    // The layer's text for a failed file call: "<what> '<path>': <errno's reason>".
    static std::string ErrnoText(const std::string& what, const std::filesystem::path& path);

    enum class LockState { Held, Busy, Failed };
    // Takes the folder's lock without waiting (making the folder when it is missing): Held
    // when this store holds it (also when the folder is read-only and has no lock file: then
    // no one can write it), Busy while another store holds it, Failed (with `error` set) when
    // the folder cannot be made. Blocking: call on a worker.
    LockState TryLock(std::string* error = nullptr);
    // Gives the lock up before the store goes (an engine reset: the packages it forgets may
    // still be referenced, and the next start must not wait for them).
    void Unlock();

    // Takes the lock (failing at once when another store holds it), creates the folders,
    // reads the journal and the accepted sequence and clears left-over temporary files (a
    // Temp/ that is a symbolic link is replaced by a folder, its target untouched).
    // Returns an error text, empty on success. A read-only folder opens (nothing is written
    // until a file must be). Blocking: call on a worker.
    std::string Open();

    // Brings the records up to date with the disk for the manifest's files: a record whose
    // file changed or vanished is dropped; a file without a record that verifies is
    // recorded, one that does not is removed. Blocking.
    void Verify(const PackageManifest& manifest);

    // Whether the file is held (by the records; no disk access).
    bool Holds(const ManifestFile& file) const;
    // The indexes of the manifest's files that are not held and not marked in `alsoHeld`
    // (one flag per file, may be empty).
    std::vector<std::uint32_t> Missing(const PackageManifest& manifest,
                                       const std::vector<std::uint8_t>& alsoHeld) const;

    // Records a verified file that has just been renamed into Files/. Returns an error text.
    std::string Record(const ManifestFile& file);
    // Removes a cached file and its record (it failed verification).
    void Forget(const std::string& name);

    // Writes `bytes` to `dest` (below Root()) through a temporary file: written, flushed,
    // checked by size, renamed. A `dest` that already holds exactly these bytes is left
    // alone. Returns an error text, empty on success. Blocking.
    std::string WriteAtomic(const std::filesystem::path& dest, std::string_view bytes);

    // The highest manifest sequence accepted in this folder (0: none yet). Read by Open.
    std::uint64_t AcceptedSequence() const;
    // Raises the accepted sequence to `sequence` (saved in SequenceFile()); a lower or equal
    // one changes nothing and writes nothing. Returns an error text. Blocking.
    std::string AcceptSequence(std::uint64_t sequence);

    // Reads a whole file; none (with `error` set) when it cannot.
    static std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                               std::string* error = nullptr,
                                               std::int64_t maxBytes = PackageManifest::MaxBytes);

private:
    struct Entry {
        std::int64_t Size = 0;
        std::int64_t MTimeNs = 0;
        Sha256Digest Sha{};
    };
    void AppendJournal(const std::string& name, const Entry& e);
    void CompactJournal();

    std::filesystem::path m_Root;
    mutable std::mutex m_Mutex;
    std::unordered_map<std::string, Entry> m_Entries;
    std::size_t m_JournalLines = 0;
    int m_JournalFd = -1;
    int m_LockFd = -1;
    bool m_Locked = false;
    std::uint64_t m_AcceptedSequence = 0;
    bool m_Open = false;
};

}  // namespace Platform::Assets
