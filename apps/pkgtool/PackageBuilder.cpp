#include "PackageBuilder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tarnwick/platform/assets/BuildinFiles.h"
#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/Signature.h"

namespace fs = std::filesystem;
using namespace Platform::Assets;

namespace Tarnwick::Tools {
namespace {

std::string Sanitise(std::string s, std::size_t maxLength) {
    for (char& c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) c = '_';
    }
    if (s.size() > maxLength) s.resize(maxLength);
    return s;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("Cannot write '" + tmp.string() + "'");
    }
    fs::rename(tmp, path);
}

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

void MergeBuildinList(const fs::path& resources, const PackageManifest& m,
                      const std::vector<std::uint32_t>& shipped) {
    fs::path listFile = resources / "BuildinFileManifest.json";
    nlohmann::json doc = nlohmann::json::object();
    if (fs::exists(listFile)) {
        std::ifstream in(listFile);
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

std::string PackageBuilder::FileNameFor(const std::string& location, const Sha256Digest& sha) {
    fs::path p(location);
    std::string stem = Sanitise(p.stem().string(), 100);
    std::string ext = Sanitise(p.extension().string().substr(p.has_extension() ? 1 : 0), 16);
    std::string name = (stem.empty() ? std::string("file") : stem) + "_" + ToHex(sha).substr(0, 16);
    if (!ext.empty()) name += "." + ext;
    return name;
}

BuildResult PackageBuilder::Build(const BuildOptions& o) {
    if (!IsPlainPackageName(o.PackageName))
        throw std::runtime_error("'" + o.PackageName + "' is not a usable package name");
    if (!IsPlainVersion(o.Version))
        throw std::runtime_error("'" + o.Version +
                                 "' is not a usable version (letters, digits, '.', '_', '-')");
    if (!fs::is_directory(o.Input))
        throw std::runtime_error("'" + o.Input.string() + "' is not a folder");

    std::vector<std::pair<std::string, fs::path>> assets;  // location, source
    for (auto& e : fs::recursive_directory_iterator(o.Input)) {
        if (!e.is_regular_file()) continue;
        assets.emplace_back(fs::relative(e.path(), o.Input).generic_string(), e.path());
    }
    std::sort(assets.begin(), assets.end());

    BuildResult r;
    r.Manifest.PackageName = o.PackageName;
    r.Manifest.Version = o.Version;
    std::vector<fs::path> sources;
    for (auto& [location, source] : assets) {
        std::string error;
        auto d = DigestFile(source, true, &error);
        if (!d) throw std::runtime_error(error);
        ManifestFile f{FileNameFor(location, d->Sha), d->Size, d->Sha, d->Crc};
        std::uint32_t index = r.Manifest.AddFile(f);
        if (index == sources.size()) sources.push_back(source);
        r.Manifest.AddAsset(location, index);
    }
    std::string manifestText = r.Manifest.Serialize(o.PrivateKeyPem);

    fs::create_directories(o.Output);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        bool wrote = false;
        CopyIfChanged(sources[i], o.Output / r.Manifest.Files[i].Name, r.Manifest.Files[i].Size,
                      wrote);
        r.FilesWritten += wrote;
    }
    WriteFile(o.Output / PackageManifest::ManifestFileName(o.PackageName, o.Version), manifestText);
    WriteFile(o.Output / PackageManifest::VersionFileName(o.PackageName), o.Version);

    if (!o.BuildinOut.empty()) {
        fs::path folder = o.BuildinOut / BuildinFolderName / o.PackageName;
        std::error_code ec;
        fs::remove_all(folder, ec);
        std::vector<std::uint32_t> shipped;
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
        WriteFile(folder / PackageManifest::ManifestFileName(o.PackageName, o.Version),
                  manifestText);
        WriteFile(folder / PackageManifest::VersionFileName(o.PackageName), o.Version);
        MergeBuildinList(o.BuildinOut, r.Manifest, shipped);
        r.FilesShipped = static_cast<int>(shipped.size());
    }
    return r;
}

void PackageBuilder::WriteKeyPair(const fs::path& privatePem, const fs::path& publicPem) {
    KeyPair pair = Signature::GenerateKeyPair();
    if (privatePem.has_parent_path()) fs::create_directories(privatePem.parent_path());
    if (publicPem.has_parent_path()) fs::create_directories(publicPem.parent_path());
    {
        // Owner-only before the key is written.
        std::ofstream(privatePem, std::ios::binary | std::ios::trunc).close();
        fs::permissions(privatePem, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream out(privatePem, std::ios::binary | std::ios::trunc);
        out << pair.PrivatePem;
        if (!out) throw std::runtime_error("Cannot write '" + privatePem.string() + "'");
    }
    std::ofstream out(publicPem, std::ios::binary | std::ios::trunc);
    out << pair.PublicPem;
    if (!out) throw std::runtime_error("Cannot write '" + publicPem.string() + "'");
}

}  // namespace Tarnwick::Tools
