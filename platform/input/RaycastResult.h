// RaycastResult: one interface element found under a screen position.
#pragma once

#include "tarnwick/platform/input/ObjectRef.h"
#include "tarnwick/platform/input/Vector2.h"

namespace Platform::Input {

struct RaycastResult {
    ObjectRef gameObject;    // the element's scene object
    int sortOrder = 0;       // the element's draw-order switch (higher is on top)
    int depth = 0;           // the element's depth in its hierarchy (a root is 0)
    int index = 0;           // rank in its ray cast, 0 for the topmost
    Vector2 screenPosition;  // where the ray was cast

    // Names an object that still lives.
    bool isValid() const { return gameObject.get() != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

}  // namespace Platform::Input
