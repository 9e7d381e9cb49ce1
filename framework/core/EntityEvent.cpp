// The event hub: registration, immediate and queued delivery, and the pump.
#include "tarnwick/core/EntityEvent.h"

#include <algorithm>
#include <utility>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {
namespace {

[[noreturn, gnu::noinline, gnu::cold]] void ThrowMissingKey() {
    throw ArgumentNullError("type");
}

inline void RequireKey(const EnumKey& type) {
    if (type.IsEmpty()) [[unlikely]]
        ThrowMissingKey();
}

bool Contains(const std::vector<EntityEventHandler>& list, const EntityEventHandler& handler) {
    return std::find(list.begin(), list.end(), handler) != list.end();
}

void Erase(std::vector<EntityEventHandler>& list, const EntityEventHandler& handler) {
    auto it = std::find(list.begin(), list.end(), handler);
    if (it != list.end()) list.erase(it);
}

}  // namespace

EntityEvent::EntityEvent() = default;
EntityEvent::~EntityEvent() = default;

void EntityEvent::DropRemovedHandlers() {
    // Moved out first: dropping a handler may run destructors that use the hub again.
    std::vector<EntityEventHandler> removed = std::move(m_RemovedDuringRaise);
    m_RemovedDuringRaise.clear();
    std::vector<std::unique_ptr<KeyEntry>> forgotten = std::move(m_ForgottenEntries);
    m_ForgottenEntries.clear();
    m_HasDeferred = false;
}

void EntityEvent::ForgetCache() {
    for (CacheLine& line : m_Cache) line = CacheLine{};
}

void EntityEvent::Forget(std::unique_ptr<KeyEntry> entry) {
    ForgetCache();
    if (entry && m_RaiseDepth > 0) {
        m_ForgottenEntries.push_back(std::move(entry));
        m_HasDeferred = true;
    }
}

EntityEvent::KeyEntry* EntityEvent::FindSlow(const EnumKey& type, CacheLine& line) {
    auto it = m_EventDic.find(type);
    if (it == m_EventDic.end()) return nullptr;
    line = CacheLine{type.EnumType().Key(), type.Value(), it->second.get()};
    return it->second.get();
}

void EntityEvent::EventHandlerError(std::exception_ptr error) {
    if (!error) throw ArgumentNullError("error");
    std::rethrow_exception(error);
}

void EntityEvent::ClearAsyncEventList() {
    m_AsyncEventQueue.Clear();
}

void EntityEvent::AddHandler(const EnumKey& type, const EntityEventHandler& handler, bool isUseOnce,
                             bool isFirst) {
    RequireKey(type);
    if (!handler) throw ArgumentNullError("handler");
    KeyEntry* entry = Find(type);
    if (!entry) entry = m_EventDic.emplace(type, std::make_unique<KeyEntry>()).first->second.get();
    HandlerList& list = entry->handlers;
    if (Contains(list, handler)) return;
    if (isFirst) {
        list.insert(list.begin(), handler);
    } else {
        list.push_back(handler);
    }
    ++entry->version;
    if (isUseOnce) m_UseOnceEventDic[type].push_back(handler);
}

void EntityEvent::RemoveHandler(const EnumKey& type, const EntityEventHandler& given) {
    RequireKey(type);
    if (!given) return;
    // A copy: `given` may name a slot of the list it is removed from.
    const EntityEventHandler handler = given;
    if (KeyEntry* entry = Find(type)) {
        HandlerList& list = entry->handlers;
        auto pos = std::find(list.begin(), list.end(), handler);
        if (pos != list.end()) {
            if (m_RaiseDepth > 0) {
                m_RemovedDuringRaise.push_back(*pos);
                m_HasDeferred = true;
            }
            list.erase(pos);
            ++entry->version;
        }
    }
    if (auto it = m_UseOnceEventDic.find(type); it != m_UseOnceEventDic.end()) {
        Erase(it->second, handler);
        if (it->second.empty()) m_UseOnceEventDic.erase(it);
    }
}

void EntityEvent::RemoveHandler(const EnumKey& type) {
    RequireKey(type);
    if (auto it = m_EventDic.find(type); it != m_EventDic.end()) {
        std::unique_ptr<KeyEntry> entry = std::move(it->second);
        m_EventDic.erase(it);
        Forget(std::move(entry));
    }
    m_UseOnceEventDic.erase(type);
}

bool EntityEvent::IsUseOnce(const EnumKey& type, const EntityEventHandler& handler) const {
    auto it = m_UseOnceEventDic.find(type);
    return it != m_UseOnceEventDic.end() && Contains(it->second, handler);
}

[[gnu::always_inline]] inline void EntityEvent::Walk(const EnumKey& type, KeyEntry& entry,
                                                      const std::shared_ptr<EventArgs>& args) {
    // While the raise runs, an entry the hub forgets is kept: the walk goes on over the list it
    // started with even when a handler forgets the key or clears the hub.
    RaiseScope raise(*this);
    const HandlerList& handlers = entry.handlers;
    std::size_t i = 0;
    // The common hub has no use-once handler at all: then the walk reads the list again only
    // when a handler has changed it (its version moved), and makes no lookup per handler.
    while (m_UseOnceEventDic.empty()) {
        const std::uint64_t version = entry.version;
        const EntityEventHandler* slots = handlers.data();
        const std::size_t count = handlers.size();
        for (;;) {
            if (i >= count) return;
            // Called in place, without a copy: a handler removed while it runs is kept alive
            // in m_RemovedDuringRaise, and the call touches its slot no more once it has begun.
            slots[i++](args);
            if (entry.version != version) break;
        }
    }
    // The length is read afresh at every step: handlers may add and remove handlers.
    for (; i < handlers.size(); ++i) {
        const EntityEventHandler& slot = handlers[i];
        if (!m_UseOnceEventDic.empty() && IsUseOnce(type, slot)) {
            const EntityEventHandler handler = slot;  // its slot goes with the removal
            RemoveHandler(type, handler);
            --i;  // from 0 it wraps, and the advance brings it back to 0
            handler(args);
            continue;
        }
        slot(args);
    }
}

void EntityEvent::TriggerEvent(const EnumKey& type, const std::shared_ptr<EventArgs>& args) {
    RequireKey(type);
    KeyEntry* entry = Find(type);
    if (!entry) return;
    Walk(type, *entry, args);
}

void EntityEvent::TriggerEventAsync(const EnumKey& type, const std::shared_ptr<EventArgs>& args) {
    RequireKey(type);
    KeyEntry* entry = Find(type);
    if (!entry || entry->handlers.empty()) return;
    // Counted as a raise: a derived hub's RemoveHandler may forget the key or clear the hub.
    RaiseScope raise(*this);
    const HandlerList& handlers = entry->handlers;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        const EntityEventHandler& slot = handlers[i];
        m_AsyncEventQueue.Push(slot, args);
        if (!m_UseOnceEventDic.empty() && IsUseOnce(type, slot)) {
            const EntityEventHandler handler = slot;  // its slot goes with the removal
            RemoveHandler(type, handler);
            --i;  // from 0 it wraps, and the advance brings it back to 0
        }
    }
}

bool EntityEvent::HasHandler(const EnumKey& type) const {
    RequireKey(type);
    return m_EventDic.contains(type);
}

void EntityEvent::UpdateAyncEvent() {
    while (!m_AsyncEventQueue.Empty()) {
        // Off the queue before it runs: a failing call is not run again by the next pump.
        EntityEventInfo call = m_AsyncEventQueue.Pop();
        call.m_EventHandler(call.m_Args);
    }
}

void EntityEvent::Clear() {
    m_UseOnceEventDic.clear();
    for (auto& [key, entry] : m_EventDic) Forget(std::move(entry));
    m_EventDic.clear();
    ForgetCache();
    m_AsyncEventQueue.Clear();
}

}  // namespace Tarnwick::Core
