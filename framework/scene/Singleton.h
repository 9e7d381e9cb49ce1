// Singleton<T>: a scene component of which at most one instance per class T is in use at a
// time, reachable from anywhere through T::I().
//
//   class Patcher : public Tarnwick::Engine::Singleton<Patcher> { ... };
//
// The slot: one per class T in the whole process. It is an inline static member of this
// template with default visibility, which the compiler emits as a unique global symbol: the
// dynamic linker binds every shared library and every module loaded at run time that uses the
// same T to one copy. (A copy that lives only in an executable reaches modules only when the
// executable exports its symbols, e.g. CMake ENABLE_EXPORTS.) The slot refers to a component
// without owning it. A component whose scene object the engine has destroyed counts as no
// instance, even while the slot refers to it; every test of the slot is this engine-side
// liveness test.
//
// Hooks: the engine's wake hook runs ClaimInstance() and its destruction hook runs
// ReleaseInstance(); both are final here, so a derived class extends those two instead:
//   bool ClaimInstance() override {
//       if (!Singleton::ClaimInstance()) return false;   // refused: the object is going
//       ... wake work ...
//       return true;
//   }
//
// A refused component's whole scene object is destroyed through GameObject::Destroy, which
// the engine defers to the end of the frame step; its enable hook may still run before that.
// Main thread only; the slot is not guarded.
#pragma once

#include <concepts>
#include <memory>
#include <string>

#include "tarnwick/core/Type.h"
#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Log.h"

namespace Tarnwick::Engine {

template <class T>
class Singleton : public Platform::Engine::Behaviour {
public:
    Singleton() {
        static_assert(std::derived_from<T, Singleton<T>>, "T derives from Singleton<T>");
    }

    // The live instance; when there is none, a new scene object named after T's simple class
    // name (no namespace) is made with one T component, whose wake fills the slot. Returns the
    // instance in the slot afterwards (null only when the new component did not claim it).
    static T* I() {
        if (T* fast = s_Claimed) [[likely]]
            return fast;
        return CreateInstance();
    }

    // True when the slot holds a live instance. Never creates one.
    static bool IsExist() { return s_Claimed != nullptr || LiveInstance() != nullptr; }

private:
    [[gnu::noinline]] static T* CreateInstance() {
        if (T* live = LiveInstance()) return live;
        Platform::Engine::GameObject* object =
            Platform::Engine::GameObject::Create(Core::Type::Of<T>().Name());
        object->AddComponent<T>();
        return LiveInstance();
    }

protected:
    // At wake. When the slot holds a live instance: asks the engine to destroy this
    // component's whole scene object and returns false (the slot keeps its instance).
    // Otherwise stores this component in the slot and returns true.
    virtual bool ClaimInstance() {
        if (LiveInstance()) {
            Platform::Engine::GameObject::Destroy(gameObject());
            return false;
        }
        s_Instance = std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this));
        s_Claimed = static_cast<T*>(this);
        return true;
    }

    // At destruction. When the slot holds this very component: logs "<object name> Destroyed"
    // at info level and empties the slot. Otherwise nothing (a refused component logs nothing).
    virtual void ReleaseInstance() {
        if (s_Instance.lock().get() != static_cast<T*>(this)) return;
        Platform::Engine::Log::Info(gameObject()->Name() + " Destroyed");
        s_Instance.reset();
    }

    void OnWake() final { ClaimInstance(); }
    void OnDestroyed() final {
        // From here on the component may stop counting as live: I() asks the engine again.
        if (s_Claimed == static_cast<T*>(this)) s_Claimed = nullptr;
        ReleaseInstance();
    }

    // The single-instance slot of class T.
    inline static std::weak_ptr<T> s_Instance;

private:
    // The instance this class claimed, until its destruction hook starts. A component leaves
    // the engine's live objects only after that hook, so while this is set it names the live
    // instance and I() needs no engine lookup.
    inline static T* s_Claimed = nullptr;

    static T* LiveInstance() {
        std::shared_ptr<T> instance = s_Instance.lock();
        return instance && instance->IsAlive() ? instance.get() : nullptr;
    }
};

}  // namespace Tarnwick::Engine
