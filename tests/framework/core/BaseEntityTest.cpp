// Entities: process-wide ids, components by type argument, the destroy event.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/core/BaseEntity.h"
#include "tarnwick/core/Errors.h"

using namespace Tarnwick::Core;

namespace Game {
// Checks an entity's ids, its components and its destroy event with a few small component types.
// IHealth and Health let one object be stored under two keys, while Tag serves where the kind of
// component does not matter. Ids come from one counter for the whole process, so the first test
// depends on no entity having been made before it; the others build their own entity and do not
// depend on order.
struct IHealth : IComponent {
    virtual int Hp() const = 0;
};
struct Health : IHealth {
    int Hp() const override { return 10; }
};
// Its namespace and name appear in the duplicate error as "Game.Tag", so renaming it changes the
// expected text.
struct Tag : IComponent {
    std::string text;
};
}  // namespace Game

using namespace Game;

// Must stay the first test of this program: it checks the counter from process start.
TEST(BaseEntity, FirstEntityOfTheProcessHasIdOne) {
    BaseEntity first;
    BaseEntity second;
    EXPECT_EQ(first.Id(), 1);
    EXPECT_EQ(second.Id(), 2);
}

TEST(BaseEntity, IdsNeverRepeatAcrossThreads) {
    // Sized before the thread starts; each side then writes its own half, 0 to 99 or 100 to 199,
    // so the vector needs no lock.
    std::vector<std::int64_t> ids(200);
    auto make = [&](int from) {
        for (int i = from; i < from + 100; ++i) ids[i] = BaseEntity().Id();
    };
    std::thread t(make, 100);
    make(0);
    t.join();
    // Sorting puts equal ids next to each other, so one search for equal neighbours finds any
    // repeat.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(BaseEntity, ComponentIsKeyedByTheTypeArgument) {
    BaseEntity e;
    auto health = std::make_shared<Health>();
    e.AddComponent<IHealth>(health);
    EXPECT_TRUE(e.HasComponent<IHealth>());
    EXPECT_EQ(e.GetComponent<IHealth>(), health);
    // The stored object is a Health, but the key is the type named at the call, not the object's
    // class.
    EXPECT_FALSE(e.HasComponent<Health>());
    EXPECT_EQ(e.GetComponent<Health>(), nullptr);
    e.AddComponent(health);  // under its own class: a second key
    EXPECT_EQ(e.GetComponent<Health>(), health);
}

TEST(BaseEntity, DuplicateComponentTypeIsRefused) {
    BaseEntity e;
    auto first = std::make_shared<Tag>();
    e.AddComponent(first);
    try {
        e.AddComponent(std::make_shared<Tag>());
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_STREQ(err.what(), "Duplicate add component: Game.Tag");
    }
    // The refused add must not replace the component already there.
    EXPECT_EQ(e.GetComponent<Tag>(), first);
}

TEST(BaseEntity, NullComponentCountsAsPresent) {
    BaseEntity e;
    e.AddComponent<Tag>(nullptr);
    EXPECT_TRUE(e.HasComponent<Tag>());
    // GetComponent gives null for an absent component too, so only HasComponent tells the two
    // apart.
    EXPECT_EQ(e.GetComponent<Tag>(), nullptr);
    // The null entry holds the key like a real component, and has to be removed before another can
    // be added.
    EXPECT_THROW(e.AddComponent(std::make_shared<Tag>()), Error);
    e.RemoveComponent<Tag>();
    EXPECT_FALSE(e.HasComponent<Tag>());
}

TEST(BaseEntity, RemoveComponent) {
    BaseEntity e;
    e.RemoveComponent<Tag>();  // absent: nothing
    auto tag = std::make_shared<Tag>();
    e.AddComponent(tag);
    e.RemoveComponent<Tag>();
    EXPECT_FALSE(e.HasComponent<Tag>());
    e.AddComponent(tag);  // may be added again
    EXPECT_EQ(e.GetComponent<Tag>(), tag);
}

TEST(BaseEntity, DestroyRunsHandlersOnceInOrder) {
    std::vector<std::string> calls;
    BaseEntity e;
    auto a = Delegate<void()>::From([&] { calls.push_back("a"); });
    auto b = Delegate<void()>::From([&] { calls.push_back("b"); });
    e.OnDestroyEvent.Add(a);
    e.OnDestroyEvent.Add(b);
    e.OnDestroyEvent.Add(a);
    // Remove takes the delegate kept in `a` and drops its latest subscription: a, b, a becomes a,
    // b.
    e.OnDestroyEvent.Remove(a);  // the last subscription of a
    e.AddComponent(std::make_shared<Tag>());
    e.Destroy();
    // The first call also cleared the subscriptions, so the second has nothing to run.
    e.Destroy();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.OnDestroyEvent.Count(), 0u);
    EXPECT_TRUE(e.HasComponent<Tag>()) << "components stay";
}

TEST(BaseEntity, SubscriptionsFromTwoThreadsAreAllKept) {
    BaseEntity e;
    // A plain int is enough: the handler runs only inside Destroy, on this thread after the join.
    // Just the adding is concurrent.
    int calls = 0;
    auto handler = Delegate<void()>::From([&] { ++calls; });
    auto subscribe = [&] {
        for (int i = 0; i < 500; ++i) e.OnDestroyEvent.Add(handler);
    };
    std::thread t(subscribe);
    subscribe();
    t.join();
    // Twice 500; an addition lost between the threads would make the count smaller.
    EXPECT_EQ(e.OnDestroyEvent.Count(), 1000u);
    e.Destroy();
    EXPECT_EQ(calls, 1000);
}
