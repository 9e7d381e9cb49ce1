// RectTarget: makes a scene object an interface element that ray casts can hit: a screen
// rectangle, a switch that takes it out of ray casts, and a draw-order value.
//
// Coordinates are whatever the front end uses for pointer positions (terminal cells, pixels);
// the rectangle covers [x, x + width) by [y, y + height). The element is hit only while the
// component is active and enabled, its switch is on and the position lies inside.
//
// Which element is on top: the higher sortOrder; on equal sortOrder, the one drawn later in
// hierarchy order (a child over its parent, a later sibling over an earlier one, a root created
// later over one created earlier).
#pragma once

#include <vector>

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/input/Vector2.h"

namespace Platform::Input {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTarget : public Platform::Engine::Behaviour {
public:
    const Rect& rect() const { return m_Rect; }
    void SetRect(const Rect& rect) { m_Rect = rect; }

    bool raycastTarget() const { return m_RaycastTarget; }
    void SetRaycastTarget(bool on) { m_RaycastTarget = on; }

    int sortOrder() const { return m_SortOrder; }
    void SetSortOrder(int order) { m_SortOrder = order; }

    // Whether a ray cast at `position` hits this element now.
    bool IsHit(Vector2 position) const;

    // Every active, enabled element, in the order they became so (for the ray caster).
    static const std::vector<RectTarget*>& ActiveTargets();

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    Rect m_Rect;
    bool m_RaycastTarget = true;
    int m_SortOrder = 0;
};

}  // namespace Platform::Input
