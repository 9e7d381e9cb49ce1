// PointerEventData: the per-pointer record (one per touch finger and one per mouse button)
// that input modules keep from frame to frame and hand to the pointer handlers.
//
// Objects are held through ObjectRef: a field reads as null once its object is destroyed.
// Modules own their records through shared pointers, so a module can keep a record it handled
// (shared_from_this) after the record was dropped from its table.
#pragma once

#include <memory>
#include <vector>

#include "tarnwick/platform/input/BaseEventData.h"
#include "tarnwick/platform/input/ObjectRef.h"
#include "tarnwick/platform/input/RaycastResult.h"
#include "tarnwick/platform/input/Vector2.h"

namespace Platform::Input {

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData : public BaseEventData,
                         public std::enable_shared_from_this<PointerEventData> {
public:
    using BaseEventData::BaseEventData;

    int pointerId = 0;  // finger id for touches; negative for mouse buttons
    InputButton button = InputButton::Left;

    RaycastResult pointerCurrentRaycast;  // what lies under the pointer this frame
    RaycastResult pointerPressRaycast;    // what lay under it when it was pressed

    Vector2 position;       // this frame's screen position
    Vector2 delta;          // movement since the previous frame
    Vector2 pressPosition;  // position when pressed
    Vector2 scrollDelta;    // wheel movement this frame

    ObjectRef pointerEnter;          // the object hovered (entered)
    std::vector<ObjectRef> hovered;  // every object entered, from pointerEnter up
    ObjectRef rawPointerPress;       // the object under the pointer when pressed
    ObjectRef pointerClick;          // the click handler found when pressed
    ObjectRef pointerDrag;           // the drag handler found when pressed

    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    float clickTime = 0;  // unscaled time of the last press
    int clickCount = 0;   // presses on the same object in quick succession

    // The object that took pointer-down (or the click handler when none did).
    Platform::Engine::GameObject* pointerPress() const { return m_PointerPress.get(); }
    // Setting another object keeps the one before as lastPress.
    void SetPointerPress(Platform::Engine::GameObject* obj) {
        if (m_PointerPress.get() == obj) return;
        m_LastPress = m_PointerPress;
        m_PointerPress = obj;
    }
    Platform::Engine::GameObject* lastPress() const { return m_LastPress.get(); }

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
    bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0; }

private:
    ObjectRef m_PointerPress;
    ObjectRef m_LastPress;
};

}  // namespace Platform::Input
