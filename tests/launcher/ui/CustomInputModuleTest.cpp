// The launcher's input module, driven frame by frame: the press event on every press, click,
// drag, focus, click counting, move repeat timing, activation and submit/cancel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/input/ClickRelay.h"
#include "tarnwick/platform/input/EventSystem.h"
#include "platform/input/EventRecorder.h"
#include "support/EngineFixture.h"
#include "tarnwick/launcher/ui/CustomInputModule.h"

using namespace Platform::Input;
using GameCode::CustomInputModule;
using InputTest::Count;
using InputTest::DragRecorder;
using InputTest::Log;
using InputTest::MakeElement;
using InputTest::PointerRecorder;
using InputTest::SelectRecorder;
using Platform::Engine::Engine;
using Platform::Engine::GameObject;
using Lines = std::vector<std::string>;

namespace {

// Reads the module's bookkeeping.
class ProbeModule : public CustomInputModule {
public:
    // These accessors only read protected state of the module, so that tests can check its timing
    // and pointer data without changing how it behaves.
    int consecutiveMoves() const { return m_ConsecutiveMoveCount; }
    Vector2 lastMoveVector() const { return m_LastMoveVector; }
    float prevActionTime() const { return m_PrevActionTime; }
    Vector2 mousePosition() const { return m_MousePosition; }
    Vector2 lastMousePosition() const { return m_LastMousePosition; }
    bool hasInputPointerEvent() const { return m_InputPointerEvent != nullptr; }
};

// Rectangles here are x, y, width, height. The button {10, 10, 20, 10} covers x 10 to 30 and y 10
// to 20, so (15, 15) is inside; the other element starts at x 50, and (90, 90) is outside both.
constexpr Vector2 kOnButton{15, 15};
constexpr Vector2 kOnOther{55, 15};
constexpr Vector2 kOnNothing{90, 90};

// Scene for the input module tests. A test feeds the InputSource, steps the engine by one frame
// and compares the lines that the recorders and onClick added to the shared log. Tests with a
// table call Build again for each row, so that no hover, press or selection carries over.
class CustomInputModuleTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override { Build(); }

    // A fresh scene: event system with the module, a button, another element, a menu entry
    // (selectable) and clear logs. Frames last 1/16 s, exactly representable.
    void Build() {
        // Starts from an empty engine. Objects of the previous scene must not be used afterwards,
        // so elements a test adds itself have to be made again after each Build.
        Engine::Reset();
        Engine::SetFixedFrameTime(0.0625f);
        // Shared with the module through SetInput: what a test writes here is what the module
        // reads in the next frame.
        input = std::make_shared<InputSource>();
        GameObject* obj = GameObject::Create("EventSystem");
        system = obj->AddComponent<EventSystem>();
        module = obj->AddComponent<ProbeModule>();
        module->SetInput(input);
        // Puts the press event into the same log as the element events, which lets tests check its
        // place among them.
        module->onClick()->AddListener([] { Log().push_back("onClick"); });
        button = MakeElement("Button", {10, 10, 20, 10});
        button->AddComponent<PointerRecorder>();
        other = MakeElement("Other", {50, 10, 20, 10});
        other->AddComponent<PointerRecorder>();
        menu = GameObject::Create("Menu");
        menuRecorder = menu->AddComponent<SelectRecorder>();
        // Last on purpose, so that nothing logged while the scene was being set up counts for the
        // test.
        Log().clear();
    }
    // One frame after `feed`; returns what it logged. Log() keeps every frame since Build.
    Lines Frame(std::function<void()> feed = {}) {
        // Kept as an index and not as an iterator, because the log grows during the step and may
        // move its elements.
        std::size_t from = Log().size();
        if (feed) feed();
        Engine::Step();
        return Lines(Log().begin() + static_cast<std::ptrdiff_t>(from), Log().end());
    }
    // One frame with the mouse at `at`.
    Lines MouseFrame(Vector2 at, std::function<void()> feed = {}) {
        return Frame([&] {
            // The position is set before `feed` runs, so a press or release in `feed` happens at
            // `at`.
            input->SetMousePosition(at);
            if (feed) feed();
        });
    }
    // Log lines of one object (or of onClick).
    static Lines Of(const Lines& lines, const std::string& prefix) {
        Lines out;
        // A line is taken when it starts with the prefix. "Slider:" gives everything of one
        // object, "Menu:Move" one kind of event.
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    // The raw pointers below are not owned by the fixture. Build assigns them anew, so they are
    // good until the next Build.
    std::shared_ptr<InputSource> input;
    EventSystem* system;
    ProbeModule* module;
    GameObject* button;
    GameObject* other;
    GameObject* menu;
    SelectRecorder* menuRecorder;
};

}  // namespace

TEST_F(CustomInputModuleTest, EveryPressRaisesOnClickWhateverIsUnderThePointer) {
    struct Case {
        const char* name;
        int mouseButton;
        Vector2 at;
        Lines expected;
        // The button that the recorder last saw. In the two rows on nothing it gets no event, so
        // it keeps its initial Left even when the right button was pressed.
        InputButton deliveredAs;
    };
    const std::vector<Case> cases = {
        {"left on the button", 0, kOnButton, {"Button:Down", "onClick"}, InputButton::Left},
        {"right on the button", 1, kOnButton, {"Button:Down", "onClick"}, InputButton::Right},
        {"middle on the button", 2, kOnButton, {"Button:Down", "onClick"}, InputButton::Middle},
        {"left on nothing", 0, kOnNothing, {"onClick"}, InputButton::Left},
        {"right on nothing", 1, kOnNothing, {"onClick"}, InputButton::Left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        MouseFrame(c.at);  // hover first, so the press frame shows the press alone
        // The element hears of the press before onClick is raised. Over nothing, onClick is the
        // whole output.
        EXPECT_EQ(MouseFrame(c.at, [&] { input->PressMouseButton(c.mouseButton); }), c.expected);
        EXPECT_EQ(button->GetComponent<PointerRecorder>()->lastButton, c.deliveredAs);
        // Holding the button raises nothing more; releasing neither.
        EXPECT_EQ(Count("onClick"), 1);
        // onClick belongs to the moment of pressing: neither the frame that holds the button nor
        // the one that releases it may add another.
        EXPECT_EQ(Of(MouseFrame(c.at), "onClick"), Lines{});
        EXPECT_EQ(
            Of(MouseFrame(c.at, [&] { input->ReleaseMouseButton(c.mouseButton); }), "onClick"),
            Lines{});
    }
}

TEST_F(CustomInputModuleTest, ClickReachesOnlyTheElementPressedAndReleasedOn) {
    struct Case {
        const char* name;
        Vector2 releaseAt;
        Lines expected;
    };
    // The pressed element gets its Up wherever the pointer is by then, but a Click only if the
    // release is on it too. Up comes before the Exit and Enter caused by the move, although both
    // happen in one frame.
    const std::vector<Case> cases = {
        {"released on it", kOnButton, {"Button:Up", "Button:Click"}},
        {"released on another element", kOnOther, {"Button:Up", "Button:Exit", "Other:Enter"}},
        {"released on nothing", kOnNothing, {"Button:Up", "Button:Exit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        MouseFrame(kOnButton);
        // Pressed in a frame of its own, so the compared frame holds the release alone.
        MouseFrame(kOnButton, [&] { input->PressMouseButton(0); });
        EXPECT_EQ(MouseFrame(c.releaseAt, [&] { input->ReleaseMouseButton(0); }), c.expected);
    }
}

TEST_F(CustomInputModuleTest, APressReleasedInTheSameFrameRaisesOnClickFirst) {
    struct Case {
        const char* name;
        std::function<void(InputSource&)> feed;
        Lines expected;
    };
    // Press and release arriving within one frame must both be handled, in order. A lifted finger
    // no longer points at anything, so the touch ends with an Exit; the mouse stays where it is
    // and keeps hovering.
    const std::vector<Case> cases = {
        {"touch tap",
         [](InputSource& in) {
             in.TouchDown(1, kOnButton);
             in.TouchUp(1, kOnButton);
         },
         {"Button:Enter", "Button:Down", "onClick", "Button:Up", "Button:Click", "Button:Exit"}},
        {"mouse click",
         [](InputSource& in) {
             in.PressMouseButton(0);
             in.ReleaseMouseButton(0);
         },
         {"Button:Down", "onClick", "Button:Up", "Button:Click"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        // Lets the mouse enter beforehand, so the mouse row shows no Enter. The touch row still
        // does, because a finger is a pointer of its own.
        MouseFrame(kOnButton);
        EXPECT_EQ(Frame([&] { c.feed(*input); }), c.expected);
    }
}

TEST_F(CustomInputModuleTest, TouchesRaiseOnClickPerDirectTouchAndHideTheMouse) {
    struct Case {
        const char* name;
        std::function<void(InputSource&)> feed;
        // Presses expected on the module's event and on the button. Two fingers with one of them
        // on nothing give 2 and 1: onClick does not ask what was hit.
        int clicks;
        int buttonDowns;
    };
    // An indirect touch raises nothing itself, yet its presence is enough to keep the mouse from
    // being handled in that frame.
    const std::vector<Case> cases = {
        {"two fingers in one frame",
         [](InputSource& in) {
             in.TouchDown(1, kOnButton);
             in.TouchDown(2, kOnNothing);
         },
         2, 1},
        {"a stylus", [](InputSource& in) { in.TouchDown(3, kOnButton, TouchType::Stylus); }, 1, 1},
        {"an indirect touch",
         [](InputSource& in) { in.TouchDown(4, kOnButton, TouchType::Indirect); }, 0, 0},
        {"a mouse press beside an indirect touch",  // the touch still takes the frame
         [](InputSource& in) {
             in.TouchDown(4, kOnOther, TouchType::Indirect);
             in.PressMouseButton(0);
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        MouseFrame(kOnButton);
        Lines lines = Frame([&] { c.feed(*input); });
        // Count looks at the log since Build. The hover frame before it holds no press, so this is
        // the number for the fed frame.
        EXPECT_EQ(Count("onClick"), c.clicks);
        EXPECT_EQ(Count("Button:Down"), c.buttonDowns);
        EXPECT_EQ(Of(lines, "Other:"), Lines{});  // an indirect touch gets no pointer handling
    }
}

TEST_F(CustomInputModuleTest, WithoutFocusNothingIsProcessed) {
    MouseFrame(kOnButton);
    system->OnApplicationFocus(false);
    // Feeds mouse, touch and submit together, so that one frame shows none of them getting
    // through.
    EXPECT_EQ(MouseFrame(kOnButton,
                         [&] {
                             input->PressMouseButton(0);
                             input->TouchDown(1, kOnButton);
                             input->TouchUp(1, kOnButton);
                             input->PressButton("Submit");
                         }),
              Lines{});
    EXPECT_EQ(MouseFrame(kOnOther), Lines{});  // no hover either

    system->OnApplicationFocus(true);
    EXPECT_EQ(Count("onClick"), 0);
    // Exactly one line, from this right press. The left press made without focus is not caught up
    // on.
    EXPECT_EQ(Of(MouseFrame(kOnButton, [&] { input->PressMouseButton(1); }), "onClick"),
              Lines{"onClick"});
}

TEST_F(CustomInputModuleTest, LosingFocusReleasesADragInProgress) {
    GameObject* slider = MakeElement("Slider", {10, 40, 60, 10});
    slider->AddComponent<PointerRecorder>();
    slider->AddComponent<DragRecorder>();
    GameObject* bin = MakeElement("Bin", {80, 40, 10, 10});
    bin->AddComponent<DragRecorder>();
    MouseFrame({15, 45});
    MouseFrame({15, 45}, [&] { input->PressMouseButton(0); });
    // The slider spans x 10 to 70, so the step from 15 to 85 leaves it and is far beyond the drag
    // threshold. The Exit comes first, then the drag begins and moves in the same frame.
    EXPECT_EQ(Of(MouseFrame({85, 45}), "Slider:"),
              (Lines{"Slider:Exit", "Slider:BeginDrag", "Slider:Drag"}));
    // The module has to remember the pointer's event data while it works, since the loss of focus
    // must be able to end the drag without any new input.
    ASSERT_TRUE(module->hasInputPointerEvent());

    system->OnApplicationFocus(false);
    // Released at the next refresh, where the pointer is: dropped on the bin, no click.
    EXPECT_EQ(Frame(), (Lines{"Slider:Up", "Bin:Drop", "Slider:EndDrag"}));
    EXPECT_FALSE(module->hasInputPointerEvent());
    // Moves back over the slider while still out of focus: no hover and no further drag.
    EXPECT_EQ(MouseFrame({30, 45}), Lines{});

    // With focus back, moving and letting go do not drag or click again.
    system->OnApplicationFocus(true);
    MouseFrame({20, 45});
    // The mouse button is let go only now, although its press was already ended when focus was
    // lost. The slider must not get a second Up.
    Lines release = MouseFrame({20, 45}, [&] { input->ReleaseMouseButton(0); });
    EXPECT_EQ(Count("Slider:Drag"), 1);
    EXPECT_EQ(Count("Slider:Click"), 0);
    EXPECT_EQ(Of(release, "Slider:"), Lines{});
}

TEST_F(CustomInputModuleTest, ClickCountGrowsOnlyForQuickPressesOnTheSameObject) {
    struct Case {
        float secondPressAt;  // the first press is at 0
        Vector2 secondOn;
        int expectedCount;
    };
    // The time counts from press to press. The first release is at 0.1, so measured from there a
    // second press at 0.3 would be only 0.2 late and still quick; the row expects 1, as 0.3 after
    // the first press is too late.
    const std::vector<Case> cases = {
        {0.25f, kOnButton, 2}, {0.29f, kOnButton, 2},
        {0.3f, kOnButton, 1},                        // 0.3 s is no longer quick
        {0.5f, kOnButton, 1},  {0.2f, kOnOther, 1},  // another object starts again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "second press at " << c.secondPressAt);
        Build();
        // Sets the clock by hand, so the distance between presses does not depend on the length of
        // a frame.
        input->SetUnscaledTime(0);
        MouseFrame(kOnButton, [&] { input->PressMouseButton(0); });
        input->SetUnscaledTime(0.1f);
        MouseFrame(kOnButton, [&] { input->ReleaseMouseButton(0); });
        input->SetUnscaledTime(c.secondPressAt);
        MouseFrame(c.secondOn, [&] { input->PressMouseButton(0); });
        MouseFrame(c.secondOn, [&] { input->ReleaseMouseButton(0); });
        // The count is read from the element that took the second press.
        GameObject* target = c.secondOn == kOnButton ? button : other;
        EXPECT_EQ(target->GetComponent<PointerRecorder>()->lastClickCount, c.expectedCount);
    }
}

TEST_F(CustomInputModuleTest, ADragBeginsOnceThePointerMovesPastTheThreshold) {
    struct Case {
        // Moved along x from the press at (15, 45), in a frame of its own before the release. That
        // frame decides whether a drag begins.
        float moveBy;
        Vector2 releaseAt;
        int beginDrags, binDrops, clicks;
    };
    // The default threshold is 10 units from the press position.
    const std::vector<Case> cases = {
        {9, {24, 45}, 0, 0, 1},
        {10, {25, 45}, 1, 0, 1},  // the dragged object was also the pressed one: still a click
        {15, {85, 45}, 1, 1, 0},  // released on the bin: dropped there, no click
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "moved by " << c.moveBy);
        Build();
        GameObject* slider = MakeElement("Slider", {10, 40, 60, 10});
        slider->AddComponent<PointerRecorder>();
        slider->AddComponent<DragRecorder>();
        MakeElement("Bin", {80, 40, 10, 10})->AddComponent<DragRecorder>();
        MouseFrame({15, 45});
        MouseFrame({15, 45}, [&] { input->PressMouseButton(0); });
        // Sent with the press itself, before it is known whether a drag will follow, so the row
        // that does not drag gets it as well.
        EXPECT_EQ(Count("Slider:InitDrag"), 1);
        MouseFrame({15 + c.moveBy, 45});
        Lines release = MouseFrame(c.releaseAt, [&] { input->ReleaseMouseButton(0); });
        EXPECT_EQ(Count("Slider:BeginDrag"), c.beginDrags);
        // A drag that began is ended once, and no end arrives without a beginning.
        EXPECT_EQ(Count("Slider:EndDrag"), c.beginDrags);
        EXPECT_EQ(Count("Bin:Drop"), c.binDrops);
        EXPECT_EQ(Count("Slider:Click"), c.clicks);
        EXPECT_EQ(Of(release, "Slider:Up"), Lines{"Slider:Up"});
    }
}

TEST_F(CustomInputModuleTest, ADragOfAParentTakesThePressAwayFromTheChild) {
    GameObject* list = MakeElement("List", {0, 40, 100, 40});
    list->AddComponent<DragRecorder>();
    // The item covers y 50 to 60 inside the list's 40 to 80 and takes presses but no drags, so the
    // list above it becomes the drag target.
    GameObject* item = MakeElement("Item", {10, 50, 30, 10}, list);
    item->AddComponent<PointerRecorder>();
    MouseFrame({15, 55});
    MouseFrame({15, 55}, [&] { input->PressMouseButton(0); });
    // From y 55 to 70 is 15 units, enough to begin the list's drag, and the pointer leaves the
    // item but not the list. The item gets its Up right then, not at the release.
    EXPECT_EQ(Of(MouseFrame({15, 70}), "Item:"), (Lines{"Item:Exit", "Item:Up"}));
    // Released over the item again, which would be a click if the item had not lost its press.
    MouseFrame({15, 55}, [&] { input->ReleaseMouseButton(0); });
    EXPECT_EQ(Count("Item:Click"), 0);
    EXPECT_EQ(Count("Item:Up"), 1);
    EXPECT_EQ(Count("List:EndDrag"), 1);
}

TEST_F(CustomInputModuleTest, AHeldDirectionRepeatsAfterTheDelayThenAtTheRate) {
    // Without input the module would not activate by itself, and the resting frames are meant to
    // run with it active.
    module->SetForceModuleActive(true);
    system->SetFirstSelectedGameObject(menu);
    // The module limits how soon one move may follow another. After this second no earlier action
    // can hold back the move expected in frame 0.
    for (int i = 0; i < 16; ++i) Frame();  // rest for a second
    // Axis value per frame of the hold, and the frames in which a move is expected: the first
    // at once, the second once more than 0.5 s passed, then each time more than 0.1 s passed
    // (frames are 1/16 s). A reversal starts again with the short wait, and so does a press
    // after a rest; the repeat after either waits the delay again.
    std::vector<float> axis;
    for (int f = 0; f <= 15; ++f) axis.push_back(1);
    for (int f = 16; f <= 26; ++f) axis.push_back(-1);
    axis.push_back(0);
    for (int f = 28; f <= 38; ++f) axis.push_back(-1);
    // At frame 8 exactly 0.5 s have passed, which is not more than the delay, so the repeat comes
    // at 9 (0.5625 s). Later ones need two frames (0.125 s). The reversal at 16 is one frame after
    // the move at 15, too soon, so it moves at 17 and repeats nine frames later at 26. After the
    // rest at 27 the press moves at 28, two frames after 26, and again at 37.
    const std::vector<int> expected = {0, 9, 11, 13, 15, 17, 26, 28, 37};

    std::vector<int> moves;
    std::vector<MoveDirection> directions;
    for (int f = 0; f < static_cast<int>(axis.size()); ++f) {
        Lines lines = Frame([&] { input->SetAxis("Horizontal", axis[f]); });
        if (Of(lines, "Menu:Move").size() == 1) {
            moves.push_back(f);
            directions.push_back(menuRecorder->lastMove);
        }
        // Frame 27 is the one with the axis at 0.
        if (f == 27) {
            EXPECT_EQ(module->consecutiveMoves(), 0) << "a rest resets the count";
        }
    }
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(directions.front(), MoveDirection::Right);
    EXPECT_EQ(directions.back(), MoveDirection::Left);
    EXPECT_EQ(module->lastMoveVector(), (Vector2{-1, 0}));
}

TEST_F(CustomInputModuleTest, AFreshAxisPressMovesAWholeStepPastTheDeadZone) {
    struct Case {
        const char* name;
        float horizontal, vertical;
        // Whether the button named "Horizontal" goes down in this frame, as a key bound to the
        // axis would do.
        bool buttonDown;
        MoveDirection expected;
    };
    // A key that has just gone down counts as a full step even while its axis is still inside the
    // dead zone, and the sign of the axis gives the direction. With the axis at 0 there is no
    // direction, so nothing moves.
    const std::vector<Case> cases = {
        {"small deflection", 0.5f, 0, false, MoveDirection::None},  // inside the dead zone
        {"small deflection, key just pressed", 0.5f, 0, true, MoveDirection::Right},
        {"small negative, key just pressed", -0.5f, 0, true, MoveDirection::Left},
        {"past the dead zone", 0.7f, 0, false, MoveDirection::Right},
        {"vertical wins a tie", 0.8f, -0.8f, false, MoveDirection::Down},
        {"key pressed, axis at rest", 0, 0, true, MoveDirection::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        module->SetForceModuleActive(true);
        system->SetFirstSelectedGameObject(menu);
        // Four frames are 0.25 s, more than the 0.1 s that must lie between two actions.
        for (int i = 0; i < 4; ++i) Frame();  // past the short wait
        Lines lines = Frame([&] {
            input->SetAxis("Horizontal", c.horizontal);
            input->SetAxis("Vertical", c.vertical);
            if (c.buttonDown) input->PressButton("Horizontal");
        });
        EXPECT_EQ(Of(lines, "Menu:Move").size(), c.expected == MoveDirection::None ? 0u : 1u);
        // In the rows without a move this is the recorder's initial value, as no move reached it.
        EXPECT_EQ(menuRecorder->lastMove, c.expected);
        EXPECT_EQ(module->consecutiveMoves(), c.expected == MoveDirection::None ? 0 : 1);
    }
}

TEST_F(CustomInputModuleTest, TheModuleActivatesOnlyWhenInputAsksForIt) {
    struct Case {
        const char* name;
        std::function<void(CustomInputModule&, InputSource&)> feed;
        bool active;
    };
    // Activation is more sensitive than movement: an axis at 0.1 wakes the module, though even 0.5
    // is too little for a move. Among the mouse buttons tested, the left one activates and the
    // right one alone does not. After a rename the old button name has no effect.
    const std::vector<Case> cases = {
        {"no input", [](auto&, auto&) {}, false},
        {"forced", [](CustomInputModule& m, auto&) { m.SetForceModuleActive(true); }, true},
        {"submit pressed", [](auto&, InputSource& in) { in.PressButton("Submit"); }, true},
        {"cancel pressed", [](auto&, InputSource& in) { in.PressButton("Cancel"); }, true},
        {"horizontal axis", [](auto&, InputSource& in) { in.SetAxis("Horizontal", 0.1f); }, true},
        {"vertical axis", [](auto&, InputSource& in) { in.SetAxis("Vertical", -0.1f); }, true},
        {"mouse moved",
         [](auto&, InputSource& in) {
             in.SetMousePosition({5, 5});
         },
         true},
        {"left button", [](auto&, InputSource& in) { in.PressMouseButton(0); }, true},
        {"right button only", [](auto&, InputSource& in) { in.PressMouseButton(1); }, false},
        {"an indirect touch",
         [](auto&, InputSource& in) { in.TouchDown(1, kOnNothing, TouchType::Indirect); }, true},
        {"renamed submit button",
         [](CustomInputModule& m, InputSource& in) {
             m.SetSubmitButton("Fire");
             in.PressButton("Submit");
         },
         false},
        {"forced but disabled",
         [](CustomInputModule& m, auto&) {
             m.SetForceModuleActive(true);
             m.SetEnabled(false);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        // A single frame must be enough for the module to be chosen and made current.
        Frame([&] { c.feed(*module, *input); });
        EXPECT_EQ(system->currentInputModule() == module, c.active);
        // The frame that activated the module was processed too: a left press raised onClick.
        EXPECT_EQ(Count("onClick"), std::string(c.name) == "left button" ? 1 : 0);
    }
}

TEST_F(CustomInputModuleTest, SubmitAndCancelGoToTheSelectedObject) {
    struct Case {
        const char* name;
        // `navigation` switches the event system's sending of navigation events, `useEvents` makes
        // the menu's recorder mark the events it gets as used.
        bool submit, cancel, selected, navigation, useEvents;
        float axis;
        Lines expected;
    };
    // A move is handled before submit. If the selected object uses it, submit is held back for
    // that frame; if not, both arrive. Submit and cancel do not exclude each other.
    const std::vector<Case> cases = {
        {"submit", true, false, true, true, false, 0, {"Menu:Submit"}},
        {"cancel", false, true, true, true, false, 0, {"Menu:Cancel"}},
        {"both, submit first", true, true, true, true, false, 0, {"Menu:Submit", "Menu:Cancel"}},
        {"nothing selected", true, true, false, true, false, 0, {}},
        {"navigation events off", true, true, true, false, false, 0, {}},
        {"a used move keeps submit back", true, false, true, true, true, 1, {"Menu:Move"}},
        {"an unused move lets it through",
         true,
         false,
         true,
         true,
         false,
         1,
         {"Menu:Move", "Menu:Submit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        module->SetForceModuleActive(true);
        system->SetSendNavigationEvents(c.navigation);
        if (c.selected) system->SetFirstSelectedGameObject(menu);
        menuRecorder->useEvents = c.useEvents;
        // Lets activation and the first selection happen beforehand, and lets the short wait pass
        // so that the axis rows can move at once.
        for (int i = 0; i < 4; ++i) Frame();
        Lines lines = Frame([&] {
            input->SetAxis("Vertical", c.axis);
            if (c.submit) input->PressButton("Submit");
            if (c.cancel) input->PressButton("Cancel");
        });
        Lines navigation;
        // The selected object is also told of its selection by UpdateSelected. Those lines are
        // left out here and checked on their own below.
        for (auto& l : Of(lines, "Menu:"))
            if (l != "Menu:UpdateSelected") navigation.push_back(l);
        EXPECT_EQ(navigation, c.expected);
        // Sent even with navigation events off; what it needs is a selected object.
        EXPECT_EQ(Count("Menu:UpdateSelected") > 0, c.selected);
    }
}

TEST_F(CustomInputModuleTest, ActivationSelectsAndDeactivationClearsSelectionAndHover) {
    system->SetFirstSelectedGameObject(menu);
    // Activation selects the first object, and the same frame then goes on to update it and to
    // handle the pointer.
    EXPECT_EQ(MouseFrame(kOnButton), (Lines{"Menu:Select", "Menu:UpdateSelected", "Button:Enter"}));
    EXPECT_EQ(system->currentSelectedGameObject(), menu);
    EXPECT_EQ(module->mousePosition(), kOnButton);
    EXPECT_EQ(module->lastMousePosition(), kOnButton);  // reset at activation

    // Pressing on something that is not selectable deselects.
    MouseFrame(kOnButton, [&] { input->PressMouseButton(0); });
    // The button takes the press but cannot be selected, so the selection is cleared rather than
    // left on the menu.
    EXPECT_EQ(Count("Menu:Deselect"), 1);
    MouseFrame(kOnButton, [&] { input->ReleaseMouseButton(0); });

    // Selects again, because the press above removed the selection that deactivation is supposed
    // to clear.
    system->SetSelectedGameObject(menu);
    module->SetEnabled(false);
    // The pointer still rests on the button. Deactivation ends that hover first and then clears
    // the selection.
    EXPECT_EQ(Frame(), (Lines{"Button:Exit", "Menu:Deselect"}));
    // The scene has no second module that could take over.
    EXPECT_EQ(system->currentInputModule(), nullptr);
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

TEST_F(CustomInputModuleTest, ScrollGoesToTheScrollHandlerAtOrAboveThePointer) {
    GameObject* list = MakeElement("List", {0, 40, 100, 40});
    list->AddComponent<PointerRecorder>();
    // The pointer is over this row, so the scroll has to climb to its parent to find a handler.
    MakeElement("Row", {10, 50, 30, 10}, list);  // handles nothing itself
    MouseFrame({15, 55});
    EXPECT_EQ(Of(MouseFrame({15, 55},
                            [&] {
                                input->AddMouseScroll({0, -1});
                            }),
                 "List:Scroll"),
              Lines{"List:Scroll"});
    // A scroll counts for the frame it was fed in. Without new input the next frame sends nothing.
    EXPECT_EQ(Of(MouseFrame({15, 55}), "List:Scroll"), Lines{});
}

TEST_F(CustomInputModuleTest, SettingsHaveTheirDefaultsAndOneSwitchHasTwoNames) {
    EXPECT_EQ(module->inputMode(), CustomInputModule::InputMode::Mouse);
    EXPECT_EQ(module->horizontalAxis(), "Horizontal");
    EXPECT_EQ(module->verticalAxis(), "Vertical");
    EXPECT_EQ(module->submitButton(), "Submit");
    EXPECT_EQ(module->cancelButton(), "Cancel");
    EXPECT_FLOAT_EQ(module->inputActionsPerSecond(), 10);
    EXPECT_FLOAT_EQ(module->repeatDelay(), 0.5f);
    EXPECT_FALSE(module->forceModuleActive());
    // Asks a new module, since Build has already added a listener to the one in the scene.
    EXPECT_EQ(ProbeModule().onClick()->ListenerCount(), 0);
    EXPECT_TRUE(module->ShouldIgnoreEventsOnNoFocus());

    // Writes through one name and reads through the other, in both directions. The second write is
    // the opposite of the first, so a value left over from before cannot pass.
    for (bool on : {true, false}) {
        module->SetAllowActivationOnMobileDevice(on);
        EXPECT_EQ(module->forceModuleActive(), on);
        module->SetForceModuleActive(!on);
        EXPECT_EQ(module->allowActivationOnMobileDevice(), !on);
    }

    // An event set to none is skipped; the press itself still happens.
    module->SetOnClick(nullptr);
    MouseFrame(kOnButton);
    // With no event to raise, the button still gets its Down, and the focused object is still kept
    // up to date.
    EXPECT_EQ(MouseFrame(kOnButton, [&] { input->PressMouseButton(0); }), Lines{"Button:Down"});
    EXPECT_EQ(module->GetCurrentFocusedObject(), button);
}

TEST_F(CustomInputModuleTest, AClickRelayTurnsALeftClickOrASubmitIntoItsEvent) {
    GameObject* ok = MakeElement("Ok", {10, 70, 20, 10});
    int relayed = 0;
    // The relay is the element's only component for input here, so the count changes through it
    // alone.
    ok->AddComponent<ClickRelay>()->onClick().AddListener([&] { ++relayed; });
    MouseFrame({15, 75});
    // Both rounds press and release on the element, and so are complete clicks.
    for (int mouseButton : {0, 1}) {
        MouseFrame({15, 75}, [&] { input->PressMouseButton(mouseButton); });
        MouseFrame({15, 75}, [&] { input->ReleaseMouseButton(mouseButton); });
    }
    EXPECT_EQ(relayed, 1);  // the right button clicks, but a relay only takes the left one

    // Submit goes to the selected object and not to the one under the pointer, so the element must
    // be selected first.
    system->SetSelectedGameObject(ok);
    MouseFrame({15, 75}, [&] { input->PressButton("Submit"); });
    EXPECT_EQ(relayed, 2);
}
