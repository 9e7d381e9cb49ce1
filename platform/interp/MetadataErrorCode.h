// The result of registering a metadata image: OK (0) or the reason it was refused, each with
// a printable name for messages.
#pragma once

namespace Platform::Interp {

enum class MetadataErrorCode {
    OK = 0,
    BAD_IMAGE_FORMAT,            // not a metadata image (magic), or malformed fields
    TRUNCATED_IMAGE,             // shorter than its header says
    UNSUPPORTED_FORMAT_VERSION,  // an image format this build does not read
    CHECKSUM_MISMATCH,           // the body does not match its checksum (damaged)
    INTERFACE_VERSION_MISMATCH,  // made for another interface version
    LIBRARY_NOT_IN_BUILD,        // exact mode only: the library is not one of AotLibraries
};

// "OK", "BAD_IMAGE_FORMAT", ...; "UNKNOWN" for a value outside the enumeration.
const char* ToString(MetadataErrorCode code);

}  // namespace Platform::Interp
