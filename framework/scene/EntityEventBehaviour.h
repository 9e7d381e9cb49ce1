// EntityEventBehaviour: a scene component carrying an event hub. Its eight operations forward
// to the hub it holds (see Tarnwick::Core::EntityEvent for the delivery rules) and cannot be
// overridden. It has no engine-called hook: nothing pumps its queue unless its owner calls
// UpdateAyncEvent(), for instance from its own frame hook.
#pragma once

#include <memory>

#include "tarnwick/core/EntityEvent.h"
#include "tarnwick/core/IEntityEvent.h"
#include "tarnwick/platform/engine/Behaviour.h"

namespace Tarnwick::Engine {

class EntityEventBehaviour : public Platform::Engine::Behaviour, public Core::IEntityEvent {
public:
    EntityEventBehaviour();
    ~EntityEventBehaviour() override;

    using Core::IEntityEvent::TriggerEvent;
    using Core::IEntityEvent::TriggerEventAsync;

    void AddHandler(const Core::EnumKey& type, const Core::EntityEventHandler& handler,
                    bool isUseOnce = false, bool isFirst = false) final;
    void RemoveHandler(const Core::EnumKey& type, const Core::EntityEventHandler& handler) final;
    void RemoveHandler(const Core::EnumKey& type) final;
    void TriggerEvent(const Core::EnumKey& type,
                      const std::shared_ptr<Core::EventArgs>& args) final;
    void TriggerEventAsync(const Core::EnumKey& type,
                           const std::shared_ptr<Core::EventArgs>& args) final;
    bool HasHandler(const Core::EnumKey& type) const final;
    void Clear() final;
    void UpdateAyncEvent() final;

protected:
    // The hub, made together with the component.
    Core::EntityEvent m_EntityEvent;
};

}  // namespace Tarnwick::Engine
