// A package's manifest for one version: every file with its name, size, SHA-256 and CRC-32,
// the asset locations mapped to files, and the release sequence number that orders versions
// (it only grows from one published version to the next; a manager refuses a manifest below
// the highest it has accepted). The text form is signed with Ed25519; Parse refuses one whose
// signature does not verify against the given public key, and anything malformed (see
// docs/package-format.md). Errors: ManifestError, thrown, carrying the reason.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarnwick/platform/assets/Hash.h"

namespace Platform::Assets {

struct ManifestFile {
    std::string Name;  // a plain file name (FileNames.h)
    std::int64_t Size = 0;
    Sha256Digest Sha{};
    std::uint32_t Crc = 0;
};

// A manifest that cannot be used; the message says why.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PackageManifest {
public:
    // The largest manifest accepted, in bytes.
    static constexpr std::int64_t MaxBytes = 256ll << 20;
    // The largest version file accepted (it holds one short line).
    static constexpr std::int64_t MaxVersionFileBytes = 4096;

    PackageManifest() = default;
    PackageManifest(const PackageManifest& other);
    PackageManifest& operator=(const PackageManifest& other);
    PackageManifest(PackageManifest&&) noexcept = default;
    PackageManifest& operator=(PackageManifest&&) noexcept = default;

    std::string PackageName;
    std::string Version;
    // The release sequence number; 0 for a manifest written before versions were ordered.
    std::uint64_t Sequence = 0;
    std::vector<ManifestFile> Files;  // append through AddFile only

    // Adds a file, or finds the one of that name; returns its index. Throws ManifestError
    // for a name that is not plain, or a second file of that name with other contents.
    std::uint32_t AddFile(ManifestFile file);
    // Maps a location to a file index; throws ManifestError for a location used twice or one
    // starting with '/' (those carry the manifest's own records in the text form).
    void AddAsset(const std::string& location, std::uint32_t fileIndex);

    // The file a location maps to; null when the location is unknown.
    const ManifestFile* FindByLocation(const std::string& location) const;
    // -1 when the location is unknown.
    std::int64_t FileIndexOf(const std::string& location) const;
    const std::vector<std::pair<std::string, std::uint32_t>>& Assets() const { return m_Assets; }

    // Whether both list the same files and asset locations (the content of a version).
    bool SameContent(const PackageManifest& other) const;

    // The signed text form. A Sequence above 0 needs at least one file.
    std::string Serialize(const std::string& privatePem) const;
    // Reads and verifies a signed text form; throws ManifestError.
    static PackageManifest Parse(std::string_view bytes, const std::string& publicPem);

    // The names of a package's files on a host and in a cache.
    static std::string VersionFileName(const std::string& packageName);
    static std::string ManifestFileName(const std::string& packageName, const std::string& version);

private:
    // The indexes view the strings held in Files and m_Assets (rebuilt when those move).
    void Reindex();

    std::vector<std::pair<std::string, std::uint32_t>> m_Assets;  // in insertion order
    std::unordered_map<std::string_view, std::uint32_t> m_ByLocation;
    std::unordered_map<std::string_view, std::uint32_t> m_ByName;
};

}  // namespace Platform::Assets
