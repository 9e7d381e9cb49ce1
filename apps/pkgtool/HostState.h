// What a package host folder holds for one package: the version its version file names,
// every published version's signed manifest, and the highest sequence number among them.
// The package tool reads it before it publishes (PackageBuilder) and checks a whole host
// with it before the host goes live (Check).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/platform/assets/PackageManifest.h"

namespace Tarnwick::Tools {

struct HostVersion {
    Platform::Assets::PackageManifest Manifest;
    std::string Text;  // the manifest as published
};

struct HostState {
    std::string Current;       // what the version file names; empty when there is none
    std::string CurrentError;  // why the version file is missing or not usable
    std::map<std::string, HostVersion> Versions;  // the manifests that verify, by version
    // Manifests of the package that do not verify against the key, or that name another
    // version than their file name: file name, reason.
    std::vector<std::pair<std::string, std::string>> Refused;
    std::uint64_t HighestSequence = 0;

    // Reads the host folder (a folder that does not exist holds nothing). Throws
    // std::runtime_error only for a folder that cannot be listed.
    static HostState Read(const std::filesystem::path& host, const std::string& packageName,
                          const std::string& publicPem);

    struct CheckResult {
        std::vector<std::string> Problems;  // empty: the host is sound
        int Versions = 0;
        int Files = 0;
    };
    // Checks everything a launcher will rely on: the version file names a published
    // version, every manifest verifies, every file each one lists is there with its size
    // and SHA-256, and the current version has the highest sequence number.
    static CheckResult Check(const std::filesystem::path& host, const std::string& packageName,
                             const std::string& publicPem);
};

}  // namespace Tarnwick::Tools
