// The process-wide hub. Defined here, inside the framework library, so that every module of
// the process reaches the same one.
#include "tarnwick/core/GlobalEvent.h"

#include "tarnwick/core/EntityEvent.h"

namespace Tarnwick::Core {

EntityEvent& GlobalEvent::Hub() {
    // Never destroyed: handlers and queued calls may be touched by code that runs while
    // static objects are torn down.
    static EntityEvent* const m_EntityEvent = new EntityEvent();
    return *m_EntityEvent;
}

void GlobalEvent::AddHandler(const EnumKey& type, const EntityEventHandler& handler, bool isUseOnce,
                             bool isFirst) {
    Hub().AddHandler(type, handler, isUseOnce, isFirst);
}

bool GlobalEvent::HasHandler(const EnumKey& type) {
    return Hub().HasHandler(type);
}

void GlobalEvent::RemoveHandler(const EnumKey& type, const EntityEventHandler& handler) {
    Hub().RemoveHandler(type, handler);
}

void GlobalEvent::RemoveHandler(const EnumKey& type) {
    Hub().RemoveHandler(type);
}

void GlobalEvent::TriggerEvent(const EnumKey& type, const std::shared_ptr<EventArgs>& args) {
    Hub().TriggerEvent(type, args);
}

void GlobalEvent::TriggerEventAsync(const EnumKey& type, const std::shared_ptr<EventArgs>& args) {
    Hub().TriggerEventAsync(type, args);
}

void GlobalEvent::Clear() {
    Hub().Clear();
}

void GlobalEvent::UpdateAyncEvent() {
    Hub().UpdateAyncEvent();
}

}  // namespace Tarnwick::Core
