// Delegates: a callable made of a function and an instance, without heap use for the common
// case of an object's member function. Two delegates bound to the same member function of the
// same object compare equal, however often they are made; so do two bound to the same free
// function. A delegate made from a lambda or other callable owns a shared copy of it and
// compares equal only to its own copies.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Thunk = R (*)(void*, A...);

    constexpr Delegate() = default;
    constexpr Delegate(std::nullptr_t) {}  // NOLINT: the missing delegate

    // Bound to member function `Member` of `obj`: Delegate::Bind<&C::OnX>(this).
    template <auto Member, class C>
    static Delegate Bind(C* obj) {
        Delegate d;
        d.m_Instance = obj;
        d.m_Thunk = [](void* self, A... a) -> R {
            return (static_cast<C*>(self)->*Member)(std::forward<A>(a)...);
        };
        return d;
    }

    // Bound to a free or static function.
    template <auto Fn>
    static Delegate Bind() {
        Delegate d;
        d.m_Thunk = [](void*, A... a) -> R { return Fn(std::forward<A>(a)...); };
        return d;
    }

    // Owns a shared copy of any callable (a lambda, a std::function).
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Delegate> && std::is_invocable_r_v<R, F&, A...>)
    static Delegate From(F&& f) {
        Delegate d;
        auto holder = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
        d.m_Instance = holder.get();
        d.m_Holder = std::move(holder);
        d.m_Thunk = [](void* self, A... a) -> R {
            return (*static_cast<std::decay_t<F>*>(self))(std::forward<A>(a)...);
        };
        return d;
    }

    explicit operator bool() const { return m_Thunk != nullptr; }

    // Calling a missing delegate is a null-reference error.
    R operator()(A... a) const {
        if (!m_Thunk) throw NullReferenceError();
        return m_Thunk(m_Instance, std::forward<A>(a)...);
    }

    const void* Target() const { return m_Instance; }

    friend bool operator==(const Delegate& x, const Delegate& y) {
        return x.m_Thunk == y.m_Thunk && x.m_Instance == y.m_Instance;
    }

private:
    void* m_Instance = nullptr;
    Thunk m_Thunk = nullptr;
    std::shared_ptr<void> m_Holder;
};

}  // namespace Tarnwick::Core
