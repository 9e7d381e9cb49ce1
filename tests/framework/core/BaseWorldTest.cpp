// Worlds: ids, live per-class lists, the order of add and remove steps, Clear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/BaseEntity.h"
#include "tarnwick/core/BaseWorld.h"
#include "tarnwick/core/Errors.h"

using namespace Tarnwick::Core;

namespace Game {

// Drives a BaseWorld through adds, removes and Clear and reads what happened from one shared log
// of strings. Entities write to the log from Init and Destroy, and the two callbacks set by the
// fixture write to it too, so comparing one vector checks both which calls ran and in what order.
// Entity calls are logged by name and callbacks by id. The log outlives a single test, so SetUp
// empties it, and tests empty it again midway to look at one phase alone.
std::vector<std::string> g_Log;

struct Unit : BaseEntity {
    explicit Unit(std::string n = "unit") : name(std::move(n)) {}
    void Init() override {
        g_Log.push_back("init:" + name);
        // The log entry comes before the throw, so a failing Init still shows that it was reached.
        if (failInit) throw Error("init failed");
    }
    void Destroy() override {
        g_Log.push_back("destroy:" + name);
        // Written from inside Destroy, so it shows whether the id can still be looked up at that
        // moment. An entity whose world pointer is left null adds no such entry.
        if (world) g_Log.push_back(world->HasEntity(Id()) ? "  still held" : "  not held");
        BaseEntity::Destroy();
    }
    std::string name;
    bool failInit = false;
    IWorld* world = nullptr;
};
// Derives from Unit so that tests can tell an exact class from a base class: a Hero is listed
// under Hero and not under Unit, yet a lookup by id as Unit finds it.
struct Hero : Unit {
    Hero() : Unit("hero") {}
};
struct Other : BaseEntity {};

}  // namespace Game

using namespace Game;

namespace {

class BaseWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        world.SetOnAddEntity(IWorld::EntityCallback::From([](const std::shared_ptr<IEntity>& e) {
            g_Log.push_back("added:" + std::to_string(e->Id()));
        }));
        world.SetOnRemoveEntity(IWorld::EntityCallback::From([](const std::shared_ptr<IEntity>& e) {
            g_Log.push_back("removed:" + std::to_string(e->Id()));
        }));
    }
    std::string Id(const std::shared_ptr<IEntity>& e) { return std::to_string(e->Id()); }

    BaseWorld world;
};

TEST_F(BaseWorldTest, IdsNeverRepeatAcrossWorlds) {
    BaseWorld other;
    auto a = std::make_shared<Unit>();
    auto b = std::make_shared<Unit>();
    world.AddEntity(a);
    // Each entity is the first one in its world, so ids counted separately per world would collide
    // here.
    other.AddEntity(b);
    EXPECT_NE(a->Id(), b->Id());
    EXPECT_TRUE(world.HasEntity(a->Id()));
    EXPECT_FALSE(world.HasEntity(b->Id()));
}

TEST_F(BaseWorldTest, AddInitialisesThenCalls) {
    auto u = std::make_shared<Unit>("u");
    world.AddEntity(u);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"init:u", "added:" + Id(u)}));
    EXPECT_EQ(world.GetEntity<Unit>(u->Id()), u);
}

TEST_F(BaseWorldTest, DuplicateIdIsRefusedUnchanged) {
    auto u = std::make_shared<Hero>();
    world.AddEntity(u);
    g_Log.clear();
    try {
        world.AddEntity(u);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The message gives the entity's own class, with a dot where C++ writes the namespace
        // separator.
        EXPECT_STREQ(e.what(), "Duplicate add Entity: Game.Hero");
    }
    EXPECT_TRUE(g_Log.empty()) << "Init not called";
    EXPECT_EQ(world.GetEntitys<Hero>().size(), 1u);
    EXPECT_THROW(world.AddEntity(nullptr), ArgumentNullError);
}

TEST_F(BaseWorldTest, ClassListsAreLiveAndExact) {
    // Held as references, not copies: the world must keep each list object in place while it adds
    // entities and makes lists for further classes, or these would dangle.
    const IWorld::EntityList& units = world.GetEntitys<Unit>();  // made before any unit
    const IWorld::EntityList& heroes = world.GetEntitys<Hero>();
    auto u = std::make_shared<Unit>();
    auto h = std::make_shared<Hero>();
    world.AddEntity(u);
    world.AddEntity(h);
    world.AddEntity(std::make_shared<Other>());
    EXPECT_EQ(units, (IWorld::EntityList{u}));
    EXPECT_EQ(heroes, (IWorld::EntityList{h}));
    EXPECT_TRUE(world.GetEntitys<BaseEntity>().empty()) << "no entity is exactly a BaseEntity";
    world.RemoveEntity(u->Id());
    EXPECT_TRUE(units.empty());
    EXPECT_FALSE(world.HasEntity(u->Id()));
    EXPECT_EQ(&units, &world.GetEntitys<Unit>());
}

TEST_F(BaseWorldTest, GetEntityCastsOrFindsNothing) {
    auto h = std::make_shared<Hero>();
    world.AddEntity(h);
    EXPECT_EQ(world.GetEntity<Unit>(h->Id()), h) << "a base of the entity's class";
    EXPECT_EQ(world.GetEntity<IEntity>(h->Id()), h);
    EXPECT_THROW(world.GetEntity<Other>(h->Id()), InvalidCastError);
    // An unknown id gives null, whereas a held entity of an unrelated class throws.
    EXPECT_EQ(world.GetEntity<Other>(h->Id() + 1000), nullptr);
}

TEST_F(BaseWorldTest, RemoveDestroysThenCalls) {
    auto u = std::make_shared<Unit>("u");
    u->world = &world;
    int handlerCalls = 0;
    u->OnDestroyEvent.Add(Delegate<void()>::From([&] { ++handlerCalls; }));
    world.AddEntity(u);
    g_Log.clear();
    world.RemoveEntity(u->Id());
    world.RemoveEntity(u->Id());  // no longer held: nothing
    EXPECT_EQ(g_Log, (std::vector<std::string>{"destroy:u", "  not held", "removed:" + Id(u)}));
    EXPECT_EQ(handlerCalls, 1);

    // Back again: same id, Init runs again.
    g_Log.clear();
    world.AddEntity(u);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"init:u", "added:" + Id(u)}));
}

TEST_F(BaseWorldTest, RemoveOfTheOnlyReferenceIsSafe) {
    world.AddEntity(std::make_shared<Unit>("solo"));
    // The id has to be read before the removal, since front() on the emptied list would be
    // undefined.
    std::int64_t id = world.GetEntitys<Unit>().front()->Id();
    world.RemoveEntity(id);  // the world held the last reference
    EXPECT_FALSE(world.HasEntity(id));
}

TEST_F(BaseWorldTest, ClearRemovesInOrderOfAdding) {
    auto a = std::make_shared<Unit>("a");
    auto h = std::make_shared<Hero>();
    auto b = std::make_shared<Unit>("b");
    world.AddEntity(a);
    world.AddEntity(h);
    world.AddEntity(b);
    g_Log.clear();
    world.Clear();
    // The Hero was added between two Units, so clearing class by class would give a, b, hero. The
    // expected a, hero, b shows one order across classes, with each entity destroyed and reported
    // before the next is touched.
    EXPECT_EQ(g_Log,
              (std::vector<std::string>{"destroy:a", "removed:" + Id(a), "destroy:hero",
                                        "removed:" + Id(h), "destroy:b", "removed:" + Id(b)}));
    EXPECT_TRUE(world.GetEntitys<Unit>().empty());
    EXPECT_TRUE(world.GetEntitys<Hero>().empty());
    EXPECT_FALSE(world.HasEntity(a->Id()));
    g_Log.clear();
    world.Clear();
    EXPECT_TRUE(g_Log.empty());
}

TEST_F(BaseWorldTest, FailingInitLeavesTheEntityHeld) {
    auto u = std::make_shared<Unit>("bad");
    u->failInit = true;
    // The entity is registered before Init runs, so the error reaches the caller with the entity
    // already in the world. A caller that doesn't want to keep it has to remove it.
    EXPECT_THROW(world.AddEntity(u), Error);
    EXPECT_TRUE(world.HasEntity(u->Id()));
    EXPECT_EQ(g_Log, (std::vector<std::string>{"init:bad"})) << "no add callback";
}

}  // namespace
