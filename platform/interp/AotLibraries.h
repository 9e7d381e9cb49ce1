// The precompiled libraries whose metadata game code is checked against, in the order in which
// the launcher registers them, and where their metadata files are named. One list for the
// launcher's metadata state, the metadata tool and the demo package.
#pragma once

#include <array>
#include <string_view>

namespace Platform::Interp {

struct AotLibrary {
    std::string_view Name;  // simple name, no extension; the metadata file is Name + ".bytes"
    std::string_view Role;
};

inline constexpr std::array<AotLibrary, 11> AotLibraries = {{
    {"Std.Core", "core of the language's base library (the C++ standard library)"},
    {"Std.System", "system library of the base library (the C library)"},
    {"Std.CoreExt", "core extensions of the base library (compiler run-time support)"},
    {"Platform.Engine", "the engine's core module (scene objects, frame loop, log, resources)"},
    {"Tarnwick.Lib", "the game framework"},
    {"Platform.Tween", "tweening package"},
    {"Platform.Tween.Modules", "modules of the tweening package"},
    {"Platform.Tasks", "asynchronous tasks that resume on the main thread"},
    {"Platform.Tasks.Tween", "bridge between the asynchronous tasks and the tweening package"},
    {"Platform.Assets", "asset-package manager"},
    {"Platform.Protobuf", "protocol-buffers run time"},
}};

// The extension of metadata files in the asset package.
inline constexpr std::string_view AotMetadataSuffix = ".bytes";

// Whether `name` is one of the libraries above.
constexpr bool IsAotLibrary(std::string_view name) {
    for (const AotLibrary& library : AotLibraries)
        if (library.Name == name) return true;
    return false;
}

}  // namespace Platform::Interp
