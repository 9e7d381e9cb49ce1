/*
 * Turns a folder of assets, or a version already published, into one more version on a host
 * folder. Build first reads the host's state, then fills a manifest in memory and keeps a list of
 * source paths in step with its files, and writes only after every publishing check has passed.
 * Content digests drive the rest: they name the stored files and let a copy be skipped when the
 * same bytes are in place. Shipping into a resource folder runs last and reuses the same manifest
 * text, also when the host needed no change. Key pair creation shares no state with building.
 */
#include "PackageBuilder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "HostState.h"
#include "tarnwick/platform/assets/BuildinFiles.h"
#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/Signature.h"

namespace fs = std::filesystem;
using namespace Platform::Assets;

namespace Tarnwick::Tools {
namespace {

// Works byte by byte, so a dot inside a stem becomes '_' and a UTF-8 letter of two bytes becomes
// two underscores. The result is plain ASCII, so cutting it at maxLength cannot split a character.
std::string Sanitise(std::string s, std::size_t maxLength) {
    for (char& c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) c = '_';
    }
    if (s.size() > maxLength) s.resize(maxLength);
    return s;
}

// Readers of the final path see the old bytes or the new ones, not a half-written file: the bytes
// go to a ".tmp" neighbour that is then renamed over the target. The neighbour is in the same
// folder, so the rename stays on one file system.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("Cannot write '" + tmp.string() + "'");
    }
    // The block above has closed the stream by now, so buffered bytes have left it before the file
    // takes its final name.
    fs::rename(tmp, path);
}

// Leaves `to` alone when it has the expected size and the same SHA-256 as `from`. The cheap size
// test comes first, so files are hashed only when sizes agree; a digest that cannot be made on
// either side leads to a copy. `wrote` tells the caller which way it went.
void CopyIfChanged(const fs::path& from, const fs::path& to, std::int64_t size, bool& wrote) {
    std::error_code ec;
    wrote = false;
    if (fs::is_regular_file(to, ec) && static_cast<std::int64_t>(fs::file_size(to, ec)) == size) {
        auto d = DigestFile(to, false);
        auto s = DigestFile(from, false);
        if (d && s && d->Sha == s->Sha) return;
    }
    fs::create_directories(to.parent_path());
    fs::path tmp = to;
    tmp += ".tmp";
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing);
    fs::rename(tmp, to);
    wrote = true;
}

// Replaces this package's entries in the shared list and keeps those of other packages, so several
// packages can ship into one resource folder in turn. Other keys of the document survive too.
// `shipped` holds indexes into m.Files.
void MergeBuildinList(const fs::path& resources, const PackageManifest& m,
                      const std::vector<std::uint32_t>& shipped) {
    fs::path listFile = resources / "BuildinFileManifest.json";
    nlohmann::json doc = nlohmann::json::object();
    if (fs::exists(listFile)) {
        std::ifstream in(listFile);
        // Parsing without exceptions: a list that is not valid JSON, or not an object, is treated
        // as empty and rebuilt with this package's entries alone.
        doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) doc = nlohmann::json::object();
    }
    nlohmann::json list = nlohmann::json::array();
    if (doc.contains("BuildinFiles") && doc["BuildinFiles"].is_array())
        for (auto& e : doc["BuildinFiles"])
            if (e.value("PackageName", "") != m.PackageName) list.push_back(e);
    for (std::uint32_t i : shipped)
        list.push_back({{"PackageName", m.PackageName},
                        {"FileName", m.Files[i].Name},
                        {"FileCRC32", Crc32Text(m.Files[i].Crc)}});
    doc["BuildinFiles"] = list;
    WriteFile(listFile, doc.dump(1) + "\n");
}

}  // namespace

// "Assets/Scenes/Start.scene" gives "Start_", the first 16 hex digits of the SHA-256, then
// ".scene". The folder is not part of the name, so equal files called Start.scene in two folders
// get one name. The limits of 100 and 16 keep a name within 134 characters.
std::string PackageBuilder::FileNameFor(const std::string& location, const Sha256Digest& sha) {
    fs::path p(location);
    std::string stem = Sanitise(p.stem().string(), 100);
    // Drops the leading dot, which is added back below only when something follows it. ".config"
    // has no extension by the rules of std::filesystem: all of it is the stem, and it becomes
    // "_config_" and the digits.
    std::string ext = Sanitise(p.extension().string().substr(p.has_extension() ? 1 : 0), 16);
    std::string name = (stem.empty() ? std::string("file") : stem) + "_" + ToHex(sha).substr(0, 16);
    if (!ext.empty()) name += "." + ext;
    return name;
}

// Splits both versions into numbers and compares them as lists: "1.9" and "1.10" become {1, 9} and
// {1, 10}, so the result is -1. The separators count alike, which makes "1-2" equal to "1.2", and
// a shorter list comes before a longer one it begins, as "1.2" before "1.2.0".
std::optional<int> PackageBuilder::CompareNumbered(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& v) -> std::optional<std::vector<unsigned long long>> {
        std::vector<unsigned long long> out;
        std::string digits;
        // The added "." ends the last number, so it needs no code of its own after the loop.
        for (char c : v + ".") {
            if (c >= '0' && c <= '9') {
                digits += c;
            } else if (c == '.' || c == '-' || c == '_') {
                // An empty part ("1..2", or an empty version) makes the version unnumbered. So do
                // more than 18 digits, a length at which std::stoull cannot overflow.
                if (digits.empty() || digits.size() > 18) return std::nullopt;
                out.push_back(std::stoull(digits));
                digits.clear();
            } else {
                return std::nullopt;
            }
        }
        return out;
    };
    auto x = parts(a), y = parts(b);
    if (!x || !y) return std::nullopt;
    if (*x == *y) return 0;
    return *x < *y ? -1 : 1;
}

BuildResult PackageBuilder::Build(const BuildOptions& o) {
    if (!IsPlainPackageName(o.PackageName))
        throw std::runtime_error("'" + o.PackageName + "' is not a usable package name");
    if (!IsPlainVersion(o.Version))
        throw std::runtime_error("'" + o.Version +
                                 "' is not a usable version (letters, digits, '.', '_', '-')");
    bool republish = !o.FromVersion.empty();
    if (!republish && !fs::is_directory(o.Input))
        throw std::runtime_error("'" + o.Input.string() + "' is not a folder");

    // What the host holds already; every manifest there must verify with this key.
    HostState host = HostState::Read(o.Output, o.PackageName,
                                     Signature::PublicKeyOf(o.PrivateKeyPem));
    // The first refused manifest stops the build. Going on would compute the next sequence number
    // without it.
    for (const auto& [file, why] : host.Refused)
        throw std::runtime_error("the host's '" + file + "' cannot be read with this key: " + why);

    BuildResult r;
    r.Manifest.PackageName = o.PackageName;
    r.Manifest.Version = o.Version;
    // Runs parallel to r.Manifest.Files: sources[i] is where the bytes of Files[i] are copied
    // from. Both branches below must keep the two in step.
    std::vector<fs::path> sources;
    if (republish) {
        auto from = host.Versions.find(o.FromVersion);
        if (from == host.Versions.end())
            throw std::runtime_error("version '" + o.FromVersion + "' is not on the host '" +
                                     o.Output.string() + "'");
        const PackageManifest& old = from->second.Manifest;
        // Files are added in their old order, because the asset indexes copied after the loop
        // refer to positions in that list. Only presence and size are tested here, not the digest.
        for (const ManifestFile& f : old.Files) {
            fs::path source = o.Output / f.Name;
            std::error_code ec;
            if (fs::file_size(source, ec) != static_cast<std::uintmax_t>(f.Size) || ec)
                throw std::runtime_error("the host's file '" + f.Name + "' of version '" +
                                         o.FromVersion + "' is missing or of another size");
            r.Manifest.AddFile(f);
            sources.push_back(source);
        }
        for (const auto& [location, index] : old.Assets()) r.Manifest.AddAsset(location, index);
    } else {
        std::vector<std::pair<std::string, fs::path>> assets;  // location, source
        for (auto& e : fs::recursive_directory_iterator(o.Input)) {
            if (!e.is_regular_file()) continue;
            assets.emplace_back(fs::relative(e.path(), o.Input).generic_string(), e.path());
        }
        // Directory iteration has no defined order. Sorting by location gives the same folder the
        // same file order on each run.
        std::sort(assets.begin(), assets.end());
        for (auto& [location, source] : assets) {
            std::string error;
            auto d = DigestFile(source, true, &error);
            if (!d) throw std::runtime_error(error);
            ManifestFile f{FileNameFor(location, d->Sha), d->Size, d->Sha, d->Crc};
            std::uint32_t index = r.Manifest.AddFile(f);
            // An index equal to the count so far means a new manifest entry. A smaller one means
            // the asset shares a file listed earlier, whose first source stays, so the lists keep
            // equal length.
            if (index == sources.size()) sources.push_back(source);
            r.Manifest.AddAsset(location, index);
        }
    }
    if (r.Manifest.Files.empty())
        throw std::runtime_error("the package has no files: there is nothing to publish");

    std::string manifestText;
    auto published = host.Versions.find(o.Version);
    if (published != host.Versions.end()) {
        // A published version is never rewritten: launchers may hold it already.
        if (!published->second.Manifest.SameContent(r.Manifest))
            throw std::runtime_error(
                "version '" + o.Version +
                "' is already published on the host with other content; publish the change "
                "under a new version");
        // Takes over the published manifest with its original sequence number, so the summary and
        // a shipped copy match what the host serves.
        r.Manifest = published->second.Manifest;
        r.Unchanged = true;
        manifestText = published->second.Text;
    } else {
        if (!host.Current.empty()) {
            // With "1.10" current, a new "1.9" compares as -1 and is refused. When either version
            // is not numbered there is no order, and the check lets it pass.
            auto order = CompareNumbered(o.Version, host.Current);
            if (order && *order < 0)
                throw std::runtime_error(
                    "version '" + o.Version + "' is lower than the host's current version '" +
                    host.Current + "'; to go back, publish the old content under a new version "
                    "(--from OLD --version NEW)");
        }
        // Must be set before Serialize, so that the signed text carries it. A host without
        // manifests has 0 as its highest, so its first version gets 1.
        r.Manifest.Sequence = host.HighestSequence + 1;
        manifestText = r.Manifest.Serialize(o.PrivateKeyPem);
        fs::create_directories(o.Output);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            bool wrote = false;
            // A republished version refers to files already in the output folder, so nothing is
            // copied and FilesWritten stays 0.
            if (!republish)
                CopyIfChanged(sources[i], o.Output / r.Manifest.Files[i].Name,
                              r.Manifest.Files[i].Size, wrote);
            r.FilesWritten += wrote;
        }
        WriteFile(o.Output / PackageManifest::ManifestFileName(o.PackageName, o.Version),
                  manifestText);
        // An exception in an earlier step leaves the old version file in place, still naming the
        // previous version.
        WriteFile(o.Output / PackageManifest::VersionFileName(o.PackageName), o.Version);
    }

    if (!o.BuildinOut.empty()) {
        fs::path folder = o.BuildinOut / BuildinFolderName / o.PackageName;
        std::error_code ec;
        fs::remove_all(folder, ec);
        std::vector<std::uint32_t> shipped;
        // Every flag starts at 1 when no prefixes are given, otherwise at 0. Flags belong to
        // files, not assets: a file shared by two locations ships when either one matches.
        std::vector<std::uint8_t> ship(r.Manifest.Files.size(), o.BuildinPrefixes.empty());
        for (const auto& [location, index] : r.Manifest.Assets())
            for (const auto& prefix : o.BuildinPrefixes)
                if (location.rfind(prefix, 0) == 0) ship[index] = 1;
        for (std::uint32_t i = 0; i < ship.size(); ++i) {
            if (!ship[i]) continue;
            bool wrote = false;
            CopyIfChanged(sources[i], folder / r.Manifest.Files[i].Name, r.Manifest.Files[i].Size,
                          wrote);
            shipped.push_back(i);
        }
        // The shipped manifest is the complete signed text, so it also lists files that the
        // prefixes left out. The merged list below names just the shipped ones.
        WriteFile(folder / PackageManifest::ManifestFileName(o.PackageName, o.Version),
                  manifestText);
        WriteFile(folder / PackageManifest::VersionFileName(o.PackageName), o.Version);
        MergeBuildinList(o.BuildinOut, r.Manifest, shipped);
        r.FilesShipped = static_cast<int>(shipped.size());
    }
    return r;
}

void PackageBuilder::WriteKeyPair(const fs::path& privatePem, const fs::path& publicPem,
                                  bool force) {
    if (!force)
        for (const fs::path& p : {privatePem, publicPem}) {
            std::error_code ec;
            // Looks at the path itself without following a link, so a link whose target is missing
            // also counts as existing. Both paths are tested before a key is made, so a refusal
            // leaves both untouched.
            if (fs::exists(fs::symlink_status(p, ec)))
                throw std::runtime_error("'" + p.string() +
                                         "' exists already; pass --force to replace it");
        }
    KeyPair pair = Signature::GenerateKeyPair();
    // A bare file name such as "key.pem" has an empty parent path, and there is no folder to
    // create.
    if (privatePem.has_parent_path()) fs::create_directories(privatePem.parent_path());
    if (publicPem.has_parent_path()) fs::create_directories(publicPem.parent_path());
    {
        // Owner-only before the key is written.
        std::ofstream(privatePem, std::ios::binary | std::ios::trunc).close();
        fs::permissions(privatePem, fs::perms::owner_read | fs::perms::owner_write);
        // Opening an existing file again truncates it but keeps the permissions just set.
        std::ofstream out(privatePem, std::ios::binary | std::ios::trunc);
        out << pair.PrivatePem;
        if (!out) throw std::runtime_error("Cannot write '" + privatePem.string() + "'");
    }
    std::ofstream out(publicPem, std::ios::binary | std::ios::trunc);
    out << pair.PublicPem;
    if (!out) throw std::runtime_error("Cannot write '" + publicPem.string() + "'");
}

}  // namespace Tarnwick::Tools
