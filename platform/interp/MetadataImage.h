// The metadata image of one precompiled library: which library it describes and for which
// interface version. Written by the metadata tool, read at registration.
//
// Format (all integers little-endian):
//   offset  size  field
//   0       4     magic "TWMD"
//   4       2     format version (1)
//   6       2     flags (0; other values are refused)
//   8       4     body size in bytes
//   12      4     CRC-32 of the body
//   16      ...   body: interface version (4 bytes), library name size (2 bytes), library
//                 name (1 to 255 bytes of A-Z a-z 0-9 . _ -)
// The image ends with its body; trailing bytes are refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tarnwick/platform/interp/MetadataErrorCode.h"

namespace Platform::Interp {

struct MetadataImage {
    static constexpr std::uint16_t FormatVersion = 1;
    static constexpr std::size_t HeaderSize = 16;

    std::string Library;
    std::uint32_t InterfaceVersion = 0;

    // Whether `name` can be a library name of an image.
    static bool IsValidLibraryName(std::string_view name);

    // The image's bytes. Raises std::invalid_argument for an invalid library name.
    static std::string Encode(std::string_view library, std::uint32_t interfaceVersion);

    // Reads an image: OK and fills `out`, or the code of the first fault found (in this
    // order: magic, header size, format version, flags, size, checksum, body fields). The
    // interface version is not judged here.
    static MetadataErrorCode Decode(std::span<const std::uint8_t> bytes, MetadataImage& out);
};

}  // namespace Platform::Interp
