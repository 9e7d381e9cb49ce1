// A package's local cache in the application's data folder: the files it has verified, the
// saved manifests and version. A file counts as held only when its recorded size and
// SHA-256 match the manifest and the file on disk is still the one recorded (same size and
// modification time). Every write goes to a temporary file, is verified, then renamed, and
// a verified file is recorded in an append-only journal, so an interrupted run loses
// nothing already verified. A cached file that fails verification is removed.
//
// Layout below Root(): Files/<name>, Temp/ (temporary files, cleared on Open),
// Manifests/<package>_<version>.manifest, Version, Journal.
// Thread-safe: the transfer worker records files while the main thread asks what is held.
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
    // The cached file of a plain name (the caller has checked the name).
    std::filesystem::path FilePath(const std::string& name) const { return FilesDir() / name; }
    // A fresh temporary path for a file of that name.
    std::filesystem::path NewTempPath(const std::string& name);

    // Creates the folders, reads the journal and clears left-over temporary files. Returns
    // an error text, empty on success. Blocking: call on a worker.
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
    // checked by size, renamed. Returns an error text, empty on success. Blocking.
    std::string WriteAtomic(const std::filesystem::path& dest, std::string_view bytes);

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
    bool m_Open = false;
};

}  // namespace Platform::Assets
