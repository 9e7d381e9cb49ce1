// IEntityEvent: an event hub keyed by enumeration values, with immediate delivery
// (TriggerEvent) and queued delivery (TriggerEventAsync, run by the pump UpdateAyncEvent).
// Handlers may be use-once (dropped when their event is first raised) or inserted first.
// EntityEvent implements it and documents the delivery rules; GlobalEvent and
// EntityEventBehaviour offer the same operations.
//
// Keys: Tarnwick::Core::EnumKey; a key's enumeration type is part of it, so the values 3 of
// two enumerations are different keys. Every operation given an empty key raises
// ArgumentNullError and changes nothing.
#pragma once

#include <memory>
#include <utility>

#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/core/EnumKey.h"

namespace Tarnwick::Core {

class IEntityEvent {
public:
    virtual ~IEntityEvent() = default;

    // Registers `handler` for `type`, at the end of the key's list or, with `isFirst`, at
    // its front; `isUseOnce` drops it when the key is next raised. A handler already in the
    // list keeps its place and its use-once status. A missing handler: ArgumentNullError.
    virtual void AddHandler(const EnumKey& type, const EntityEventHandler& handler,
                            bool isUseOnce = false, bool isFirst = false) = 0;
    // Removes the handler equal to `handler` (from the use-once list too); the key stays
    // registered. Unknown or missing handlers: nothing. Calls already queued stay queued.
    virtual void RemoveHandler(const EnumKey& type, const EntityEventHandler& handler) = 0;
    // Forgets the key and all its handlers. Calls already queued stay queued.
    virtual void RemoveHandler(const EnumKey& type) = 0;
    // Immediate delivery: calls the key's handlers now, in list order, each with `args`.
    virtual void TriggerEvent(const EnumKey& type, const std::shared_ptr<EventArgs>& args) = 0;
    // Queued delivery: queues one call per handler of the key, each with `args`, for the
    // next pump. Nothing is called now.
    virtual void TriggerEventAsync(const EnumKey& type,
                                   const std::shared_ptr<EventArgs>& args) = 0;
    // True from the key's first AddHandler until RemoveHandler(type) or Clear(), also while
    // its list is empty.
    virtual bool HasHandler(const EnumKey& type) const = 0;
    // Forgets every key, handler and queued call.
    virtual void Clear() = 0;
    // The pump: runs the queued calls, oldest first, until the queue is empty.
    virtual void UpdateAyncEvent() = 0;

    // Convenience forms that pass their arguments as one new array (an empty one when none
    // are given): TriggerEvent(key), TriggerEvent(key, 0.5f), TriggerEvent(key, "file").
    // A single std::shared_ptr<EventArgs> (or nullptr) goes to the array forms above.
    template <class... A>
        requires(!IsEventArgsArray<A...>)
    void TriggerEvent(const EnumKey& type, A&&... args) {
        TriggerEvent(type, MakeEventArgs(std::forward<A>(args)...));
    }
    template <class... A>
        requires(!IsEventArgsArray<A...>)
    void TriggerEventAsync(const EnumKey& type, A&&... args) {
        TriggerEventAsync(type, MakeEventArgs(std::forward<A>(args)...));
    }
};

}  // namespace Tarnwick::Core
