// Input source: what is fed between frames becomes one frame's state, edges last one frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/input/InputSource.h"
#include "support/EngineFixture.h"

using namespace Platform::Input;
using Platform::Engine::Engine;

namespace {

// Feeds presses, positions, scroll, touches, axes and a clock to an input source and checks what
// it reports after each engine step. Feeding only collects input; Engine::Step turns it into the
// state that the getters return until the next step, so a test feeds, steps and then reads. Down
// and up edges last one frame, while held buttons, axes and positions stay until they are fed
// again. Edge bundles the three readings of a button so that one comparison covers a frame.
struct Edge {
    bool down, held, up;
    friend bool operator==(const Edge&, const Edge&) = default;
};
// GoogleTest finds this through the namespace of Edge and uses it to print a failed comparison,
// which would otherwise show the raw bytes.
std::ostream& operator<<(std::ostream& os, const Edge& e) {
    return os << "{down " << e.down << ", held " << e.held << ", up " << e.up << "}";
}

class InputSourceTest : public TestSupport::EngineFixture {
protected:
    InputSource source;
};

}  // namespace

TEST_F(InputSourceTest, ButtonEdgesLastTheFrameTheyWereFedFor) {
    // Per frame: what is fed before the step ("P" press, "R" release, in order), then the
    // state read in that frame.
    struct Case {
        const char* name;
        std::vector<std::string> feeds;
        // One entry per feed: the loop runs over `feeds` and reads `expected` at the same index,
        // so both lists need the same length.
        std::vector<Edge> expected;
    };
    // Edges count what happened since the last step, and held is the state at the end. "PR"
    // therefore gives down 1, held 0, up 1, and "RP" on a held button gives 1, 1, 1. A release
    // without a press or a second press makes no edge.
    const std::vector<Case> cases = {
        {"press, hold, release", {"P", "", "R", ""}, {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
        {"press and release before one frame", {"PR", ""}, {{1, 0, 1}, {0, 0, 0}}},
        {"release and press again while held", {"P", "RP"}, {{1, 1, 0}, {1, 1, 1}}},
        {"release without a press", {"R"}, {{0, 0, 0}}},
        {"second press while held", {"P", "P"}, {{1, 1, 0}, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        // The same table runs against a numbered mouse button and a named button, which have to
        // follow the same rules.
        for (bool mouse : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (mouse ? " (mouse button 1)" : " (\"Submit\")"));
            // The source is shared by all the cases, and some of them end with the button still
            // held. Without the reset that press would leak into the next run.
            source.Reset();
            for (std::size_t f = 0; f < c.feeds.size(); ++f) {
                // An empty feed runs this loop zero times, yet the frame is still stepped, which
                // is how a row waits a frame.
                for (char op : c.feeds[f]) {
                    if (mouse)
                        op == 'P' ? source.PressMouseButton(1) : source.ReleaseMouseButton(1);
                    else
                        op == 'P' ? source.PressButton("Submit") : source.ReleaseButton("Submit");
                }
                Engine::Step();
                Edge got = mouse ? Edge{source.GetMouseButtonDown(1), source.GetMouseButton(1),
                                        source.GetMouseButtonUp(1)}
                                 : Edge{source.GetButtonDown("Submit"), source.GetButton("Submit"),
                                        source.GetButtonUp("Submit")};
                EXPECT_EQ(got, c.expected[f]) << "frame " << f;
            }
        }
    }
}

TEST_F(InputSourceTest, StateFedWithinAFrameShowsFromTheNextFrame) {
    source.SetMousePosition({1, 1});
    Engine::Step();
    EXPECT_EQ(source.mousePosition(), (Vector2{1, 1}));
    source.SetMousePosition({5, 6});
    source.PressMouseButton(0);
    // Scroll adds up within a frame, where a position replaces the one before: 1 and 2 are read as
    // 3 after the step.
    source.AddMouseScroll({0, 1});
    source.AddMouseScroll({0, 2});
    // Still the same frame: the reads keep this frame's state.
    EXPECT_EQ(source.mousePosition(), (Vector2{1, 1}));
    EXPECT_FALSE(source.GetMouseButtonDown(0));
    Engine::Step();
    EXPECT_EQ(source.mousePosition(), (Vector2{5, 6}));
    EXPECT_TRUE(source.GetMouseButtonDown(0));
    EXPECT_EQ(source.mouseScrollDelta(), (Vector2{0, 3}));
    // Nothing is fed for this frame. Scroll falls back to zero and the down edge ends, while the
    // button stays held because no release came.
    Engine::Step();
    EXPECT_EQ(source.mouseScrollDelta(), (Vector2{0, 0}));
    EXPECT_TRUE(source.GetMouseButton(0));
    EXPECT_FALSE(source.GetMouseButtonDown(0));
}

TEST_F(InputSourceTest, TouchesGoThroughTheirPhasesFrameByFrame) {
    source.TouchDown(7, {10, 10}, TouchType::Stylus);
    source.TouchDown(8, {50, 50});
    source.TouchUp(8, {51, 50});  // a tap inside one frame
    Engine::Step();
    // Touches are listed in the order they went down, so finger 7 is at index 0 and finger 8 at
    // index 1.
    ASSERT_EQ(source.touchCount(), 2);
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(source.GetTouch(0).type, TouchType::Stylus);
    // A touch that begins and ends between two steps is still reported for one frame, so that a
    // reader never misses the tap.
    EXPECT_EQ(source.GetTouch(1).phase, TouchPhase::Tapped);
    EXPECT_TRUE(source.GetTouch(1).BeganThisFrame() && source.GetTouch(1).EndedThisFrame());

    Engine::Step();
    // The tapped finger is gone after its single frame. Finger 7 was not fed again and counts as
    // stationary.
    ASSERT_EQ(source.touchCount(), 1);
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Stationary);

    source.TouchMove(7, {13, 14});
    Engine::Step();
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the position of the frame before: (13, 14) less (10, 10) is (3,
    // 4).
    EXPECT_EQ(source.GetTouch(0).deltaPosition, (Vector2{3, 4}));

    source.TouchUp(7, {13, 14});
    Engine::Step();
    // A lifted finger stays in the list for one more frame, so that its end can be read, and is
    // dropped at the step after.
    ASSERT_EQ(source.touchCount(), 1);
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Ended);
    Engine::Step();
    EXPECT_EQ(source.touchCount(), 0);
    EXPECT_EQ(source.GetTouch(0).fingerId, 0);  // out of range: a default touch

    source.TouchMove(9, {1, 1});  // a finger that never went down
    Engine::Step();
    EXPECT_EQ(source.touchCount(), 0);
}

TEST_F(InputSourceTest, AxesPersistAndTheClockCanBeFixed) {
    source.SetAxis("Horizontal", -0.5f);
    // Two steps without a new SetAxis show that an axis keeps its value, unlike scroll. An axis
    // that was never set reads as 0.
    Engine::Step();
    Engine::Step();
    EXPECT_FLOAT_EQ(source.GetAxisRaw("Horizontal"), -0.5f);
    EXPECT_FLOAT_EQ(source.GetAxisRaw("Unknown"), 0.0f);

    EXPECT_FLOAT_EQ(source.unscaledTime(), static_cast<float>(Engine::UnscaledTime()));
    source.SetUnscaledTime(42.0f);
    Engine::Step();
    EXPECT_FLOAT_EQ(source.unscaledTime(), 42.0f);
    // Going back to the engine's clock takes effect at once, without a step.
    source.UseEngineClock();
    EXPECT_FLOAT_EQ(source.unscaledTime(), static_cast<float>(Engine::UnscaledTime()));
}

TEST_F(InputSourceTest, TheMainSourceIsClearedByAnEngineReset) {
    auto main = InputSource::Main();
    main->SetAxis("Vertical", 1);
    // The press is still waiting for a step when the engine is reset. The step after the reset
    // would show it if the reset cleared only the state already published.
    main->PressMouseButton(0);
    Engine::Reset();
    Engine::Step();
    EXPECT_FLOAT_EQ(main->GetAxisRaw("Vertical"), 0.0f);
    EXPECT_FALSE(main->GetMouseButton(0));
    EXPECT_TRUE(main->mousePresent());
}
