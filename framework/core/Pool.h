// Pool: hands out item holders and takes them back for reuse. Holders live in a store of fixed
// capacity with a stack of free slot indexes; when allowed, the store doubles when it is full.
// Create and Recycle take constant time apart from growth (amortised constant).
//
//   Create   pops the most recently given-back slot (IsFromPool true); with no free slot it
//            calls the factory, stores the new holder in the next slot (growing first when
//            allowed and needed) or, when full and not allowed to grow, hands it out unstored
//            with PoolIndex -1. Then PoolIndex and IsFromPool are written and OnCreate runs.
//   Recycle  an unstored holder is discarded (OnDiscard). Otherwise the holder stored at the
//            given holder's slot gets OnRecycle and its slot goes on the free stack; when the
//            stack is full (more given back than handed out) the pool grows, or, when not
//            allowed to, discards that holder instead.
//   Clear    OnDiscard on every stored holder in slot order, handed out or free; both counts
//            return to 0. Capacity, factory and the slot array itself stay.
//
// The pool owns every holder it stores until Clear; an unstored holder belongs to its user.
// Giving a holder back once per hand-out, and not across a Clear, is the caller's duty: the
// pool does not detect a holder given back twice. A slot index outside the store is refused
// (IndexOutOfRangeError). A pool made with capacity 0 and auto-expand grows to one slot at its
// first Create. When the pool is destroyed, the holders in its store forget it (their Pool
// becomes null), so a late Recycle is a NullReferenceError rather than a use of a dead pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tarnwick/core/IPoolItemHolder.h"

namespace Tarnwick::Core {

class Pool {
public:
    using HolderFactory = std::function<std::shared_ptr<IPoolItemHolder>()>;

    // A negative capacity is an ArgumentError.
    explicit Pool(HolderFactory customCreator, std::int32_t capacity = 32, bool autoExpand = true);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Grows to `capacity` slots, keeping the contents; an equal or smaller value does nothing.
    void SetCapacity(std::int32_t capacity);
    // Replaces the holder factory.
    void SetCustomCtor(HolderFactory customCreator);

    // A free holder or a new one, prepared by its OnCreate. With no free holder a missing
    // factory, or a factory that returns null, is a NullReferenceError; nothing changes then.
    std::shared_ptr<IPoolItemHolder> Create();
    void Recycle(IPoolItemHolder& holder);

    // The holder in slot `idx` (null for a slot never filled); IndexOutOfRangeError outside
    // 0 to capacity - 1.
    std::shared_ptr<IPoolItemHolder> GetItem(std::int32_t idx) const;
    // The holder in the slot named by `holder`'s PoolIndex.
    std::shared_ptr<IPoolItemHolder> GetItem(const IPoolItemHolder& holder) const;
    // The slot array itself (length = capacity); slots from GetItemUseCount() on are empty or
    // hold holders from before the last Clear.
    const std::vector<std::shared_ptr<IPoolItemHolder>>& GetItems() const { return m_Items; }
    // Stored holders, free ones included.
    std::int32_t GetItemUseCount() const { return m_ItemsCount; }
    std::int32_t GetReservedCount() const { return m_ReservedItemsCount; }
    std::int32_t Capacity() const { return m_Capacity; }

    void Clear();

private:
    std::int32_t m_Capacity;
    std::int32_t m_ItemsCount = 0;
    std::int32_t m_ReservedItemsCount = 0;
    bool m_AutoExpand;
    HolderFactory m_PoolItemHolderCreate;
    std::vector<std::shared_ptr<IPoolItemHolder>> m_Items;
    std::vector<std::int32_t> m_ReservedItems;  // free slot indexes; the top is the last pushed
};

}  // namespace Tarnwick::Core
