// GlobalEvent: one process-wide event hub behind static operations, for code that has no hub
// of its own to share. The operations, their arguments and defaults, and the delivery rules
// are those of EntityEvent; nothing pumps the queue unless someone calls UpdateAyncEvent().
// The hub lives in the framework library (one copy for the launcher and for game code loaded
// at run time), is made on first use and never replaced. It is not guarded: use it from one
// thread (the main thread).
#pragma once

#include <memory>
#include <utility>

#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/core/EnumKey.h"

namespace Tarnwick::Core {

class EntityEvent;

class GlobalEvent {
public:
    GlobalEvent() = delete;

    static void AddHandler(const EnumKey& type, const EntityEventHandler& handler,
                           bool isUseOnce = false, bool isFirst = false);
    static bool HasHandler(const EnumKey& type);
    static void RemoveHandler(const EnumKey& type, const EntityEventHandler& handler);
    static void RemoveHandler(const EnumKey& type);
    static void TriggerEvent(const EnumKey& type, const std::shared_ptr<EventArgs>& args);
    static void TriggerEventAsync(const EnumKey& type, const std::shared_ptr<EventArgs>& args);
    static void Clear();
    static void UpdateAyncEvent();

    // Convenience forms that pass their arguments as one new array (see IEntityEvent).
    template <class... A>
        requires(!IsEventArgsArray<A...>)
    static void TriggerEvent(const EnumKey& type, A&&... args) {
        TriggerEvent(type, MakeEventArgs(std::forward<A>(args)...));
    }
    template <class... A>
        requires(!IsEventArgsArray<A...>)
    static void TriggerEventAsync(const EnumKey& type, A&&... args) {
        TriggerEventAsync(type, MakeEventArgs(std::forward<A>(args)...));
    }

private:
    // The process-wide hub (m_EntityEvent), made on first use.
    static EntityEvent& Hub();
};

}  // namespace Tarnwick::Core
