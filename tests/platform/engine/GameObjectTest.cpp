// Scene objects and the order of component hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Log.h"
#include "support/EngineFixture.h"

using namespace Platform::Engine;

namespace {
// One list for all recorders, so it shows the order of hooks across objects but not which object
// ran them.
std::vector<std::string> g_Calls;

struct Recorder : Behaviour {
    std::string tag = "r";
    void OnWake() override { g_Calls.push_back("wake"); }
    void OnEnabled() override { g_Calls.push_back("enable"); }
    void OnDisabled() override { g_Calls.push_back("disable"); }
    void OnFirstFrame() override { g_Calls.push_back("first"); }
    void OnFrame() override { g_Calls.push_back("frame"); }
    void OnDestroyed() override { g_Calls.push_back("destroy"); }
};

// Destroy is deferred to the end of the step, so the object is still there when AddComponent
// returns to the test.
struct SelfDestroyOnWake : Behaviour {
    void OnWake() override { GameObject::Destroy(gameObject()); }
};

struct Thrower : Behaviour {
    void OnFrame() override { throw std::runtime_error("boom"); }
};

class GameObjectTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The list outlives each test; without this, hooks recorded by one test would show up in
        // the exact comparisons of the next.
        g_Calls.clear();
    }
};
}  // namespace

TEST_F(GameObjectTest, HooksRunInEngineOrder) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->gameObject(), go);
    // Both hooks have run before any step, so they belong to AddComponent itself.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"wake", "enable"}));
    // The first step gives "first" and "frame", the second only "frame".
    Engine::Step();
    Engine::Step();
    go->SetActive(false);
    Engine::Step();  // inactive: no frame
    // Activating again gives "enable" but neither "wake" nor "first", which run once per
    // component.
    go->SetActive(true);
    GameObject::Destroy(go);
    EXPECT_TRUE(GameObject::IsAlive(go));  // deferred to the end of the step
    // The object marked for destruction still gets its frame in this step; "disable" and "destroy"
    // follow at the end.
    Engine::Step();
    EXPECT_FALSE(GameObject::IsAlive(go));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"wake", "enable", "first", "frame", "frame",
                                                 "disable", "enable", "frame", "disable",
                                                 "destroy"}));
}

TEST_F(GameObjectTest, InactiveParentDisablesChildrenAndDestroyTakesThem) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C");
    child->SetParent(parent);
    child->AddComponent<Recorder>();
    // The child is disabled through its parent while its own flag stays true, which is why the two
    // checks below differ.
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    // The recorder is already disabled, so destruction adds "destroy" without a second "disable".
    GameObject::DestroyImmediate(parent);
    EXPECT_FALSE(GameObject::IsAlive(child));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"wake", "enable", "disable", "destroy"}));
}

TEST_F(GameObjectTest, HandleAndPlacement) {
    GameObject* go = GameObject::Create("H");
    GameObject::Handle h(go);
    go->SetLocalPosition({1, 2, 3});
    go->SetLocalScale({2, 2, 2});
    EXPECT_EQ(go->LocalPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(go->LocalRotation(), Quaternion::Identity());
    EXPECT_EQ(h.Get(), go);
    // From here on the raw pointer must not be followed; the handle is the way to ask, and it
    // gives null.
    GameObject::DestroyImmediate(go);
    EXPECT_EQ(h.Get(), nullptr);
}

TEST_F(GameObjectTest, WakeThatDestroysItsObjectLosesItAtTheStepEnd) {
    GameObject* go = GameObject::Create("S");
    go->AddComponent<SelfDestroyOnWake>();
    // An object already marked for destruction still accepts a component, and that component is
    // destroyed with it.
    auto* r = go->AddComponent<Recorder>();
    EXPECT_NE(r, nullptr);
    Engine::Step();
    EXPECT_FALSE(GameObject::IsAlive(go));
    // destroyed before its first frame ran: the step's first-frame hooks ran before the end
    EXPECT_EQ(g_Calls.back(), "destroy");
}

TEST_F(GameObjectTest, HookErrorIsLoggedAndTheEngineGoesOn) {
    LogCapture log;
    GameObject::Create("T")->AddComponent<Thrower>();
    // Made after the throwing object, so a "frame" at the end of the list shows that the error did
    // not stop the pass.
    GameObject::Create("R")->AddComponent<Recorder>();
    Engine::Step();
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("boom"), std::string::npos);
    EXPECT_EQ(g_Calls.back(), "frame");
}

TEST_F(GameObjectTest, SingleLoadKeepsOnlyObjectsMarkedToSurvive) {
    GameObject* kept = nullptr;
    // The pointer is stored so that the test can later tell the surviving object from a new one
    // with the same name.
    Engine::RegisterScene("One", [&] {
        GameObject::Create("plain");
        kept = GameObject::Create("kept");
        kept->DontDestroyOnLoad();
    });
    Engine::RegisterScene("Two", [] { GameObject::Create("two"); });
    Engine::LoadSceneNow("One", LoadSceneMode::Single);
    EXPECT_EQ(Engine::ActiveScene(), "One");
    bool loaded = false;
    // Unlike LoadSceneNow, this only queues the load: the callback has not run on return and runs
    // in the next step.
    Engine::LoadScene("Two", LoadSceneMode::Single, [&] { loaded = true; });
    EXPECT_FALSE(loaded);
    Engine::Step();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Engine::ActiveScene(), "Two");
    EXPECT_EQ(Engine::Find("plain"), nullptr);
    EXPECT_EQ(Engine::Find("kept"), kept);
    EXPECT_NE(Engine::Find("two"), nullptr);
    // An unregistered name fails at the call itself, not later in the step.
    EXPECT_THROW(Engine::LoadScene("Nope", LoadSceneMode::Single), std::runtime_error);
}
