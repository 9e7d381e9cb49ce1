// Pointer module base: mouse records from the input source and a ray cast, hover enter and
// exit across a hierarchy, and the clearing of records on deactivation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventRecorder.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/input/EventSystem.h"
#include "tarnwick/platform/input/PointerInputModule.h"
#include "support/EngineFixture.h"

using namespace Platform::Input;
using InputTest::Log;
using InputTest::MakeElement;
using InputTest::PointerRecorder;
using Platform::Engine::Behaviour;
using Platform::Engine::Engine;
using Platform::Engine::GameObject;

namespace {

// Hover only: refreshes the mouse records and moves the left one.
class HoverModule : public PointerInputModule {
public:
    // Copied out of the left button's record in each Process, so that a test can read it after the
    // frame has ended.
    Vector2 lastDelta;
    void Process() override {
        MouseState& mouse = GetMousePointerEventData();
        lastDelta = mouse.left.buttonData->delta;
        ProcessMove(*mouse.left.buttonData);
    }
};

class PointerInputModuleTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* obj = GameObject::Create("EventSystem");
        system = obj->AddComponent<EventSystem>();
        module = obj->AddComponent<HoverModule>();
        module->SetInput(input);
        panel = MakeElement("Panel", {0, 0, 100, 100});
        panel->AddComponent<PointerRecorder>();
        MakeElement("A", {10, 10, 10, 10}, panel)->AddComponent<PointerRecorder>();
        MakeElement("B", {30, 10, 10, 10}, panel)->AddComponent<PointerRecorder>();
        Log().clear();
    }
    std::vector<std::string> MoveTo(Vector2 p) {
        Log().clear();
        input->SetMousePosition(p);
        Engine::Step();
        return Log();
    }
    std::shared_ptr<InputSource> input = std::make_shared<InputSource>();
    EventSystem* system;
    HoverModule* module;
    GameObject* panel;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(PointerInputModuleTest, HoverEntersAndExitsUpToTheCommonAncestor) {
    struct Step {
        Vector2 to;
        Lines expected;
    };
    // The steps are one continuous path, so each expectation depends on where the pointer was
    // before. Moving from A to B leaves the panel entered, because only objects below the common
    // ancestor change.
    const std::vector<Step> steps = {
        {{15, 15}, {"A:Enter", "Panel:Enter"}},  // from the element up
        {{16, 15}, {}},                          // still on A
        {{35, 15}, {"A:Exit", "B:Enter"}},       // the panel stays entered
        {{50, 50}, {"B:Exit"}},                  // on the panel only
        {{200, 200}, {"Panel:Exit"}},            // off everything
        {{35, 15}, {"B:Enter", "Panel:Enter"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(MoveTo(steps[i].to), steps[i].expected) << "step " << i;
    EXPECT_TRUE(system->IsPointerOverGameObject(PointerInputModule::kMouseLeftId));
    // The last move went from (200, 200) to (35, 15), so the delta is 35 - 200 = -165 and 15 - 200
    // = -185.
    EXPECT_EQ(module->lastDelta, (Vector2{-165, -185}));
}

TEST_F(PointerInputModuleTest, AHoveredObjectThatIsDestroyedIsLeftQuietly) {
    MoveTo({15, 15});
    // A was parented to the panel first, so it is child 0.
    GameObject* a = panel->Children()[0];
    GameObject::DestroyImmediate(a);
    // The destroyed object gets no Exit, and the panel gets no second Enter although the hovered
    // object has changed.
    EXPECT_EQ(MoveTo({15, 16}), (Lines{}));  // now over the panel, which stays entered
    EXPECT_EQ(MoveTo({200, 200}), (Lines{"Panel:Exit"}));
}

TEST_F(PointerInputModuleTest, DeactivationExitsEverythingAndClearsTheSelection) {
    GameObject* selected = GameObject::Create("Selected");
    selected->AddComponent<InputTest::SelectRecorder>();
    MoveTo({35, 15});
    system->SetSelectedGameObject(selected);
    // Drops the Enter lines and the Select line, so that only what the deactivation causes is
    // compared.
    Log().clear();
    module->SetEnabled(false);
    // The event system deactivates a disabled module during its next frame, so the step is needed
    // before the log is read. Exits run from the hovered element up, and the deselection follows.
    Engine::Step();
    EXPECT_EQ(Log(), (Lines{"B:Exit", "Panel:Exit", "Selected:Deselect"}));
    EXPECT_FALSE(module->IsPointerOverGameObject(PointerInputModule::kMouseLeftId));
}
