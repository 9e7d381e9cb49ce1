// How Property<T> stores, accepts, hands out and writes its value, by kind of T:
//   value   (arithmetic, enumerations): stored as T; takes exactly a T, and for int and
//           std::int64_t also an enumeration value over that type; no value is a
//           NullReferenceError.
//   text    (std::string): stored as std::optional<std::string>; takes a std::string or no value
//           (missing text).
//   object  (std::any): stores whatever it is given.
//   reference (other classes, arrays as std::vector): stored as std::shared_ptr<T>; takes a T,
//           an object of a class derived from T (see AnyValue), or no value; hands out the very
//           object.
// Anything else offered is an InvalidCastError.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "tarnwick/core/AnyValue.h"
#include "tarnwick/core/Culture.h"
#include "tarnwick/core/EnumKey.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core::internal {

// The text of a number, a boolean or an enumeration value in the current culture.
template <class T>
std::string ScalarText(const T& v) {
    const Culture& culture = Culture::Current();
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_enum_v<T>) {
        return EnumKey(v).ToString();
    } else if constexpr (std::is_floating_point_v<T> && sizeof(T) == sizeof(float)) {
        return culture.FormatFloat(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return culture.FormatDouble(static_cast<double>(v));
    } else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
        return std::to_string(v);
    } else {
        return culture.FormatInteger(static_cast<std::int64_t>(v));
    }
}

// The text of an untyped value: texts as themselves, numbers and booleans as ScalarText, other
// values as the full name of their type; nothing for no value.
std::string AnyText(const std::any& v);

template <class T, class = void>
struct PropertyTraits {  // reference
    using Stored = std::shared_ptr<T>;
    static Stored Zero() { return nullptr; }
    static std::any ToAny(const Stored& v) { return v ? std::any(v) : std::any(); }
    static Stored FromAny(const std::any& v) {
        if (!v.has_value()) return nullptr;
        if (auto typed = AnyValue::SharedAs<T>(v)) return *typed;
        throw InvalidCastError();
    }
    static std::string Text(const Stored& v) {
        if (!v) return {};
        if constexpr (std::is_polymorphic_v<T>) {
            return TypeOfObject(*v).FullName();
        } else {
            return Type::Of<T>().FullName();
        }
    }
    static void Prepare() { AnyValue::Register<Stored>(); }
};

template <class T>
struct PropertyTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
    using Stored = T;
    static Stored Zero() { return T{}; }
    static std::any ToAny(const Stored& v) { return v; }
    static Stored FromAny(const std::any& v) {
        if (!v.has_value()) throw NullReferenceError();
        if (const T* typed = std::any_cast<T>(&v)) return *typed;
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
            if (auto number = AnyValue::EnumNumber(v, typeid(T))) return static_cast<T>(*number);
        }
        throw InvalidCastError();
    }
    static std::string Text(const Stored& v) { return ScalarText(v); }
    static void Prepare() {}
};

template <>
struct PropertyTraits<std::string> {
    using Stored = std::optional<std::string>;
    static Stored Zero() { return std::nullopt; }
    static std::any ToAny(const Stored& v) { return v ? std::any(*v) : std::any(); }
    static Stored FromAny(const std::any& v) {
        if (!v.has_value()) return std::nullopt;
        if (const auto* text = std::any_cast<std::string>(&v)) return *text;
        throw InvalidCastError();
    }
    static std::string Text(const Stored& v) { return v.value_or(std::string()); }
    static void Prepare() {}
};

template <>
struct PropertyTraits<std::any> {
    using Stored = std::any;
    static Stored Zero() { return {}; }
    static std::any ToAny(const Stored& v) { return v; }
    static Stored FromAny(const std::any& v) { return v; }
    static std::string Text(const Stored& v) { return AnyText(v); }
    static void Prepare() {}
};

}  // namespace Tarnwick::Core::internal
