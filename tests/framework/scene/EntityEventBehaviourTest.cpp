// The event-hub component: its operations reach its own hub, and no engine hook pumps it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/scene/EntityEventBehaviour.h"
#include "support/EngineFixture.h"

using Platform::Engine::Engine;
using Platform::Engine::GameObject;
using Tarnwick::Core::ArgumentNullError;
using Tarnwick::Core::EntityEventHandler;
using Tarnwick::Core::EnumKey;
using Tarnwick::Core::EventArgs;
using Tarnwick::Engine::EntityEventBehaviour;

namespace Game::Events {
// Drives an event-hub component on a live game object and records what reaches a listener. Direct
// triggers deliver at once, while queued ones stay waiting until the owner pumps the hub, however
// many engine steps pass. The fixture creates the component anew for each test, and the listener's
// bound delegate is used both to add and to remove a handler.
enum class Door { Open, Shut };
}  // namespace Game::Events

using Game::Events::Door;

namespace {

struct Listener {
    std::vector<int> values;
    void On(const std::shared_ptr<EventArgs>& args) {
        // An event without arguments is recorded as -1, which keeps it apart from the numbers the
        // tests send.
        values.push_back(args->empty() ? -1 : std::any_cast<int>(args->front()));
    }
    // Builds a new delegate on each call. They compare equal for the same listener, so a later
    // call can remove what an earlier one added.
    EntityEventHandler Handler() { return EntityEventHandler::Bind<&Listener::On>(this); }
};

class EntityEventBehaviourTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        // The base set-up has to run before any game object is created.
        EngineFixture::SetUp();
        events = GameObject::Create("Events")->AddComponent<EntityEventBehaviour>();
        ASSERT_NE(events, nullptr);
    }
    // Not owned; the component belongs to its game object.
    EntityEventBehaviour* events = nullptr;
    Listener listener;
};

}  // namespace

TEST_F(EntityEventBehaviourTest, QueuedCallsWaitForTheOwnersPumpNotForFrames) {
    events->AddHandler(Door::Open, listener.Handler());
    events->TriggerEventAsync(Door::Open, 1);
    for (int i = 0; i < 3; ++i) Engine::Step();
    EXPECT_TRUE(listener.values.empty());
    events->UpdateAyncEvent();
    EXPECT_EQ(listener.values, (std::vector<int>{1}));
}

TEST_F(EntityEventBehaviourTest, OperationsForwardToTheComponentsHub) {
    Tarnwick::Core::IEntityEvent& hub = *events;
    EXPECT_FALSE(hub.HasHandler(Door::Shut));
    // With the last argument true only the first trigger is delivered: 5 is recorded and 6 is not,
    // yet the hub still reports a handler.
    hub.AddHandler(Door::Shut, listener.Handler(), true);
    hub.TriggerEvent(Door::Shut, 5);
    hub.TriggerEvent(Door::Shut, 6);
    EXPECT_EQ(listener.values, (std::vector<int>{5}));
    EXPECT_TRUE(hub.HasHandler(Door::Shut));

    hub.AddHandler(Door::Open, listener.Handler());
    hub.RemoveHandler(Door::Open, listener.Handler());
    hub.TriggerEvent(Door::Open);
    // Without a handler argument the removal clears the key.
    hub.RemoveHandler(Door::Shut);
    EXPECT_FALSE(hub.HasHandler(Door::Shut));

    hub.AddHandler(Door::Open, listener.Handler());
    hub.TriggerEventAsync(Door::Open);
    // Called between queuing and pumping, so the pump that follows delivers nothing and the list
    // stays at 5.
    hub.Clear();
    hub.UpdateAyncEvent();
    EXPECT_EQ(listener.values, (std::vector<int>{5}));
    EXPECT_THROW(hub.AddHandler(EnumKey(), listener.Handler()), ArgumentNullError);
}
