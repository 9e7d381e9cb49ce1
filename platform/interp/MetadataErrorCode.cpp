// Printable names of the metadata registration results.
#include "tarnwick/platform/interp/MetadataErrorCode.h"

namespace Platform::Interp {

const char* ToString(MetadataErrorCode code) {
    // There is no default case, so a compiler with switch warnings enabled can point out an
    // enumerator that was added without a name here.
    switch (code) {
        case MetadataErrorCode::OK:
            return "OK";
        case MetadataErrorCode::BAD_IMAGE_FORMAT:
            return "BAD_IMAGE_FORMAT";
        case MetadataErrorCode::TRUNCATED_IMAGE:
            return "TRUNCATED_IMAGE";
        case MetadataErrorCode::UNSUPPORTED_FORMAT_VERSION:
            return "UNSUPPORTED_FORMAT_VERSION";
        case MetadataErrorCode::CHECKSUM_MISMATCH:
            return "CHECKSUM_MISMATCH";
        case MetadataErrorCode::INTERFACE_VERSION_MISMATCH:
            return "INTERFACE_VERSION_MISMATCH";
        case MetadataErrorCode::LIBRARY_NOT_IN_BUILD:
            return "LIBRARY_NOT_IN_BUILD";
    }
    // Reached only by a value cast from outside the enumeration, such as 7, since the enumerators
    // run from 0 to 6.
    return "UNKNOWN";
}

}  // namespace Platform::Interp
