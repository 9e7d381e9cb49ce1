// The event-hub component: forwarding to the hub it carries.
#include "tarnwick/scene/EntityEventBehaviour.h"

namespace Tarnwick::Engine {

EntityEventBehaviour::EntityEventBehaviour() = default;
EntityEventBehaviour::~EntityEventBehaviour() = default;

// Both flags pass through as given; the defaults in the header (neither use-once nor first) apply
// at the call site, since default arguments belong to the declaration the caller sees.
void EntityEventBehaviour::AddHandler(const Core::EnumKey& type,
                                      const Core::EntityEventHandler& handler, bool isUseOnce,
                                      bool isFirst) {
    m_EntityEvent.AddHandler(type, handler, isUseOnce, isFirst);
}

void EntityEventBehaviour::RemoveHandler(const Core::EnumKey& type,
                                         const Core::EntityEventHandler& handler) {
    m_EntityEvent.RemoveHandler(type, handler);
}

// Names only the type, so no single handler is picked out here as the two-argument overload does;
// the hub's own type-wide removal does the work.
void EntityEventBehaviour::RemoveHandler(const Core::EnumKey& type) {
    m_EntityEvent.RemoveHandler(type);
}

void EntityEventBehaviour::TriggerEvent(const Core::EnumKey& type,
                                        const std::shared_ptr<Core::EventArgs>& args) {
    m_EntityEvent.TriggerEvent(type, args);
}

// Unlike TriggerEvent, this leaves the event in the hub's queue. It stays there until the owner
// calls UpdateAyncEvent().
void EntityEventBehaviour::TriggerEventAsync(const Core::EnumKey& type,
                                             const std::shared_ptr<Core::EventArgs>& args) {
    m_EntityEvent.TriggerEventAsync(type, args);
}

bool EntityEventBehaviour::HasHandler(const Core::EnumKey& type) const {
    return m_EntityEvent.HasHandler(type);
}

void EntityEventBehaviour::Clear() {
    m_EntityEvent.Clear();
}

// The owner must call this repeatedly, typically once a frame, if it uses TriggerEventAsync.
void EntityEventBehaviour::UpdateAyncEvent() {
    m_EntityEvent.UpdateAyncEvent();
}

}  // namespace Tarnwick::Engine
