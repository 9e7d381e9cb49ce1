// ClickRelay: turns an interface element's click into a plain event, for components that
// know nothing of pointers (a button of another toolkit layer, a dialog action). Place it
// beside a RectTarget; it raises onClick for a left-button click or touch tap released on
// the element, and for submit while the element is selected (submit is then used).
#pragma once

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/input/ActionEvent.h"
#include "tarnwick/platform/input/EventHandlers.h"

namespace Platform::Input {

class ClickRelay : public Platform::Engine::Behaviour,
                   public IPointerClickHandler,
                   public ISubmitHandler {
public:
    ActionEvent& onClick() { return m_OnClick; }

    void OnPointerClick(PointerEventData& eventData) override {
        if (eventData.button == InputButton::Left) m_OnClick.Invoke();
    }
    void OnSubmit(BaseEventData& eventData) override {
        eventData.Use();
        m_OnClick.Invoke();
    }

private:
    ActionEvent m_OnClick;
};

}  // namespace Platform::Input
