// Writing and reading metadata images.
#include "tarnwick/platform/interp/MetadataImage.h"

#include <zlib.h>

#include <stdexcept>

namespace Platform::Interp {

namespace {

constexpr char kMagic[4] = {'T', 'W', 'M', 'D'};
// Four bytes of version and two of name size, so the name starts at offset 6 of the body.
constexpr std::size_t kBodyFixedSize = 6;  // interface version + name size
constexpr std::size_t kMaxNameSize = 255;

// Low byte first, whatever the machine's own byte order: 0x0102 is written as 02 01. Get16 and
// Get32 read the same order.
void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The caller must have checked that four bytes exist at this offset. Each byte is widened to
// unsigned before its shift, since a byte of 0x80 or more shifted by 24 would not fit a signed
// int.
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

}  // namespace

bool MetadataImage::IsValidLibraryName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameSize) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The body is built first because the header carries its size and checksum. For "Std.Core" the
// body is 6 + 8 = 14 bytes, behind 16 bytes of header. The name check also guarantees that the
// length fits its 16-bit field.
std::string MetadataImage::Encode(std::string_view library, std::uint32_t interfaceVersion) {
    if (!IsValidLibraryName(library))
        throw std::invalid_argument("invalid library name for a metadata image: '" +
                                    std::string(library) + "'");
    std::string body;
    Put32(body, interfaceVersion);
    Put16(body, static_cast<std::uint16_t>(library.size()));
    body.append(library);

    std::string image(kMagic, sizeof kMagic);
    Put16(image, FormatVersion);
    // Decode refuses an image whose field at offset 6 is not zero.
    Put16(image, 0);
    Put32(image, static_cast<std::uint32_t>(body.size()));
    Put32(image, Crc(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    image += body;
    return image;
}

// Checks run from the outside in, and each makes the next read possible. The output is written
// only on OK, so a refused image leaves it unchanged. The interface version is handed over without
// being compared here.
MetadataErrorCode MetadataImage::Decode(std::span<const std::uint8_t> bytes, MetadataImage& out) {
    if (bytes.size() < sizeof kMagic) return MetadataErrorCode::BAD_IMAGE_FORMAT;
    for (std::size_t i = 0; i < sizeof kMagic; ++i)
        if (bytes[i] != static_cast<std::uint8_t>(kMagic[i]))
            return MetadataErrorCode::BAD_IMAGE_FORMAT;
    // Tested after the magic, so a short file of another kind is reported as a bad format and only
    // a cut-off metadata image as truncated.
    if (bytes.size() < HeaderSize) return MetadataErrorCode::TRUNCATED_IMAGE;
    if (Get16(bytes, 4) != FormatVersion) return MetadataErrorCode::UNSUPPORTED_FORMAT_VERSION;
    if (Get16(bytes, 6) != 0) return MetadataErrorCode::BAD_IMAGE_FORMAT;
    std::uint64_t bodySize = Get32(bytes, 8);
    // The subtraction cannot wrap, because the size is at least HeaderSize by now.
    if (bytes.size() - HeaderSize < bodySize) return MetadataErrorCode::TRUNCATED_IMAGE;
    if (bytes.size() - HeaderSize > bodySize) return MetadataErrorCode::BAD_IMAGE_FORMAT;
    std::span<const std::uint8_t> body = bytes.subspan(HeaderSize);
    if (Crc(body.data(), body.size()) != Get32(bytes, 12))
        return MetadataErrorCode::CHECKSUM_MISMATCH;

    if (body.size() < kBodyFixedSize) return MetadataErrorCode::BAD_IMAGE_FORMAT;
    std::size_t nameSize = Get16(body, 4);
    // The name must fill the rest of the body exactly: a name size of 8 demands a body of 14
    // bytes.
    if (body.size() != kBodyFixedSize + nameSize) return MetadataErrorCode::BAD_IMAGE_FORMAT;
    std::string name(reinterpret_cast<const char*>(body.data() + kBodyFixedSize), nameSize);
    if (!IsValidLibraryName(name)) return MetadataErrorCode::BAD_IMAGE_FORMAT;
    out.Library = std::move(name);
    out.InterfaceVersion = Get32(body, 0);
    return MetadataErrorCode::OK;
}

}  // namespace Platform::Interp
