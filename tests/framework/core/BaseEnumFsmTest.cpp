// The enumeration-keyed machine and its builders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/BaseEnumFsm.h"
#include "tarnwick/core/DefaultEnumFsmBuilder.h"
#include "tarnwick/core/Errors.h"
#include "framework/ErrorText.h"

using namespace Tarnwick::Core;
using TestSupport::ErrorOf;

namespace Game {
// Drives a state machine keyed by enumeration values, both directly and through its builders,
// mostly by comparing a log that the state callbacks fill. Registering a state runs its init at
// once, SetState leaves the old state and enters the new one, and Destroy leaves the current state
// before destroying the registered ones. The log therefore shows order as well as number of calls.
// Mode and Weather share numbers on purpose, and only Mode has a name table, which decides how an
// id appears in error messages.
enum class Mode { Idle = 1, Run = 2, Jump = 3 };
constexpr EnumMember kModeNames[] = {{1, "Idle"}, {2, "Run"}, {3, "Jump"}};
// The parameter is unnamed because only its type counts: it selects this overload for Mode. The
// span refers to a constant at namespace scope, so it stays valid after the return.
constexpr std::span<const EnumMember> EnumMembers(Mode) {
    return kModeNames;
}
enum class Weather { Sun = 1, Rain = 2 };  // shares numbers with Mode, has no name table
}  // namespace Game

using namespace Game;

namespace {

using Log = std::vector<std::string>;

// The machine starts with no states and an empty log for each test.
class BaseEnumFsmTest : public ::testing::Test {
protected:
    // A state that logs "<hook>:<tag>" for each of its operations.
    std::shared_ptr<IEnumFsmState> Logged(const std::string& tag) {
        // The callbacks run long after this function has returned, so each holds its own copy of
        // `tag`; through `this` they write to the fixture's log.
        DefaultEnumFsmStateBuilder b;
        b.Init([this, tag] { log.push_back("init:" + tag); })
            .Enter([this, tag] { log.push_back("enter:" + tag); })
            .Leave([this, tag] { log.push_back("leave:" + tag); })
            .Update([this, tag] { log.push_back("update:" + tag); })
            .Destroy([this, tag] { log.push_back("destroy:" + tag); });
        return b.Build();
    }

    BaseEnumFsm fsm;
    Log log;
};

TEST_F(BaseEnumFsmTest, AddStateCreatesAndInitialisesWithoutEntering) {
    auto idle = Logged("idle");
    fsm.AddState(Mode::Idle, idle);
    EXPECT_EQ(log, (Log{"init:idle"}));
    // Registering a state does not make it current; that takes a SetState.
    EXPECT_EQ(fsm.CurState(), nullptr);
    EXPECT_TRUE(fsm.CurStateEnum().IsEmpty());
    fsm.Update();
    EXPECT_EQ(log.size(), 1u) << "no current state: Update does nothing";
    EXPECT_TRUE(fsm.Name().empty());
}

TEST_F(BaseEnumFsmTest, IdsOfTwoEnumerationsWithOneNumberAreDifferent) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    fsm.AddState(Weather::Sun, Logged("sun"));  // number 1 as well
    // A registered id is not yet a current one, so this is false before the first SetState.
    EXPECT_FALSE(fsm.IsState(Mode::Idle)) << "nothing current";
    fsm.SetState(Weather::Sun);
    EXPECT_TRUE(fsm.IsState(Weather::Sun));
    EXPECT_FALSE(fsm.IsState(Mode::Idle));
    fsm.SetState(Mode::Idle);
    EXPECT_TRUE(fsm.IsState(Mode::Idle));
    // A key built by hand from the same type and number equals the one made from the enumerator.
    EXPECT_TRUE(fsm.IsState(EnumKey(static_cast<Mode>(1))));
    EXPECT_TRUE(fsm.CurStateEnum().Is<Mode>());
    // An empty key matches no state, even though one is current here.
    EXPECT_FALSE(fsm.IsState(EnumKey()));
    EXPECT_EQ(log, (Log{"init:idle", "init:sun", "enter:sun", "leave:sun", "enter:idle"}));
}

TEST_F(BaseEnumFsmTest, SwitchLeavesThenEnters) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    fsm.AddState(Mode::Run, Logged("run"));
    // Drops the two init entries, so the expected list starts with the first switch.
    log.clear();
    fsm.SetState(Mode::Idle);
    fsm.Update();
    fsm.SetState(Mode::Run);
    fsm.SetState(Mode::Jump);  // not registered: nothing
    fsm.SetState(Mode::Idle);  // entered again: states stay registered
    EXPECT_EQ(log, (Log{"enter:idle", "update:idle", "leave:idle", "enter:run", "leave:run",
                        "enter:idle"}));
    EXPECT_TRUE(fsm.IsState(Mode::Idle));
}

TEST_F(BaseEnumFsmTest, MissingIdOrStateIsANullError) {
    EXPECT_THROW(fsm.AddState(EnumKey(), Logged("x")), ArgumentNullError);
    // A null state is refused in the same way as an empty id.
    EXPECT_THROW(fsm.AddState(Mode::Idle, nullptr), ArgumentNullError);
    EXPECT_THROW(fsm.SetState(EnumKey()), ArgumentNullError);
    EXPECT_TRUE(log.empty());
    // This would throw for a duplicate id if the refused call with the null state had kept
    // Mode::Idle.
    fsm.AddState(Mode::Idle, Logged("idle"));  // nothing was registered before
}

TEST_F(BaseEnumFsmTest, DuplicateIdIsRefusedBeforeCreate) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    log.clear();
    // Logged only builds the state; "init:again" would appear only if the machine had taken it
    // before checking the id.
    EXPECT_THROW(fsm.AddState(Mode::Idle, Logged("again")), ArgumentError);
    EXPECT_TRUE(log.empty()) << "the refused state is neither created nor initialised";
}

TEST_F(BaseEnumFsmTest, DuplicateSetStateNamesTheStateClass) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    fsm.SetState(Mode::Idle);
    log.clear();
    // Switching to the state that is already current is an error, not a no-op, and the message
    // names the state's class instead of its id.
    EXPECT_EQ(ErrorOf([&] { fsm.SetState(Mode::Idle); }),
              "Duplicate set state: Tarnwick.Core.BaseEnumFsmState");
    EXPECT_TRUE(log.empty()) << "neither left nor entered";
}

// The duplicate check compares the state objects, not the ids: Run is another id, but it leads to
// the same object as Idle, so the switch is refused. Registration works per id, so init and
// destroy run twice, while leave runs once for the current state.
TEST_F(BaseEnumFsmTest, OneStateUnderTwoIds) {
    auto shared = Logged("shared");
    fsm.AddState(Mode::Idle, shared);
    fsm.AddState(Mode::Run, shared);
    fsm.SetState(Mode::Idle);
    EXPECT_EQ(ErrorOf([&] { fsm.SetState(Mode::Run); }),
              "Duplicate set state: Tarnwick.Core.BaseEnumFsmState");
    EXPECT_TRUE(fsm.IsState(Mode::Idle));
    fsm.Destroy();
    EXPECT_EQ(log, (Log{"init:shared", "init:shared", "enter:shared", "leave:shared",
                        "destroy:shared", "destroy:shared"}));
}

// Run is already current when its enter callback runs, so the nested SetState is an ordinary
// switch: it leaves Run and enters Jump before the outer SetState returns. Inside the callback
// builder.Build() gives back the same machine, which is why the builder is captured by reference
// and must still exist then.
TEST_F(BaseEnumFsmTest, EnterMayMoveTheMachineOnAtOnce) {
    DefaultEnumFsmBuilder builder;
    builder.Enter(Mode::Idle, [&] { log.push_back("enter:idle"); })
        .State(Mode::Run,
               [&](DefaultEnumFsmStateBuilder& s) {
                   s.Enter([&] {
                        log.push_back("enter:run");
                        builder.Build()->SetState(Mode::Jump);
                    }).Leave([&] { log.push_back("leave:run"); });
               })
        .Enter(Mode::Jump, [&] { log.push_back("enter:jump"); });
    auto machine = builder.Build();
    machine->SetState(Mode::Run);
    EXPECT_TRUE(machine->IsState(Mode::Jump));
    EXPECT_EQ(log, (Log{"enter:run", "leave:run", "enter:jump"}));
}

// While a leave callback runs, the machine refuses another switch. The callback catches that error
// itself, so the outer switch goes on and ends in Run, and Jump is never entered.
TEST_F(BaseEnumFsmTest, SwitchFromLeaveIsBlocked) {
    std::string blocked;
    DefaultEnumFsmBuilder builder;
    builder
        .State(
            Mode::Idle,
            [&](DefaultEnumFsmStateBuilder& s) {
                s.Leave([&] { blocked = ErrorOf([&] { builder.Build()->SetState(Mode::Jump); }); });
            })
        .Enter(Mode::Run, [&] { log.push_back("enter:run"); })
        .Enter(Mode::Jump, [&] { log.push_back("enter:jump"); });
    auto machine = builder.Build();
    machine->SetState(Mode::Idle);
    machine->SetState(Mode::Run);  // the leave callback caught the error
    // The name comes from Mode's table; compare the next test, where the id has none.
    EXPECT_EQ(blocked, "Blocked change state: Jump");
    EXPECT_TRUE(machine->IsState(Mode::Run));
    EXPECT_EQ(log, (Log{"enter:run"}));
}

TEST_F(BaseEnumFsmTest, BlockedErrorReachesTheCallerAndTheMachineRecovers) {
    // Lets only the first leave attempt a switch, so the same state can be left normally
    // afterwards.
    bool switchInLeave = true;
    DefaultEnumFsmBuilder builder;
    builder.State(Mode::Idle, [&](DefaultEnumFsmStateBuilder& s) {
        s.Leave([&] {
            log.push_back("leave:idle");
            if (switchInLeave) {
                switchInLeave = false;
                builder.Build()->SetState(Weather::Rain);  // the error passes through
            }
        });
    });
    builder.Enter(Mode::Run, [&] { log.push_back("enter:run"); });
    builder.Enter(Weather::Rain, [&] { log.push_back("enter:rain"); });
    auto machine = builder.Build();
    machine->SetState(Mode::Idle);
    // The error thrown inside the leave callback passes through the outer SetState, which stops
    // before Run becomes current.
    EXPECT_EQ(ErrorOf([&] { machine->SetState(Mode::Run); }), "Blocked change state: 2")
        << "an id without a member name is written as its number";
    EXPECT_TRUE(machine->IsState(Mode::Idle)) << "the old state stays current";
    machine->SetState(Mode::Run);
    EXPECT_TRUE(machine->IsState(Mode::Run)) << "the blocked flag was cleared";
    // Idle is left twice, once in the failed switch and once in the good one. Run is entered once
    // and Rain not at all.
    EXPECT_EQ(log, (Log{"leave:idle", "leave:idle", "enter:run"}));
}

TEST_F(BaseEnumFsmTest, FailingEnterLeavesTheTargetCurrent) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    // Uses the state class directly, whose actions can be set one by one, to get an enter that
    // throws.
    auto bad = std::make_shared<BaseEnumFsmState>();
    bad->SetEnterAction([] { throw Error("enter failed"); });
    fsm.AddState(Mode::Run, bad);
    fsm.SetState(Mode::Idle);
    EXPECT_EQ(ErrorOf([&] { fsm.SetState(Mode::Run); }), "enter failed");
    // The target becomes current before its enter runs, and the error does not undo that; the old
    // state has already been left.
    EXPECT_TRUE(fsm.IsState(Mode::Run));
    EXPECT_EQ(fsm.CurState(), bad);
}

TEST_F(BaseEnumFsmTest, DestroyLeavesDestroysAndForgets) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    fsm.AddState(Mode::Run, Logged("run"));
    fsm.SetState(Mode::Run);
    log.clear();
    fsm.Destroy();
    // Only the current state is left; after that the states are destroyed in the order they were
    // registered.
    EXPECT_EQ(log, (Log{"leave:run", "destroy:idle", "destroy:run"}));
    EXPECT_EQ(fsm.CurState(), nullptr);
    EXPECT_TRUE(fsm.CurStateEnum().IsEmpty());
    EXPECT_FALSE(fsm.IsState(Mode::Run));
    log.clear();
    // An id that is no longer registered is ignored without an error.
    fsm.SetState(Mode::Run);
    EXPECT_TRUE(log.empty()) << "old ids are gone";
    fsm.AddState(Mode::Run, Logged("run2"));  // and may be registered again
    fsm.SetState(Mode::Run);
    EXPECT_EQ(log, (Log{"init:run2", "enter:run2"}));
}

TEST_F(BaseEnumFsmTest, DestroyWithNothingCurrentOnlyDestroys) {
    fsm.AddState(Mode::Idle, Logged("idle"));
    log.clear();
    // With no current state there is nothing to leave, so no leave entry comes first.
    fsm.Destroy();
    EXPECT_EQ(log, (Log{"destroy:idle"}));
}

TEST_F(BaseEnumFsmTest, FailingDestroyStopsThePassWithEverythingInPlace) {
    auto bad = std::make_shared<BaseEnumFsmState>();
    bad->SetDestroyAction([] { throw Error("destroy failed"); });
    // Registered first, so its destroy fails before Run's turn comes.
    fsm.AddState(Mode::Idle, bad);
    fsm.AddState(Mode::Run, Logged("run"));
    fsm.SetState(Mode::Run);
    log.clear();
    EXPECT_EQ(ErrorOf([&] { fsm.Destroy(); }), "destroy failed");
    // Run was left before the failure, but "destroy:run" is missing: the error ended the pass.
    EXPECT_EQ(log, (Log{"leave:run"}));
    // States and current id are forgotten only after a complete pass, so Run is still current
    // although its leave has run.
    EXPECT_TRUE(fsm.IsState(Mode::Run));
    EXPECT_THROW(fsm.AddState(Mode::Idle, Logged("x")), ArgumentError) << "still registered";
}

TEST_F(BaseEnumFsmTest, StateStoresItsMachine) {
    // Makes the inherited machine pointer readable from outside, to show that registering a state
    // hands it the machine.
    struct Probe : BaseEnumFsmState {
        IEnumFsm* Machine() const { return StateMachine; }
    };
    auto probe = std::make_shared<Probe>();
    fsm.AddState(Mode::Idle, probe);
    EXPECT_EQ(probe->Machine(), &fsm);
}

TEST(DefaultEnumFsmBuilder, InitRunsDuringTheBuilderCall) {
    Log log;
    DefaultEnumFsmBuilder builder;
    int owner = 0;
    // The log is checked before Build is called: the builder registers each state on its machine
    // straight away, and registering runs init.
    builder.Owner(&owner).Init(Mode::Idle, [&] { log.push_back("init"); });
    EXPECT_EQ(log, (Log{"init"}));
    auto machine = builder.Build();
    // The machine returns the very pointer given to the builder, not a copy of the object.
    EXPECT_EQ(machine->Owner(), &owner);
    EXPECT_EQ(machine->CurState(), nullptr) << "the builder enters nothing";
    EXPECT_EQ(builder.Build(), machine) << "the same machine at every call";
    builder.Enter(Mode::Run, [] {});  // later calls still register on it
    machine->SetState(Mode::Run);
    EXPECT_TRUE(machine->IsState(Mode::Run));
}

TEST(DefaultEnumFsmBuilder, EachCallAddsASeparateState) {
    Log log;
    DefaultEnumFsmBuilder builder;
    builder.Enter(Mode::Idle, [&] { log.push_back("a"); });
    // Update would register a second state under the same id, so it is refused as a duplicate and
    // not merged into the one made by Enter.
    EXPECT_THROW(builder.Update(Mode::Idle, [&] { log.push_back("b"); }), ArgumentError);

    // One state with both callbacks: the five-callback form, or a state action.
    builder.State(
        Mode::Run, [&] { log.push_back("enter"); }, {}, {}, {}, [&] { log.push_back("update"); });
    builder.State(Mode::Jump, [&](DefaultEnumFsmStateBuilder& s) {
        s.Enter([&] { log.push_back("jump-enter"); }).Update([&] { log.push_back("jump-update"); });
    });
    auto machine = builder.Build();
    machine->SetState(Mode::Run);
    machine->Update();
    machine->SetState(Mode::Jump);
    machine->Update();
    EXPECT_EQ(log, (Log{"enter", "update", "jump-enter", "jump-update"}));
    // A state action without a function is a null argument, unlike an empty callback, which is
    // allowed.
    EXPECT_THROW(builder.State(Weather::Sun, DefaultEnumFsmBuilder::StateAction{}),
                 ArgumentNullError);
}

TEST(DefaultEnumFsmBuilder, FiveCallbacksInParameterOrder) {
    Log log;
    DefaultEnumFsmBuilder builder;
    // `s` is copied because it is a parameter and gone by the time the callback runs; the log
    // lives in the test and is taken by reference.
    auto add = [&](const char* s) { return [&log, s] { log.push_back(s); }; };
    // The parameters are enter, leave, init, destroy, update, which is not the order in which they
    // run. Each logs its own name, so two swapped parameters would show up in the expected list.
    builder.State(Mode::Idle, add("enter"), add("leave"), add("init"), add("destroy"),
                  add("update"));
    // An empty enter callback is accepted. This state logs nothing, so the "destroy" at the end
    // comes from Idle alone.
    builder.Enter(Mode::Run, {});
    auto machine = builder.Build();
    machine->SetState(Mode::Idle);
    machine->Update();
    machine->SetState(Mode::Run);
    machine->Destroy();
    EXPECT_EQ(log, (Log{"init", "enter", "update", "leave", "destroy"}));
}

TEST(DefaultEnumFsmStateBuilder, SettersReplaceAndBuildIsStable) {
    Log log;
    DefaultEnumFsmStateBuilder b;
    // Setting the same callback again replaces the earlier one; they are not chained.
    b.Enter([&] { log.push_back("first"); }).Enter([&] { log.push_back("second"); });
    auto state = b.Build();
    EXPECT_EQ(b.Build(), state);
    // The state is called directly here, without a machine.
    state->Enter();
    state->Leave();  // empty: nothing
    EXPECT_EQ(log, (Log{"second"}));
}

}  // namespace
