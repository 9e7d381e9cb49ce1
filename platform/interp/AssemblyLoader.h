// Loads game code from the bytes of its image (a game module, see GameModule.h) into the
// running process.
//
// A load, in order: the bytes must be an ELF shared object for this machine; the image is
// mapped by the dynamic loader from an anonymous in-memory file (or, where that is not
// available or SetStorage asks for it, from a private temporary file in the data folder,
// removed at once); its interface version must be this build's; no other loaded module may
// have its name; the metadata of every library it requires must be registered
// (MetadataRegistry); then its entry point runs. Any failure raises AssemblyLoadError with
// the reason, and nothing is recorded.
//
// Nothing is ever unloaded: code that ran may have handed out callbacks, so an image stays
// mapped for the process once it was mapped, also when it was refused after mapping. Loading
// the same bytes again maps nothing new: after a success it returns the loaded assembly (and
// registers its scenes again with an engine that has forgotten them since, after a reset);
// after a refusal it runs the checks again on the image already mapped (so a module refused
// for missing metadata loads once the metadata is registered); a module whose entry point
// failed is refused again with the same reason, without a second call. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/platform/interp/Assembly.h"
#include "tarnwick/platform/interp/AssemblyLoadError.h"

namespace Platform::Interp {

enum class ImageStorage {
    MemoryFile,     // anonymous in-memory file (default; falls back to TemporaryFile)
    TemporaryFile,  // private file in the data folder, removed as soon as it is mapped
};

class AssemblyLoader {
public:
    // Loads the module (see above) and returns its description, valid for the process.
    static const Assembly& Load(std::span<const std::uint8_t> image);
    static const Assembly& Load(std::string_view image);

    // The loaded assembly of that name, or null.
    static const Assembly* Find(std::string_view name);
    // Every loaded assembly, in load order.
    static std::vector<const Assembly*> Loaded();

    static void SetStorage(ImageStorage storage);
};

}  // namespace Platform::Interp
