// AnyValue: the conventions of untyped values (std::any) and the conversions a std::any alone
// cannot make. Untyped values hold:
//   - numbers, booleans and enumeration values as themselves (int, std::int64_t, float, ...);
//   - texts as std::string; a missing text, a missing object and "no value" as an empty any;
//   - objects as std::shared_ptr<C>.
// Two conversions need to know the held type's shape: the number of an enumeration value (an
// int property takes an enumeration over int) and the upcast of a shared object to a base
// class. Types are made known by Register (or Box, which registers what it wraps); every
// Property<C> registers std::shared_ptr<C> itself. An unknown held type converts to nothing.
// The registry is process-wide and thread-safe.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

class AnyValue {
    template <class T>
    struct IsShared : std::false_type {};
    template <class T>
    struct IsShared<std::shared_ptr<T>> : std::true_type {};
    template <class T>
    struct IsOptional : std::false_type {};
    template <class T>
    struct IsOptional<std::optional<T>> : std::true_type {};

public:
    // Whether T is a std::shared_ptr, the untyped form of objects.
    template <class T>
    static constexpr bool kIsShared = IsShared<T>::value;

    // Makes the shape of V known: for an enumeration its underlying type and number, for
    // std::shared_ptr<C> the class C.
    template <class V>
    static void Register() {
        if constexpr (std::is_enum_v<V>) {
            static const bool once =
                (AddEnum(typeid(V), typeid(std::underlying_type_t<V>), &ReadEnum<V>), true);
            (void)once;
        } else if constexpr (IsShared<V>::value) {
            using C = typename V::element_type;
            if constexpr (std::is_class_v<C>) {
                static const bool once =
                    (AddShared(typeid(V), Type::Of<C>(), &ReadShared<C>), true);
                (void)once;
            }
        }
    }

    // The untyped form of a typed value, its type registered. Texts (std::string, string
    // views, character arrays) become std::string; std::nullopt, a missing optional and a null
    // shared pointer become the empty value.
    template <class V>
    static std::any Box(const V& value) {
        using D = std::decay_t<V>;
        if constexpr (std::is_same_v<D, std::any>) {
            return value;
        } else if constexpr (std::is_same_v<D, std::nullopt_t> ||
                             std::is_same_v<D, std::nullptr_t>) {
            return {};
        } else if constexpr (IsOptional<D>::value) {
            return value ? Box(*value) : std::any();
        } else if constexpr (std::is_convertible_v<const V&, std::string_view> &&
                             !std::is_same_v<D, bool>) {
            return std::string(std::string_view(value));
        } else if constexpr (IsShared<D>::value) {
            Register<D>();
            return value ? std::any(value) : std::any();
        } else {
            Register<D>();
            return std::any(value);
        }
    }

    // The number of the enumeration value held by `value` when its enumeration's underlying
    // type is `underlying`; nothing otherwise.
    static std::optional<std::int64_t> EnumNumber(const std::any& value,
                                                  const std::type_info& underlying);

    // The object held by `value` (a std::shared_ptr of a registered type) seen as a C, when
    // its class is C or derives from C; nothing otherwise (also for an empty value).
    template <class C>
    static std::optional<std::shared_ptr<C>> SharedAs(const std::any& value) {
        if (const auto* exact = std::any_cast<std::shared_ptr<C>>(&value)) return *exact;
        Type pointee;
        bool known = false;
        std::shared_ptr<void> object = ReadSharedObject(value, pointee, known);
        if (!known) return std::nullopt;
        if (!object) return std::shared_ptr<C>();
        C* base = pointee.Cast<C>(object.get());
        if (!base) return std::nullopt;
        return std::shared_ptr<C>(object, base);
    }

private:
    using EnumReader = std::int64_t (*)(const std::any&);
    using SharedReader = std::shared_ptr<void> (*)(const std::any&);

    template <class E>
    static std::int64_t ReadEnum(const std::any& value) {
        return static_cast<std::int64_t>(std::any_cast<E>(value));
    }
    // A pointer to the C subobject, sharing the object's ownership.
    template <class C>
    static std::shared_ptr<void> ReadShared(const std::any& value) {
        const auto& p = std::any_cast<const std::shared_ptr<C>&>(value);
        return std::shared_ptr<void>(p, const_cast<std::remove_cv_t<C>*>(p.get()));
    }

    static void AddEnum(const std::type_info& type, const std::type_info& underlying,
                        EnumReader read);
    static void AddShared(const std::type_info& type, Type pointee, SharedReader read);
    // The object held by `value` and its registered class; `known` is false when `value` is
    // empty or holds no registered shared pointer.
    static std::shared_ptr<void> ReadSharedObject(const std::any& value, Type& pointee,
                                                  bool& known);
};

}  // namespace Tarnwick::Core
