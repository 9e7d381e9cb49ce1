// Builds one version of a package from a folder of assets: every regular file below the
// folder is an asset whose location is its relative path ("Assets/Scenes/Start.scene").
// Each file is stored on the host under a content-derived plain name, so versions share
// unchanged files and a changed file gets a new name. Writes the files, the signed manifest
// and, last, the version file, so a host never names a version whose manifest is missing.
// Optionally ships the version inside an application's resource folder too (the built-in
// files and the "BuildinFileManifest" resource).
//
// Publishing rules, checked before anything is written (docs/publishing.md):
// - the new manifest's sequence number is one more than the highest on the host, so every
//   published version is ordered after the ones before it (launchers refuse to go back);
// - a version already on the host is never rewritten: building it again with the same
//   content changes nothing on the host, with other content it is refused;
// - a numbered version (digits and '.', '-', '_') lower than the host's current one is
//   refused;
// - FromVersion republishes the content of a published version under a new version (the
//   way a release goes back: the old files under a new, higher sequence number).
// Every manifest on the host must verify against the public key of the signing key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/platform/assets/PackageManifest.h"

namespace Tarnwick::Tools {

struct BuildOptions {
    std::filesystem::path Input;   // the folder of assets
    std::filesystem::path Output;  // the folder a host serves
    std::string PackageName = "DefaultPackage";
    std::string Version;
    std::string PrivateKeyPem;
    // When set: the resource folder the version also ships in.
    std::filesystem::path BuildinOut;
    // Which locations ship there (location prefixes); empty: all of them.
    std::vector<std::string> BuildinPrefixes;
    // When set: publish the content of this version (already on the host) under Version;
    // Input is not read.
    std::string FromVersion;
};

struct BuildResult {
    Platform::Assets::PackageManifest Manifest;
    int FilesWritten = 0;  // files new on the host (the others were there already)
    int FilesShipped = 0;
    bool Unchanged = false;  // the version was on the host with this content already
};

class PackageBuilder {
public:
    // Throws std::runtime_error (or ManifestError) with the reason.
    static BuildResult Build(const BuildOptions& options);
    // The host file name of an asset with that content.
    static std::string FileNameFor(const std::string& location,
                                   const Platform::Assets::Sha256Digest& sha);
    // Writes a fresh key pair as PEM files (the private one readable by its owner only).
    // Refuses (std::runtime_error) to replace an existing file unless `force`.
    static void WriteKeyPair(const std::filesystem::path& privatePem,
                             const std::filesystem::path& publicPem, bool force = false);
    // Orders two numbered versions ("1.10" after "1.9"); none when either is not numbered.
    static std::optional<int> CompareNumbered(const std::string& a, const std::string& b);
};

}  // namespace Tarnwick::Tools
