// ActionEvent: an event without arguments, a list of listeners that Invoke calls in the order
// they were added. Scene code adds the listeners (a button's click, an input module's press).
//
// Delivery rules: Invoke calls the listeners present when it starts; one added during an
// Invoke runs from the next Invoke on, one removed during an Invoke still runs in that one if it
// had not run yet. An error escaping a listener passes to the caller of Invoke and the
// remaining listeners of that Invoke do not run.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Platform::Input {

class ActionEvent {
public:
    using Listener = std::function<void()>;

    // Adds a listener; returns its id for RemoveListener. An empty function is ignored (id 0).
    int AddListener(Listener listener) {
        if (!listener) return 0;
        m_Listeners.push_back({++m_NextId, std::move(listener)});
        return m_NextId;
    }
    // Removes the listener with this id; an unknown id does nothing.
    void RemoveListener(int id) {
        std::erase_if(m_Listeners, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { m_Listeners.clear(); }
    int ListenerCount() const { return static_cast<int>(m_Listeners.size()); }

    void Invoke() const {
        auto snapshot = m_Listeners;
        for (auto& e : snapshot) e.fn();
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> m_Listeners;
    int m_NextId = 0;
};

}  // namespace Platform::Input
