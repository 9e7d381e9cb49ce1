// Builds one version of a package from a folder of assets: every regular file below the
// folder is an asset whose location is its relative path ("Assets/Scenes/Start.scene").
// Each file is stored on the host under a content-derived plain name, so versions share
// unchanged files and a changed file gets a new name. Writes the files, the signed manifest
// and, last, the version file, so a host never names a version whose manifest is missing.
// Optionally ships the version inside an application's resource folder too (the built-in
// files and the "BuildinFileManifest" resource).
#pragma once

#include <filesystem>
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
};

struct BuildResult {
    Platform::Assets::PackageManifest Manifest;
    int FilesWritten = 0;  // files new on the host (the others were there already)
    int FilesShipped = 0;
};

class PackageBuilder {
public:
    // Throws std::runtime_error (or ManifestError) with the reason.
    static BuildResult Build(const BuildOptions& options);
    // The host file name of an asset with that content.
    static std::string FileNameFor(const std::string& location,
                                   const Platform::Assets::Sha256Digest& sha);
    // Writes a fresh key pair as PEM files (the private one readable by its owner only).
    static void WriteKeyPair(const std::filesystem::path& privatePem,
                             const std::filesystem::path& publicPem);
};

}  // namespace Tarnwick::Tools
