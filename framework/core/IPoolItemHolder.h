// IPoolItemHolder: what a Pool hands out. A holder wraps one reusable item and carries the
// bookkeeping its pool writes (its pool, its slot, whether the last hand-out reused it). The
// pool calls OnCreate at every hand-out, OnRecycle when the holder becomes free again and
// OnDiscard when it drops the holder; it never calls OnReset.
#pragma once

#include <any>
#include <cstdint>

namespace Tarnwick::Core {

class Pool;

class IPoolItemHolder {
public:
    virtual ~IPoolItemHolder() = default;

    // The wrapped item, untyped (an empty value for no item).
    virtual std::any Item() const = 0;
    virtual void SetItem(const std::any& item) = 0;
    // The pool that handed the holder out; not owned, null before the first hand-out.
    virtual Core::Pool* Pool() const = 0;
    virtual void SetPool(Core::Pool* pool) = 0;
    // Whether the last hand-out reused a free holder.
    virtual bool IsFromPool() const = 0;
    virtual void SetIsFromPool(bool isFromPool) = 0;
    // The holder's slot in its pool, or -1 when the pool did not store it.
    virtual std::int32_t PoolIndex() const = 0;
    virtual void SetPoolIndex(std::int32_t index) = 0;
    // Gives the holder back to its pool.
    virtual void Recycle() = 0;

    virtual void OnCreate(Core::Pool* pool, bool isFromPool) = 0;
    virtual void OnReset() = 0;
    virtual void OnDiscard() = 0;
    virtual void OnRecycle() = 0;
};

}  // namespace Tarnwick::Core
