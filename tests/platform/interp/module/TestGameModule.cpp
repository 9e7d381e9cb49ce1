// A tiny game module for the loader's tests, built in several variants from this source:
//   1 "Game": needs the framework's metadata and registers the scene "StartupScene", whose
//     object is named after a class of the module by the framework's type identity;
//   2 "OtherVersion": built for another interface version;
//   3 "Failing": its entry point throws;
//   4 "Second": needs nothing and registers the scene "SecondScene".
#include <stdexcept>

#include "tarnwick/core/Type.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/interp/GameModule.h"

#ifndef TEST_MODULE_VARIANT
#error "TEST_MODULE_VARIANT must be set"
#endif

namespace TestGame {
class StartupMarker {};
}  // namespace TestGame

extern "C" std::uint32_t tarnwick_game_module_interface_version() {
    return TEST_MODULE_VARIANT == 2 ? Platform::Interp::InterfaceVersion + 98
                                    : Platform::Interp::InterfaceVersion;
}

extern "C" const char* tarnwick_game_module_name() {
    switch (TEST_MODULE_VARIANT) {
        case 1:
            return "Game";
        case 2:
            return "OtherVersion";
        case 3:
            return "Failing";
        default:
            return "Second";
    }
}

extern "C" const char* const* tarnwick_game_module_requires() {
    static const char* const names[] = {"Tarnwick.Lib", nullptr};
    return TEST_MODULE_VARIANT == 4 ? nullptr : names;
}

extern "C" void tarnwick_game_module_v1(Platform::Interp::ModuleContext* context) {
    if (TEST_MODULE_VARIANT == 3) throw std::runtime_error("no start-up scene");
    context->RegisterScene(TEST_MODULE_VARIANT == 4 ? "SecondScene" : "StartupScene", [] {
        Platform::Engine::GameObject::Create(
            Tarnwick::Core::Type::Of<TestGame::StartupMarker>().FullName());
    });
}
