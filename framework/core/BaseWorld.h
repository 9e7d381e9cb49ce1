// BaseWorld: the standard world.
//
//   AddEntity     error "Duplicate add Entity: {0}" (the entity's class full name) when its id
//                 is held, with nothing changed; otherwise the entity is listed, indexed by id
//                 and by exact class, then its Init runs, then OnAddEntity.
//   RemoveEntity  nothing for an id that is not held; otherwise the entity leaves the id index
//                 and its class list, its Destroy runs (it is no longer findable by id), it
//                 leaves the list, then OnRemoveEntity runs with the destroyed entity.
//   Clear         RemoveEntity for every entity in the order they were added; the class lists
//                 stay, empty.
//
// An error from an entity's Init or Destroy or from a callback passes to the caller; the steps
// already taken stay done (an entity whose Init fails stays held).
#pragma once

#include <unordered_map>

#include "tarnwick/core/IWorld.h"

namespace Tarnwick::Core {

class BaseWorld : public IWorld {
public:
    BaseWorld() = default;

    // A null entity is an ArgumentNullError.
    void AddEntity(std::shared_ptr<IEntity> entity) final;
    bool HasEntity(std::int64_t id) const final;
    void RemoveEntity(std::int64_t id) final;
    void Clear() final;

    const EntityCallback& OnAddEntity() const final { return m_OnAddEntity; }
    void SetOnAddEntity(EntityCallback callback) final { m_OnAddEntity = std::move(callback); }
    const EntityCallback& OnRemoveEntity() const final { return m_OnRemoveEntity; }
    void SetOnRemoveEntity(EntityCallback callback) final {
        m_OnRemoveEntity = std::move(callback);
    }

protected:
    std::shared_ptr<IEntity> GetEntityById(std::int64_t id) const final;
    const EntityList& GetEntitysOfClass(const Type& type) final;

private:
    EntityList m_List;
    std::unordered_map<std::int64_t, std::shared_ptr<IEntity>> m_Dict;
    // Node-based: a class list keeps its address while the world lives.
    std::unordered_map<Type, EntityList> m_TypeDict;
    EntityCallback m_OnAddEntity;
    EntityCallback m_OnRemoveEntity;
};

}  // namespace Tarnwick::Core
