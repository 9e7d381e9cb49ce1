// Entity ids, components and the destroy event. The id counter lives here, in the shared
// framework library, so the launcher and the game code share one.
#include "tarnwick/core/BaseEntity.h"

#include <algorithm>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {

// Numbers entities, runs their destroy handlers and stores their components. A published handler
// list is never edited: Add and Remove change a copy and swap it in, while Count and RaiseOnce
// read a snapshot. Components sit in both a list and a map, which are updated together and without
// a lock.
std::atomic<std::int64_t> BaseEntity::IdGenerator::m_NextId{0};

std::int64_t BaseEntity::IdGenerator::NextId() {
    // fetch_add returns the old value, so a counter at 0 yields id 1. Relaxed order is enough
    // because ids only need to be unique.
    return m_NextId.fetch_add(1, std::memory_order_relaxed) + 1;
}

void BaseEntity::DestroyEvent::Add(const Handler& handler) {
    if (!handler) return;
    std::shared_ptr<const List> current = m_Handlers.load();
    std::shared_ptr<const List> next;
    do {
        auto list = current ? std::make_shared<List>(*current) : std::make_shared<List>();
        list->push_back(handler);
        // A failed swap reloads `current`, so the next pass copies the newest list and keeps what
        // another thread has just added.
        next = std::move(list);
    } while (!m_Handlers.compare_exchange_weak(current, next));
}

void BaseEntity::DestroyEvent::Remove(const Handler& handler) {
    std::shared_ptr<const List> current = m_Handlers.load();
    std::shared_ptr<const List> next;
    do {
        if (!current) return;
        auto it = std::find(current->rbegin(), current->rend(), handler);
        if (it == current->rend()) return;
        auto list = std::make_shared<List>(*current);
        // Turns the reverse position into a forward index: for handlers A, B, A, removing A gives
        // a distance of 3 and erases index 2.
        list->erase(list->begin() + (std::distance(it, current->rend()) - 1));
        next = list->empty() ? nullptr : std::move(list);
    } while (!m_Handlers.compare_exchange_weak(current, next));
}

std::size_t BaseEntity::DestroyEvent::Count() const {
    std::shared_ptr<const List> current = m_Handlers.load();
    return current ? current->size() : 0;
}

void BaseEntity::DestroyEvent::RaiseOnce() {
    std::shared_ptr<const List> current = m_Handlers.load();
    if (!current) return;
    // The snapshot keeps this list alive and unchanged even if a handler subscribes or
    // unsubscribes meanwhile.
    for (const Handler& h : *current) h();
    m_Handlers.store(nullptr);
}

BaseEntity::BaseEntity() : m_Id(IdGenerator::NextId()) {}

void BaseEntity::Destroy() {
    OnDestroyEvent.RaiseOnce();
}

void BaseEntity::AddComponentByType(const Type& key, std::shared_ptr<IComponent> comp) {
    if (m_Dict.contains(key)) throw Error("Duplicate add component: " + key.FullName());
    // The list takes a copy first; moving `comp` into the map before this would leave a null entry
    // here.
    m_List.push_back(comp);
    m_Dict.emplace(key, std::move(comp));
}

std::shared_ptr<IComponent> BaseEntity::GetComponentByType(const Type& key) const {
    auto it = m_Dict.find(key);
    return it == m_Dict.end() ? nullptr : it->second;
}

bool BaseEntity::HasComponentByType(const Type& key) const {
    return m_Dict.contains(key);
}

void BaseEntity::RemoveComponentByType(const Type& key) {
    auto it = m_Dict.find(key);
    if (it == m_Dict.end()) return;
    std::shared_ptr<IComponent> comp = std::move(it->second);
    m_Dict.erase(it);
    // List entries carry no key, so the match is by object identity, using the pointer saved
    // before the map entry was erased.
    auto pos = std::find(m_List.begin(), m_List.end(), comp);
    if (pos != m_List.end()) m_List.erase(pos);
}

}  // namespace Tarnwick::Core
