// An action without arguments that an interface event calls, with an identity so that a
// listener can be removed again: two actions bound to the same member function of the same
// object are equal however often they are made; an action made from a lambda is equal only
// to its own copies.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Platform::UI {

class UIAction {
public:
    UIAction() = default;  // the empty action

    // Bound to member `Member` of `obj`: UIAction::Bind<&Dialog::OnOk>(this).
    template <auto Member, class C>
    static UIAction Bind(C* obj) {
        UIAction a;
        a.m_Call = [obj] { (obj->*Member)(); };
        a.m_Instance = obj;
        a.m_Key = &kMemberKey<Member>;
        return a;
    }

    // Owns a copy of any callable.
    template <class F>
    static UIAction From(F&& f) {
        UIAction a;
        auto holder = std::make_shared<std::function<void()>>(std::forward<F>(f));
        a.m_Call = [holder] { (*holder)(); };
        a.m_Instance = holder.get();
        a.m_Key = nullptr;
        return a;
    }

    explicit operator bool() const { return static_cast<bool>(m_Call); }
    // Calls the action; the empty action does nothing.
    void operator()() const {
        if (m_Call) m_Call();
    }

    friend bool operator==(const UIAction& a, const UIAction& b) {
        return a.m_Instance == b.m_Instance && a.m_Key == b.m_Key;
    }

private:
    template <auto Member>
    static constexpr char kMemberKey = 0;  // one address per member function

    std::function<void()> m_Call;
    const void* m_Instance = nullptr;
    const void* m_Key = nullptr;
};

}  // namespace Platform::UI
