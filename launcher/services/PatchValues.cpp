#include "tarnwick/launcher/services/PatchValues.h"

#include "tarnwick/launcher/services/PatchOperations.h"

namespace GameCode::PatchValues::internal {

namespace {

// The article follows the first letter of the kind's name, so a lower-case vowel takes "an"; nil
// stands without one.
std::string WithArticle(const Value& v) {
    std::string name = Value::KindName(v.GetKind());
    if (v.IsNil()) return name;
    return (std::string_view("aeiou").find(name[0]) != std::string_view::npos ? "an " : "a ") +
           name;
}

}  // namespace

std::string Describe(int number) {
    if (auto key = PatchOperations::KeyOf(number))
        return "operation " + std::to_string(number) + " (" + std::string(*key) + ")";
    return "patch function " + std::to_string(number);
}

void WrongResult(int number, const Value& got, std::string_view wanted) {
    throw Platform::CodePatch::PatchCallError(Describe(number) + " returned " + WithArticle(got) +
                                              " where " + std::string(wanted) + " is expected");
}

void OutOfRange(int number, const Value& got, std::string_view wanted) {
    // Prints the value, not its kind: FromValue has already accepted the kind as Integer or
    // Number, and what failed is its size or its fraction.
    std::string text = got.GetKind() == Value::Kind::Integer ? std::to_string(got.AsInteger())
                                                             : std::to_string(got.AsNumber());
    throw Platform::CodePatch::PatchCallError(Describe(number) + " returned " + text + " where " +
                                              std::string(wanted) +
                                              " within the result's range is expected");
}

Value AnyToValue(const std::any& value) {
    if (!value.has_value()) return Value();
    // A pointer any_cast matches the exact stored type and yields null otherwise, with no numeric
    // widening. A stored short therefore passes every line here and ends in the error.
    if (const auto* v = std::any_cast<Value>(&value)) return *v;
    if (const auto* v = std::any_cast<ObjectHandle>(&value)) return Value(*v);
    if (const auto* v = std::any_cast<bool>(&value)) return Value(*v);
    if (const auto* v = std::any_cast<int>(&value)) return Value(*v);
    if (const auto* v = std::any_cast<std::int64_t>(&value)) return Value(*v);
    if (const auto* v = std::any_cast<float>(&value)) return Value(*v);
    if (const auto* v = std::any_cast<double>(&value)) return Value(*v);
    if (const auto* v = std::any_cast<std::string>(&value)) return Value(*v);
    // A null C string crosses as nil, so it is not read as text.
    if (const auto* v = std::any_cast<const char*>(&value)) return *v ? Value(*v) : Value();
    throw Platform::CodePatch::PatchCallError(std::string("a value of the C++ type '") +
                                              value.type().name() + "' cannot cross to patch code");
}

std::any ValueToAny(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Nil:
            return {};
        case Value::Kind::Boolean:
            return value.AsBool();
        case Value::Kind::Integer:
            return value.AsInteger();
        case Value::Kind::Number:
            return value.AsNumber();
        case Value::Kind::String:
            return value.AsString();
        case Value::Kind::Object:
            return value.AsObject();
    }
    return {};
}

}  // namespace GameCode::PatchValues::internal
