// Lookup and text of property groups.
#include "tarnwick/core/PropertyGroup.h"

namespace Tarnwick::Core {

std::shared_ptr<IProperty> PropertyGroup::Get(NameArg name) const {
    for (const auto& p : m_Properties) {
        if (!p) throw NullReferenceError();
        const std::optional<std::string>& own = p->Name();
        // Presence is compared first, so neither optional is read while empty, and a missing name
        // doesn't match an empty one.
        if (own.has_value() == name.has_value() && (!own || *own == *name)) return p;
    }
    return nullptr;
}

std::string PropertyGroup::ToString() const {
    // A missing group name prints as nothing: entries "a" and "b" then give ":[a;b]".
    std::string out = m_Name.value_or(std::string());
    out += ":[";
    for (std::size_t i = 0; i < m_Properties.size(); ++i) {
        if (!m_Properties[i]) throw NullReferenceError();
        if (i > 0) out += ';';
        out += m_Properties[i]->ToString();
    }
    out += ']';
    return out;
}

}  // namespace Tarnwick::Core
