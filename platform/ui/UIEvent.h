// An interface event (a button's click): a list of listeners called in the order they were
// added.
//
// Delivery: Invoke calls the listeners registered when it starts; a listener added during an
// Invoke runs from the next Invoke on, one removed during an Invoke still runs in it. A
// listener may be added more than once and then runs once per registration. An error thrown
// by a listener passes to the caller of Invoke; the listeners after it do not run.
// Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "tarnwick/platform/ui/UIAction.h"

namespace Platform::UI {

class UIEvent {
public:
    void AddListener(UIAction action) {
        if (action) m_Listeners.push_back(std::move(action));
    }
    // Removes every registration equal to `action`.
    void RemoveListener(const UIAction& action) {
        std::erase_if(m_Listeners, [&](const UIAction& a) { return a == action; });
    }
    void RemoveAllListeners() { m_Listeners.clear(); }

    void Invoke() {
        std::vector<UIAction> snapshot = m_Listeners;
        for (const UIAction& a : snapshot) a();
    }

    std::size_t ListenerCount() const { return m_Listeners.size(); }

private:
    std::vector<UIAction> m_Listeners;
};

}  // namespace Platform::UI
