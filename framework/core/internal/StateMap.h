// The registered states of a type-keyed machine: (class, state) entries in a short vector,
// found by the class's pointer-sized key. A machine has few states, and a walk over them
// beats hashing; adding and removing entries allocates nothing once the vector has grown.
// Offers the lookups of a map (find, end, size, iteration) for machines that derive from it.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/core/IFsmState.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core::internal {

class StateMap {
public:
    using value_type = std::pair<Type, std::shared_ptr<IFsmState>>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }

    iterator find(const Type& type) {
        const void* key = type.Key();
        auto it = m_Entries.begin();
        for (; it != m_Entries.end(); ++it) {
            if (it->first.Key() == key) break;
        }
        return it;
    }
    const_iterator find(const Type& type) const { return const_cast<StateMap*>(this)->find(type); }
    bool contains(const Type& type) const { return find(type) != end(); }

    // Adds an entry; the class must not be in the map yet.
    value_type& emplace(const Type& type, std::shared_ptr<IFsmState> state) {
        return m_Entries.emplace_back(type, std::move(state));
    }
    // Removes the entry, keeping the order of the others.
    void erase(const_iterator it) { m_Entries.erase(it); }
    void clear() { m_Entries.clear(); }

private:
    std::vector<value_type> m_Entries;
};

}  // namespace Tarnwick::Core::internal
