// The process-wide hub: its static operations reach one hub, and its queue runs only when
// GlobalEvent::UpdateAyncEvent() is called.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/GlobalEvent.h"

using namespace Tarnwick::Core;

namespace Game::Events {
// Exercises the process-wide event hub through its static calls, with a listener that logs what
// reaches it. The fixture binds two handlers to its own listener, the tests raise events at once
// or through the queue, and the log shows which calls arrived and in what order. Because the hub
// outlives each test, it has to be cleared around every one.
enum class World { Loaded = 3, Saved = 4 };
}  // namespace Game::Events

using Game::Events::World;

namespace {

struct Listener {
    std::vector<std::string> calls;
    void OnLoaded(const std::shared_ptr<EventArgs>& args) {
        // The cast needs exactly a std::string in the first argument and throws otherwise, so the
        // literal "level1" queued below must reach this handler as a std::string.
        calls.push_back("loaded:" + std::any_cast<std::string>(args->at(0)));
    }
    void OnSaved(const std::shared_ptr<EventArgs>&) { calls.push_back("saved"); }
};

class GlobalEventTest : public ::testing::Test {
protected:
    void SetUp() override { GlobalEvent::Clear(); }
    // The handlers point at this fixture's listener, so they must leave the hub before the fixture
    // is destroyed.
    void TearDown() override { GlobalEvent::Clear(); }
    Listener listener;
    EntityEventHandler loaded = EntityEventHandler::Bind<&Listener::OnLoaded>(&listener);
    EntityEventHandler saved = EntityEventHandler::Bind<&Listener::OnSaved>(&listener);
};

}  // namespace

TEST_F(GlobalEventTest, QueuedRaiseWaitsForTheGlobalPump) {
    GlobalEvent::AddHandler(World::Loaded, loaded);
    GlobalEvent::TriggerEventAsync(World::Loaded, "level1");
    EXPECT_TRUE(listener.calls.empty());
    GlobalEvent::UpdateAyncEvent();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded:level1"}));
    // A second pump finds nothing left: a queued raise is delivered once.
    GlobalEvent::UpdateAyncEvent();
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(GlobalEventTest, StaticOperationsForwardToOneHub) {
    EXPECT_FALSE(GlobalEvent::HasHandler(World::Saved));
    GlobalEvent::AddHandler(World::Saved, saved, true);  // use-once
    GlobalEvent::AddHandler(World::Loaded, loaded, false, true);
    EXPECT_TRUE(GlobalEvent::HasHandler(World::Saved));
    GlobalEvent::TriggerEvent(World::Saved);
    // The use-once handler went with the first raise, so this one adds no second "saved" to the
    // log.
    GlobalEvent::TriggerEvent(World::Saved);
    GlobalEvent::TriggerEvent(World::Loaded, MakeEventArgs(std::string("level2")));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"saved", "loaded:level2"}));

    GlobalEvent::RemoveHandler(World::Loaded,
                               EntityEventHandler::Bind<&Listener::OnLoaded>(&listener));
    // Removing by an equal delegate leaves this registration, made with its last argument true, in
    // place; removing by key alone takes it out.
    EXPECT_TRUE(GlobalEvent::HasHandler(World::Loaded));
    GlobalEvent::RemoveHandler(World::Loaded);
    EXPECT_FALSE(GlobalEvent::HasHandler(World::Loaded));

    GlobalEvent::AddHandler(World::Saved, saved);
    GlobalEvent::TriggerEventAsync(World::Saved);
    GlobalEvent::Clear();
    GlobalEvent::UpdateAyncEvent();
    EXPECT_EQ(listener.calls.size(), 2u) << "Clear dropped the queued call";
    EXPECT_THROW(GlobalEvent::HasHandler(EnumKey()), ArgumentNullError);
}
