// Single-instance components: claiming and refusing the slot, the accessor that makes the
// instance, the liveness test, the release line, and a persistent instance across scene loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/scene/PersistentSingleton.h"
#include "tarnwick/scene/Singleton.h"
#include "support/EngineFixture.h"

using namespace Platform::Engine;
using Tarnwick::Engine::PersistentSingleton;
using Tarnwick::Engine::Singleton;

namespace Game::Scene {

// Entries are in claim order. The vector outlives a single test, so SetUp empties it.
std::vector<bool> g_HudClaims;  // what each Hud's ClaimInstance returned
int g_ProbesDestroyed = 0;

// Passes the claim through unchanged and only records it, so the tests can see a refusal that
// AddComponent does not report.
class Hud : public Singleton<Hud> {
protected:
    bool ClaimInstance() override {
        bool claimed = Singleton::ClaimInstance();
        g_HudClaims.push_back(claimed);
        return claimed;
    }
};

class Radar : public Singleton<Radar> {};

class Session : public PersistentSingleton<Session> {};

// Another component on the same scene object.
struct Probe : Behaviour {
    void OnDestroyed() override { ++g_ProbesDestroyed; }
};

}  // namespace Game::Scene

using namespace Game::Scene;

namespace {

class SingletonTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_HudClaims.clear();
        g_ProbesDestroyed = 0;
        log = std::make_unique<LogCapture>();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        log.reset();
    }
    static std::size_t ObjectCount() { return Engine::Objects().size(); }

    std::unique_ptr<LogCapture> log;
};

}  // namespace

TEST_F(SingletonTest, SecondInstanceLosesItsWholeSceneObjectWithoutALogLine) {
    GameObject* first = GameObject::Create("First");
    Hud* kept = first->AddComponent<Hud>();
    GameObject* second = GameObject::Create("Second");
    second->AddComponent<Probe>();
    second->AddComponent<Hud>();
    // Both claims are decided inside AddComponent, before any frame step has run.
    EXPECT_EQ(g_HudClaims, (std::vector<bool>{true, false}));
    EXPECT_EQ(Hud::I(), kept);

    Engine::Step();  // the refused object goes at the end of the step
    EXPECT_FALSE(GameObject::IsAlive(second));
    EXPECT_EQ(g_ProbesDestroyed, 1) << "every component of the refused object goes";
    EXPECT_TRUE(GameObject::IsAlive(first));
    EXPECT_EQ(Hud::I(), kept);
    // A refused instance was not the holder of the slot, so its end writes no "Destroyed" line.
    EXPECT_TRUE(log->Infos().empty());
}

TEST_F(SingletonTest, AccessorMakesOneInstanceNamedAfterTheSimpleClassName) {
    ASSERT_EQ(ObjectCount(), 0u);
    Hud* made = Hud::I();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(ObjectCount(), 1u);
    // The name is the class name without its namespaces, Hud and not Game::Scene::Hud.
    EXPECT_EQ(made->gameObject()->Name(), "Hud");
    EXPECT_EQ(made->gameObject()->Components().size(), 1u);
    EXPECT_EQ(made->gameObject()->GetComponent<Hud>(), made);
    // The second access finds the slot filled, so the object count stays at one.
    EXPECT_EQ(Hud::I(), made);
    EXPECT_EQ(ObjectCount(), 1u);
}

TEST_F(SingletonTest, IsExistFollowsTheEnginesLivenessAndNeverCreates) {
    // Asked before the first I(), which would itself create the instance.
    EXPECT_FALSE(Hud::IsExist());
    EXPECT_EQ(ObjectCount(), 0u);
    GameObject* object = Hud::I()->gameObject();
    EXPECT_TRUE(Hud::IsExist());
    GameObject::Destroy(object);
    EXPECT_TRUE(Hud::IsExist()) << "destruction is deferred to the end of the step";
    Engine::Step();
    EXPECT_FALSE(Hud::IsExist());
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(SingletonTest, DestroyingTheInstanceLogsOneLineAndTheNextAccessMakesANewOne) {
    GameObject* object = Hud::I()->gameObject();
    // Renamed so that the log line shows which name it uses: the object's current one, not the
    // class name.
    object->SetName("Main HUD");
    GameObject::Handle oldObject(object);
    GameObject::DestroyImmediate(object);
    EXPECT_EQ(log->Infos(), (std::vector<std::string>{"Main HUD Destroyed"}));
    EXPECT_FALSE(Hud::IsExist());

    Hud* next = Hud::I();
    ASSERT_NE(next, nullptr);
    // The old object is judged by its handle. Comparing addresses would prove nothing, since a new
    // object may be placed where the old one was.
    EXPECT_FALSE(oldObject);
    EXPECT_TRUE(GameObject::IsAlive(next->gameObject()));
    // Making the replacement adds no line of its own.
    EXPECT_EQ(log->Infos().size(), 1u);
}

TEST_F(SingletonTest, EachClassHasItsOwnSlot) {
    Hud* hud = Hud::I();
    EXPECT_FALSE(Radar::IsExist());
    Radar* radar = Radar::I();
    // The classes are unrelated, so their pointers can be compared only as void pointers.
    EXPECT_NE(static_cast<void*>(radar), static_cast<void*>(hud));
    EXPECT_EQ(ObjectCount(), 2u);
    GameObject::DestroyImmediate(radar->gameObject());
    // Destroying one instance must leave the other class's slot filled.
    EXPECT_TRUE(Hud::IsExist());
    EXPECT_FALSE(Radar::IsExist());
}

TEST_F(SingletonTest, PersistentInstanceKeepsItsSlotAcrossSingleModeSceneLoads) {
    Engine::RegisterScene("Menu", [] { GameObject::Create("Hud")->AddComponent<Hud>(); });
    Engine::RegisterScene("Town", [] {
        GameObject* local = GameObject::Create("Town Session");
        // The probe reveals whether the whole scene object goes when its Session is refused.
        local->AddComponent<Probe>();
        local->AddComponent<Session>();
    });
    Engine::LoadSceneNow("Menu", LoadSceneMode::Single);
    // Made by the accessor while Menu is open, so it already holds the slot when Town brings a
    // Session of its own.
    Session* session = Session::I();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->gameObject()->IsKeptAcrossLoads());
    ASSERT_TRUE(Hud::IsExist());

    Engine::LoadSceneNow("Town", LoadSceneMode::Single);
    // The refused Session's object is removed at the end of a step, so the checks need this one.
    Engine::Step();
    EXPECT_EQ(Session::I(), session);
    EXPECT_TRUE(GameObject::IsAlive(session->gameObject()));
    EXPECT_EQ(g_ProbesDestroyed, 1) << "the Town's own Session lost its scene object";
    EXPECT_EQ(Engine::Find("Town Session"), nullptr);
    EXPECT_FALSE(Hud::IsExist()) << "a plain single instance goes with its scene";
    // One line only: the persistent Session was kept, and Town's refused one ends without a line.
    EXPECT_EQ(log->Infos(), (std::vector<std::string>{"Hud Destroyed"}));

    Engine::LoadScene("Menu", LoadSceneMode::Single);
    // Unlike LoadSceneNow, the load takes effect during this step. It brings a new Hud, while the
    // Session is still the first one.
    Engine::Step();
    EXPECT_EQ(Session::I(), session);
    EXPECT_TRUE(Hud::IsExist());
    EXPECT_EQ(log->Infos(), (std::vector<std::string>{"Hud Destroyed"}));
}
