// The pool's store, free stack and growth.
#include "tarnwick/core/Pool.h"

#include <algorithm>
#include <limits>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {

namespace {

// Twice `size`, at least 1, at most the largest slot count.
std::int32_t Doubled(std::int32_t size) {
    // Doubling in 64 bits avoids signed overflow: 32 gives 64, 0 gives 1, and 2^30 gives 2^31,
    // which is cut to 2147483647.
    const std::int64_t twice = std::max<std::int64_t>(1, 2 * static_cast<std::int64_t>(size));
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(twice, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Pool::Pool(HolderFactory customCreator, std::int32_t capacity, bool autoExpand)
    : m_Capacity(capacity),
      m_AutoExpand(autoExpand),
      m_PoolItemHolderCreate(std::move(customCreator)) {
    // Must come before the resizes, where a negative value cast to size_t would become a huge
    // length.
    if (capacity < 0) throw ArgumentError("capacity");
    m_Items.resize(static_cast<std::size_t>(capacity));
    m_ReservedItems.resize(static_cast<std::size_t>(capacity));
}

Pool::~Pool() {
    for (const auto& holder : m_Items) {
        // Shared holders can outlive the pool. One that now names another pool keeps that link.
        if (holder && holder->Pool() == this) holder->SetPool(nullptr);
    }
}

void Pool::SetCapacity(std::int32_t capacity) {
    if (capacity <= m_Capacity) return;
    m_Capacity = capacity;
    // Both arrays grow together, so the free stack has room for each slot index once.
    m_Items.resize(static_cast<std::size_t>(capacity));
    m_ReservedItems.resize(static_cast<std::size_t>(capacity));
}

void Pool::SetCustomCtor(HolderFactory customCreator) {
    m_PoolItemHolderCreate = std::move(customCreator);
}

std::shared_ptr<IPoolItemHolder> Pool::Create() {
    std::shared_ptr<IPoolItemHolder> holder;
    std::int32_t index;
    bool isFromPool;
    if (m_ReservedItemsCount > 0) {
        // The slot keeps its reference while the holder is in use; only the index leaves the
        // stack.
        index = m_ReservedItems[m_ReservedItemsCount - 1];
        holder = m_Items[index];
        --m_ReservedItemsCount;
        isFromPool = true;
    } else {
        if (!m_PoolItemHolderCreate) throw NullReferenceError();
        holder = m_PoolItemHolderCreate();
        if (!holder) throw NullReferenceError();
        // Read after the factory has run, so a factory that itself calls Create on this pool does
        // not end up sharing a slot with it.
        index = m_ItemsCount;
        if (m_ItemsCount == m_Capacity) {
            if (m_AutoExpand) SetCapacity(Doubled(m_ItemsCount));
            if (m_ItemsCount == m_Capacity) index = -1;  // not allowed to grow, or at the limit
        }
        if (index != -1) {
            m_Items[index] = holder;
            ++m_ItemsCount;
        }
        isFromPool = false;
    }
    // Index and flag are set before OnCreate so that the hook can read them.
    holder->SetPoolIndex(index);
    holder->SetIsFromPool(isFromPool);
    holder->OnCreate(this, isFromPool);
    return holder;
}

void Pool::Recycle(IPoolItemHolder& holder) {
    const std::int32_t idx = holder.PoolIndex();
    if (idx == -1) {
        holder.OnDiscard();
        return;
    }
    // Checks against capacity, not the stored count, so an index of a slot not yet filled passes
    // here and is caught by the null test below.
    if (idx < 0 || idx >= m_Capacity) throw IndexOutOfRangeError();
    // The hooks go to the holder stored at the slot. The slot keeps its reference through
    // them: nothing but the pool's own destruction drops a stored holder.
    IPoolItemHolder* stored = m_Items[idx].get();
    if (!stored) throw NullReferenceError();
    if (m_ReservedItemsCount == static_cast<std::int32_t>(m_ReservedItems.size())) {
        if (!m_AutoExpand) {
            stored->OnDiscard();
            return;
        }
        // Growing may move the slot array, but `stored` points at the holder itself and stays
        // valid.
        SetCapacity(Doubled(m_Capacity));
    }
    // Runs before the slot is pushed, so a hook that throws leaves the slot off the free stack,
    // and a Create inside the hook cannot hand out this holder.
    stored->OnRecycle();
    m_ReservedItems[m_ReservedItemsCount] = idx;
    ++m_ReservedItemsCount;
}

std::shared_ptr<IPoolItemHolder> Pool::GetItem(std::int32_t idx) const {
    if (idx < 0 || idx >= m_Capacity) throw IndexOutOfRangeError();
    return m_Items[idx];
}

std::shared_ptr<IPoolItemHolder> Pool::GetItem(const IPoolItemHolder& holder) const {
    // An unstored holder has index -1, which ends in IndexOutOfRangeError.
    return GetItem(holder.PoolIndex());
}

void Pool::Clear() {
    for (std::int32_t i = 0; i < m_ItemsCount; ++i) {
        // The local reference keeps the holder alive during its hook.
        const std::shared_ptr<IPoolItemHolder> holder = m_Items[i];
        holder->OnDiscard();
    }
    // Slots are not emptied; later Creates fill them again from slot 0, replacing the old
    // references.
    m_ItemsCount = 0;
    m_ReservedItemsCount = 0;
}

}  // namespace Tarnwick::Core
