// PointerInputModule: the base of modules that handle pointers (touches and the mouse). It
// keeps one PointerEventData per pointer from frame to frame, fills it from the input source
// and a ray cast each frame, and supplies the shared steps: hover (enter and exit), drag (past
// the threshold: begin-drag, drag; a drag that takes the press away sends pointer-up to the
// pressed object and ends its click), selection helpers and the removal of records.
//
// Press, release, click, drop and scroll are the concrete module's steps.
#pragma once

#include <map>
#include <memory>

#include "tarnwick/platform/input/BaseInputModule.h"
#include "tarnwick/platform/input/InputSource.h"
#include "tarnwick/platform/input/PointerEventData.h"

namespace Platform::Input {

class PointerInputModule : public BaseInputModule {
public:
    // Pointer ids of the mouse's records (mouse 0); touches use their finger ids.
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    // What a button did this frame.
    enum class FramePressState { Pressed, Released, PressedAndReleased, NotChanged };

    struct MouseButtonEventData {
        FramePressState buttonState = FramePressState::NotChanged;
        std::shared_ptr<PointerEventData> buttonData;
        bool PressedThisFrame() const {
            return buttonState == FramePressState::Pressed ||
                   buttonState == FramePressState::PressedAndReleased;
        }
        bool ReleasedThisFrame() const {
            return buttonState == FramePressState::Released ||
                   buttonState == FramePressState::PressedAndReleased;
        }
    };
    struct MouseState {
        MouseButtonEventData left, right, middle;
    };

    bool IsPointerOverGameObject(int pointerId) override;
    // The base deactivation, then ClearSelection.
    void DeactivateModule() override;

protected:
    // The record for `id`; made when absent and `create` is set (then `created` is true).
    std::shared_ptr<PointerEventData> GetPointerData(int id, bool create, bool& created);
    // The record for a touch, refreshed for this frame (position, delta, ray cast). `pressed`
    // is true when the touch began this frame (or its record is new), `released` when it
    // ended or was cancelled this frame; a cancelled touch hits nothing.
    std::shared_ptr<PointerEventData> GetTouchPointerEventData(const Touch& touch, bool& pressed,
                                                               bool& released);
    // The records of mouse `id`'s three buttons, refreshed for this frame: the left one from
    // the mouse position, wheel and a ray cast, the right and middle ones copied from it;
    // each with its button's press state. Mouse 0 uses the kMouse*Id pointer ids; mouse n
    // those ids minus 3n.
    MouseState& GetMousePointerEventData(int id = 0);
    FramePressState StateForMouseButton(int button);
    static void CopyFromTo(const PointerEventData& from, PointerEventData& to);
    void RemovePointerData(const PointerEventData& data);

    // Hover: enter and exit towards the object of the record's current ray cast.
    void ProcessMove(PointerEventData& pointerEvent);
    // Drag: for a record with a drag object that moved this frame.
    void ProcessDrag(PointerEventData& pointerEvent);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold,
                                bool useDragThreshold);

    // Clears the selection when the select handler at or above `currentOverGo` is not the
    // selected object (a press elsewhere deselects).
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& pointerEvent);
    // Exits everything every pointer hovers, drops all records and clears the selection.
    void ClearSelection();

    std::map<int, std::shared_ptr<PointerEventData>> m_PointerData;

private:
    void RaycastInto(PointerEventData& data);
    MouseState m_MouseState;
};

}  // namespace Platform::Input
