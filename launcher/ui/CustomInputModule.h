// CustomInputModule: the launcher interface's input module. It turns touches,
// mouse buttons, the mouse wheel and the navigation axes and buttons into
// interface events (pointer down and up, click, drag, drop, scroll, move,
// submit, cancel, update-selected) and raises its own event onClick on every
// press: every mouse button and every direct or stylus touch that goes down,
// whatever lies under the pointer.
//
// The module is placed in a scene, on the event system's object; the event
// system drives it once per frame on the main thread (refresh, activation test,
// activation or deactivation, processing). onClick listeners come from the
// scene and run synchronously inside the press step, before the release
// handling of the same pointer in that frame. An error escaping a listener or a
// handler passes to the event system's frame (the engine logs it); the module
// raises no errors of its own and logs nothing.
#pragma once

#include <memory>
#include <string>

#include "tarnwick/platform/input/ActionEvent.h"
#include "tarnwick/platform/input/InputSource.h"
#include "tarnwick/platform/input/PointerInputModule.h"
#include "tarnwick/platform/input/Vector2.h"

namespace GameCode {

class CustomInputModule : public Platform::Input::PointerInputModule {
public:
    using GameObject = Platform::Engine::GameObject;
    using PointerEventData = Platform::Input::PointerEventData;
    using Vector2 = Platform::Input::Vector2;
    using ClickEvent = Platform::Input::ActionEvent;

    enum class InputMode { Mouse = 0, Buttons = 1 };

    // Sets the names "Horizontal", "Vertical", "Submit", "Cancel", 10 moves per
    // second, a repeat delay of 0.5 s and a new, empty onClick.
    CustomInputModule();

    // ---- settings ----
    InputMode inputMode() const;
    bool forceModuleActive() const;
    void SetForceModuleActive(bool on);
    // A second name for forceModuleActive.
    bool allowActivationOnMobileDevice() const;
    void SetAllowActivationOnMobileDevice(bool on);
    float inputActionsPerSecond() const;
    void SetInputActionsPerSecond(float rate);
    float repeatDelay() const;
    void SetRepeatDelay(float seconds);
    std::string horizontalAxis() const;
    void SetHorizontalAxis(const std::string& name);
    std::string verticalAxis() const;
    void SetVerticalAxis(const std::string& name);
    std::string submitButton() const;
    void SetSubmitButton(const std::string& name);
    std::string cancelButton() const;
    void SetCancelButton(const std::string& name);
    // Raised on every press; null (set by a caller) is skipped.
    const std::shared_ptr<ClickEvent>& onClick() const { return m_OnClick; }
    void SetOnClick(std::shared_ptr<ClickEvent> event) { m_OnClick = std::move(event); }

    // ---- called by the event system ----
    // Focus check (a drag in progress is released when focus is gone) and mouse
    // bookkeeping.
    void UpdateModule() override;
    // Whether any input this frame asks for the module (see the .cpp for the
    // list).
    bool ShouldActivateModule() override;
    // Mouse positions reset and the initial selection.
    void ActivateModule() override;
    // The pointer module's deactivation: exits and a cleared selection.
    void DeactivateModule() override;
    // Update-selected, touches (or else the mouse), then move and submit/cancel.
    void Process() override;

    // ---- steps ----
    // Every direct or stylus touch: press, release, hover and drag. True when a
    // touch exists.
    bool ProcessTouchEvents();
    void ProcessTouchPress(PointerEventData& pointerEvent, bool pressed, bool released);
    // The mouse's three buttons and the wheel; id 0 is the mouse's left-button
    // pointer set.
    void ProcessMouseEvent();
    void ProcessMouseEvent(int id);
    void ProcessMousePress(const MouseButtonEventData& data);
    void ReleaseMouse(PointerEventData& pointerEvent, GameObject* currentOverGo);
    // Each returns whether the event it sent was used.
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    Vector2 GetRawMoveVector();
    bool ShouldIgnoreEventsOnNoFocus() const;
    GameObject* GetCurrentFocusedObject() const;

    // ---- the base class's operations, bypassing the overrides (for replacements; they carry
    // no hook) ----
    void BaseUpdateModule() { PointerInputModule::UpdateModule(); }
    bool BaseShouldActivateModule() { return PointerInputModule::ShouldActivateModule(); }
    void BaseActivateModule() { PointerInputModule::ActivateModule(); }
    void BaseDeactivateModule() { PointerInputModule::DeactivateModule(); }

protected:
    float m_PrevActionTime = 0;
    Vector2 m_LastMoveVector;
    int m_ConsecutiveMoveCount = 0;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    Platform::Input::ObjectRef m_CurrentFocusedObject;
    std::shared_ptr<PointerEventData> m_InputPointerEvent;
    std::string m_HorizontalAxis;
    std::string m_VerticalAxis;
    std::string m_SubmitButton;
    std::string m_CancelButton;
    float m_InputActionsPerSecond;
    float m_RepeatDelay;
    bool m_ForceModuleActive = false;
    std::shared_ptr<ClickEvent> m_OnClick;

private:
    // The press and release handling that touch and mouse share.
    void HandlePress(PointerEventData& pointerEvent, GameObject* currentOverGo, bool touch);
    void HandleRelease(PointerEventData& pointerEvent, GameObject* currentOverGo);
    void RaiseOnClick();
    // Under the no-focus rule input is ignored.
    bool IgnoringInput() const;
    std::shared_ptr<PointerEventData> ShareRecord(PointerEventData& pointerEvent) const;
};

}  // namespace GameCode
