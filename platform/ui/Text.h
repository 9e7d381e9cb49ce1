// A text label on a scene object.
#pragma once

#include <string>

#include "tarnwick/platform/engine/Behaviour.h"

namespace Platform::UI {

class Text : public Engine::Behaviour {
public:
    const std::string& text() const { return m_Text; }
    void SetText(std::string text) { m_Text = std::move(text); }

private:
    std::string m_Text;
};

}  // namespace Platform::UI
