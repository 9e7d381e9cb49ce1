/*
 * Computes SHA-256 through OpenSSL and CRC-32 through zlib, and turns both into hex text and back.
 * DigestFile feeds both sums from one read loop, so a file is read once even when both are wanted.
 * The text readers share one digit table that yields -1 for a non-digit, and they report bad text
 * by returning false rather than throwing. A Sha256 object owns its OpenSSL context and takes
 * Update calls in byte order, then a single Final.
 */
#include "tarnwick/platform/assets/Hash.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tarnwick/platform/engine/Hex.h"

namespace Platform::Assets {

Sha256::Sha256() : m_Ctx(EVP_MD_CTX_new()) {
    if (!m_Ctx || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_Ctx), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_Ctx));
}

void Sha256::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_Ctx), data, size);
}

Sha256Digest Sha256::Final() {
    Sha256Digest out{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_Ctx), out.data(), &len);
    return out;
}

Sha256Digest Sha256::Of(std::string_view bytes) {
    Sha256Digest out{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr);
    return out;
}

// The result can be passed back as `previous` to continue with the next block, so summing "ab" and
// then "cd" equals summing "abcd". Empty input skips the loop and returns `previous` unchanged.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t previous) {
    uLong crc = previous;
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // zlib takes a 32-bit length
        auto n = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

namespace {
using Engine::kHexDigits;
// Hex digit values by byte, -1 for anything else: manifests carry hundreds of thousands of
// digests, and a table keeps reading them cheap.
struct HexTable {
    signed char v[256];
    constexpr HexTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = -1;
        for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i) {
            v['a' + i] = static_cast<signed char>(10 + i);
            v['A' + i] = static_cast<signed char>(10 + i);
        }
    }
};
constexpr HexTable kHexTable;
inline int HexValue(char c) {
    // Goes through unsigned char because a plain char may be signed, and a byte of 0x80 or above
    // would then give a negative index.
    return kHexTable.v[static_cast<unsigned char>(c)];
}
}  // namespace

std::string ToHex(const Sha256Digest& digest) {
    return HexOf(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

bool ParseSha256(std::string_view text, Sha256Digest& out) {
    if (text.size() != 64) return false;
    int bad = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        // A -1 has its sign bit set and OR keeps it, so one bad digit anywhere leaves `bad`
        // negative and a single test after the loop is enough. `out` is overwritten even then.
        bad |= hi | lo;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return bad >= 0;
}

std::string HexOf(std::string_view bytes) {
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = kHexDigits[c >> 4];
        out[2 * i + 1] = kHexDigits[c & 15];
    }
    return out;
}

bool ParseHex(std::string_view text, std::string& out) {
    if (text.size() % 2) return false;
    out.assign(text.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        // Bytes before the bad digit are already in `out` by now, so its contents mean nothing
        // after false.
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<char>(hi << 4 | lo);
    }
    return true;
}

std::string Crc32Text(std::uint32_t crc) {
    std::string out(8, '0');
    // Fills from the last digit back, low four bits first, so leading zeros stay: 0x1a2b becomes
    // "00001a2b".
    for (int i = 7; i >= 0; --i, crc >>= 4) out[static_cast<std::size_t>(i)] = kHexDigits[crc & 15];
    return out;
}

bool ParseCrc32(std::string_view text, std::uint32_t& out) {
    if (text.size() != 8) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int d = HexValue(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    // Written only on success; on false the caller's value stands.
    out = v;
    return true;
}

std::optional<FileDigest> DigestFile(const std::filesystem::path& path, bool withCrc,
                                     std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        if (error) *error = "Cannot read '" + path.string() + "': " + std::strerror(errno);
        return std::nullopt;
    }
    FileDigest d;
    Sha256 sha;
    // One buffer per thread: a fresh one per file would cost more than hashing a small file.
    thread_local std::vector<char> buf(1 << 18);
    for (;;) {
        std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        // Zero means end of file or a read error. The ferror test after the loop tells them apart,
        // so a read that fails midway yields no digest.
        if (n == 0) break;
        sha.Update(buf.data(), n);
        if (withCrc) d.Crc = Crc32(std::string_view(buf.data(), n), d.Crc);
        d.Size += static_cast<std::int64_t>(n);
    }
    if (std::ferror(f.get())) {
        if (error) *error = "Cannot read '" + path.string() + "': " + std::strerror(errno);
        return std::nullopt;
    }
    d.Sha = sha.Final();
    return d;
}

}  // namespace Platform::Assets
