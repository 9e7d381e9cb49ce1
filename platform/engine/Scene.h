// A scene as scene callbacks receive it: the name under which its builder was registered and
// loaded (Engine::RegisterScene, Engine::LoadScene). A plain value; an empty name is no scene.
#pragma once

#include <string>

namespace Platform::Engine {

struct Scene {
    std::string name;

    bool IsValid() const { return !name.empty(); }
    friend bool operator==(const Scene&, const Scene&) = default;
};

}  // namespace Platform::Engine
