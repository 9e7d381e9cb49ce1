// RectRaycaster: finds the interface elements (RectTarget components) under a screen position,
// topmost first (see RectTarget.h for which element is on top).
#pragma once

#include <vector>

#include "tarnwick/platform/input/RaycastResult.h"
#include "tarnwick/platform/input/Vector2.h"

namespace Platform::Input {

class RectRaycaster {
public:
    // Replaces the content of `results` with the hits at `position`, topmost first, each with
    // its rank in `index`. The vector keeps its capacity, so a caller that reuses it does not
    // allocate for the common case of one element or none under the pointer.
    static void Raycast(Vector2 position, std::vector<RaycastResult>& results);

    // The first valid result, or an empty one.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);
};

}  // namespace Platform::Input
