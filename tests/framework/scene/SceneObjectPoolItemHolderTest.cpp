// Pooled scene objects: reset and activation on hand-out, deactivation on give-back,
// destruction on discard.
#include <gtest/gtest.h>

#include <memory>

#include "tarnwick/core/Pool.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/scene/SceneObjectPoolItemHolder.h"
#include "support/EngineFixture.h"

namespace Core = Tarnwick::Core;
using Holder = Tarnwick::Engine::SceneObjectPoolItemHolder;
using Platform::Engine::Engine;
using Platform::Engine::GameObject;
using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;

namespace {

// Runs pooled game objects through their life: created or reused on Create, switched off on
// Recycle and destroyed on Clear. The pool hands out holders, and the tests look through a holder
// at its object to check state, identity and survival. Destruction by the pool takes effect only
// after an engine step, and objects destroyed by someone else or never made have to pass through
// the same calls.
class SceneObjectPoolItemHolderTest : public TestSupport::EngineFixture {
protected:

    static GameObject* ObjectOf(const std::shared_ptr<Core::IPoolItemHolder>& h) {
        // The cast is unchecked and relies on the pool's creator making nothing but this holder
        // type. The raw pointer returned does not keep the object alive.
        return static_cast<Holder&>(*h).GetItem().get();
    }

    Core::Pool pool{[] { return std::make_shared<Holder>(); }, 4, false};
};

TEST_F(SceneObjectPoolItemHolderTest, NewHolderMakesAnActiveEmptyObject) {
    auto holder = pool.Create();
    GameObject* obj = ObjectOf(holder);
    ASSERT_TRUE(GameObject::IsAlive(obj));
    EXPECT_TRUE(obj->ActiveSelf());
    EXPECT_TRUE(obj->Components().empty());
}

TEST_F(SceneObjectPoolItemHolderTest, ReusedObjectComesBackReset) {
    auto holder = pool.Create();
    GameObject* obj = ObjectOf(holder);
    // Position, rotation and scale all move away from their defaults, so the later checks prove a
    // reset.
    obj->SetLocalPosition({1, 2, 3});
    obj->SetLocalRotation({0, 1, 0, 0});
    obj->SetLocalScale({2, 2, 2});
    holder->Recycle();
    EXPECT_FALSE(obj->ActiveSelf()) << "recycled: inactive";
    // The same holder comes back, and the next check shows that it still has the same object.
    EXPECT_EQ(pool.Create(), holder);
    EXPECT_EQ(ObjectOf(holder), obj);
    EXPECT_EQ(obj->LocalPosition(), Vector3::Zero());
    EXPECT_EQ(obj->LocalRotation(), Quaternion::Identity());
    EXPECT_EQ(obj->LocalScale(), Vector3::One());
    EXPECT_TRUE(obj->ActiveSelf());
}

TEST_F(SceneObjectPoolItemHolderTest, DiscardDestroysThroughTheEngine) {
    auto holder = pool.Create();
    // Taken before Clear, because the holder gives up its pointer there and the object could no
    // longer be reached through it.
    GameObject::Handle handle(ObjectOf(holder));
    pool.Clear();
    EXPECT_EQ(ObjectOf(holder), nullptr) << "forgotten";
    Engine::Step();  // destruction is deferred to the end of the frame step
    EXPECT_FALSE(handle);
}

TEST_F(SceneObjectPoolItemHolderTest, ObjectDestroyedElsewhereIsLeftAlone) {
    auto holder = pool.Create();
    GameObject* obj = ObjectOf(holder);
    // Ends the object's life in the engine, but the holder's shared reference keeps the memory, so
    // the raw pointer can still be read below.
    GameObject::DestroyImmediate(obj);
    holder->Recycle();  // deactivates the dead object: harmless, it is still referenced
    EXPECT_EQ(pool.Create(), holder);
    EXPECT_FALSE(obj->ActiveSelf()) << "a destroyed object is not reset or activated";
    pool.Clear();
    EXPECT_EQ(ObjectOf(holder), obj) << "not destroyed again, not forgotten";
}

TEST_F(SceneObjectPoolItemHolderTest, CustomCreatorAndNothing) {
    Core::Pool custom(
        [] {
            return std::make_shared<Holder>([] {
                GameObject* made = GameObject::Create("bullet");
                // Made inactive so that the check below can show that a first hand-out also
                // activates the object.
                made->SetActive(false);
                // Shares the ownership that already exists; a new shared pointer built from the
                // raw one would delete the object a second time.
                return made->shared_from_this();
            });
        },
        2, false);
    auto holder = custom.Create();
    EXPECT_EQ(ObjectOf(holder)->Name(), "bullet");
    EXPECT_TRUE(ObjectOf(holder)->ActiveSelf());

    // This creator yields no object, so creating, recycling and clearing all have to cope with a
    // null item.
    Core::Pool none(
        [] { return std::make_shared<Holder>([] { return std::shared_ptr<GameObject>(); }); });
    auto empty = none.Create();
    EXPECT_EQ(ObjectOf(empty), nullptr);
    empty->Recycle();
    none.Clear();
}

}  // namespace
