/*
 * Builds, signs, reads and searches the list of files and asset locations of a package version. A
 * builder calls AddFile, passes the index it returns to AddAsset and ends with Serialize, which
 * writes tab-separated lines and signs them. Parse checks the signature over the raw bytes first
 * and then reads those lines in their fixed order. Two hash maps serve the lookups, and their keys
 * are views into the strings in Files and m_Assets. Whatever moves those strings must be followed
 * by Reindex, or be ruled out by reserving room beforehand.
 */
#include "tarnwick/platform/assets/PackageManifest.h"

#include <charconv>

#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/Signature.h"

namespace Platform::Assets {
namespace {

constexpr std::string_view kMagic = "tarnwick-manifest\t1";
// The sequence travels as the first asset line, "asset\t/sequence/<n>\t0": a location no
// source folder can produce (it starts with '/'), which managers that predate the sequence
// read as one more asset that nothing loads. So one text form serves old and new readers.
constexpr std::string_view kSequencePrefix = "/sequence/";

// Tab and newline separate fields and lines in the text form, so a location holding one would
// break its line. A leading '/' passes here because Parse has to read the manifest's own records;
// AddAsset refuses it itself.
bool PlainLocation(std::string_view s) {
    if (s.empty() || s.size() > 1024) return false;
    for (char c : s)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

// Splits the text into lines and lines into tab-separated fields, without copying.
class Reader {
public:
    explicit Reader(std::string_view text) : m_Text(text) {}

    // The next line's fields; throws when there is no further complete line.
    const std::vector<std::string_view>& Next(std::string_view expectedKey, std::size_t fields) {
        if (m_Pos >= m_Text.size())
            Fail("it ends before its " + std::string(expectedKey) + " line");
        std::size_t end = m_Text.find('\n', m_Pos);
        if (end == std::string_view::npos) Fail("its last line is cut off");
        m_LineStart = m_Pos;
        std::string_view line = m_Text.substr(m_Pos, end - m_Pos);
        m_Pos = end + 1;
        ++m_Line;
        // Each call refills this one vector, so a reference returned earlier now shows the new
        // line; callers copy what they keep before calling again.
        m_Fields.clear();
        std::size_t start = 0;
        for (;;) {
            std::size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) {
                m_Fields.push_back(line.substr(start));
                break;
            }
            m_Fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // The loop above pushes at least one field even for an empty line, so m_Fields[0] exists.
        // Empty fields count towards the total, which must match exactly.
        if (m_Fields[0] != expectedKey || m_Fields.size() != fields)
            Fail("line " + std::to_string(m_Line) + " is not a " + std::string(expectedKey) +
                 " line");
        return m_Fields;
    }

    std::size_t LineStart() const { return m_LineStart; }
    bool AtEnd() const { return m_Pos == m_Text.size(); }
    int Line() const { return m_Line; }

    [[noreturn]] static void Fail(const std::string& why) {
        throw ManifestError("The manifest is refused: " + why + ".");
    }

private:
    std::string_view m_Text;
    std::size_t m_Pos = 0;
    std::size_t m_LineStart = 0;
    int m_Line = 0;
    std::vector<std::string_view> m_Fields;
};

// Takes the whole text or fails: "12x" stops at the x, "-1" is refused for signed and unsigned
// types alike, and a value too large for T, such as 4294967296 for a 32-bit index, is an error
// from from_chars. `out` may have been written even when the result is false.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.empty() || s.size() > 19) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

}  // namespace

std::string PackageManifest::VersionFileName(const std::string& packageName) {
    return packageName + ".version";
}

// With both parts plain and at most 64 characters long, the result has at most 138 characters (64
// + 1 + 64 + 9) and is itself a plain file name.
std::string PackageManifest::ManifestFileName(const std::string& packageName,
                                              const std::string& version) {
    return packageName + "_" + version + ".manifest";
}

PackageManifest::PackageManifest(const PackageManifest& other)
    : PackageName(other.PackageName),
      Version(other.Version),
      Sequence(other.Sequence),
      Files(other.Files),
      m_Assets(other.m_Assets) {
    // The maps are not copied: their keys would view the strings of `other` and dangle once it is
    // gone.
    Reindex();
}

PackageManifest& PackageManifest::operator=(const PackageManifest& other) {
    if (this != &other) {
        PackageName = other.PackageName;
        Version = other.Version;
        Sequence = other.Sequence;
        Files = other.Files;
        m_Assets = other.m_Assets;
        Reindex();
    }
    return *this;
}

void PackageManifest::Reindex() {
    m_ByName.clear();
    m_ByName.reserve(Files.size());
    for (std::uint32_t i = 0; i < Files.size(); ++i) m_ByName.emplace(Files[i].Name, i);
    m_ByLocation.clear();
    m_ByLocation.reserve(m_Assets.size());
    for (const auto& [location, index] : m_Assets) m_ByLocation.emplace(location, index);
}

std::uint32_t PackageManifest::AddFile(ManifestFile file) {
    if (!IsPlainFileName(file.Name))
        throw ManifestError("The manifest is refused: '" + file.Name +
                            "' is not a plain file name.");
    auto it = m_ByName.find(file.Name);
    if (it != m_ByName.end()) {
        const ManifestFile& had = Files[it->second];
        if (had.Sha != file.Sha || had.Size != file.Size)
            throw ManifestError("The manifest is refused: the file name '" + file.Name +
                                "' is listed twice.");
        return it->second;
    }
    auto index = static_cast<std::uint32_t>(Files.size());
    // Asked before push_back, since a full vector reallocates. A short string usually keeps its
    // characters inside the object, so after a move the old views would point at freed memory and
    // the keys must be rebuilt. With room to spare, adding the one new key is enough.
    bool moves = Files.size() == Files.capacity();
    Files.push_back(std::move(file));
    if (moves)
        Reindex();
    else
        m_ByName.emplace(Files.back().Name, index);
    return index;
}

void PackageManifest::AddAsset(const std::string& location, std::uint32_t fileIndex) {
    if (!PlainLocation(location) || location.front() == '/')
        throw ManifestError("The manifest is refused: the asset location '" + location +
                            "' is not usable.");
    if (fileIndex >= Files.size())
        throw ManifestError("The manifest is refused: the asset '" + location + "' names no file.");
    if (m_ByLocation.count(location))
        throw ManifestError("The manifest is refused: the asset location '" + location +
                            "' is listed twice.");
    bool moves = m_Assets.size() == m_Assets.capacity();
    m_Assets.emplace_back(location, fileIndex);
    if (moves)
        Reindex();
    else
        m_ByLocation.emplace(m_Assets.back().first, fileIndex);
}

const ManifestFile* PackageManifest::FindByLocation(const std::string& location) const {
    auto it = m_ByLocation.find(location);
    // The pointer goes into Files, so an AddFile that makes the vector grow invalidates it.
    return it == m_ByLocation.end() ? nullptr : &Files[it->second];
}

std::int64_t PackageManifest::FileIndexOf(const std::string& location) const {
    auto it = m_ByLocation.find(location);
    return it == m_ByLocation.end() ? -1 : static_cast<std::int64_t>(it->second);
}

// Order counts: the same files or assets listed in another order compare as different. The package
// name, version and sequence number are left out, so two releases can be equal in content.
bool PackageManifest::SameContent(const PackageManifest& other) const {
    if (Files.size() != other.Files.size() || m_Assets != other.m_Assets) return false;
    for (std::size_t i = 0; i < Files.size(); ++i) {
        const ManifestFile& a = Files[i];
        const ManifestFile& b = other.Files[i];
        if (a.Name != b.Name || a.Size != b.Size || a.Sha != b.Sha || a.Crc != b.Crc) return false;
    }
    return true;
}

std::string PackageManifest::Serialize(const std::string& privatePem) const {
    if (!IsPlainPackageName(PackageName) || !IsPlainVersion(Version))
        throw ManifestError("The manifest needs a plain package name and version.");
    // The sequence line points at file index 0, and Parse refuses an index with no file behind it,
    // so without files the result could not be read back.
    if (Sequence > 0 && Files.empty())
        throw ManifestError("A manifest with a sequence number needs at least one file.");
    std::string out;
    out.reserve(64 + Files.size() * 120 + m_Assets.size() * 80);
    out += kMagic;
    out += "\npackage\t" + PackageName + "\nversion\t" + Version + "\nfiles\t" +
           std::to_string(Files.size()) + "\n";
    for (const auto& f : Files) {
        out += "file\t";
        out += f.Name;
        out += '\t';
        out += std::to_string(f.Size);
        out += '\t';
        out += ToHex(f.Sha);
        out += '\t';
        out += Crc32Text(f.Crc);
        out += '\n';
    }
    // The sequence line is counted as an asset: three assets and a Sequence of 7 give a count of
    // 4, with the location "/sequence/7" on the first asset line.
    out += "assets\t" + std::to_string(m_Assets.size() + (Sequence > 0 ? 1 : 0)) + "\n";
    if (Sequence > 0) {
        out += "asset\t";
        out += kSequencePrefix;
        out += std::to_string(Sequence) + "\t0\n";
    }
    for (const auto& [location, index] : m_Assets) {
        out += "asset\t";
        out += location;
        out += '\t';
        out += std::to_string(index);
        out += '\n';
    }
    // The signature covers `out` as it stands here, including the newline that ends the last line;
    // Parse cuts the text at the same place.
    out += "signature\t" + HexOf(Signature::Sign(out, privatePem)) + "\n";
    return out;
}

PackageManifest PackageManifest::Parse(std::string_view bytes, const std::string& publicPem) {
    if (static_cast<std::int64_t>(bytes.size()) > MaxBytes) Reader::Fail("it is too large");
    // Without the newline test, a format number of 10 would pass as 1.
    if (bytes.substr(0, kMagic.size()) != kMagic ||
        (bytes.size() > kMagic.size() && bytes[kMagic.size()] != '\n'))
        Reader::Fail("it is not a package manifest");

    // The signature covers every byte before its line; check it before reading the rest.
    std::size_t sigLine = bytes.rfind("\nsignature\t");
    if (sigLine == std::string_view::npos) Reader::Fail("it carries no signature");
    std::string_view signedPart = bytes.substr(0, sigLine + 1);
    // Skips the newline and the ten characters of the key and its tab. The exact length test below
    // leaves no room for bytes after the signature line, which the signature would not cover.
    std::string_view sigText = bytes.substr(sigLine + 1 + 10);
    if (sigText.size() != 2 * Signature::Size + 1 || sigText.back() != '\n')
        Reader::Fail("its signature line is malformed or cut off");
    std::string sig;
    if (!ParseHex(sigText.substr(0, 2 * Signature::Size), sig))
        Reader::Fail("its signature line is malformed");
    std::string why;
    if (!Signature::Verify(signedPart, sig, publicPem, &why)) Reader::Fail(why);

    PackageManifest m;
    Reader r(signedPart);
    r.Next("tarnwick-manifest", 2);
    auto& pkg = r.Next("package", 2);
    m.PackageName = std::string(pkg[1]);
    if (!IsPlainPackageName(m.PackageName)) Reader::Fail("its package name is not plain");
    auto& ver = r.Next("version", 2);
    m.Version = std::string(ver[1]);
    if (!IsPlainVersion(m.Version)) Reader::Fail("its version is not plain");

    std::size_t fileCount = 0;
    if (!ParseNumber(r.Next("files", 2)[1], fileCount)) Reader::Fail("its file count is malformed");
    // A file line takes at least 83 bytes (name and size of one character each, 64 and 8 hex
    // digits, key, tabs and newline), so this refuses no count the text could hold, yet bounds the
    // reserve below by the text's size.
    if (fileCount > signedPart.size() / 80) Reader::Fail("its file count is too large");
    m.Files.reserve(fileCount);
    m.m_ByName.reserve(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        auto& f = r.Next("file", 5);
        ManifestFile file;
        file.Name = std::string(f[1]);
        if (!IsPlainFileName(file.Name))
            Reader::Fail("'" + file.Name + "' is not a plain file name");
        if (!ParseNumber(f[2], file.Size) || !ParseSha256(f[3], file.Sha) ||
            !ParseCrc32(f[4], file.Crc))
            Reader::Fail("line " + std::to_string(r.Line()) + " is malformed");
        // Reserved above: the element does not move, so the index may view its name.
        m.Files.push_back(std::move(file));
        if (!m.m_ByName.emplace(m.Files.back().Name, static_cast<std::uint32_t>(i)).second)
            Reader::Fail("the file name '" + m.Files.back().Name + "' is listed twice");
    }
    std::size_t assetCount = 0;
    if (!ParseNumber(r.Next("assets", 2)[1], assetCount) || assetCount > signedPart.size() / 8)
        Reader::Fail("its asset count is malformed");
    // With room for every counted line, m_Assets does not reallocate in the loop and the location
    // views stay valid. Record lines are counted but not stored, so some room may stay unused.
    m.m_Assets.reserve(assetCount);
    m.m_ByLocation.reserve(assetCount);
    for (std::size_t i = 0; i < assetCount; ++i) {
        auto& a = r.Next("asset", 3);
        std::uint32_t index = 0;
        if (!PlainLocation(a[1]) || !ParseNumber(a[2], index) || index >= m.Files.size())
            Reader::Fail("line " + std::to_string(r.Line()) + " is malformed");
        if (a[1].front() == '/') {
            // A record of the manifest itself, not an asset (see kSequencePrefix); other
            // such records are reserved and skipped.
            if (a[1].substr(0, kSequencePrefix.size()) == kSequencePrefix) {
                // A second sequence line is refused because the first left Sequence above 0, and a
                // written 0 is refused because that value means the manifest has no sequence.
                if (m.Sequence > 0 || !ParseNumber(a[1].substr(kSequencePrefix.size()), m.Sequence) ||
                    m.Sequence == 0)
                    Reader::Fail("its sequence line is malformed");
            }
            continue;
        }
        m.m_Assets.emplace_back(std::string(a[1]), index);
        if (!m.m_ByLocation.emplace(m.m_Assets.back().first, index).second)
            Reader::Fail("the asset location '" + m.m_Assets.back().first + "' is listed twice");
    }
    if (!r.AtEnd()) Reader::Fail("it has lines after its assets");
    // Moving a vector hands over its buffer without moving the strings in it, so the views stay
    // valid in the caller's object.
    return m;
}

}  // namespace Platform::Assets
