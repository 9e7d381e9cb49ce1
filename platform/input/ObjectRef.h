// ObjectRef: a weak reference to a scene object that reads as null once the object is
// destroyed. Pointer records, ray-cast results and the event system hold objects through it,
// since a handler may destroy any object between (or during) frames.
#pragma once

#include "tarnwick/platform/engine/GameObject.h"

namespace Platform::Input {

class ObjectRef {
public:
    ObjectRef() = default;
    // A dead or null object gives an empty reference.
    ObjectRef(Platform::Engine::GameObject* obj) : m_Handle(obj) {}  // NOLINT: implicit by design

    // The object while it lives, else null.
    Platform::Engine::GameObject* get() const { return m_Handle.Get(); }
    operator Platform::Engine::GameObject*() const { return get(); }  // NOLINT
    Platform::Engine::GameObject* operator->() const { return get(); }

private:
    Platform::Engine::GameObject::Handle m_Handle;
};

}  // namespace Platform::Input
