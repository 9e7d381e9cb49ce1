// An image on a scene object whose fill amount (0 to 1) shows how much of it is drawn: a
// progress bar.
#pragma once

#include <cmath>

#include "tarnwick/platform/engine/Behaviour.h"

namespace Platform::UI {

class Image : public Engine::Behaviour {
public:
    float fillAmount() const { return m_FillAmount; }
    // Clamped to [0, 1]; not-a-number reads as 0.
    void SetFillAmount(float amount) {
        m_FillAmount = std::isnan(amount) ? 0.0f : amount < 0 ? 0.0f : amount > 1 ? 1.0f : amount;
    }

private:
    float m_FillAmount = 1.0f;
};

}  // namespace Platform::UI
