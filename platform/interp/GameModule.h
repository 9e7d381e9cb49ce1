// The contract between the assembly loader and a game module: a native shared object built
// against the framework's shared library and the platform libraries of this build. A module
// defines the four functions declared below (C linkage, exported); the loader checks them and
// then calls the entry point once, with a context through which the module registers what it
// brings. The module must not do work in static initialisers: they run when the image is
// mapped, before any check.
//
//     extern "C" std::uint32_t tarnwick_game_module_interface_version() {
//         return Platform::Interp::InterfaceVersion;
//     }
//     extern "C" const char* tarnwick_game_module_name() { return "Game"; }
//     extern "C" const char* const* tarnwick_game_module_requires() {
//         static const char* const names[] = {"Tarnwick.Lib", nullptr};
//         return names;
//     }
//     extern "C" void tarnwick_game_module_v1(Platform::Interp::ModuleContext* context) {
//         context->RegisterScene("StartupScene", [] { /* make the scene's objects */ });
//     }
#pragma once

#include <cstdint>
#include <string>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"

namespace Platform::Interp {

// Handed to a module's entry point; valid only during that call.
class ModuleContext {
public:
    virtual ~ModuleContext() = default;
    // The module's own name, as it declared it.
    virtual const std::string& AssemblyName() const = 0;
    // Registers a scene of the module with the engine (Engine::RegisterScene; a scene of the
    // same name is replaced) and records it in the module's Assembly.
    virtual void RegisterScene(const std::string& name,
                               Platform::Engine::Engine::SceneBuilder builder) = 0;
};

// Names of the module's functions.
inline constexpr const char* ModuleInterfaceVersionSymbol =
    "tarnwick_game_module_interface_version";
inline constexpr const char* ModuleNameSymbol = "tarnwick_game_module_name";
inline constexpr const char* ModuleRequiresSymbol = "tarnwick_game_module_requires";
inline constexpr const char* ModuleEntrySymbol = "tarnwick_game_module_v1";

}  // namespace Platform::Interp

// Defined by each game module; declared here so that a module's definitions are checked
// against these signatures and exported.
extern "C" {
// The interface version the module was built for (InterfaceVersion of its build).
__attribute__((visibility("default"))) std::uint32_t tarnwick_game_module_interface_version();
// The module's name, not empty.
__attribute__((visibility("default"))) const char* tarnwick_game_module_name();
// The libraries whose metadata must be registered before the module loads: a list ended by
// a null pointer (a null list means none).
__attribute__((visibility("default"))) const char* const* tarnwick_game_module_requires();
// The entry point. An exception it throws refuses the module.
__attribute__((visibility("default"))) void tarnwick_game_module_v1(
    Platform::Interp::ModuleContext* context);
}
