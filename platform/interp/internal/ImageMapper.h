// Maps a game-code image with the dynamic loader from bytes in memory. Internal.
#pragma once

#include <cstdint>
#include <span>

#include "tarnwick/platform/interp/AssemblyLoader.h"

namespace Platform::Interp::internal {

struct MappedImage {
    void* handle = nullptr;  // the dynamic loader's handle; never closed
    int fd = -1;             // the in-memory file, kept open (see MapImage); -1 for a file
};

// Writes the image to an anonymous in-memory file (falling back to a private temporary file
// in the data folder, or using one when `storage` asks for it) and opens it with the dynamic
// loader, resolving every symbol now. AssemblyLoadError with the loader's text on failure.
//
// The in-memory file stays open for the process: the dynamic loader knows an image by the
// path it was opened under ("/proc/self/fd/N"), and a reused descriptor number would make a
// later open return this image instead of the new one. A temporary file has a name unique in
// the process and is removed as soon as it is mapped.
MappedImage MapImage(std::span<const std::uint8_t> image, ImageStorage storage);

}  // namespace Platform::Interp::internal
