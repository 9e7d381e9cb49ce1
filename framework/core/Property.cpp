// Texts of untyped property values.
#include "tarnwick/core/Property.h"

namespace Tarnwick::Core::internal {

// Turns an untyped value into text by trying a fixed set of types in turn. any_cast matches the
// exact type only, so an unsigned integer, for example, falls through to its type's full name.
std::string AnyText(const std::any& v) {
    if (!v.has_value()) return {};
    if (const auto* text = std::any_cast<std::string>(&v)) return *text;
    if (const auto* b = std::any_cast<bool>(&v)) return ScalarText(*b);
    if (const auto* i = std::any_cast<std::int32_t>(&v)) return ScalarText(*i);
    if (const auto* l = std::any_cast<std::int64_t>(&v)) return ScalarText(*l);
    if (const auto* f = std::any_cast<float>(&v)) return ScalarText(*f);
    if (const auto* d = std::any_cast<double>(&v)) return ScalarText(*d);
    return TypeOfInfo(v.type()).FullName();
}

}  // namespace Tarnwick::Core::internal
