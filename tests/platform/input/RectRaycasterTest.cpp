// Ray casts against interface elements: hits under a position, topmost first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventRecorder.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/input/RectRaycaster.h"
#include "support/EngineFixture.h"

using namespace Platform::Input;
using InputTest::MakeElement;
using Platform::Engine::Behaviour;
using Platform::Engine::Engine;
using Platform::Engine::GameObject;

namespace {

// Casts a position against a small set of overlapping elements and compares the names of the hits,
// topmost first. The fixture builds the elements, NamesAt turns a cast into a list of names, and
// the tests compare those lists while moving the position or switching elements off. NamesAt also
// checks that each result's index equals its place in the list. It uses EXPECT there because the
// ASSERT macros cannot be used in a function that returns a value.
std::vector<std::string> NamesAt(Vector2 p) {
    std::vector<RaycastResult> results;
    RectRaycaster::Raycast(p, results);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].index, static_cast<int>(i));
        names.push_back(results[i].gameObject->Name());
    }
    return names;
}

class RectRaycasterTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Created first, but drawn over everything by its sort order.
        popup = MakeElement("Popup", {25, 25, 50, 50});
        popup->GetComponent<RectTarget>()->SetSortOrder(1);
        MakeElement("Back", {0, 0, 100, 100});
        panel = MakeElement("Panel", {10, 10, 50, 50});
        buttonA = MakeElement("ButtonA", {20, 20, 10, 10}, panel);
        buttonB = MakeElement("ButtonB", {20, 20, 10, 10}, panel);
    }
    GameObject* popup;
    GameObject* panel;
    GameObject* buttonA;
    GameObject* buttonB;
};

}  // namespace

TEST_F(RectRaycasterTest, HitsAreOrderedTopmostFirst) {
    struct Case {
        Vector2 at;
        std::vector<std::string> expected;
    };
    // Popup starts at 25, so (22, 22) misses it and (26, 26) hits it along with everything else.
    // At 99.5 only Back is left, as Panel ends at 60 and Popup at 75.
    const std::vector<Case> cases = {
        {{0, 0}, {"Back"}},  // the low edges belong to the rectangle
        {{15, 15}, {"Panel", "Back"}},
        {{22, 22}, {"ButtonB", "ButtonA", "Panel", "Back"}},  // later sibling over earlier
        {{26, 26}, {"Popup", "ButtonB", "ButtonA", "Panel", "Back"}},
        {{99.5f, 99.5f}, {"Back"}},
        {{100, 50}, {}},  // the high edges do not
        {{-1, 5}, {}},
    };
    for (const auto& c : cases) {
        // Adds the position to a failure, including one raised inside NamesAt.
        SCOPED_TRACE(testing::Message() << "at (" << c.at.x << ", " << c.at.y << ")");
        EXPECT_EQ(NamesAt(c.at), c.expected);
    }
}

TEST_F(RectRaycasterTest, SwitchedOffInactiveAndDestroyedElementsAreNotHit) {
    // The changes in this test build on one another: ButtonB stays switched off to the end, so the
    // later lists never contain it.
    buttonB->GetComponent<RectTarget>()->SetRaycastTarget(false);
    EXPECT_EQ(NamesAt({22, 22}), (std::vector<std::string>{"ButtonA", "Panel", "Back"}));

    buttonA->GetComponent<RectTarget>()->SetEnabled(false);
    EXPECT_EQ(NamesAt({22, 22}), (std::vector<std::string>{"Panel", "Back"}));

    // ButtonA is enabled again so that its absence from the next list can only come from the
    // inactive panel.
    buttonA->GetComponent<RectTarget>()->SetEnabled(true);
    panel->SetActive(false);  // takes its children along
    EXPECT_EQ(NamesAt({22, 22}), (std::vector<std::string>{"Back"}));

    // The panel is made active before it is destroyed, so the last list shows the effect of the
    // destruction, which takes ButtonA along too.
    panel->SetActive(true);
    GameObject::DestroyImmediate(panel);
    EXPECT_EQ(NamesAt({22, 22}), (std::vector<std::string>{"Back"}));
}
