// Interface events: listener identity, delivery while listeners change, button presses.
#include <gtest/gtest.h>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "support/EngineFixture.h"
#include "tarnwick/platform/ui/Button.h"
#include "tarnwick/platform/ui/UIEvent.h"

using namespace Platform;
using Platform::UI::UIAction;
using Platform::UI::UIEvent;

namespace {

// Listeners are checked from the bottom up: when two actions count as equal, how an event uses
// that equality to remove them, and when a button raises its event. Counter supplies two member
// functions whose calls can be told apart, so a test can see which listener ran and how often.
struct Counter {
    int a = 0, b = 0;
    void A() { ++a; }
    void B() { ++b; }
};

TEST(UIAction, BoundMembersAreEqualPerObjectAndMember) {
    Counter x, y;
    // Two separate Bind calls give equal actions, so a listener can be removed later without
    // keeping the original.
    EXPECT_EQ(UIAction::Bind<&Counter::A>(&x), UIAction::Bind<&Counter::A>(&x));
    EXPECT_FALSE(UIAction::Bind<&Counter::A>(&x) == UIAction::Bind<&Counter::B>(&x));
    EXPECT_FALSE(UIAction::Bind<&Counter::A>(&x) == UIAction::Bind<&Counter::A>(&y));
    auto f = UIAction::From([] {});
    auto copy = f;
    EXPECT_EQ(f, copy);
    // Each From call has its own identity, even for an equally empty body. To remove such a
    // listener, keep a copy of the action.
    EXPECT_FALSE(f == UIAction::From([] {}));
    UIAction().operator()();  // the empty action does nothing
}

TEST(UIEvent, RemoveTakesEveryEqualRegistration) {
    Counter c;
    UIEvent e;
    e.AddListener(UIAction::Bind<&Counter::A>(&c));
    e.AddListener(UIAction::Bind<&Counter::A>(&c));
    e.AddListener(UIAction::Bind<&Counter::B>(&c));
    e.Invoke();
    // Registering twice is not merged: one Invoke calls A twice. The single removal below then
    // drops both, leaving only B.
    EXPECT_EQ(c.a, 2);
    e.RemoveListener(UIAction::Bind<&Counter::A>(&c));
    EXPECT_EQ(e.ListenerCount(), 1u);
    e.Invoke();
    EXPECT_EQ(c.a, 2);
    EXPECT_EQ(c.b, 2);
    e.RemoveAllListeners();
    e.Invoke();
    EXPECT_EQ(c.b, 2);
}

TEST(UIEvent, ChangesDuringInvokeTakeEffectAtTheNextInvoke) {
    UIEvent e;
    std::vector<std::string> calls;
    // Kept in a variable because the first listener needs an equal action to remove it.
    UIAction second = UIAction::From([&] { calls.push_back("second"); });
    UIAction added = UIAction::From([&] { calls.push_back("added"); });
    e.AddListener(UIAction::From([&] {
        calls.push_back("first");
        e.RemoveListener(second);  // still runs in this invoke
        e.AddListener(added);      // runs from the next invoke on
    }));
    e.AddListener(second);
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // Cleared so that the second check sees only the second round, where the removed listener is
    // gone and the added one runs.
    calls.clear();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

using Button = TestSupport::EngineFixture;

TEST_F(Button, ClickRaisesOnlyWhenActiveEnabledAndInteractable) {
    auto* o = Engine::GameObject::Create("Button");
    auto* b = o->AddComponent<UI::Button>();
    int clicks = 0;
    b->onClick.AddListener(UIAction::From([&] { ++clicks; }));
    EXPECT_TRUE(b->Click());
    o->SetActive(false);
    EXPECT_FALSE(b->Click());
    o->SetActive(true);
    b->SetInteractable(false);
    EXPECT_FALSE(b->Click());
    b->SetInteractable(true);
    b->SetEnabled(false);
    EXPECT_FALSE(b->Click());
    EXPECT_EQ(clicks, 1);
}

}  // namespace
