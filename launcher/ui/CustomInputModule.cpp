#include "tarnwick/launcher/ui/CustomInputModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/input/EventDelivery.h"
#include "tarnwick/platform/input/EventSystem.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {

using Platform::Input::AxisEventData;
using Platform::Input::BaseEventData;
using Platform::Input::EventDelivery;
using Platform::Input::EventSystem;
using Platform::Input::TouchType;
namespace In = Platform::Input;

// Presses on the same object closer together than this count as one
// multi-click.
constexpr float kClickInterval = 0.3f;
// Navigation moves need at least this much axis deflection.
constexpr float kMoveDeadZone = 0.6f;

// Approximately zero: below a millionth of its own size or eight times the
// smallest positive float, whichever is larger (so in practice: zero).
bool ApproximatelyZero(float v) {
    // A positive number is not below a millionth of itself, so the second bound decides: 0.001
    // fails against 0.000000001. That bound is also what lets 0 pass, since 0 < 0 would be false.
    float a = std::fabs(v);
    return a < std::max(0.000001f * a, 8 * std::numeric_limits<float>::denorm_min());
}

}  // namespace

// With these defaults a held direction moves once, again after 0.5 s, and from then on every 1/10
// s.
CustomInputModule::CustomInputModule()
    : m_HorizontalAxis("Horizontal"),
      m_VerticalAxis("Vertical"),
      m_SubmitButton("Submit"),
      m_CancelButton("Cancel"),
      m_InputActionsPerSecond(10),
      m_RepeatDelay(0.5f),
      m_OnClick(std::make_shared<ClickEvent>()) {}

// ---- settings ----

CustomInputModule::InputMode CustomInputModule::inputMode() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_inputMode0">())
        return patch->Invoke<InputMode>(this);
    // A constant: touch input does not change the answer.
    return InputMode::Mouse;
}
bool CustomInputModule::forceModuleActive() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_forceModuleActive0">())
        return patch->Invoke<bool>(this);
    return m_ForceModuleActive;
}
// A replacement runs instead of the assignment, so the field keeps its old value unless the
// replacement changes it. The same holds for the other setters below.
void CustomInputModule::SetForceModuleActive(bool on) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_forceModuleActive0">())
        return patch->Invoke<void>(this, on);
    m_ForceModuleActive = on;
}
bool CustomInputModule::allowActivationOnMobileDevice() const {
    if (auto patch =
            PatchHook::Find<"GameCode-CustomInputModule-get_allowActivationOnMobileDevice0">())
        return patch->Invoke<bool>(this);
    // Reads the same flag as forceModuleActive, so both settings share one value and setting
    // either one changes both.
    return m_ForceModuleActive;
}
void CustomInputModule::SetAllowActivationOnMobileDevice(bool on) {
    if (auto patch =
            PatchHook::Find<"GameCode-CustomInputModule-set_allowActivationOnMobileDevice0">())
        return patch->Invoke<void>(this, on);
    m_ForceModuleActive = on;
}
float CustomInputModule::inputActionsPerSecond() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_inputActionsPerSecond0">())
        return patch->Invoke<float>(this);
    return m_InputActionsPerSecond;
}
void CustomInputModule::SetInputActionsPerSecond(float rate) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_inputActionsPerSecond0">())
        return patch->Invoke<void>(this, rate);
    // Must stay above zero, because the navigation step divides by it: a rate of 10 gives a gap of
    // 0.1 s between moves.
    m_InputActionsPerSecond = rate;
}
float CustomInputModule::repeatDelay() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_repeatDelay0">())
        return patch->Invoke<float>(this);
    return m_RepeatDelay;
}
void CustomInputModule::SetRepeatDelay(float seconds) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_repeatDelay0">())
        return patch->Invoke<void>(this, seconds);
    // Applies to the first repeat of a held direction only; later repeats follow the action rate.
    m_RepeatDelay = seconds;
}
std::string CustomInputModule::horizontalAxis() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_horizontalAxis0">())
        return patch->Invoke<std::string>(this);
    return m_HorizontalAxis;
}
void CustomInputModule::SetHorizontalAxis(const std::string& name) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_horizontalAxis0">())
        return patch->Invoke<void>(this, name);
    m_HorizontalAxis = name;
}
std::string CustomInputModule::verticalAxis() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_verticalAxis0">())
        return patch->Invoke<std::string>(this);
    return m_VerticalAxis;
}
void CustomInputModule::SetVerticalAxis(const std::string& name) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_verticalAxis0">())
        return patch->Invoke<void>(this, name);
    m_VerticalAxis = name;
}
std::string CustomInputModule::submitButton() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_submitButton0">())
        return patch->Invoke<std::string>(this);
    return m_SubmitButton;
}
void CustomInputModule::SetSubmitButton(const std::string& name) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_submitButton0">())
        return patch->Invoke<void>(this, name);
    m_SubmitButton = name;
}
std::string CustomInputModule::cancelButton() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-get_cancelButton0">())
        return patch->Invoke<std::string>(this);
    return m_CancelButton;
}
void CustomInputModule::SetCancelButton(const std::string& name) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-set_cancelButton0">())
        return patch->Invoke<void>(this, name);
    m_CancelButton = name;
}

// ---- called by the event system ----

bool CustomInputModule::IgnoringInput() const {
    // A missing event system counts as ignoring input, which lets ActivateModule and Process use
    // eventSystem() without a null test once this returned false. Without focus,
    // ShouldIgnoreEventsOnNoFocus has the final word.
    EventSystem* es = eventSystem();
    return !es || (!es->isFocused() && ShouldIgnoreEventsOnNoFocus());
}

void CustomInputModule::UpdateModule() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-UpdateModule0">())
        return patch->Invoke<void>(this);
    if (IgnoringInput()) {
        // Focus lost: a drag in progress must not stay stuck to the pointer.
        if (m_InputPointerEvent && m_InputPointerEvent->pointerDrag.get() &&
            m_InputPointerEvent->dragging) {
            // A second owner for the record: ReleaseMouse runs handlers and reassigns
            // m_InputPointerEvent while it still works on a reference to this record.
            auto record = m_InputPointerEvent;
            ReleaseMouse(*record, record->pointerCurrentRaycast.gameObject);
        }
        // Has to follow the release, since ReleaseMouse stores the record again at its end.
        m_InputPointerEvent = nullptr;
        return;
    }
    // The old position is saved before the new one is read, so ShouldActivateModule can compare
    // two successive updates. Neither changes while input is ignored.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = input().mousePosition();
}

bool CustomInputModule::ShouldActivateModule() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ShouldActivateModule0">())
        return patch->Invoke<bool>(this);
    // The base class can veto activation; the tests below only add reasons in favour.
    if (!PointerInputModule::ShouldActivateModule()) return false;
    // Every test is made, none short-circuits another.
    bool shouldActivate = m_ForceModuleActive;
    shouldActivate |= input().GetButtonDown(m_SubmitButton);
    shouldActivate |= input().GetButtonDown(m_CancelButton);
    shouldActivate |= !ApproximatelyZero(input().GetAxisRaw(m_HorizontalAxis));
    shouldActivate |= !ApproximatelyZero(input().GetAxisRaw(m_VerticalAxis));
    // Any pointer movement between the last two updates counts, however small.
    shouldActivate |= (m_MousePosition - m_LastMousePosition).sqrMagnitude() > 0.0f;
    shouldActivate |= input().GetMouseButtonDown(0);
    shouldActivate |= input().touchCount() > 0;
    return shouldActivate;
}

void CustomInputModule::ActivateModule() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ActivateModule0">())
        return patch->Invoke<void>(this);
    if (IgnoringInput()) return;
    PointerInputModule::ActivateModule();
    m_MousePosition = input().mousePosition();
    // Both positions start out equal, so movement from before the activation does not count as
    // new.
    m_LastMousePosition = m_MousePosition;
    EventSystem* es = eventSystem();
    GameObject* toSelect = es->currentSelectedGameObject();
    // An existing selection is kept; the configured first object is only the fallback, and
    // toSelect stays null when there is neither.
    if (!toSelect) toSelect = es->firstSelectedGameObject();
    es->SetSelectedGameObject(toSelect, GetBaseEventData());
}

void CustomInputModule::DeactivateModule() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-DeactivateModule0">())
        return patch->Invoke<void>(this);
    PointerInputModule::DeactivateModule();
}

void CustomInputModule::Process() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-Process0">())
        return patch->Invoke<void>(this);
    if (IgnoringInput()) return;
    // When a handler marks this event as used, neither move nor submit and cancel are sent in this
    // round. Pointer input still runs.
    bool usedEvent = SendUpdateEventToSelectedObject();
    // Touch takes precedence over the mouse within a frame.
    if (!ProcessTouchEvents() && input().mousePresent()) ProcessMouseEvent();
    if (eventSystem()->sendNavigationEvents()) {
        // A used move also holds back submit and cancel, so one round does not both leave an
        // object and press it.
        if (!usedEvent) usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent) SendSubmitEventToSelectedObject();
    }
}

// ---- pointer steps ----

std::shared_ptr<CustomInputModule::PointerEventData> CustomInputModule::ShareRecord(
    PointerEventData& pointerEvent) const {
    // Records of this module are shared; a caller's own record is kept as a copy.
    if (auto shared = pointerEvent.weak_from_this().lock()) return shared;
    // Reached when no shared_ptr owns the record, such as one on the caller's stack. Later changes
    // to the caller's record do not show in the copy.
    return std::make_shared<PointerEventData>(pointerEvent);
}

// Raised on the press, not on a completed click: both callers invoke it right after HandlePress,
// whatever object was hit and even when there was none.
void CustomInputModule::RaiseOnClick() {
    if (m_OnClick) m_OnClick->Invoke();
}

bool CustomInputModule::ProcessTouchEvents() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ProcessTouchEvents0">())
        return patch->Invoke<bool>(this);
    for (int i = 0; i < input().touchCount(); ++i) {
        In::Touch touch = input().GetTouch(i);
        // Indirect touches send no events here, yet they still count in the result below, so one
        // of them alone keeps the mouse from being processed.
        if (touch.type == TouchType::Indirect) continue;
        bool pressed = false;
        bool released = false;
        auto pointer = GetTouchPointerEventData(touch, pressed, released);
        // Comes before the move and drag steps, because a new press resets the record's drag state
        // and picks the drag target.
        ProcessTouchPress(*pointer, pressed, released);
        if (!released) {
            ProcessMove(*pointer);
            ProcessDrag(*pointer);
        } else {
            // The finger is gone, so its record is dropped instead of being moved or dragged any
            // further.
            RemovePointerData(*pointer);
        }
    }
    return input().touchCount() > 0;
}

void CustomInputModule::HandlePress(PointerEventData& pointerEvent, GameObject* currentOverGo,
                                    bool touch) {
    // The reset comes before any handler runs, since handlers receive this same record. Position
    // and raycast are copied as the starting point of the press, while the current ones go on
    // changing.
    pointerEvent.eligibleForClick = true;
    pointerEvent.delta = {};
    pointerEvent.dragging = false;
    pointerEvent.useDragThreshold = true;
    pointerEvent.pressPosition = pointerEvent.position;
    pointerEvent.pointerPressRaycast = pointerEvent.pointerCurrentRaycast;

    // Done ahead of the pointer-down handlers, so a selection made by one of them is not undone by
    // this step.
    DeselectIfSelectionChanged(currentOverGo, pointerEvent);

    // A finger does not hover before it lands, so its enter events are sent as part of the press.
    // A mouse press skips this.
    if (touch && pointerEvent.pointerEnter.get() != currentOverGo) {
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
        pointerEvent.pointerEnter = currentOverGo;
    }

    GameObject* newPressed = EventDelivery::ExecuteHierarchy(
        currentOverGo, pointerEvent, &In::IPointerDownHandler::OnPointerDown);
    GameObject* newClick = EventDelivery::GetEventHandler<In::IPointerClickHandler>(currentOverGo);
    // With no pointer-down handler on the way up, the click handler stands in as the press target,
    // so the object still gets its pointer-up and its clicks are counted.
    if (!newPressed) newPressed = newClick;

    float time = input().unscaledTime();
    // Presses on one object at 1.0, 1.2 and 1.6 s count 1, 2 and 1 again: the first gap of 0.2 s
    // is below kClickInterval, the second of 0.4 s is not. Another object starts at 1.
    if (newPressed == pointerEvent.lastPress()) {
        if (time - pointerEvent.clickTime < kClickInterval)
            ++pointerEvent.clickCount;
        else
            pointerEvent.clickCount = 1;
        pointerEvent.clickTime = time;
    } else {
        pointerEvent.clickCount = 1;
    }

    pointerEvent.SetPointerPress(newPressed);
    pointerEvent.rawPointerPress = currentOverGo;
    // Kept for HandleRelease, which sends a click only if the same handler is found under the
    // pointer again.
    pointerEvent.pointerClick = newClick;
    pointerEvent.clickTime = time;

    // Only names the object that a drag would move; dragging is still false, and the handler is
    // told that a drag may follow.
    pointerEvent.pointerDrag = EventDelivery::GetEventHandler<In::IDragHandler>(currentOverGo);
    if (pointerEvent.pointerDrag.get())
        EventDelivery::Execute(pointerEvent.pointerDrag, pointerEvent,
                               &In::IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

void CustomInputModule::HandleRelease(PointerEventData& pointerEvent, GameObject* currentOverGo) {
    // Goes to the object that was pressed, even if the pointer has since moved to another one.
    EventDelivery::Execute(pointerEvent.pointerPress(), pointerEvent,
                           &In::IPointerUpHandler::OnPointerUp);

    GameObject* clickHandler =
        EventDelivery::GetEventHandler<In::IPointerClickHandler>(currentOverGo);
    // Pressing one button and letting go over another gives no click, because the handler found
    // now differs from the one stored at the press.
    if (pointerEvent.pointerClick.get() == clickHandler && pointerEvent.eligibleForClick)
        EventDelivery::Execute(pointerEvent.pointerClick, pointerEvent,
                               &In::IPointerClickHandler::OnPointerClick);

    // The drop goes to what lies under the pointer, before the dragged object hears of the end.
    // Its handler can still read pointerDrag from the record.
    if (pointerEvent.pointerDrag.get() && pointerEvent.dragging)
        EventDelivery::ExecuteHierarchy(currentOverGo, pointerEvent, &In::IDropHandler::OnDrop);

    // The press fields are cleared before OnEndDrag is sent, so that handler sees no press target,
    // but pointerDrag and dragging are still set. Those two are reset last because the test below
    // needs them.
    pointerEvent.eligibleForClick = false;
    pointerEvent.SetPointerPress(nullptr);
    pointerEvent.rawPointerPress = nullptr;
    pointerEvent.pointerClick = nullptr;

    if (pointerEvent.pointerDrag.get() && pointerEvent.dragging)
        EventDelivery::Execute(pointerEvent.pointerDrag, pointerEvent,
                               &In::IEndDragHandler::OnEndDrag);
    pointerEvent.dragging = false;
    pointerEvent.pointerDrag = nullptr;
}

void CustomInputModule::ProcessTouchPress(PointerEventData& pointerEvent, bool pressed,
                                          bool released) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ProcessTouchPress0">())
        return patch->Invoke<void>(this, pointerEvent, pressed, released);
    GameObject* currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;
    if (pressed) {
        HandlePress(pointerEvent, currentOverGo, true);
        RaiseOnClick();
    }
    if (released) {
        HandleRelease(pointerEvent, currentOverGo);
        // A lifted finger hovers over nothing, so the entered object gets its exit here. Clearing
        // pointerEnter makes the next touch enter afresh.
        EventDelivery::ExecuteHierarchy(pointerEvent.pointerEnter.get(), pointerEvent,
                                        &In::IPointerExitHandler::OnPointerExit);
        pointerEvent.pointerEnter = nullptr;
    }
    // Stored for a touch that is merely held as well, so UpdateModule can find its drag. With
    // several fingers the last one handled remains.
    m_InputPointerEvent = ShareRecord(pointerEvent);
}

void CustomInputModule::ProcessMouseEvent() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ProcessMouseEvent0">())
        return patch->Invoke<void>(this);
    // The two overloads are separate patch operations, so replacing the one with an id changes
    // this path as well.
    ProcessMouseEvent(0);
}

void CustomInputModule::ProcessMouseEvent(int id) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ProcessMouseEvent1">())
        return patch->Invoke<void>(this, id);
    // Copies keep the records alive whatever the handlers do to the module's
    // table.
    MouseState mouseData = GetMousePointerEventData(id);
    const MouseButtonEventData& leftButtonData = mouseData.left;
    // Taken from the left button's record and reported by GetCurrentFocusedObject. Touches leave
    // it as it was.
    m_CurrentFocusedObject = leftButtonData.buttonData->pointerCurrentRaycast.gameObject;

    // The press runs first, because it sets the start position and drag target that the drag step
    // relies on. Movement is handled once, through the left record; right and middle get press and
    // drag only.
    ProcessMousePress(leftButtonData);
    ProcessMove(*leftButtonData.buttonData);
    ProcessDrag(*leftButtonData.buttonData);

    ProcessMousePress(mouseData.right);
    ProcessDrag(*mouseData.right.buttonData);
    ProcessMousePress(mouseData.middle);
    ProcessDrag(*mouseData.middle.buttonData);

    PointerEventData& left = *leftButtonData.buttonData;
    // Scrolling is read from the left button's record. The event starts at the nearest scroll
    // handler for the object under the pointer.
    if (!ApproximatelyZero(left.scrollDelta.sqrMagnitude())) {
        GameObject* scrollHandler = EventDelivery::GetEventHandler<In::IScrollHandler>(
            left.pointerCurrentRaycast.gameObject);
        EventDelivery::ExecuteHierarchy(scrollHandler, left, &In::IScrollHandler::OnScroll);
    }
}

void CustomInputModule::ProcessMousePress(const MouseButtonEventData& data) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ProcessMousePress0">())
        return patch->Invoke<void>(this, data);
    if (!data.buttonData) return;
    PointerEventData& pointerEvent = *data.buttonData;
    GameObject* currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;
    // Press and release are tested separately and in this order, so a button that goes down and up
    // within one frame gets both.
    if (data.PressedThisFrame()) {
        HandlePress(pointerEvent, currentOverGo, false);
        // Remembered from the press on, so that a drag growing out of it can be ended by
        // UpdateModule.
        m_InputPointerEvent = data.buttonData;
        RaiseOnClick();
    }
    if (data.ReleasedThisFrame()) ReleaseMouse(pointerEvent, currentOverGo);
}

// Serves ordinary mouse releases and also UpdateModule, which calls it to end a drag when focus is
// lost.
void CustomInputModule::ReleaseMouse(PointerEventData& pointerEvent, GameObject* currentOverGo) {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ReleaseMouse0">())
        return patch->Invoke<void>(this, pointerEvent, currentOverGo);
    HandleRelease(pointerEvent, currentOverGo);
    // The pointer may have left the hovered object while the press held it.
    if (currentOverGo != pointerEvent.pointerEnter.get()) {
        // Two steps: passing null first leaves what was entered, and the second call then enters
        // the current object from an empty state.
        HandlePointerExitAndEnter(pointerEvent, nullptr);
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
    }
    m_InputPointerEvent = ShareRecord(pointerEvent);
}

// ---- selection and navigation ----

bool CustomInputModule::SendUpdateEventToSelectedObject() {
    if (auto patch =
            PatchHook::Find<"GameCode-CustomInputModule-SendUpdateEventToSelectedObject0">())
        return patch->Invoke<bool>(this);
    EventSystem* es = eventSystem();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return false;
    BaseEventData& data = GetBaseEventData();
    EventDelivery::Execute(selected, data, &In::IUpdateSelectedHandler::OnUpdateSelected);
    // Process reads this result to decide whether navigation may still run.
    return data.used();
}

Platform::Input::Vector2 CustomInputModule::GetRawMoveVector() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-GetRawMoveVector0">())
        return patch->Invoke<Vector2>(this);
    Vector2 move{input().GetAxisRaw(m_HorizontalAxis), input().GetAxisRaw(m_VerticalAxis)};
    // A fresh key press moves a whole step, however little the axis has moved
    // yet.
    if (input().GetButtonDown(m_HorizontalAxis)) {
        // An axis at 0.2 on the frame of the press becomes 1 and so clears the dead zone of 0.6.
        // An axis still at exactly 0 stays 0.
        if (move.x < 0) move.x = -1;
        if (move.x > 0) move.x = 1;
    }
    if (input().GetButtonDown(m_VerticalAxis)) {
        if (move.y < 0) move.y = -1;
        if (move.y > 0) move.y = 1;
    }
    return move;
}

bool CustomInputModule::SendMoveEventToSelectedObject() {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-SendMoveEventToSelectedObject0">())
        return patch->Invoke<bool>(this);
    float time = input().unscaledTime();
    Vector2 movement = GetRawMoveVector();
    if (ApproximatelyZero(movement.x) && ApproximatelyZero(movement.y)) {
        // Letting go ends the run of repeats, so the next press waits for the normal gap at most,
        // not for the longer repeat delay.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    // Positive when the directions are less than 90 degrees apart: (1, 0) then (1, 1) gives 1 and
    // is similar, (1, 0) then (0, 1) gives 0 and is not.
    bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0;
    // The first repeat of a held direction waits longer than the ones after it.
    float earliest = similarDir && m_ConsecutiveMoveCount == 1
                         ? m_PrevActionTime + m_RepeatDelay
                         : m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    // By the default settings, a move at 2.0 s can repeat after 2.5 s, and one sent at 2.51 s can
    // repeat after 2.61 s. A turn to another direction waits only the 0.1 s.
    if (!(time > earliest)) return false;

    AxisEventData& axisEventData = GetAxisEventData(movement.x, movement.y, kMoveDeadZone);
    if (axisEventData.moveDir != In::MoveDirection::None) {
        EventSystem* es = eventSystem();
        EventDelivery::Execute(es ? es->currentSelectedGameObject() : nullptr, axisEventData,
                               &In::IMoveHandler::OnMove);
        // After a turn the count goes to 0 and then 1, so the new direction gets the long first
        // delay too.
        if (!similarDir) m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        // Time and direction advance only when a move was due and its direction was not None, even
        // with nothing selected. A weak deflection uses up no waiting time.
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    } else {
        m_ConsecutiveMoveCount = 0;
    }
    return axisEventData.used();
}

bool CustomInputModule::SendSubmitEventToSelectedObject() {
    if (auto patch =
            PatchHook::Find<"GameCode-CustomInputModule-SendSubmitEventToSelectedObject0">())
        return patch->Invoke<bool>(this);
    EventSystem* es = eventSystem();
    if (!es || !es->currentSelectedGameObject()) return false;
    BaseEventData& data = GetBaseEventData();
    if (input().GetButtonDown(m_SubmitButton))
        EventDelivery::Execute(es->currentSelectedGameObject(), data,
                               &In::ISubmitHandler::OnSubmit);
    // The selection is read again because OnSubmit may have changed it. Both events share one data
    // object, so use by either handler counts in the result.
    if (input().GetButtonDown(m_CancelButton))
        EventDelivery::Execute(es->currentSelectedGameObject(), data,
                               &In::ICancelHandler::OnCancel);
    return data.used();
}

bool CustomInputModule::ShouldIgnoreEventsOnNoFocus() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-ShouldIgnoreEventsOnNoFocus0">())
        return patch->Invoke<bool>(this);
    // A replacement that answers false keeps input running while the application has no focus.
    return true;
}

CustomInputModule::GameObject* CustomInputModule::GetCurrentFocusedObject() const {
    if (auto patch = PatchHook::Find<"GameCode-CustomInputModule-GetCurrentFocusedObject0">())
        return patch->Invoke<GameObject*>(this);
    // The object last seen under the mouse, which may differ from the event system's selected
    // object.
    return m_CurrentFocusedObject.get();
}

}  // namespace GameCode
