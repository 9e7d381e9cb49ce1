// Event system: refresh, activation and processing of its modules each frame; the current
// event system; selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventRecorder.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/input/BaseInputModule.h"
#include "tarnwick/platform/input/EventSystem.h"
#include "support/EngineFixture.h"

using namespace Platform::Input;
using InputTest::Log;
using Platform::Engine::Behaviour;
using Platform::Engine::Engine;
using Platform::Engine::GameObject;

namespace {

// Writes each call the event system makes as "<label>:<call>".
class ProbeModule : public BaseInputModule {
public:
    // Prefix for each line this module logs. The fixture sets "A" and "B", so the shared log shows
    // which module was called.
    std::string label;
    bool wants = false;
    void UpdateModule() override { Log().push_back(label + ":Update"); }
    // `wants` is only combined with the base condition, so a test can hold a module back but
    // cannot force one that the base class refuses.
    bool ShouldActivateModule() override {
        return BaseInputModule::ShouldActivateModule() && wants;
    }
    void ActivateModule() override { Log().push_back(label + ":Activate"); }
    void DeactivateModule() override { Log().push_back(label + ":Deactivate"); }
    void Process() override { Log().push_back(label + ":Process"); }
};

class EventSystemTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Log().clear();
        GameObject* obj = GameObject::Create("EventSystem");
        system = obj->AddComponent<EventSystem>();
        a = obj->AddComponent<ProbeModule>();
        a->label = "A";
        b = obj->AddComponent<ProbeModule>();
        b->label = "B";
    }
    std::vector<std::string> Frame() {
        Log().clear();
        Engine::Step();
        return Log();
    }
    EventSystem* system;
    ProbeModule* a;
    ProbeModule* b;
};

}  // namespace

TEST_F(EventSystemTest, TheModuleThatWantsToBeActiveIsActivatedAndProcessedInThatFrame) {
    struct Row {
        bool aWants, bWants;
        std::vector<std::string> expected;
    };
    // The rows are consecutive frames of one event system, not separate cases: each expectation
    // depends on the module the rows before it left active. In the fourth row A is still active
    // from the second, so its Deactivate comes before B's Activate.
    const std::vector<Row> frames = {
        {false, false, {"A:Update", "B:Update"}},  // nobody wants: nothing active
        {true, false, {"A:Update", "B:Update", "A:Activate", "A:Process"}},
        {false, false, {"A:Update", "B:Update", "A:Process"}},  // stays active
        {false, true, {"A:Update", "B:Update", "A:Deactivate", "B:Activate", "B:Process"}},
        {true, true, {"A:Update", "B:Update", "B:Deactivate", "A:Activate", "A:Process"}},
        {true, true, {"A:Update", "B:Update", "A:Process"}},  // the first one wins
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        a->wants = frames[f].aWants;
        b->wants = frames[f].bWants;
        EXPECT_EQ(Frame(), frames[f].expected) << "frame " << f;
    }
    EXPECT_EQ(system->currentInputModule(), a);
}

TEST_F(EventSystemTest, ADisabledActiveModuleIsDeactivatedAndNoLongerDriven) {
    // A is made active first, so that disabling it has a module to deactivate.
    a->wants = true;
    Frame();
    a->SetEnabled(false);
    // A gets no Update once disabled, and its Deactivate comes after the updates of the others. B
    // does not want to be active, so nothing is processed and no module is current.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"B:Update", "A:Deactivate"}));
    EXPECT_EQ(system->currentInputModule(), nullptr);

    b->wants = true;
    Frame();
    system->SetEnabled(false);  // disabling the event system deactivates its module
    // No frame runs between the disabling and this check. The frame before ended with B
    // processing, so a last line of Deactivate can only come from SetEnabled itself.
    EXPECT_EQ(Log().back(), "B:Deactivate");
    EXPECT_EQ(system->currentInputModule(), nullptr);
}

TEST_F(EventSystemTest, OnlyTheCurrentEventSystemDrivesItsModules) {
    EXPECT_EQ(EventSystem::current(), system);
    GameObject* second = GameObject::Create("Second");
    auto* other = second->AddComponent<EventSystem>();
    auto* c = second->AddComponent<ProbeModule>();
    c->label = "C";
    // The event system added last becomes the current one. C does not want to be active, so its
    // Update is its only line, and A and B stay silent.
    EXPECT_EQ(EventSystem::current(), other);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"C:Update"}));

    // Destroying the current event system hands the role back to the earlier one, whose modules
    // are driven again from the next frame.
    GameObject::DestroyImmediate(second);
    EXPECT_EQ(EventSystem::current(), system);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"A:Update", "B:Update"}));
}

namespace {
// Tries to change the selection again from inside a select handler.
class Reselector : public Behaviour, public ISelectHandler {
public:
    // Selected from inside OnSelect. It is set after AddComponent, so it must be filled in before
    // the object is selected.
    GameObject* other = nullptr;
    void OnSelect(BaseEventData&) override { EventSystem::current()->SetSelectedGameObject(other); }
};
}  // namespace

TEST_F(EventSystemTest, SelectionSendsDeselectThenSelect) {
    GameObject* first = GameObject::Create("First");
    first->AddComponent<InputTest::SelectRecorder>();
    GameObject* second = GameObject::Create("Second");
    second->AddComponent<InputTest::SelectRecorder>();

    system->SetSelectedGameObject(first);
    system->SetSelectedGameObject(first);  // already selected: nothing
    system->SetSelectedGameObject(second);
    system->SetSelectedGameObject(nullptr);
    // Four calls give four lines: the repeated selection of First adds none, and the change to
    // Second tells First before Second.
    EXPECT_EQ(Log(), (std::vector<std::string>{"First:Select", "First:Deselect", "Second:Select",
                                               "Second:Deselect"}));

    // The capture starts before the nested selection, so that the one error it causes is counted.
    // Nothing is selected at this point, so selecting First is a real change and reaches its
    // handlers.
    Platform::Engine::LogCapture capture;
    first->AddComponent<Reselector>()->other = second;
    system->SetSelectedGameObject(first);
    // The nested call is refused: First stays selected, and the guard against nesting is down
    // again once the outer call returns.
    EXPECT_EQ(system->currentSelectedGameObject(), first);
    EXPECT_FALSE(system->alreadySelecting());
    EXPECT_EQ(capture.Errors().size(), 1u);

    // The event system must not hand out a destroyed object, so the selection reads as null
    // without any deselecting call.
    GameObject::DestroyImmediate(first);
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}
