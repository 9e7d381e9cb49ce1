// IWorld: a container of entities by id and by exact class, which initialises entities when
// they arrive and destroys them when they leave. See BaseWorld for the implementation.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/core/Delegate.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/IEntity.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

class IWorld {
public:
    using EntityList = std::vector<std::shared_ptr<IEntity>>;
    using EntityCallback = Delegate<void(const std::shared_ptr<IEntity>&)>;

    virtual ~IWorld() = default;

    virtual void AddEntity(std::shared_ptr<IEntity> entity) = 0;

    // The held entity with `id` as a T; null when the id is not held. An entity that is not a
    // T is an InvalidCastError.
    template <class T>
    requires std::derived_from<T, IEntity> std::shared_ptr<T> GetEntity(std::int64_t id)
    const {
        std::shared_ptr<IEntity> entity = GetEntityById(id);
        if (!entity) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(entity);
        if (!typed) throw InvalidCastError();
        return typed;
    }

    // The world's own live list of the held entities whose exact class is T (entities of
    // classes derived from T are not in it). It stays valid for the world's lifetime and
    // follows later additions and removals.
    template <class T>
    requires std::derived_from<T, IEntity>
    const EntityList& GetEntitys() { return GetEntitysOfClass(Type::Of<T>()); }

    virtual bool HasEntity(std::int64_t id) const = 0;
    virtual void RemoveEntity(std::int64_t id) = 0;
    virtual void Clear() = 0;

    virtual const EntityCallback& OnAddEntity() const = 0;
    virtual void SetOnAddEntity(EntityCallback callback) = 0;
    virtual const EntityCallback& OnRemoveEntity() const = 0;
    virtual void SetOnRemoveEntity(EntityCallback callback) = 0;

protected:
    virtual std::shared_ptr<IEntity> GetEntityById(std::int64_t id) const = 0;
    virtual const EntityList& GetEntitysOfClass(const Type& type) = 0;
};

}  // namespace Tarnwick::Core
