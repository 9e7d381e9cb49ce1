// PoolItemHolder<T>: the standard holder. T is the item's type as code handles it: a shared
// pointer for objects (std::shared_ptr<Bullet>), or a value type. The item is made when the
// holder is first handed out, by the custom creator when one is set (whatever it returns, null
// included) or else by T's parameterless construction (for std::shared_ptr<U>, a new U), and
// it stays with the holder while the holder travels between its pool and its users. OnDiscard
// forgets the item.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/IPoolItemHolder.h"
#include "tarnwick/core/Pool.h"

namespace Tarnwick::Core {

namespace internal {

template <class T>
struct PoolItemDefault {
    static T Make() { return T{}; }
};
template <class U>
struct PoolItemDefault<std::shared_ptr<U>> {
    static std::shared_ptr<U> Make() {
        if constexpr (std::is_default_constructible_v<U> && !std::is_abstract_v<U>) {
            return std::make_shared<U>();
        } else {
            return nullptr;
        }
    }
};

}  // namespace internal

template <class T>
class PoolItemHolder : public IPoolItemHolder {
public:
    using Creator = std::function<T()>;

    explicit PoolItemHolder(Creator customCreator = nullptr)
        : m_CustomCreator(std::move(customCreator)) {}

    const T& GetItem() const { return m_Item; }

    // An empty value for a null item.
    std::any Item() const final {
        if constexpr (kNullable) {
            if (m_Item == nullptr) return {};
        }
        return m_Item;
    }
    // Takes a T; an empty value sets the null item (a NullReferenceError when T has none), a
    // value of another type is an InvalidCastError. The item is unchanged on error.
    void SetItem(const std::any& item) final {
        if (!item.has_value()) {
            if constexpr (kNullable) {
                m_Item = nullptr;
                return;
            } else {
                throw NullReferenceError();
            }
        }
        const T* typed = std::any_cast<T>(&item);
        if (!typed) throw InvalidCastError();
        m_Item = *typed;
    }
    Core::Pool* Pool() const final { return m_Pool; }
    void SetPool(Core::Pool* pool) final { m_Pool = pool; }
    bool IsFromPool() const final { return m_IsFromPool; }
    void SetIsFromPool(bool isFromPool) final { m_IsFromPool = isFromPool; }
    std::int32_t PoolIndex() const final { return m_PoolIndex; }
    void SetPoolIndex(std::int32_t index) final { m_PoolIndex = index; }

    // Gives the holder back to its pool; a NullReferenceError when no pool handed it out.
    void Recycle() final {
        if (!m_Pool) throw NullReferenceError();
        m_Pool->Recycle(*this);
    }

    // Remembers the pool; a holder that is not reused makes its item, a reused one keeps it.
    void OnCreate(Core::Pool* pool, bool isFromPool) override {
        SetPool(pool);
        if (isFromPool) return;
        m_Item = m_CustomCreator ? m_CustomCreator() : internal::PoolItemDefault<T>::Make();
    }
    void OnReset() override {}
    void OnDiscard() override { m_Item = T{}; }
    void OnRecycle() override {}

protected:
    static constexpr bool kNullable = requires(T t) {
        t = nullptr;
        t == nullptr;
    };

    T m_Item{};
    Creator m_CustomCreator;

private:
    std::int32_t m_PoolIndex = -1;
    bool m_IsFromPool = false;
    Core::Pool* m_Pool = nullptr;
};

}  // namespace Tarnwick::Core
