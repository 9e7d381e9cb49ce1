// IProperty: a named value of a fixed type that announces every change to its callbacks. See
// Property<T> for the value types, what SetValue accepts and the order of notification.
// Untyped values follow the conventions of AnyValue.
#pragma once

#include <any>
#include <optional>
#include <string>
#include <type_traits>

#include "tarnwick/core/AnyValue.h"
#include "tarnwick/core/PropertyChangeCallback.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

class IProperty {
public:
    virtual ~IProperty() = default;

    // The descriptor of the property's value type, whatever the stored value's own class.
    virtual Core::Type Type() const = 0;
    // The name; missing when the property was made without one.
    virtual const std::optional<std::string>& Name() const = 0;
    // The current value, untyped.
    virtual std::any Value() const = 0;
    // Stores `value` when the property's type accepts it and notifies the callbacks.
    virtual void SetValue(const std::any& value) = 0;
    // The typed form: SetValue(AnyValue::Box(value)), so enumeration values and shared objects
    // of any class arrive with their shape known.
    template <class V>
    requires(!std::is_same_v<std::decay_t<V>, std::any>) void SetValue(const V& value) {
        SetValue(AnyValue::Box(value));
    }
    virtual void RegisterCallback(const PropertyChangeCallback& callback) = 0;
    virtual void RemoveCallback(const PropertyChangeCallback& callback) = 0;
    // Sets the value to the zero of the property's type; calls no callback.
    virtual void Reset() = 0;
    // "{0}={1}": the name and the value's text.
    virtual std::string ToString() const = 0;
};

}  // namespace Tarnwick::Core
