// BaseInputModule: the base of every input module. A module is a component placed on the
// event system's scene object; the event system calls it once per frame (see EventSystem.h):
// UpdateModule on every module, ShouldActivateModule / ActivateModule / DeactivateModule to
// choose the active one, and Process on the active one.
//
// A module reads its device state from an InputSource: the process-wide InputSource::Main()
// unless SetInput gave it another.
#pragma once

#include <memory>
#include <vector>

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/input/AxisEventData.h"
#include "tarnwick/platform/input/BaseEventData.h"
#include "tarnwick/platform/input/InputSource.h"
#include "tarnwick/platform/input/PointerEventData.h"
#include "tarnwick/platform/input/RaycastResult.h"

namespace Platform::Input {

class EventSystem;

class BaseInputModule : public Platform::Engine::Behaviour {
public:
    using GameObject = Platform::Engine::GameObject;

    // The event system on this module's scene object, or null.
    EventSystem* eventSystem() const;

    InputSource& input() const { return *m_Input; }
    // Null goes back to InputSource::Main().
    void SetInput(std::shared_ptr<InputSource> source) {
        m_Input = source ? std::move(source) : InputSource::Main();
    }

    // Every frame, active or not, before the activation test.
    virtual void UpdateModule() {}
    // Whether the module can run on this device at all (default true).
    virtual bool IsModuleSupported() { return true; }
    // Whether the module wants to be active; default: it is active and enabled.
    virtual bool ShouldActivateModule() { return IsActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    // The active module's work for the frame.
    virtual void Process() = 0;
    virtual bool IsPointerOverGameObject(int /*pointerId*/) { return false; }

    // Sends exit to the objects `data` leaves and enter to those it enters when its hovered
    // object becomes `newEnterTarget`: exits from the old object up to (not including) the
    // common ancestor, enters from the new object up to it. Null exits everything hovered.
    // When the entered object was destroyed, its deepest living hovered ancestor stands in.
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget);
    // The nearest object that is `a` or an ancestor of it and also `b` or an ancestor of b.
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);

protected:
    // One reused record per kind: each call resets it (unused) and returns it.
    BaseEventData& GetBaseEventData();
    AxisEventData& GetAxisEventData(float x, float y, float moveDeadZone);

    std::vector<RaycastResult> m_RaycastResultCache;  // reused by ray casts

private:
    std::shared_ptr<InputSource> m_Input = InputSource::Main();
    BaseEventData m_BaseEventData{this};
    AxisEventData m_AxisEventData{this};
};

}  // namespace Platform::Input
