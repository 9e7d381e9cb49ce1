// PropertyChangeCallback: the callback of a property change, an ordered list of targets called
// one after the other with the property, its old value and its new value. The list is
// immutable: combining or removing makes a new list and leaves the old one as it was, so a
// notification that is running keeps the list it started with.
#pragma once

#include <any>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/core/Delegate.h"

namespace Tarnwick::Core {

class IProperty;

class PropertyChangeCallback {
public:
    using Target =
        Delegate<void(IProperty& property, const std::any& oldValue, const std::any& newValue)>;

    // The empty callback.
    PropertyChangeCallback() = default;
    // One target; a missing delegate gives the empty callback.
    PropertyChangeCallback(Target target);  // NOLINT: a delegate is a callback of one target

    // A callback of one target that owns a copy of `f`; equal only to its own copies.
    template <class F>
    static PropertyChangeCallback From(F&& f) {
        return PropertyChangeCallback(Target::From(std::forward<F>(f)));
    }
    // A callback of one target bound to member function `Member` of `obj`.
    template <auto Member, class C>
    static PropertyChangeCallback Bind(C* obj) {
        return PropertyChangeCallback(Target::template Bind<Member>(obj));
    }

    bool IsEmpty() const { return Count() == 0; }
    std::size_t Count() const { return m_Targets ? m_Targets->size() : 0; }

    // The targets of `a`, then those of `b`.
    friend PropertyChangeCallback operator+(const PropertyChangeCallback& a,
                                            const PropertyChangeCallback& b);
    // `a` without the last occurrence of `b`'s whole sequence of targets; `a` itself when the
    // sequence does not occur.
    friend PropertyChangeCallback operator-(const PropertyChangeCallback& a,
                                            const PropertyChangeCallback& b);
    // Same targets in the same order.
    friend bool operator==(const PropertyChangeCallback& a, const PropertyChangeCallback& b);

    // Calls every target in order; an error from a target ends the call there.
    void operator()(IProperty& property, const std::any& oldValue, const std::any& newValue) const;

private:
    using List = std::vector<Target>;
    explicit PropertyChangeCallback(std::shared_ptr<const List> targets);
    std::shared_ptr<const List> m_Targets;
};

}  // namespace Tarnwick::Core
