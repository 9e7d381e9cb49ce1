// Modules: phase order, the system set, snapshot passes and misuse errors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/BaseModule.h"
#include "tarnwick/core/BaseSystem.h"
#include "tarnwick/core/Errors.h"
#include "framework/ErrorText.h"

using namespace Tarnwick::Core;
using TestSupport::ErrorOf;

namespace Game {

// One list for all systems, so the order of phases across them can be compared.
std::vector<std::string> g_Log;

// Logs every phase call as "<phase>:<name>"; hooks let a test act inside a phase.
struct Logged : BaseSystem, IAfterInitSystem, IAfterDestroySystem, ISteadyStepSystem {
    // The log shows this name and not the class, so a test can rename one object to tell it from
    // another of the same class.
    explicit Logged(std::string n) : name(std::move(n)) {}
    void Init() override {
        // Logged before the hook, so a phase whose hook throws is still on record.
        g_Log.push_back("I:" + name);
        if (onInit) onInit();
    }
    void AfterInit() override { g_Log.push_back("AI:" + name); }
    void Update() override {
        g_Log.push_back("U:" + name);
        if (onUpdate) onUpdate();
    }
    void FixedStep() override {
        g_Log.push_back("F:" + name);
        if (onFixed) onFixed();
    }
    void Destroy() override {
        g_Log.push_back("D:" + name);
        if (onDestroy) onDestroy();
    }
    void AfterDestroy() override { g_Log.push_back("AD:" + name); }
    std::string name;
    // Empty by default and tested before each call, so a system without hooks just logs.
    std::function<void()> onInit, onUpdate, onFixed, onDestroy;
};
// Separate classes are needed because a module accepts one system per exact class.
struct A : Logged {
    A() : Logged("A") {}
};
struct B : Logged {
    B() : Logged("B") {}
};
struct C : Logged {
    C() : Logged("C") {}
};
// Keeps the name "A", so its log entries look like those of an A although the module indexes it
// apart.
struct DerivedA : A {};

// Takes part in init only.
struct InitOnly : IInitSystem {
    // Without the other interfaces it gets no AfterInit, step or destroy call.
    void Init() override { g_Log.push_back("I:init-only"); }
};

// Stepped by both passes without being a BaseSystem.
struct Stepper : IUpdateSystem, ISteadyStepSystem {
    void Update() override { g_Log.push_back("U:stepper"); }
    void FixedStep() override { g_Log.push_back("F:stepper"); }
};

}  // namespace Game

using namespace Game;

namespace {

using Log = std::vector<std::string>;

class BaseModuleTest : public ::testing::Test {
protected:
    void SetUp() override { g_Log.clear(); }

    // A running module of A, B, C; the log is cleared after their init.
    void InitABC() {
        // The fixture shares ownership of these three, which allows identity checks but also keeps
        // them alive after removal. Tests about lifetime add systems by type instead.
        a = std::make_shared<A>();
        b = std::make_shared<B>();
        c = std::make_shared<C>();
        module.Init({a, b, c});
        module.Start();
        g_Log.clear();
    }

    BaseModule module;
    std::shared_ptr<A> a;
    std::shared_ptr<B> b;
    std::shared_ptr<C> c;
};

TEST_F(BaseModuleTest, InitRunsInitThenAfterInitInListOrder) {
    module.Init({std::make_shared<A>(), std::make_shared<B>(), std::make_shared<InitOnly>()});
    // All Init calls finish before the first AfterInit, so AfterInit can rely on every listed
    // system being initialised.
    EXPECT_EQ(g_Log, (Log{"I:A", "I:B", "I:init-only", "AI:A", "AI:B"}));
    EXPECT_FALSE(module.IsRunning());
}

TEST_F(BaseModuleTest, DestroyRunsBackwardsAndLeavesTheModuleRunning) {
    InitABC();
    module.Destroy();
    // Two backward passes: every Destroy is done before the first AfterDestroy.
    EXPECT_EQ(g_Log, (Log{"D:C", "D:B", "D:A", "AD:C", "AD:B", "AD:A"}));
    EXPECT_TRUE(module.IsRunning());
    g_Log.clear();
    // Destroy neither stops the module nor empties its lists, so the systems are still stepped.
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C"}));
}

TEST_F(BaseModuleTest, RestartDestroysAndInitialisesTheSameSystems) {
    InitABC();
    module.Restart();
    EXPECT_EQ(g_Log, (Log{"D:C", "D:B", "D:A", "AD:C", "AD:B", "AD:A", "I:A", "I:B", "I:C", "AI:A",
                          "AI:B", "AI:C"}));
    // The objects are reused, not made again, so state held in them carries over a restart unless
    // Init resets it.
    EXPECT_EQ(module.GetSystem<A>(), a);
    EXPECT_EQ(module.GetSystem<B>(), b);
    EXPECT_EQ(module.GetSystem<C>(), c);
    EXPECT_TRUE(module.IsRunning());
    g_Log.clear();
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C"}));
}

TEST_F(BaseModuleTest, PassesRunOnlyWhileRunning) {
    module.Init({std::make_shared<A>(), std::make_shared<Stepper>(), std::make_shared<InitOnly>()});
    g_Log.clear();
    module.Update();
    module.FixedStep();
    EXPECT_TRUE(g_Log.empty()) << "never started";
    module.Start();
    module.Update();
    module.FixedStep();
    // InitOnly is in the module but has no step interface, so it appears in neither pass.
    EXPECT_EQ(g_Log, (Log{"U:A", "U:stepper", "F:A", "F:stepper"}));
    g_Log.clear();
    module.Pause();
    module.Update();
    module.FixedStep();
    EXPECT_TRUE(g_Log.empty()) << "paused";
    module.Resume();
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:stepper"}));
}

TEST_F(BaseModuleTest, OneSystemPerExactClass) {
    InitABC();
    // Adding an object and adding by type report a duplicate with different texts.
    EXPECT_EQ(ErrorOf([&] { module.AddSystem(std::make_shared<A>()); }),
              "Duplicate system detect: Game.A");
    EXPECT_EQ(ErrorOf([&] { module.AddSystem<B>(); }), "Duplicate add system: Game.B");
    EXPECT_TRUE(g_Log.empty()) << "nothing initialised";
    EXPECT_EQ(module.GetSystem<A>(), a);

    // Lookups use the exact class: neither a base nor a derived class finds it.
    module.AddSystem<DerivedA>();
    EXPECT_EQ(module.GetSystem<A>(), a);
    EXPECT_NE(module.GetSystem<DerivedA>(), nullptr);
    // Logged is a base of systems that are present, but no system is of exactly that class.
    EXPECT_EQ(module.GetSystem<Logged>(), nullptr);
    EXPECT_EQ(module.GetSystem<BaseSystem>(), nullptr);
}

TEST_F(BaseModuleTest, InitWithADuplicateIndexesThoseBeforeItAndRunsNoInit) {
    InitABC();
    auto b2 = std::make_shared<B>();
    auto fresh = std::make_shared<Stepper>();
    // The list is indexed from the front: fresh and b go in, b2 stops the walk, and a is not
    // reached. The index was started afresh, so the earlier entry for A is gone too.
    EXPECT_EQ(ErrorOf([&] { module.Init({fresh, b, b2, a}); }), "Duplicate system detect: Game.B");
    EXPECT_TRUE(g_Log.empty());
    EXPECT_NE(module.GetSystem<Stepper>(), nullptr);
    EXPECT_EQ(module.GetSystem<B>(), b);
    EXPECT_EQ(module.GetSystem<A>(), nullptr) << "after the duplicate: not indexed";
    // Index and phase lists now disagree: Stepper can be looked up but is not stepped, while A is
    // stepped but cannot be looked up.
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C"})) << "the previous phase lists stay";
}

TEST_F(BaseModuleTest, RemovalErrorsNameTheClass) {
    InitABC();
    // Removing by type and removing by object also differ in their message.
    EXPECT_EQ(ErrorOf([&] { module.RemoveSystem<Stepper>(); }),
              "Try to remove no register system: Game.Stepper");
    EXPECT_EQ(ErrorOf([&] { module.RemoveSystem(std::make_shared<InitOnly>()); }),
              "System not found: Game.InitOnly");
    EXPECT_THROW(module.AddSystem(nullptr), ArgumentNullError);
    EXPECT_THROW(module.Init({a, nullptr}), ArgumentNullError);
    EXPECT_EQ(module.GetSystem<A>(), a) << "a null entry changes nothing";
}

TEST_F(BaseModuleTest, AddAndRemoveRunTheirPhasesAtOnce) {
    // Adding runs both init phases before it returns, whether or not the module has been started.
    module.AddSystem<A>();
    EXPECT_EQ(g_Log, (Log{"I:A", "AI:A"})) << "not running: still initialised";
    g_Log.clear();
    module.RemoveSystem<A>();
    EXPECT_EQ(g_Log, (Log{"D:A", "AD:A"}));
    EXPECT_EQ(module.GetSystem<A>(), nullptr);
    module.Start();
    g_Log.clear();
    module.Update();
    EXPECT_TRUE(g_Log.empty());
}

TEST_F(BaseModuleTest, SecondInitReplacesWithoutDestroying) {
    InitABC();
    auto a2 = std::make_shared<A>();
    a2->name = "A2";
    module.Init({a2, std::make_shared<Stepper>()});
    // The log holds no Destroy entries: the replaced A, B and C are dropped without being told.
    EXPECT_EQ(g_Log, (Log{"I:A2", "AI:A2"}));
    EXPECT_EQ(module.GetSystem<B>(), nullptr);
    EXPECT_EQ(module.GetSystem<A>(), a2);
    g_Log.clear();
    module.Update();
    module.Destroy();
    // Stepper has no destroy phase, so it shows up in the update only.
    EXPECT_EQ(g_Log, (Log{"U:A2", "U:stepper", "D:A2", "AD:A2"}));
}

TEST_F(BaseModuleTest, SystemRemovedDuringUpdateIsStillSteppedInThatPass) {
    module.AddSystem<A>();
    module.AddSystem<B>();
    module.AddSystem<C>();  // owned by the module alone
    module.Start();
    // C is removed while A is being stepped. The module was its owner, so the running pass must
    // hold its own reference for the later "U:C" to be valid.
    module.GetSystem<A>()->onUpdate = [&] { module.RemoveSystem<C>(); };
    g_Log.clear();
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "D:C", "AD:C", "U:B", "U:C"}));
    g_Log.clear();
    // A second removal of C would be an error, as it is no longer registered.
    module.GetSystem<A>()->onUpdate = nullptr;
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B"}));
}

TEST_F(BaseModuleTest, SystemAddedDuringUpdateIsSteppedFromTheNextPass) {
    InitABC();
    b->onUpdate = [&] {
        b->onUpdate = nullptr;
        module.AddSystem<Stepper>();
    };
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C"}));
    g_Log.clear();
    // The new system joins at the end of the order.
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C", "U:stepper"}));
}

TEST_F(BaseModuleTest, FixedStepUsesItsOwnSnapshot) {
    InitABC();
    a->onFixed = [&] {
        a->onFixed = nullptr;
        module.RemoveSystem<B>();
        module.Update();  // another phase may run inside a step
    };
    module.FixedStep();
    // B is still stepped after its removal because the fixed pass goes by the list taken at its
    // start. The Update inside it takes a new list, which no longer has B.
    EXPECT_EQ(g_Log, (Log{"F:A", "D:B", "AD:B", "U:A", "U:C", "F:B", "F:C"}));
}

TEST_F(BaseModuleTest, InitDuringUpdateKeepsReplacedSystemsAliveForThePass) {
    module.AddSystem<A>();
    module.AddSystem<B>();
    module.Start();
    // Replaces A while A's own hook is running, so the pass has to keep A alive as well as B.
    module.GetSystem<A>()->onUpdate = [&] { module.Init({std::make_shared<C>()}); };
    g_Log.clear();
    module.Update();  // B is owned by the snapshot's pass only now
    // C is initialised in the middle of the pass but gets its first update in the next one.
    EXPECT_EQ(g_Log, (Log{"U:A", "I:C", "AI:C", "U:B"}));
    g_Log.clear();
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:C"}));
}

TEST_F(BaseModuleTest, ErrorInAStepEndsThePassCleanly) {
    InitABC();
    b->onUpdate = [&] {
        b->onUpdate = nullptr;
        throw Error("step failed");
    };
    EXPECT_EQ(ErrorOf([&] { module.Update(); }), "step failed");
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B"}));
    g_Log.clear();
    // The thrown error must not leave the pass marked as running, or this call would be refused as
    // nested.
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C"}));
}

TEST_F(BaseModuleTest, NestedPassOfOnePhaseIsAnError) {
    InitABC();
    std::string updateError, fixedError;
    // The error is caught inside the hook, so the outer pass goes on to B and C.
    a->onUpdate = [&] { updateError = ErrorOf([&] { module.Update(); }); };
    a->onFixed = [&] { fixedError = ErrorOf([&] { module.FixedStep(); }); };
    module.Update();
    module.FixedStep();
    EXPECT_EQ(updateError, "Nested Update pass");
    EXPECT_EQ(fixedError, "Nested FixedStep pass");
    // Every system is stepped once: the nested call fails before stepping anything.
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C", "F:A", "F:B", "F:C"}));
}

TEST_F(BaseModuleTest, RemovingDuringDestroyIsAnIndexError) {
    InitABC();
    c->onDestroy = [&] {
        c->onDestroy = nullptr;
        module.RemoveSystem<A>();
    };
    // Positions 2, 1, 0 of the list as it is at each step: C, then C and B of [B, C]; the
    // second pass starts at position 2 of a list of two.
    EXPECT_THROW(module.Destroy(), IndexOutOfRangeError);
    // "AD:A" comes from the removal itself. The module's own AfterDestroy pass throws at its first
    // position, so neither B nor C gets that call.
    EXPECT_EQ(g_Log, (Log{"D:C", "D:A", "AD:A", "D:C", "D:B"}));
}

TEST_F(BaseModuleTest, ErrorFromInitLeavesThePhaseListsAsBefore) {
    InitABC();
    auto b2 = std::make_shared<B>();
    b2->onInit = [] { throw Error("init failed"); };
    auto c2 = std::make_shared<C>();
    EXPECT_EQ(ErrorOf([&] { module.Init({b2, c2}); }), "init failed");
    EXPECT_EQ(g_Log, (Log{"I:B"}));
    // Indexing is done for the whole list before the first Init, so c2 can be found although its
    // Init never ran.
    EXPECT_EQ(module.GetSystem<C>(), c2) << "listed and indexed";
    g_Log.clear();
    module.Update();
    EXPECT_EQ(g_Log, (Log{"U:A", "U:B", "U:C"})) << "old phase lists";
}

}  // namespace
