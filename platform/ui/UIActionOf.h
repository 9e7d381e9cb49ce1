// An action with one argument that an interface event calls (a toggle's new state, a slider's
// value, an input field's text): the one-argument form of UIAction, with the same identity
// rules. Two actions bound to the same member function of the same object are equal however
// often they are made; an action made from a callable is equal only to its own copies.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Platform::UI {

template <class T>
class UIActionOf {
public:
    UIActionOf() = default;  // the empty action

    // Bound to member `Member` of `obj`: UIActionOf<bool>::Bind<&Panel::OnToggle>(this).
    template <auto Member, class C>
    static UIActionOf Bind(C* obj) {
        UIActionOf a;
        a.m_Call = [obj](T value) { (obj->*Member)(std::forward<T>(value)); };
        a.m_Instance = obj;
        a.m_Key = &kMemberKey<Member>;
        return a;
    }

    // Owns a copy of any callable taking a T.
    template <class F>
    static UIActionOf From(F&& f) {
        UIActionOf a;
        auto holder = std::make_shared<std::function<void(T)>>(std::forward<F>(f));
        a.m_Call = [holder](T value) { (*holder)(std::forward<T>(value)); };
        a.m_Instance = holder.get();
        return a;
    }

    explicit operator bool() const { return static_cast<bool>(m_Call); }
    // Calls the action; the empty action does nothing.
    void operator()(T value) const {
        if (m_Call) m_Call(std::forward<T>(value));
    }

    friend bool operator==(const UIActionOf& a, const UIActionOf& b) {
        return a.m_Instance == b.m_Instance && a.m_Key == b.m_Key;
    }

private:
    template <auto Member>
    static constexpr char kMemberKey = 0;  // one address per member function

    std::function<void(T)> m_Call;
    const void* m_Instance = nullptr;
    const void* m_Key = nullptr;
};

}  // namespace Platform::UI
