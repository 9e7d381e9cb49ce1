// EventDelivery: how an interface event reaches its handlers.
//
//   Execute(obj, data, &IPointerDownHandler::OnPointerDown)
//       calls the handler on every active, enabled component of `obj` that implements the
//       interface, in the order the components were added; true when at least one did.
//   ExecuteHierarchy(obj, data, fn)
//       tries `obj`, then its parent, and so on; stops at the first object that handled the
//       event and returns it (null when none did, or when that object destroyed itself).
//   GetEventHandler<H>(obj)
//       the first object at or above `obj` with an active, enabled component implementing H.
//
// A handler may destroy objects or add components while it runs: delivery holds the object it
// is visiting, re-reads its component list by position and skips what is no longer active.
// Nothing here allocates. Errors from handlers pass to the caller.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/input/EventHandlers.h"

namespace Platform::Input {

class EventDelivery {
public:
    using GameObject = Platform::Engine::GameObject;

    template <class H, class Arg, class D>
    requires std::derived_from<D, Arg> && std::derived_from<H, IEventSystemHandler>
    static bool Execute(GameObject* target, D& eventData, void (H::*fn)(Arg&)) {
        if (!GameObject::IsAlive(target)) return false;
        std::shared_ptr<GameObject> keep = target->shared_from_this();
        bool handled = false;
        for (std::size_t i = 0; i < target->Components().size(); ++i) {
            std::shared_ptr<Platform::Engine::Behaviour> c = target->Components()[i];
            auto* handler = dynamic_cast<H*>(c.get());
            if (!handler || !c->IsActiveAndEnabled()) continue;
            (handler->*fn)(eventData);
            handled = true;
        }
        return handled;
    }

    template <class H, class Arg, class D>
    static GameObject* ExecuteHierarchy(GameObject* root, D& eventData, void (H::*fn)(Arg&)) {
        for (GameObject* t = root; GameObject::IsAlive(t);) {
            std::shared_ptr<GameObject> keep = t->shared_from_this();
            // A handler that destroyed its own object leaves nothing to return.
            if (Execute(t, eventData, fn)) return GameObject::IsAlive(t) ? t : nullptr;
            t = t->Parent();
        }
        return nullptr;
    }

    template <class H>
    requires std::derived_from<H, IEventSystemHandler>
    static bool CanHandle(const GameObject* obj) {
        if (!GameObject::IsAlive(obj)) return false;
        for (auto& c : obj->Components())
            if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled()) return true;
        return false;
    }

    template <class H>
    static GameObject* GetEventHandler(GameObject* root) {
        for (GameObject* t = root; GameObject::IsAlive(t); t = t->Parent())
            if (CanHandle<H>(t)) return t;
        return nullptr;
    }
};

}  // namespace Platform::Input
