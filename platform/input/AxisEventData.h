// AxisEventData: a navigation move: the raw move vector and the direction it stands for.
#pragma once

#include "tarnwick/platform/input/BaseEventData.h"
#include "tarnwick/platform/input/Vector2.h"

namespace Platform::Input {

// Up is a positive vertical value, whatever the screen's orientation.
enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;

    // The direction of (x, y): None when its length is below `deadZone`, else the axis with
    // the larger magnitude decides (the vertical one on a tie).
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone) {
        if (Vector2{x, y}.sqrMagnitude() < deadZone * deadZone) return MoveDirection::None;
        auto ax = x < 0 ? -x : x;
        auto ay = y < 0 ? -y : y;
        if (ax > ay) return x > 0 ? MoveDirection::Right : MoveDirection::Left;
        return y > 0 ? MoveDirection::Up : MoveDirection::Down;
    }
};

}  // namespace Platform::Input
