#include "tarnwick/platform/input/RectTarget.h"

#include <algorithm>

namespace Platform::Input {
namespace {

// Elements register while active and enabled; OnDisabled runs before any destruction, so the
// list never holds a dead component.
std::vector<RectTarget*>& Registry() {
    static auto* targets = new std::vector<RectTarget*>();
    return *targets;
}

}  // namespace

bool RectTarget::IsHit(Vector2 position) const {
    return m_RaycastTarget && IsActiveAndEnabled() && m_Rect.Contains(position);
}

const std::vector<RectTarget*>& RectTarget::ActiveTargets() {
    return Registry();
}

void RectTarget::OnEnabled() {
    Registry().push_back(this);
}

void RectTarget::OnDisabled() {
    std::erase(Registry(), this);
}

}  // namespace Platform::Input
