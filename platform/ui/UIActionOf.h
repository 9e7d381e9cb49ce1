// An action that an interface event calls with its arguments (none for a click; a toggle's
// new state, a slider's value, an input field's text), with an identity so that a listener
// can be removed again: two actions bound to the same member function of the same object are
// equal however often they are made; an action made from a callable is equal only to its own
// copies.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Platform::UI {

template <class... A>
class UIActionOf {
public:
    UIActionOf() = default;  // the empty action

    // Bound to member `Member` of `obj`: UIActionOf<bool>::Bind<&Panel::OnToggle>(this).
    template <auto Member, class C>
    static UIActionOf Bind(C* obj) {
        UIActionOf a;
        a.m_Call = [obj](A... values) { (obj->*Member)(std::forward<A>(values)...); };
        a.m_Instance = obj;
        a.m_Key = &kMemberKey<Member>;
        return a;
    }

    // Owns a copy of any callable taking the arguments.
    template <class F>
    static UIActionOf From(F&& f) {
        UIActionOf a;
        auto holder = std::make_shared<std::function<void(A...)>>(std::forward<F>(f));
        a.m_Call = [holder](A... values) { (*holder)(std::forward<A>(values)...); };
        a.m_Instance = holder.get();
        return a;
    }

    explicit operator bool() const { return static_cast<bool>(m_Call); }
    // Calls the action; the empty action does nothing.
    void operator()(A... values) const {
        if (m_Call) m_Call(std::forward<A>(values)...);
    }

    friend bool operator==(const UIActionOf& a, const UIActionOf& b) {
        return a.m_Instance == b.m_Instance && a.m_Key == b.m_Key;
    }

private:
    template <auto Member>
    static constexpr char kMemberKey = 0;  // one address per member function

    std::function<void(A...)> m_Call;
    const void* m_Instance = nullptr;
    const void* m_Key = nullptr;
};

}  // namespace Platform::UI
