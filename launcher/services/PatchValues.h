// Conversions between the launcher's values and the values that cross to patch code, used by
// the operation hooks (PatchHook) and the bridge adapters (HotfixBridge).
//
// To patch code (arguments):
//   bool, integers, floats                 as themselves; an enumeration as its number
//   texts                                  as strings; an optional text absent: nil
//   std::any                               its value when it holds one of the kinds above, a
//                                          Value or an ObjectHandle; empty: nil; any other
//                                          content cannot cross (PatchCallError)
//   the event hub's argument array         a handle named "Tarnwick.Core.EventArgs"
//   an object (reference, pointer or       a handle with its class's full dotted name
//   shared pointer)                        ("GameCode.PatcherLoadAOTMetaState"); null: nil
// A handle is valid only while the call that handed it out runs.
//
// From patch code (results; the first result, nothing counting as nil):
//   bool                                   a boolean
//   integers, enumerations                 an integer (or a number with an exact integer
//                                          value) within the type's range
//   floats                                 a number or an integer
//   std::string                            a string
//   std::optional<std::string>             a string, or nil for none
//   std::any                               nil: empty; otherwise the Value's content (an
//                                          integer as std::int64_t, a number as double, a
//                                          string as std::string, a handle as ObjectHandle)
//   a pointer to an object                 nil: null; or a handle of exactly that class that
//                                          the patch was handed (it must still be alive)
//   a shared pointer, a record, an         nil only: the empty value (null, none, a
//   optional record                        default record)
//   a 2D vector                            two numbers (x, y); nothing or nil: (0, 0)
//   void                                   anything; the results are ignored
// Anything else is a PatchCallError naming the operation (or patch function) and the kinds.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/Value.h"
#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/core/Type.h"

namespace GameCode::PatchValues {

using Platform::CodePatch::ObjectHandle;
using Platform::CodePatch::Value;
using Platform::CodePatch::Values;

// The type name of the event hub's argument arrays as patch code sees them.
inline constexpr const char* kEventArgsTypeName = "Tarnwick.Core.EventArgs";

namespace internal {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
concept Vector2Like = requires(T v) {
    { v.x } -> std::convertible_to<float>;
    { v.y } -> std::convertible_to<float>;
}
&&std::is_aggregate_v<T>;

// "operation 20 (GameCode-PlatformHelper-GetPlatformString0)", or "patch function 20" for a
// number that no hooked operation has.
std::string Describe(int number);
[[noreturn]] void WrongResult(int number, const Value& got, std::string_view wanted);
[[noreturn]] void OutOfRange(int number, const Value& got, std::string_view wanted);
Value AnyToValue(const std::any& value);
std::any ValueToAny(const Value& value);

}  // namespace internal

// The handle patch code sees for `object`: its address and its class's full dotted name.
template <class T>
ObjectHandle HandleOf(const T* object) {
    return ObjectHandle{const_cast<void*>(static_cast<const void*>(object)),
                        Tarnwick::Core::Type::Of<T>().FullName()};
}

// One argument as it crosses to patch code.
template <class T>
Value ToValue(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>) {
        return v;
    } else if constexpr (std::is_same_v<U, ObjectHandle>) {
        return Value(v);
    } else if constexpr (std::is_same_v<U, bool> || std::is_arithmetic_v<U>) {
        return Value(v);
    } else if constexpr (std::is_enum_v<U>) {
        return Value(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        return Value(std::string_view(v));
    } else if constexpr (internal::IsOptional<U>::value) {
        return v ? ToValue(*v) : Value();
    } else if constexpr (std::is_same_v<U, std::any>) {
        return internal::AnyToValue(v);
    } else if constexpr (std::is_same_v<U, std::shared_ptr<Tarnwick::Core::EventArgs>>) {
        return v ? Value(ObjectHandle{v.get(), kEventArgsTypeName}) : Value();
    } else if constexpr (internal::IsSharedPtr<U>::value) {
        return v ? Value(HandleOf(v.get())) : Value();
    } else if constexpr (std::is_pointer_v<U>) {
        return v ? Value(HandleOf(v)) : Value();
    } else {
        static_assert(std::is_class_v<U>, "this kind of argument cannot cross to patch code");
        return Value(HandleOf(&v));  // an object handed over by reference
    }
}

// One result (see the table above) from the patch value `v`; `number` names the source in
// errors.
template <class U>
U FromValue(const Value& v, int number) {
    using Kind = Value::Kind;
    if constexpr (std::is_same_v<U, Value>) {
        return v;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (v.GetKind() != Kind::Boolean) internal::WrongResult(number, v, "a boolean");
        return v.AsBool();
    } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
        using I = std::conditional_t<std::is_enum_v<U>, std::underlying_type<U>,
                                     std::type_identity<U>>::type;
        if (v.GetKind() != Kind::Integer && v.GetKind() != Kind::Number)
            internal::WrongResult(number, v, "an integer");
        std::int64_t i = 0;
        try {
            i = v.AsInteger();  // a number only with an exact integer value
        } catch (const Platform::CodePatch::PatchError&) {
            internal::OutOfRange(number, v, "an integer");
        }
        if (!std::in_range<I>(i)) internal::OutOfRange(number, v, "an integer");
        return static_cast<U>(static_cast<I>(i));
    } else if constexpr (std::is_floating_point_v<U>) {
        if (v.GetKind() != Kind::Integer && v.GetKind() != Kind::Number)
            internal::WrongResult(number, v, "a number");
        return static_cast<U>(v.AsNumber());
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (v.GetKind() != Kind::String) internal::WrongResult(number, v, "a string");
        return v.AsString();
    } else if constexpr (std::is_same_v<U, std::any>) {
        return internal::ValueToAny(v);
    } else if constexpr (internal::IsOptional<U>::value) {
        using W = typename U::value_type;
        if (v.IsNil()) return std::nullopt;
        if constexpr (std::is_same_v<W, std::string>) {
            return FromValue<std::string>(v, number);
        } else {
            internal::WrongResult(number, v, "nil");
        }
    } else if constexpr (std::is_pointer_v<U>) {
        using T = std::remove_cv_t<std::remove_pointer_t<U>>;
        if (v.IsNil()) return nullptr;
        const std::string& name = Tarnwick::Core::Type::Of<T>().FullName();
        if (v.GetKind() != Kind::Object || v.AsObject().TypeName != name)
            internal::WrongResult(number, v, "nil or a " + name);
        return static_cast<U>(v.AsObject().Pointer);
    } else {
        static_assert(std::is_default_constructible_v<U>,
                      "this kind of result cannot come from patch code");
        if (!v.IsNil()) internal::WrongResult(number, v, "nil");
        return U{};  // the type's empty value: a null pointer, a default record
    }
}

// The result of a replacement from all of its results.
template <class R>
R FromValues(const Values& results, int number) {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<U>) {
        return;
    } else if constexpr (internal::Vector2Like<U>) {
        if (results.empty() || (results.size() == 1 && results.front().IsNil())) return U{};
        if (results.size() < 2) internal::WrongResult(number, results.front(), "two numbers");
        U out{};
        out.x = FromValue<float>(results[0], number);
        out.y = FromValue<float>(results[1], number);
        return out;
    } else {
        return FromValue<U>(results.empty() ? Value() : results.front(), number);
    }
}

}  // namespace GameCode::PatchValues
