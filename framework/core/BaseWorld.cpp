// The world's containers and the order of its add and remove steps.
#include "tarnwick/core/BaseWorld.h"

#include <algorithm>

namespace Tarnwick::Core {

namespace {

void EraseFirst(IWorld::EntityList& list, const IEntity* entity) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == entity; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

void BaseWorld::AddEntity(std::shared_ptr<IEntity> entity) {
    if (!entity) throw ArgumentNullError("entity");
    const Type type = TypeOfObject(*entity);
    // The id is the unique key here; many entities may share a class.
    if (m_Dict.contains(entity->Id())) throw Error("Duplicate add Entity: " + type.FullName());
    m_List.push_back(entity);
    m_Dict.emplace(entity->Id(), entity);
    m_TypeDict[type].push_back(entity);
    // Listed and indexed first, so the entity's Init can already find it by id or by class.
    entity->Init();
    if (m_OnAddEntity) m_OnAddEntity(entity);
}

std::shared_ptr<IEntity> BaseWorld::GetEntityById(std::int64_t id) const {
    auto it = m_Dict.find(id);
    return it == m_Dict.end() ? nullptr : it->second;
}

const IWorld::EntityList& BaseWorld::GetEntitysOfClass(const Type& type) {
    // A class not seen before gets an empty list here, which is why this method is not const. The
    // reference is to the live list, so later adds and removes show through it.
    return m_TypeDict[type];
}

bool BaseWorld::HasEntity(std::int64_t id) const {
    return m_Dict.contains(id);
}

void BaseWorld::RemoveEntity(std::int64_t id) {
    auto it = m_Dict.find(id);
    if (it == m_Dict.end()) return;
    const std::shared_ptr<IEntity> entity = it->second;  // alive through its own Destroy
    // Erased before Destroy, so a RemoveEntity of the same id from inside that Destroy returns at
    // once instead of recursing.
    m_Dict.erase(it);
    EraseFirst(m_TypeDict[TypeOfObject(*entity)], entity.get());
    entity->Destroy();
    EraseFirst(m_List, entity.get());
    if (m_OnRemoveEntity) m_OnRemoveEntity(entity);
}

void BaseWorld::Clear() {
    if (m_List.empty()) return;
    // RemoveEntity erases from m_List, so the loop needs its own copy. An entity already removed
    // by an earlier one's Destroy is no longer held by id, and its turn does nothing.
    EntityList copy = m_List;
    for (const auto& entity : copy) RemoveEntity(entity->Id());
    copy.clear();
    m_List.clear();
}

}  // namespace Tarnwick::Core
