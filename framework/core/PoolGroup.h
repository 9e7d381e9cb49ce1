// PoolGroup<T>: pools kept by key. It owns its pools until Clear (callers may share them).
// Keys are compared with == and hashed with std::hash<T>; pools are cleared in the order they
// were made. A null key (for key types that have one) is an ArgumentNullError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Pool.h"

namespace Tarnwick::Core {

template <class T>
class PoolGroup {
public:
    PoolGroup() = default;

    // The pool stored under `key`, or null.
    std::shared_ptr<Pool> GetPool(const T& key) const {
        CheckKey(key);
        auto it = m_Index.find(key);
        return it == m_Index.end() ? nullptr : m_Pools[it->second].second;
    }

    // Makes, stores and returns a new pool under `key`; null, with the existing pool left as
    // it is, when `key` has one already.
    std::shared_ptr<Pool> CreatePool(const T& key, Pool::HolderFactory customCreator,
                                     std::int32_t capacity = 32, bool autoExpand = true) {
        CheckKey(key);
        if (m_Index.contains(key)) return nullptr;
        auto pool = std::make_shared<Pool>(std::move(customCreator), capacity, autoExpand);
        m_Index.emplace(key, m_Pools.size());
        m_Pools.emplace_back(key, pool);
        return pool;
    }

    // Clear on every pool, then forgets them all.
    void Clear() {
        for (auto& [key, pool] : m_Pools) pool->Clear();
        m_Pools.clear();
        m_Index.clear();
    }

private:
    static void CheckKey(const T& key) {
        if constexpr (requires { key == nullptr; }) {
            if (key == nullptr) throw ArgumentNullError("key");
        }
    }

    std::vector<std::pair<T, std::shared_ptr<Pool>>> m_Pools;  // in the order they were made
    std::unordered_map<T, std::size_t> m_Index;
};

}  // namespace Tarnwick::Core
