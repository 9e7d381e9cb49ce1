// The values that cross between patch code and the application: nil, booleans, integers,
// numbers, strings and opaque object handles (a pointer with its type name, which patch code
// can hold and hand back but never look into).
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform::CodePatch {

// An object of the application as patch code sees it: an opaque pointer and the full dotted
// name of its class ("GameCode.PatcherLoadAOTMetaState"). The layer never dereferences the
// pointer and does not own the object; whoever receives a handle back checks that it is still
// the object it expects (TypeName) and still alive. Patch code sees one Lua value per
// (pointer, type name) while the value is reachable, so `self == other` works.
struct ObjectHandle {
    void* Pointer = nullptr;
    std::string TypeName;

    bool operator==(const ObjectHandle&) const = default;
};

class Value {
public:
    enum class Kind { Nil, Boolean, Integer, Number, String, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_Data(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T i) : m_Data(static_cast<std::int64_t>(i)) {}
    template <std::floating_point T>
    Value(T d) : m_Data(static_cast<double>(d)) {}
    Value(const char* s) : m_Data(std::string(s)) {}
    Value(std::string_view s) : m_Data(std::string(s)) {}
    Value(std::string s) : m_Data(std::move(s)) {}
    // A handle with a null pointer is nil.
    Value(ObjectHandle h);

    Kind GetKind() const { return static_cast<Kind>(m_Data.index()); }
    static const char* KindName(Kind kind);  // "nil", "boolean", "integer", ...
    bool IsNil() const { return GetKind() == Kind::Nil; }

    // Each accessor raises PatchError ("value is a string, not an integer") when the value
    // is of another kind, with these widenings, the same as Lua's: AsNumber accepts an
    // integer, AsInteger accepts a number that has an exact integer value.
    bool AsBool() const;
    std::int64_t AsInteger() const;
    double AsNumber() const;
    const std::string& AsString() const;
    const ObjectHandle& AsObject() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, ObjectHandle> m_Data;
};

using Values = std::vector<Value>;

}  // namespace Platform::CodePatch
