// PersistentSingleton<T>: a Singleton<T> whose claimed instance's scene object survives the
// loading of other scenes, so the instance keeps the slot across scenes. A component of the
// same class placed in a newly loaded scene loses its scene object when it wakes.
//
//   class Session : public Tarnwick::Engine::PersistentSingleton<Session> { ... };
#pragma once

#include <concepts>

#include "tarnwick/scene/Singleton.h"

namespace Tarnwick::Engine {

template <class T>
class PersistentSingleton : public Singleton<T> {
public:
    PersistentSingleton() {
        static_assert(std::derived_from<T, PersistentSingleton<T>>,
                      "T derives from PersistentSingleton<T>");
    }

protected:
    // The base claim; when it succeeds, the scene object is kept across scene loads.
    bool ClaimInstance() override {
        if (!Singleton<T>::ClaimInstance()) return false;
        this->gameObject()->DontDestroyOnLoad();
        return true;
    }
};

}  // namespace Tarnwick::Engine
