// InputSource: the device state that input modules read each frame: mouse presence, position,
// buttons and wheel, touches, named axes and buttons, and an unscaled clock.
//
// Feeding and reading are split by frames. A feeder (a test, a terminal front end) calls the
// Set/Press/Release/Touch operations at any moment on the main thread; what it feeds becomes
// visible as one frame's state at the first read in the next engine frame step (the source
// latches on Engine::FrameCount), and stays the same for every read within that frame. So
// a press fed before Step() is "down this frame" during that step and no longer in the next;
// a press and a release fed before the same step are both seen in it (a click in one frame).
// Held buttons, axis values, the mouse position and ongoing touches persist until changed.
//
// Touches: a touch that goes down is Began in its first frame, then Stationary (or Moved when
// its position was fed anew), Ended or Canceled in the frame it is lifted and gone after it. A
// touch that goes down and up before the same frame is Tapped in that frame.
//
// Main thread only; a front end on another thread posts its feeding to the engine's queue.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/platform/input/Vector2.h"

namespace Platform::Input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled, Tapped };
enum class TouchType { Direct, Indirect, Stylus };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;

    bool BeganThisFrame() const {
        return phase == TouchPhase::Began || phase == TouchPhase::Tapped;
    }
    bool EndedThisFrame() const {
        return phase == TouchPhase::Ended || phase == TouchPhase::Canceled ||
               phase == TouchPhase::Tapped;
    }
};

class InputSource {
public:
    static constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle

    // The process-wide source that modules read unless given another; cleared by Engine::Reset.
    static std::shared_ptr<InputSource> Main();

    // ---- feeding ----
    void SetMousePresent(bool present);
    void SetMousePosition(Vector2 position);
    void PressMouseButton(int button);  // 0..2; other values are ignored
    void ReleaseMouseButton(int button);
    void AddMouseScroll(Vector2 delta);  // adds up until the next frame
    void TouchDown(int fingerId, Vector2 position, TouchType type = TouchType::Direct);
    void TouchMove(int fingerId, Vector2 position);
    void TouchUp(int fingerId, Vector2 position);
    void TouchCancel(int fingerId);
    // A named axis value (navigation: -1..1). A key that drives an axis usually also presses
    // the button of the same name, so a module can tell a fresh key press from a held value.
    void SetAxis(const std::string& name, float value);
    void PressButton(const std::string& name);
    void ReleaseButton(const std::string& name);
    // The clock: the engine's unscaled time unless a fixed value is set.
    void SetUnscaledTime(float seconds);
    void UseEngineClock();
    // Back to the initial state: mouse present at (0, 0), nothing held, engine clock.
    void Reset();

    // ---- reading (this frame's state) ----
    bool mousePresent();
    Vector2 mousePosition();
    bool GetMouseButtonDown(int button);  // went down this frame
    bool GetMouseButton(int button);      // held at the end of this frame
    bool GetMouseButtonUp(int button);    // went up this frame
    Vector2 mouseScrollDelta();
    int touchCount();
    // The touch at `index` (0 <= index < touchCount()); out of range gives a default touch.
    Touch GetTouch(int index);
    float GetAxisRaw(const std::string& name);  // 0 for an unknown name
    bool GetButtonDown(const std::string& name);
    bool GetButton(const std::string& name);
    bool GetButtonUp(const std::string& name);
    float unscaledTime() const;

private:
    struct ButtonState {
        bool held = false, down = false, up = false;
    };
    struct Change {
        enum Kind {
            MousePress,
            MouseRelease,
            Press,
            Release,
            TouchDown,
            TouchMove,
            TouchUp,
            TouchCancel
        };
        Kind kind = MousePress;
        int id = 0;  // mouse button or finger
        std::string name{};
        Vector2 position{};
        TouchType type = TouchType::Direct;
    };
    void Latch();
    ButtonState MouseButton(int button);
    ButtonState NamedButton(const std::string& name);
    static void ApplyPress(ButtonState& b, bool press);
    void ApplyTouch(const Change& c);

    // fed
    bool m_FedMousePresent = true;
    Vector2 m_FedMousePosition;
    Vector2 m_FedScroll;
    std::map<std::string, float> m_FedAxes;
    std::vector<Change> m_Changes;
    std::optional<float> m_FixedTime;

    // this frame
    long long m_LatchedFrame = -1;
    bool m_MousePresent = true;
    Vector2 m_MousePosition;
    Vector2 m_Scroll;
    std::array<ButtonState, kMouseButtons> m_Mouse{};
    std::map<std::string, ButtonState> m_Buttons;
    std::map<std::string, float> m_Axes;
    std::vector<Touch> m_Touches;
};

}  // namespace Platform::Input
