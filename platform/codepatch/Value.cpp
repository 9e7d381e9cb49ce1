// Kind checks and widenings of patch values.
#include "tarnwick/platform/codepatch/Value.h"

#include <cmath>

#include "tarnwick/platform/codepatch/PatchErrors.h"

namespace Platform::CodePatch {

namespace {

// Picks the article by the first letter, giving "an integer" but "a string"; KindName has no empty
// result, so name[0] exists.
std::string WithArticle(Value::Kind kind) {
    std::string name = Value::KindName(kind);
    return (std::string_view("aeiou").find(name[0]) != std::string_view::npos ? "an " : "a ") +
           name;
}

// Being noreturn lets AsInteger and AsNumber end with this call and no return statement.
[[noreturn]] void WrongKind(Value::Kind actual, Value::Kind wanted) {
    throw PatchError("value is " + WithArticle(actual) + ", not " + WithArticle(wanted));
}

}  // namespace

Value::Value(ObjectHandle h) {
    // With a null pointer the variant stays at its first alternative, nil, and the type name is
    // dropped. A value of kind Object therefore has a non-null pointer.
    if (h.Pointer != nullptr) m_Data = std::move(h);
}

const char* Value::KindName(Kind kind) {
    switch (kind) {
        case Kind::Nil:
            return "nil";
        case Kind::Boolean:
            return "boolean";
        case Kind::Integer:
            return "integer";
        case Kind::Number:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Object:
            return "object";
    }
    return "?";
}

bool Value::AsBool() const {
    if (GetKind() != Kind::Boolean) WrongKind(GetKind(), Kind::Boolean);
    return std::get<bool>(m_Data);
}

std::int64_t Value::AsInteger() const {
    if (GetKind() == Kind::Integer) return std::get<std::int64_t>(m_Data);
    if (GetKind() == Kind::Number) {
        // 3.0 gives 3, while 3.5 fails the floor test. NaN fails it too, since it is unequal to
        // itself; infinity passes it but fails the range test. The upper bound is strict because
        // 2^63 is a valid double that does not fit.
        double d = std::get<double>(m_Data);
        // The same rule as Lua's float-to-integer conversion: exact values in range only.
        if (std::floor(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        throw PatchError("value is a number without an integer representation");
    }
    WrongKind(GetKind(), Kind::Integer);
}

double Value::AsNumber() const {
    if (GetKind() == Kind::Number) return std::get<double>(m_Data);
    // Beyond 2^53 the result can be rounded: 9007199254740993 becomes 9007199254740992.
    if (GetKind() == Kind::Integer) return static_cast<double>(std::get<std::int64_t>(m_Data));
    WrongKind(GetKind(), Kind::Number);
}

// The reference points into this value and ends with it, or when it is assigned anew.
const std::string& Value::AsString() const {
    if (GetKind() != Kind::String) WrongKind(GetKind(), Kind::String);
    return std::get<std::string>(m_Data);
}

const ObjectHandle& Value::AsObject() const {
    if (GetKind() != Kind::Object) WrongKind(GetKind(), Kind::Object);
    return std::get<ObjectHandle>(m_Data);
}

}  // namespace Platform::CodePatch
