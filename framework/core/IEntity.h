// IEntity: an object with a process-wide numeric id that carries components, at most one per
// component type. An entity is also an init and destroy system: a world calls Init when the
// entity arrives and Destroy when it leaves. See BaseEntity for the implementation.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

#include "tarnwick/core/IComponent.h"
#include "tarnwick/core/ISystem.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

class IEntity : public IInitSystem, public IDestroySystem {
public:
    virtual std::int64_t Id() const = 0;

    // Stores `comp` under the type argument T (not under comp's own class), so a component
    // added as an interface it implements is found under that interface only. `comp` may be
    // null: the type then counts as present with no component.
    template <class T>
    requires std::derived_from<T, IComponent>
    void AddComponent(std::shared_ptr<T> comp) {
        AddComponentByType(Type::Of<T>(), std::move(comp));
    }
    // The component stored under T, or null.
    template <class T>
    requires std::derived_from<T, IComponent> std::shared_ptr<T> GetComponent()
    const { return std::dynamic_pointer_cast<T>(GetComponentByType(Type::Of<T>())); }
    template <class T>
    requires std::derived_from<T, IComponent>
    bool HasComponent() const { return HasComponentByType(Type::Of<T>()); }
    // Removes what is stored under T; nothing when T is not present.
    template <class T>
    requires std::derived_from<T, IComponent>
    void RemoveComponent() { RemoveComponentByType(Type::Of<T>()); }

protected:
    // The type-keyed forms behind the generic operations; `key` is the type argument.
    virtual void AddComponentByType(const Type& key, std::shared_ptr<IComponent> comp) = 0;
    virtual std::shared_ptr<IComponent> GetComponentByType(const Type& key) const = 0;
    virtual bool HasComponentByType(const Type& key) const = 0;
    virtual void RemoveComponentByType(const Type& key) = 0;
};

}  // namespace Tarnwick::Core
