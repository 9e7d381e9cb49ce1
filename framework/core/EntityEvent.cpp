// The event hub: registration, immediate and queued delivery, and the pump.
#include "tarnwick/core/EntityEvent.h"

#include <algorithm>
#include <utility>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {
namespace {

void RequireKey(const EnumKey& type) {
    if (type.IsEmpty()) throw ArgumentNullError("type");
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
    std::shared_ptr<HandlerList>& list = m_EventDic[type];
    if (!list) list = std::make_shared<HandlerList>();
    if (Contains(*list, handler)) return;
    if (isFirst) {
        list->insert(list->begin(), handler);
    } else {
        list->push_back(handler);
    }
    if (isUseOnce) m_UseOnceEventDic[type].push_back(handler);
}

void EntityEvent::RemoveHandler(const EnumKey& type, const EntityEventHandler& given) {
    RequireKey(type);
    if (!given) return;
    // A copy: `given` may name a slot of the list it is removed from.
    const EntityEventHandler handler = given;
    if (auto it = m_EventDic.find(type); it != m_EventDic.end() && it->second) {
        HandlerList& list = *it->second;
        auto pos = std::find(list.begin(), list.end(), handler);
        if (pos != list.end()) {
            if (m_RaiseDepth > 0) m_RemovedDuringRaise.push_back(*pos);
            list.erase(pos);
        }
    }
    if (auto it = m_UseOnceEventDic.find(type); it != m_UseOnceEventDic.end()) {
        Erase(it->second, handler);
        if (it->second.empty()) m_UseOnceEventDic.erase(it);
    }
}

void EntityEvent::RemoveHandler(const EnumKey& type) {
    RequireKey(type);
    m_EventDic.erase(type);
    m_UseOnceEventDic.erase(type);
}

bool EntityEvent::IsUseOnce(const EnumKey& type, const EntityEventHandler& handler) const {
    auto it = m_UseOnceEventDic.find(type);
    return it != m_UseOnceEventDic.end() && Contains(it->second, handler);
}

void EntityEvent::TriggerEvent(const EnumKey& type, const std::shared_ptr<EventArgs>& args) {
    RequireKey(type);
    auto entry = m_EventDic.find(type);
    if (entry == m_EventDic.end() || !entry->second) return;
    // Held until the walk ends, even when a handler forgets the key or clears the hub.
    const std::shared_ptr<HandlerList> list = entry->second;
    const HandlerList& handlers = *list;
    RaiseScope raise(*this);
    // The length is read afresh at every step: handlers may add and remove handlers.
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        const EntityEventHandler& slot = handlers[i];
        // Tested inline first: the common hub has no use-once handler at all, and then no
        // lookup is made per handler.
        if (!m_UseOnceEventDic.empty() && IsUseOnce(type, slot)) {
            const EntityEventHandler handler = slot;  // its slot goes with the removal
            RemoveHandler(type, handler);
            --i;  // from 0 it wraps, and the advance brings it back to 0
            handler(args);
            continue;
        }
        // Called in place, without a copy: a handler removed while it runs is kept alive in
        // m_RemovedDuringRaise, and the call touches its slot no more once it has begun.
        slot(args);
    }
}

void EntityEvent::TriggerEventAsync(const EnumKey& type, const std::shared_ptr<EventArgs>& args) {
    RequireKey(type);
    auto entry = m_EventDic.find(type);
    if (entry == m_EventDic.end() || !entry->second || entry->second->empty()) return;
    const std::shared_ptr<HandlerList> list = entry->second;
    const HandlerList& handlers = *list;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        const EntityEventHandler& slot = handlers[i];
        m_AsyncEventQueue.Push(EntityEventInfo{slot, args});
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
    m_EventDic.clear();
    m_AsyncEventQueue.Clear();
}

}  // namespace Tarnwick::Core
