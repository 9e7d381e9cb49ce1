/*
 * Buffers what feeders report and turns it into one stable state per engine frame. Levels such as
 * position and axes overwrite a fed value, while presses and touches queue as changes so that
 * their order survives. Each device read goes through Latch, which on the first read of a frame
 * copies the levels, ages the previous state and replays the queue. Only the clock bypasses this.
 */
#include "tarnwick/platform/input/InputSource.h"

#include <algorithm>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Time.h"

namespace Platform::Input {

std::shared_ptr<InputSource> InputSource::Main() {
    static std::shared_ptr<InputSource> main = [] {
        auto source = std::make_shared<InputSource>();
        // The hook holds the source weakly, so registering it does not extend the source's life.
        Platform::Engine::Engine::AddResetHook([weak = std::weak_ptr<InputSource>(source)] {
            if (auto s = weak.lock()) s->Reset();
        });
        return source;
    }();
    return main;
}

// ---- feeding ----

void InputSource::SetMousePresent(bool present) {
    m_FedMousePresent = present;
}
void InputSource::SetMousePosition(Vector2 position) {
    m_FedMousePosition = position;
}

void InputSource::PressMouseButton(int button) {
    // Checked here because Latch indexes the button array with this number unchecked.
    if (button >= 0 && button < kMouseButtons)
        m_Changes.push_back({.kind = Change::MousePress, .id = button});
}
void InputSource::ReleaseMouseButton(int button) {
    if (button >= 0 && button < kMouseButtons)
        m_Changes.push_back({.kind = Change::MouseRelease, .id = button});
}
void InputSource::AddMouseScroll(Vector2 delta) {
    // Summed rather than overwritten: (0, 1) and then (0, 2) read as (0, 3) in the next latched
    // frame.
    m_FedScroll += delta;
}

void InputSource::TouchDown(int fingerId, Vector2 position, TouchType type) {
    m_Changes.push_back(
        {.kind = Change::TouchDown, .id = fingerId, .position = position, .type = type});
}
void InputSource::TouchMove(int fingerId, Vector2 position) {
    m_Changes.push_back({.kind = Change::TouchMove, .id = fingerId, .position = position});
}
void InputSource::TouchUp(int fingerId, Vector2 position) {
    m_Changes.push_back({.kind = Change::TouchUp, .id = fingerId, .position = position});
}
void InputSource::TouchCancel(int fingerId) {
    m_Changes.push_back({.kind = Change::TouchCancel, .id = fingerId});
}

void InputSource::SetAxis(const std::string& name, float value) {
    m_FedAxes[name] = value;
}
void InputSource::PressButton(const std::string& name) {
    m_Changes.push_back({.kind = Change::Press, .name = name});
}
void InputSource::ReleaseButton(const std::string& name) {
    m_Changes.push_back({.kind = Change::Release, .name = name});
}

void InputSource::SetUnscaledTime(float seconds) {
    m_FixedTime = seconds;
}
void InputSource::UseEngineClock() {
    m_FixedTime.reset();
}

// This also forgets the latched frame and drops queued changes, so the next read latches again,
// even within a frame already read.
void InputSource::Reset() {
    *this = InputSource();
}

// ---- latching ----

void InputSource::ApplyPress(ButtonState& b, bool press) {
    // Only a real change of state sets an edge, so repeating a press while held does nothing. Both
    // edges can be set in one frame: press then release leaves down and up true and held false.
    if (press && !b.held) {
        b.held = true;
        b.down = true;
    } else if (!press && b.held) {
        b.held = false;
        b.up = true;
    }
}

void InputSource::ApplyTouch(const Change& c) {
    auto it = std::find_if(m_Touches.begin(), m_Touches.end(),
                           [&](const Touch& t) { return t.fingerId == c.id; });
    if (c.kind == Change::TouchDown) {
        // A second down for a finger already listed is ignored, which keeps finger ids unique in
        // the list.
        if (it == m_Touches.end())
            m_Touches.push_back({c.id, c.position, {}, TouchPhase::Began, c.type});
        return;
    }
    if (it == m_Touches.end()) return;  // no such finger down: nothing to move or lift
    Touch& t = *it;
    // A cancel carries no position, so the touch keeps its last position and the delta gathered so
    // far.
    if (c.kind == Change::TouchCancel) {
        t.phase = TouchPhase::Canceled;
        return;
    }
    // Steps add up over the frame: from (0, 0), moves to (3, 0) and (5, 0) give a delta of 3 + 2 =
    // 5 in x. The lifting position counts too.
    t.deltaPosition += c.position - t.position;
    t.position = c.position;
    if (c.kind == Change::TouchMove) {
        // A touch that moves in its first frame stays Began, so readers do not miss its start.
        if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
    } else {
        t.phase = t.phase == TouchPhase::Began ? TouchPhase::Tapped : TouchPhase::Ended;
    }
}

void InputSource::Latch() {
    auto frame = static_cast<long long>(Platform::Engine::Engine::FrameCount());
    // Whatever is fed after this frame's first read waits for a later frame.
    if (frame == m_LatchedFrame) return;
    m_LatchedFrame = frame;

    m_MousePresent = m_FedMousePresent;
    m_MousePosition = m_FedMousePosition;
    m_Scroll = m_FedScroll;
    // The wheel is a per-frame amount, so it starts again from zero; the other fed levels stay and
    // are copied again next time.
    m_FedScroll = {};
    m_Axes = m_FedAxes;
    for (auto& b : m_Mouse) b.down = b.up = false;
    for (auto& [name, b] : m_Buttons) b.down = b.up = false;
    // Ended touches stay readable for their last frame and leave here. This must come before the
    // loop below, which would otherwise turn them back into Stationary ones.
    std::erase_if(m_Touches, [](const Touch& t) { return t.EndedThisFrame(); });
    for (auto& t : m_Touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    // Replayed in feeding order, after the old edges are cleared, so the edges and phases set here
    // belong to this frame alone. For a held button, release then press ends held, while the
    // reverse order ends released.
    for (const Change& c : m_Changes) {
        switch (c.kind) {
            case Change::MousePress:
                ApplyPress(m_Mouse[c.id], true);
                break;
            case Change::MouseRelease:
                ApplyPress(m_Mouse[c.id], false);
                break;
            case Change::Press:
                // The first press of a name creates its entry, which then stays with its held
                // state.
                ApplyPress(m_Buttons[c.name], true);
                break;
            case Change::Release:
                ApplyPress(m_Buttons[c.name], false);
                break;
            default:
                ApplyTouch(c);
                break;
        }
    }
    m_Changes.clear();
}

// ---- reading ----

bool InputSource::mousePresent() {
    Latch();
    return m_MousePresent;
}
Vector2 InputSource::mousePosition() {
    Latch();
    return m_MousePosition;
}
InputSource::ButtonState InputSource::MouseButton(int button) {
    Latch();
    // An unknown button reads as neither held, down nor up.
    return button >= 0 && button < kMouseButtons ? m_Mouse[button] : ButtonState{};
}
bool InputSource::GetMouseButtonDown(int button) {
    return MouseButton(button).down;
}
bool InputSource::GetMouseButton(int button) {
    return MouseButton(button).held;
}
bool InputSource::GetMouseButtonUp(int button) {
    return MouseButton(button).up;
}
Vector2 InputSource::mouseScrollDelta() {
    Latch();
    return m_Scroll;
}
int InputSource::touchCount() {
    Latch();
    // Touches that ended this frame are still counted, so a reader looping over the indexes sees
    // the lift.
    return static_cast<int>(m_Touches.size());
}
Touch InputSource::GetTouch(int index) {
    Latch();
    if (index < 0 || index >= static_cast<int>(m_Touches.size())) return {};
    return m_Touches[index];
}
float InputSource::GetAxisRaw(const std::string& name) {
    Latch();
    auto it = m_Axes.find(name);
    return it == m_Axes.end() ? 0.0f : it->second;
}
InputSource::ButtonState InputSource::NamedButton(const std::string& name) {
    Latch();
    // Looked up with find so that asking for a name never adds an entry.
    auto it = m_Buttons.find(name);
    return it == m_Buttons.end() ? ButtonState{} : it->second;
}
bool InputSource::GetButtonDown(const std::string& name) {
    return NamedButton(name).down;
}
bool InputSource::GetButton(const std::string& name) {
    return NamedButton(name).held;
}
bool InputSource::GetButtonUp(const std::string& name) {
    return NamedButton(name).up;
}
float InputSource::unscaledTime() const {
    // Not latched: a fixed time set in mid-frame shows at once, and it hides the engine clock
    // until cleared.
    return m_FixedTime ? *m_FixedTime : static_cast<float>(Platform::Engine::Time::UnscaledTime());
}

}  // namespace Platform::Input
