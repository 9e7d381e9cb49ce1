// Property<T>: a named value of type T that announces every change. What T stores, accepts and
// hands out is in internal/PropertyTraits.h: value types by copy, std::string as a text that
// may be missing, std::any as any object, other classes and arrays (std::vector) as shared
// objects.
//
// SetValue(value): takes `value` as a T (on failure nothing is stored and no callback runs),
// stores it, then calls the callbacks in registration order with this property, the old value
// and `value` as it was passed. Every call notifies, equal values included; a callback reading
// Value sees the new value. A callback that raises an error ends the notification: later
// callbacks are skipped, the error reaches the caller and the new value stays stored. A
// callback registered or removed during a notification takes part from the next one on.
#pragma once

#include <any>
#include <optional>
#include <string>
#include <utility>

#include "tarnwick/core/IProperty.h"
#include "tarnwick/core/internal/PropertyTraits.h"

namespace Tarnwick::Core {

template <class T>
class Property : public IProperty {
    using Traits = internal::PropertyTraits<T>;

public:
    using Stored = typename Traits::Stored;

    // The value starts as the zero of T (missing for texts and objects).
    explicit Property(std::optional<std::string> name)
        : Property(std::move(name), Traits::Zero()) {}
    Property(std::optional<std::string> name, Stored value)
        : m_Name(std::move(name)), m_Value(std::move(value)) {
        Traits::Prepare();
    }

    using IProperty::SetValue;

    Core::Type Type() const final { return Core::Type::Of<T>(); }
    const std::optional<std::string>& Name() const final { return m_Name; }
    std::any Value() const final { return Traits::ToAny(m_Value); }
    // The value as stored.
    const Stored& GetValue() const { return m_Value; }

    void SetValue(const std::any& value) final {
        Stored next = Traits::FromAny(value);
        if (m_ChangeCallback.IsEmpty()) {
            m_Value = std::move(next);
            return;
        }
        const std::any oldValue = Traits::ToAny(m_Value);
        m_Value = std::move(next);
        m_ChangeCallback(*this, oldValue, value);  // runs over the list as registered now
    }

    // Appends `callback`'s targets; an empty callback changes nothing. Registered twice, it
    // runs twice.
    void RegisterCallback(const PropertyChangeCallback& callback) final {
        m_ChangeCallback = m_ChangeCallback + callback;
    }
    // Removes the last registration of `callback`; nothing when it is not registered.
    void RemoveCallback(const PropertyChangeCallback& callback) final {
        m_ChangeCallback = m_ChangeCallback - callback;
    }
    // The zero of T, not the value given to the constructor; no callback runs.
    void Reset() final { m_Value = Traits::Zero(); }

    // "{0}={1}": the name and the value's text (numbers in the current culture, booleans as
    // "True" or "False", a text as itself, arrays and objects as their type's full name); a
    // missing name or value gives nothing in its place.
    std::string ToString() const override {
        return m_Name.value_or(std::string()) + "=" + Traits::Text(m_Value);
    }

protected:
    std::optional<std::string> m_Name;
    Stored m_Value;
    PropertyChangeCallback m_ChangeCallback;
};

}  // namespace Tarnwick::Core
