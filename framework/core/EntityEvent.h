// EntityEvent: the event hub (see IEntityEvent). Delivery rules:
//
// Immediate, TriggerEvent(type, args): walks the key's live handler list by position, from 0
// while the position is below the list's current length. At each position it takes the
// handler; if it is a use-once handler of the key it is first removed through the
// overridable RemoveHandler(type, handler) and the position steps back by one; then the
// handler is called with `args`. Consequences:
//   - a handler appended during the walk runs in the same walk;
//   - a handler that removes itself (or one ahead of it) makes the one just behind it be
//     passed over in this walk;
//   - a use-once handler is gone before it runs, so raising its own key from inside it does
//     not call it again;
//   - the walk goes on over the list it started with even when a handler forgets the key or
//     clears the hub: the raise holds that list until it ends;
//   - an error from a handler ends the walk and reaches the caller; the handlers behind it
//     are not called, and use-once handlers already reached stay removed.
// The walk copies no list and allocates nothing; the position is as wide as the list, so a
// key may hold any number of handlers.
//
// Queued, TriggerEventAsync(type, args): the same walk queues one call per handler (sharing
// `args` among them) and drops each use-once handler when its call is queued: the queued call
// still runs, a second queued raise before the pump does not queue it again, and an immediate
// raise no longer reaches it.
//
// Pump, UpdateAyncEvent(): takes the oldest call off the queue and runs it, until the queue is
// empty; calls queued meanwhile run in the same pump. A queued call runs even when its handler
// was removed after it was queued. An error from a handler ends the pump and reaches the
// caller; the failing call is off the queue, the calls behind it stay for the next pump.
//
// Nothing is caught, and a hub is used from one thread at a time (no locks). The hub does not
// own the objects its handlers are bound to: an object removes its handlers, and lets its
// queued calls run or be dropped, before it goes away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/core/EnumKey.h"
#include "tarnwick/core/IEntityEvent.h"

namespace Tarnwick::Core {

class EntityEvent : public IEntityEvent {
public:
    // An empty hub: no keys, no queued calls.
    EntityEvent();
    ~EntityEvent() override;
    EntityEvent(const EntityEvent&) = delete;
    EntityEvent& operator=(const EntityEvent&) = delete;

    using IEntityEvent::TriggerEvent;
    using IEntityEvent::TriggerEventAsync;

protected:
    // One queued call.
    struct EntityEventInfo {
        EntityEventHandler m_EventHandler;
        std::shared_ptr<EventArgs> m_Args;
    };

    // Raises `error` again. No operation of the hub calls it; derived hubs may.
    virtual void EventHandlerError(std::exception_ptr error);
    // Drops every queued call, and nothing else.
    virtual void ClearAsyncEventList();

public:
    void AddHandler(const EnumKey& type, const EntityEventHandler& handler, bool isUseOnce = false,
                    bool isFirst = false) override;
    void RemoveHandler(const EnumKey& type, const EntityEventHandler& handler) override;
    void RemoveHandler(const EnumKey& type) override;
    void TriggerEvent(const EnumKey& type, const std::shared_ptr<EventArgs>& args) override;
    void TriggerEventAsync(const EnumKey& type, const std::shared_ptr<EventArgs>& args) override;
    bool HasHandler(const EnumKey& type) const override;
    void UpdateAyncEvent() override;
    // Empties the use-once map, then the handler map, then the queue.
    void Clear() override;

protected:
    using HandlerList = std::vector<EntityEventHandler>;

    // Keys hash by their number alone (cheap); keys of different enumerations that share a
    // number meet in one bucket and are told apart by equality, which compares both parts.
    struct KeyHash {
        std::size_t operator()(const EnumKey& key) const noexcept {
            return std::hash<std::int64_t>{}(key.Value());
        }
    };

    // One key's handlers in call order, a handler at most once. `version` changes with every
    // change of the list, so a raise walking it knows when to read it again. An entry the hub
    // forgets while a raise runs stays alive until the outermost raise ends.
    struct KeyEntry {
        HandlerList handlers;
        std::uint64_t version = 0;
    };

    // First-in-first-out calls that keeps its storage: taken calls are moved out, and the
    // storage is reused once the queue has run empty.
    class AsyncEventQueue {
    public:
        bool Empty() const { return m_Head == m_Calls.size(); }
        std::size_t Size() const { return m_Calls.size() - m_Head; }
        void Push(EntityEventInfo call) { m_Calls.push_back(std::move(call)); }
        void Push(const EntityEventHandler& handler, const std::shared_ptr<EventArgs>& args) {
            m_Calls.push_back(EntityEventInfo{handler, args});
        }
        EntityEventInfo Pop() {
            EntityEventInfo call = std::move(m_Calls[m_Head++]);
            if (Empty()) Clear();
            return call;
        }
        void Clear() {
            m_Calls.clear();
            m_Head = 0;
        }

    private:
        std::vector<EntityEventInfo> m_Calls;
        std::size_t m_Head = 0;
    };

    // True when `handler` is a use-once handler of `type` (a lookup: callers test
    // m_UseOnceEventDic.empty() first).
    bool IsUseOnce(const EnumKey& type, const EntityEventHandler& handler) const;

    // The entry of `type`, or null; recent keys are found without hashing.
    KeyEntry* Find(const EnumKey& type) {
        const void* typeKey = type.EnumType().Key();
        CacheLine& line = m_Cache[CacheIndex(typeKey, type.Value())];
        if (line.entry && line.type == typeKey && line.value == type.Value()) return line.entry;
        return FindSlow(type, line);
    }

    // The calls waiting for the next pump.
    AsyncEventQueue m_AsyncEventQueue;
    // Each key's entry.
    std::unordered_map<EnumKey, std::unique_ptr<KeyEntry>, KeyHash> m_EventDic;
    // Each key's use-once handlers (each also in the key's list in m_EventDic). A key whose
    // use-once handlers are all gone has no entry here.
    std::unordered_map<EnumKey, HandlerList, KeyHash> m_UseOnceEventDic;

private:
    // Counts the raises running on this hub (nested ones included).
    class RaiseScope {
    public:
        explicit RaiseScope(EntityEvent& hub) : m_Hub(hub) { ++m_Hub.m_RaiseDepth; }
        ~RaiseScope() {
            if (--m_Hub.m_RaiseDepth == 0 && m_Hub.m_HasDeferred) m_Hub.DropRemovedHandlers();
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;

    private:
        EntityEvent& m_Hub;
    };

    // Walks `entry` for an immediate raise of `type` (see the delivery rules above).
    void Walk(const EnumKey& type, KeyEntry& entry, const std::shared_ptr<EventArgs>& args);
    // Takes the entry of `type` out of the map; a held one is kept until the raises end.
    void Forget(std::unique_ptr<KeyEntry> entry);
    void ForgetCache();

    // An immediate raise calls each handler in its list slot, without a copy. A handler that
    // RemoveHandler(type, handler) takes out of a list while a raise runs is kept here until
    // the outermost raise ends, so a handler removed while it runs (by itself or by a handler
    // it raises) stays valid. Derived hubs remove handlers through EntityEvent::RemoveHandler.
    std::vector<EntityEventHandler> m_RemovedDuringRaise;
    std::vector<std::unique_ptr<KeyEntry>> m_ForgottenEntries;
    int m_RaiseDepth = 0;
    bool m_HasDeferred = false;  // either list above is not empty
    void DropRemovedHandlers();

    // Recently found keys: (enumeration identity, number) -> entry. Emptied whenever an entry
    // leaves the map.
    struct CacheLine {
        const void* type = nullptr;
        std::int64_t value = 0;
        KeyEntry* entry = nullptr;
    };
    static constexpr std::size_t kCacheLines = 16;
    CacheLine m_Cache[kCacheLines];
    static std::size_t CacheIndex(const void* typeKey, std::int64_t value) {
        return (static_cast<std::uint64_t>(value) ^ (reinterpret_cast<std::uintptr_t>(typeKey) >> 4)) &
               (kCacheLines - 1);
    }
    KeyEntry* FindSlow(const EnumKey& type, CacheLine& line);
};

}  // namespace Tarnwick::Core
