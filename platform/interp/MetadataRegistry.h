// The metadata of precompiled libraries registered for game code. Game code loads only when
// every library it declares needing has its metadata registered here.
//
// Registering the same library again is accepted (OK) and changes nothing: every valid image
// of one library for this build carries the same description. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/platform/interp/MetadataErrorCode.h"

namespace Platform::Interp {

enum class MetadataMode {
    // The image must describe one of this build's precompiled libraries (AotLibraries).
    Exact,
    // Images of further libraries are accepted too: they add to what the build carries. The
    // launcher registers in this mode.
    SuperSet,
};

class MetadataRegistry {
public:
    // Checks the image (format, checksum, interface version, and in exact mode the library)
    // and registers its library. Returns OK or the reason of the refusal; never throws for
    // bad bytes. A refused image registers nothing.
    static MetadataErrorCode Register(std::span<const std::uint8_t> image, MetadataMode mode);
    static MetadataErrorCode Register(std::string_view image, MetadataMode mode);

    static bool IsRegistered(std::string_view library);
    // The registered libraries in the order of their first registration.
    static std::vector<std::string> Registered();
    // Forgets every registration (tests). Game code loaded earlier stays loaded.
    static void Clear();
};

}  // namespace Platform::Interp
