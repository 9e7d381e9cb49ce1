// BaseEntity: the standard entity. Its id comes from a process-wide counter at construction
// (the first entity of the process gets 1; ids are never reused). Components are kept in the
// order they were added and by the type they were added under. Destroy tells the handlers of
// OnDestroyEvent, once: it calls them in subscription order and then drops them all.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/core/Delegate.h"
#include "tarnwick/core/IEntity.h"

namespace Tarnwick::Core {

class BaseEntity : public IEntity {
public:
    // A multicast event without arguments. Subscribing and unsubscribing are atomic (a
    // compare-and-swap on an immutable handler list), so they may race with each other.
    class DestroyEvent {
    public:
        using Handler = Delegate<void()>;
        DestroyEvent() = default;
        DestroyEvent(const DestroyEvent&) = delete;
        DestroyEvent& operator=(const DestroyEvent&) = delete;

        // Appends `handler`; a missing handler changes nothing.
        void Add(const Handler& handler);
        // Removes the last subscription equal to `handler`; nothing when there is none.
        void Remove(const Handler& handler);
        std::size_t Count() const;

    private:
        friend class BaseEntity;
        using List = std::vector<Handler>;
        // Calls the handlers, if any, then drops them all.
        void RaiseOnce();
        std::atomic<std::shared_ptr<const List>> m_Handlers;
    };

    BaseEntity();

    std::int64_t Id() const final { return m_Id; }
    // Does nothing; for derived entities.
    void Init() override {}
    // Calls and then drops the OnDestroyEvent handlers. The components stay in place.
    void Destroy() override;

    DestroyEvent OnDestroyEvent;

protected:
    // Error "Duplicate add component: {0}" (the key type's full name) when `key` is present;
    // the entity is unchanged then.
    void AddComponentByType(const Type& key, std::shared_ptr<IComponent> comp) final;
    std::shared_ptr<IComponent> GetComponentByType(const Type& key) const final;
    bool HasComponentByType(const Type& key) const final;
    void RemoveComponentByType(const Type& key) final;

    std::vector<std::shared_ptr<IComponent>> m_List;
    std::unordered_map<Type, std::shared_ptr<IComponent>> m_Dict;

private:
    class IdGenerator {
    public:
        // Adds 1 to the process-wide counter and returns the new value.
        static std::int64_t NextId();

    private:
        static std::atomic<std::int64_t> m_NextId;
    };

    const std::int64_t m_Id;
};

}  // namespace Tarnwick::Core
