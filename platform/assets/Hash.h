// SHA-256 (streamed) and CRC-32 of package files, and their text forms in manifests:
// SHA-256 as 64 lower-case hex digits, CRC-32 as 8.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Assets {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A streamed SHA-256; Update as bytes arrive, Final once.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Update(const void* data, std::size_t size);
    Sha256Digest Final();

    static Sha256Digest Of(std::string_view bytes);

private:
    void* m_Ctx;  // EVP_MD_CTX
};

std::uint32_t Crc32(std::string_view bytes, std::uint32_t previous = 0);

std::string ToHex(const Sha256Digest& digest);
// False unless `text` is exactly 64 hex digits (either case).
bool ParseSha256(std::string_view text, Sha256Digest& out);
std::string Crc32Text(std::uint32_t crc);
// Any bytes as lower-case hex, and back (false for odd lengths or non-hex digits).
std::string HexOf(std::string_view bytes);
bool ParseHex(std::string_view text, std::string& out);
bool ParseCrc32(std::string_view text, std::uint32_t& out);

// What a file holds: its size, SHA-256 and, when asked, CRC-32.
struct FileDigest {
    std::int64_t Size = 0;
    Sha256Digest Sha{};
    std::uint32_t Crc = 0;
};
// Reads the whole file in blocks; none (with `error` set) when it cannot be read.
std::optional<FileDigest> DigestFile(const std::filesystem::path& path, bool withCrc,
                                     std::string* error = nullptr);

}  // namespace Platform::Assets
