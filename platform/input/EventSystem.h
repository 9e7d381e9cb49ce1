// EventSystem: the interface's event hub, one current per process. It holds the selected
// object and drives the input modules placed on its own scene object, once per frame from its
// OnFrame:
//   1. refresh: UpdateModule() on every active, enabled module, in component order;
//   2. activation: the first module that is supported and wants to be active
//      (ShouldActivateModule) becomes the active one; the module active before is deactivated
//      first. A module once active stays so while no other wants to be; one that is no longer
//      active and enabled is deactivated (when it still lives) and leaves no active module;
//   3. processing: the active module, if any, processes the frame, also in the frame in which
//      it was activated (so the press that woke it is not lost).
// Only the current event system (the one enabled last among those enabled) runs the steps.
#pragma once

#include <memory>
#include <vector>

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/input/BaseEventData.h"
#include "tarnwick/platform/input/ObjectRef.h"

namespace Platform::Input {

class BaseInputModule;

class EventSystem : public Platform::Engine::Behaviour {
public:
    using GameObject = Platform::Engine::GameObject;
    static constexpr int kDefaultDragThreshold = 10;

    // The current event system, or null.
    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return m_CurrentSelected.get(); }
    // Selected when a module is activated and nothing is selected.
    GameObject* firstSelectedGameObject() const { return m_FirstSelected.get(); }
    void SetFirstSelectedGameObject(GameObject* obj) { m_FirstSelected = obj; }

    // Selects `selected` (null clears the selection): deselect to the old object, then select
    // to the new one, both with `eventData`. Selecting the selected object does nothing; so
    // does a call made by a select or deselect handler while a change runs (it is logged).
    void SetSelectedGameObject(GameObject* selected, BaseEventData& eventData);
    void SetSelectedGameObject(GameObject* selected);
    bool alreadySelecting() const { return m_SelectionGuard; }

    // Whether modules send move, submit and cancel to the selected object (default on).
    bool sendNavigationEvents() const { return m_SendNavigationEvents; }
    void SetSendNavigationEvents(bool on) { m_SendNavigationEvents = on; }

    // Distance in screen units a pressed pointer moves before a drag begins (default 10).
    int pixelDragThreshold() const { return m_DragThreshold; }
    void SetPixelDragThreshold(int units) { m_DragThreshold = units; }

    // Whether the application has focus (default on); the front end reports changes here.
    bool isFocused() const { return m_HasFocus; }
    void OnApplicationFocus(bool hasFocus) { m_HasFocus = hasFocus; }

    // The active module, or null.
    BaseInputModule* currentInputModule() const;

    // Whether the active module has the pointer over an object.
    bool IsPointerOverGameObject(int pointerId);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

private:
    void Update();
    void ChangeEventModule(const std::shared_ptr<BaseInputModule>& module);

    ObjectRef m_FirstSelected;
    ObjectRef m_CurrentSelected;
    bool m_SelectionGuard = false;
    bool m_SendNavigationEvents = true;
    int m_DragThreshold = kDefaultDragThreshold;
    bool m_HasFocus = true;
    std::weak_ptr<BaseInputModule> m_CurrentInputModule;
    std::vector<std::shared_ptr<BaseInputModule>> m_Modules;  // this frame's, reused
};

}  // namespace Platform::Input
