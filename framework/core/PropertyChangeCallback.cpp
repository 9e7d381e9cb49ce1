// Combining, removing and calling change callbacks.
#include "tarnwick/core/PropertyChangeCallback.h"

#include <algorithm>

namespace Tarnwick::Core {

// Builds, combines, compares and calls ordered target lists held by shared pointers to const.
// Having no targets is stored as a null pointer, which both constructors ensure. The operators
// return an operand unchanged where they can and otherwise fill a fresh list, so copies may share
// one list.
PropertyChangeCallback::PropertyChangeCallback(Target target) {
    if (target) m_Targets = std::make_shared<const List>(1, std::move(target));
}

PropertyChangeCallback::PropertyChangeCallback(std::shared_ptr<const List> targets)
    : m_Targets(targets && !targets->empty() ? std::move(targets) : nullptr) {}

PropertyChangeCallback operator+(const PropertyChangeCallback& a, const PropertyChangeCallback& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    auto list = std::make_shared<PropertyChangeCallback::List>(*a.m_Targets);
    list->insert(list->end(), b.m_Targets->begin(), b.m_Targets->end());
    return PropertyChangeCallback(
        std::shared_ptr<const PropertyChangeCallback::List>(std::move(list)));
}

// Matches a contiguous run, searching from the end: A, B, A, B, C without A, B leaves A, B, C,
// while A, B, C without A, C is unchanged.
PropertyChangeCallback operator-(const PropertyChangeCallback& a, const PropertyChangeCallback& b) {
    if (a.IsEmpty() || b.IsEmpty() || b.Count() > a.Count()) return a;
    const auto& from = *a.m_Targets;
    const auto& seq = *b.m_Targets;
    auto last = std::find_end(from.begin(), from.end(), seq.begin(), seq.end());
    if (last == from.end()) return a;
    auto list = std::make_shared<PropertyChangeCallback::List>();
    list->reserve(from.size() - seq.size());
    list->insert(list->end(), from.begin(), last);
    list->insert(list->end(), last + static_cast<std::ptrdiff_t>(seq.size()), from.end());
    // Removing the whole list passes an empty one here, which the constructor turns into null.
    return PropertyChangeCallback(
        std::shared_ptr<const PropertyChangeCallback::List>(std::move(list)));
}

bool operator==(const PropertyChangeCallback& a, const PropertyChangeCallback& b) {
    if (a.Count() != b.Count()) return false;
    // With equal counts, a non-empty `a` means both pointers are set.
    return a.IsEmpty() || *a.m_Targets == *b.m_Targets;
}

void PropertyChangeCallback::operator()(IProperty& property, const std::any& oldValue,
                                        const std::any& newValue) const {
    if (!m_Targets) return;
    // Keeps the list alive if a target replaces this callback's own list while the loop runs.
    const std::shared_ptr<const List> targets = m_Targets;  // the list as it is now
    for (const Target& t : *targets) t(property, oldValue, newValue);
}

}  // namespace Tarnwick::Core
