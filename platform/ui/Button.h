// A button on a scene object: a press raises onClick. Its caption is a Text on the same
// object or below it.
#pragma once

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/ui/UIEvent.h"

namespace Platform::UI {

class Button : public Engine::Behaviour {
public:
    UIEvent onClick;

    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool on) { m_Interactable = on; }

    // A press, as the input processing makes it: raises onClick when the button is active,
    // enabled and interactable; returns whether it did. A listener's error passes on.
    bool Click() {
        if (!IsActiveAndEnabled() || !m_Interactable) return false;
        onClick.Invoke();
        return true;
    }

private:
    bool m_Interactable = true;
};

}  // namespace Platform::UI
