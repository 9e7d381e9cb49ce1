// PropertyGroup: a named, ordered list of properties that only grows. Names may repeat, and so
// may property objects. Entries are expected to be present: a null entry that a walk reaches
// before a match is a NullReferenceError.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tarnwick/core/AnyValue.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/IProperty.h"

namespace Tarnwick::Core {

class PropertyGroup {
public:
    using NameArg = std::optional<std::string_view>;

    explicit PropertyGroup(std::optional<std::string> name) : m_Name(std::move(name)) {}

    const std::optional<std::string>& Name() const { return m_Name; }

    void Add(std::shared_ptr<IProperty> property) { m_Properties.push_back(std::move(property)); }
    // Appends in array order.
    void AddRange(std::span<const std::shared_ptr<IProperty>> properties) {
        m_Properties.insert(m_Properties.end(), properties.begin(), properties.end());
    }

    // The first property whose name equals `name` exactly (a missing name equals only a
    // missing name), or null.
    std::shared_ptr<IProperty> Get(NameArg name) const;

    // Finds the property as Get does. None: `value` becomes the zero of T (null, missing) and
    // the result is false. Found: its value taken as a T, and true. A value type T must be held
    // exactly (no value there is a NullReferenceError); T = std::optional<std::string> takes a
    // text or no value; T = std::shared_ptr<C> takes an object of class C or derived from it, or
    // no value; T = std::any takes anything. Any other value is an InvalidCastError, and
    // `value` is then left as it was.
    template <class T>
    bool TryGet(NameArg name, T& value) const {
        std::shared_ptr<IProperty> found = Get(name);
        if (!found) {
            value = T{};
            return false;
        }
        value = Take<T>(found->Value());
        return true;
    }

    // The name, ":", "[", the entries' texts separated by ";", "]".
    std::string ToString() const;

private:
    template <class T>
    static T Take(const std::any& v) {
        if constexpr (std::is_same_v<T, std::any>) {
            return v;
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (!v.has_value()) return std::nullopt;
            if (const auto* text = std::any_cast<std::string>(&v)) return *text;
            throw InvalidCastError();
        } else if constexpr (AnyValue::kIsShared<T>) {
            if (!v.has_value()) return nullptr;
            if (auto typed = AnyValue::SharedAs<typename T::element_type>(v)) return *typed;
            throw InvalidCastError();
        } else {
            if (!v.has_value()) throw NullReferenceError();
            if (const T* typed = std::any_cast<T>(&v)) return *typed;
            throw InvalidCastError();
        }
    }

    const std::optional<std::string> m_Name;
    std::vector<std::shared_ptr<IProperty>> m_Properties;
};

}  // namespace Tarnwick::Core
