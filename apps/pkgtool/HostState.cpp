/*
 * Reads what a package's host folder offers and checks that it is consistent. Read takes the
 * current version from the version file and sorts the package's manifests into accepted versions
 * and refused files; Check turns that result into a list of problems and adds those it finds in
 * the sequence numbers and in the files the manifests list. Bad manifests and files are collected
 * rather than thrown, so one run reports them together, but a folder that cannot be listed throws.
 */
#include "HostState.h"

#include <set>
#include <stdexcept>

#include "tarnwick/platform/assets/CacheStore.h"
#include "tarnwick/platform/assets/FileNames.h"

namespace fs = std::filesystem;
using namespace Platform::Assets;

namespace Tarnwick::Tools {
namespace {

// Lets the version file end in a newline: "1.2\n" gives "1.2". Text of blanks alone gives an empty
// string.
std::string Trim(const std::string& s) {
    const char* blank = " \t\r\n";
    std::size_t b = s.find_first_not_of(blank);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blank) - b + 1);
}

}  // namespace

HostState HostState::Read(const fs::path& host, const std::string& packageName,
                          const std::string& publicPem) {
    HostState state;
    std::error_code ec;
    if (!fs::exists(host, ec)) {
        // A missing folder is reported, not thrown: Versions stays empty and Check passes this
        // text on.
        state.CurrentError = "the host folder '" + host.string() + "' does not exist";
        return state;
    }
    std::string error;
    fs::path versionFile = host / PackageManifest::VersionFileName(packageName);
    if (auto text = CacheStore::ReadFile(versionFile, &error, PackageManifest::MaxVersionFileBytes)) {
        state.Current = Trim(*text);
        if (!IsPlainVersion(state.Current)) {
            state.CurrentError = "the version file '" + versionFile.filename().string() +
                                 "' does not hold a plain version";
            // An empty Current is how Check knows that CurrentError holds the reason, so the
            // unusable text must not stay.
            state.Current.clear();
        }
    } else {
        state.CurrentError = "no usable version file: " + error;
    }

    const std::string prefix = packageName + "_";
    const std::string suffix = ".manifest";
    auto it = fs::directory_iterator(host, ec);
    if (ec) throw std::runtime_error("Cannot list '" + host.string() + "': " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw std::runtime_error("Cannot list '" + host.string() + "': " + ec.message());
        std::string name = it->path().filename().string();
        // The length test comes first: it leaves at least one character for the version and keeps
        // the subtraction below from wrapping. For package "Base", "Base_1.2.manifest" has 17
        // characters, of which 5 are prefix and 9 suffix, so the version is the 3 characters
        // "1.2".
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string version =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        auto text = CacheStore::ReadFile(it->path(), &error);
        if (!text) {
            state.Refused.emplace_back(name, error);
            continue;
        }
        // An exception is caught per manifest, so one bad file lands in Refused and the others are
        // still read.
        try {
            PackageManifest m = PackageManifest::Parse(*text, publicPem);
            if (m.PackageName != packageName) continue;  // another package ("A_B_1" of "A_B")
            // The name and the content must agree, or a manifest copied under another version's
            // name would be listed as that version.
            if (m.Version != version) {
                state.Refused.emplace_back(name, "it holds version '" + m.Version + "'");
                continue;
            }
            // Must come before the next line, which moves m away.
            state.HighestSequence = std::max(state.HighestSequence, m.Sequence);
            state.Versions.emplace(version, HostVersion{std::move(m), std::move(*text)});
        } catch (const std::exception& e) {
            state.Refused.emplace_back(name, e.what());
        }
    }
    return state;
}

HostState::CheckResult HostState::Check(const fs::path& host, const std::string& packageName,
                                        const std::string& publicPem) {
    CheckResult r;
    HostState state = Read(host, packageName, publicPem);
    if (state.Current.empty()) r.Problems.push_back(state.CurrentError);
    for (const auto& [file, why] : state.Refused) r.Problems.push_back(file + ": " + why);
    // Skipped when Current is empty, since that problem has already been added above.
    if (!state.Current.empty() && !state.Versions.count(state.Current))
        r.Problems.push_back("the version file names '" + state.Current +
                             "', whose manifest is missing or refused");

    std::set<std::string> checked;  // host file names already checked
    std::map<std::uint64_t, std::string> bySequence;
    for (const auto& [version, v] : state.Versions) {
        ++r.Versions;
        const PackageManifest& m = v.Manifest;
        // Versions with sequence 0 are left out, so several of them can stand side by side without
        // being reported.
        if (m.Sequence > 0) {
            // emplace keeps the entry already there, so on a clash seen names the earlier version
            // and the message can give both.
            auto [seen, fresh] = bySequence.emplace(m.Sequence, version);
            if (!fresh)
                r.Problems.push_back("versions '" + seen->second + "' and '" + version +
                                     "' share sequence number " + std::to_string(m.Sequence));
        }
        for (const ManifestFile& f : m.Files) {
            // Versions can list the same file; it is checked and counted once, and a problem names
            // the version met first.
            if (checked.insert(f.Name).second) {
                ++r.Files;
                std::string why;
                std::error_code ec;
                fs::path path = host / f.Name;
                auto size = fs::file_size(path, ec);
                if (ec) {
                    why = "is missing";
                } else if (size != static_cast<std::uintmax_t>(f.Size)) {
                    // Comparing sizes first spares hashing a file that cannot match.
                    why = "has " + std::to_string(size) + " bytes, not " + std::to_string(f.Size);
                } else {
                    std::string error;
                    auto d = DigestFile(path, false, &error);
                    if (!d)
                        why = "cannot be read: " + error;
                    else if (d->Sha != f.Sha)
                        why = "does not match its SHA-256";
                }
                if (!why.empty())
                    r.Problems.push_back("file '" + f.Name + "' of version '" + version + "' " +
                                         why);
            }
        }
    }
    // A current version that is empty or has no accepted manifest is not found here; it was
    // reported above.
    auto current = state.Versions.find(state.Current);
    if (current != state.Versions.end() &&
        current->second.Manifest.Sequence < state.HighestSequence) {
        // The map is ordered by sequence, so its last entry is the version with the highest
        // number. With "1.2" current at sequence 5 and "1.3" at 7, higher is "1.3".
        const std::string& higher = bySequence.rbegin()->second;
        r.Problems.push_back("the version file names '" + state.Current + "' (sequence " +
                             std::to_string(current->second.Manifest.Sequence) + "), but '" +
                             higher + "' has sequence " +
                             std::to_string(state.HighestSequence) +
                             ": launchers that took it refuse the current one");
    }
    return r;
}

}  // namespace Tarnwick::Tools
