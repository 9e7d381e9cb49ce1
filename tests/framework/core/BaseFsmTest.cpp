// The type-keyed state machine: hook order, keep versus destroy, changes from inside a change,
// the change lock, misuse errors and what each failing hook leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "tarnwick/core/BaseFsm.h"
#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/core/Errors.h"

using namespace Tarnwick::Core;

namespace Game::Flow {

// Shared by every state object whichever machine it belongs to, so one list shows the order of
// hooks across states. Entries pile up until taken, so an expectation covers everything logged
// since the last TakeLog.
std::vector<std::string> g_Log;  // "A.Create", "B.Enter", ...
// Raised in the RecordedState constructor and lowered in its destructor. It shows real object
// lifetime, which the Destroy hook does not: a state can be destroyed in the machine's sense and
// still exist.
int g_Alive = 0;                 // state objects that exist

// Declared ahead because the function type stored in g_Script names it before the class is
// defined.
class RecordedState;
// What a state does in a hook, keyed "A.Init".
std::map<std::string, std::function<void(RecordedState&)>> g_Script;

class RecordedState : public BaseFsmState {
public:
    RecordedState() { ++g_Alive; }
    ~RecordedState() override { --g_Alive; }

    void Create(IFsm* machine) override {
        // The base call comes first so that a script on a Create hook already has a machine;
        // B.Create calling Go<C>() depends on it.
        BaseFsmState::Create(machine);
        Hook("Create");
    }
    void Init() override { Hook("Init"); }
    void Destroy() override { Hook("Destroy"); }
    void Enter() override {
        // Counted before the hook runs, so an Enter whose script throws or changes state has still
        // been counted.
        ++enters;
        Hook("Enter");
    }
    void Leave() override { Hook("Leave"); }
    void Update() override { Hook("Update"); }

    // Makes the inherited SetState reachable from scripts, which are lambdas outside the class.
    // The request goes through the state's own machine pointer, so without a machine it ends in
    // NullReferenceError.
    template <class T>
    void Go() {
        SetState<T>();
    }
    // Null until Create has handed over a machine.
    IFsm* Machine() const { return StateMachine(); }

    int enters = 0;
    std::string note;

private:
    // Builds the key from the object's runtime class, so a B being entered gives "B.Enter"
    // although the code sits in the base. The name is logged before the script runs, so a hook
    // that throws still appears in the log. Nothing of the object is touched after the script
    // returns, since the script may have changed the state.
    void Hook(const char* hook) {
        std::string name = TypeOfObject(*this).Name() + "." + hook;
        g_Log.push_back(name);
        if (auto it = g_Script.find(name); it != g_Script.end()) it->second(*this);
    }
};

// A, B and C differ in nothing but their type, which is what the machine tells states apart by.
struct A : RecordedState {};
struct B : RecordedState {};
struct C : RecordedState {};
// Is an A to the language but a class of its own to the machine's type key.
struct SubA : A {};
struct AbstractState : RecordedState {
    // The pure virtual keeps the class from being instantiated while it still counts as a state
    // class.
    virtual void Missing() = 0;
};
struct NeedsArgument : RecordedState {
    // Declaring this constructor removes the implicit default one, so the machine has no way to
    // make the object itself.
    explicit NeedsArgument(int) {}
};
struct NotAState {};

}  // namespace Game::Flow

using namespace Game::Flow;

namespace {

// A machine whose keep switch the test sets, with its map and lock in view.
class ProbeFsm : public BaseFsm {
public:
    // Read through the override on every query, so a test can flip it even while a change is under
    // way. False means a left state is destroyed.
    bool keep = false;
    bool IsKeepStateWhenLeave() const override { return keep; }
    bool Locked() const { return m_IsBlockedChangeStage; }
    // Gives null for a class that is not in the map. The result shares ownership, so keeping it
    // around would prolong the state's life and upset the g_Alive checks.
    std::shared_ptr<IFsmState> Registered(const Type& type) const {
        auto it = m_States.find(type);
        return it == m_States.end() ? nullptr : it->second;
    }
    std::size_t RegisteredCount() const { return m_States.size(); }
};

// Runs `fn` and expects an error of exactly kind E with exactly `message`.
template <class E>
void ExpectError(const std::function<void()>& fn, const std::string& message) {
    try {
        fn();
        // Records the failure without throwing, so the rest of the test still runs.
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const Error& e) {
        // typeid on a reference to a polymorphic object yields the runtime class. Catching by the
        // base therefore still tells ArgumentError from plain Error, and a derived kind does not
        // pass for its base.
        EXPECT_EQ(typeid(e), typeid(E)) << e.what();
        EXPECT_EQ(e.Message(), message);
    }
}

// Taken from a default-constructed error, so the expectations follow the library's wording instead
// of copying it.
const std::string kArgumentText = ArgumentError().Message();

// Null when the machine is idle or the current state is of another class. Unlike IsState, the cast
// also accepts subclasses. The pointer owns nothing and dangles once the last holder lets the
// state go.
template <class T>
T* Current(const IFsm& fsm) {
    return dynamic_cast<T*>(fsm.CurState().get());
}

class BaseFsmTest : public ::testing::Test {
protected:
    // Also called by hand in the looping tests, which pair it with a new machine to start every
    // round from nothing.
    void SetUp() override {
        g_Log.clear();
        g_Script.clear();
    }
    void TearDown() override {
        // Scripts go first: they may capture locals of the test body, which has ended by now, and
        // must not run while the machine is released. The count is checked last, when neither
        // scripts nor machine can hold a state.
        g_Script.clear();
        fsm.reset();
        EXPECT_EQ(g_Alive, 0) << "a state object outlived every holder";
    }
    // Empties the log as it returns it, so the next expectation sees just the hooks that follow.
    std::vector<std::string> TakeLog() { return std::exchange(g_Log, {}); }

    std::unique_ptr<ProbeFsm> fsm = std::make_unique<ProbeFsm>();
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(BaseFsmTest, NewMachineIsIdleAndFirstSetStateCreatesInitsAndEnters) {
    EXPECT_EQ(fsm->CurState(), nullptr);
    EXPECT_FALSE(fsm->IsState<A>());
    EXPECT_FALSE(fsm->IsState<B>());
    // Updating an idle machine is allowed and runs no hook.
    fsm->Update();
    EXPECT_TRUE(g_Log.empty());

    fsm->SetState<A>();
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init", "A.Enter"}));
    ASSERT_NE(Current<A>(*fsm), nullptr);
    EXPECT_EQ(Current<A>(*fsm)->Machine(), fsm.get());
    EXPECT_TRUE(fsm->IsState<A>());
    EXPECT_TRUE(fsm->IsState(Type::Of<A>()));
    fsm->Update();
    EXPECT_EQ(TakeLog(), (Log{"A.Update"}));
}

TEST_F(BaseFsmTest, DuplicateSetStateIsRefusedWithoutLeaveOrEnter) {
    fsm->SetState<A>();
    TakeLog();
    // The refusal comes before any hook, so the current A is not left and its enter count stays at
    // 1.
    ExpectError<Error>([&] { fsm->SetState<A>(); }, "Duplicate set state: Game.Flow.A");
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(Current<A>(*fsm)->enters, 1);
}

TEST_F(BaseFsmTest, LeftStateIsDestroyedAndReenteringMakesANewObject) {
    fsm->SetState<A>();
    // A weak pointer watches the object without keeping it alive; the shared pointer returned by
    // CurState is gone at the end of the statement.
    std::weak_ptr<IFsmState> firstA = fsm->CurState();
    Current<A>(*fsm)->note = "first";
    TakeLog();

    fsm->SetState<B>();
    EXPECT_EQ(TakeLog(), (Log{"A.Leave", "A.Destroy", "B.Create", "B.Init", "B.Enter"}));
    EXPECT_EQ(fsm->Registered(Type::Of<A>()), nullptr);
    EXPECT_TRUE(firstA.expired()) << "the machine let go of the left state";

    fsm->SetState<A>();
    EXPECT_EQ(TakeLog(), (Log{"B.Leave", "B.Destroy", "A.Create", "A.Init", "A.Enter"}));
    // The empty note proves that this is a new object. Comparing addresses would not, because a
    // freed address can be handed out again.
    EXPECT_EQ(Current<A>(*fsm)->note, "");
}

TEST_F(BaseFsmTest, KeptStateIsCreatedOnceAndKeepsItsData) {
    auto kept = BaseFsm::Create(nullptr, "kept", true);
    kept->SetState<A>();
    Current<A>(*kept)->note = "data";
    A* firstA = Current<A>(*kept);
    kept->SetState<B>();
    kept->SetState<A>();
    // No Destroy appears for either left state, and the second entry into A goes straight to Enter
    // without Create or Init.
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init", "A.Enter", "A.Leave", "B.Create", "B.Init",
                              "B.Enter", "B.Leave", "A.Enter"}));
    EXPECT_EQ(Current<A>(*kept), firstA);
    EXPECT_EQ(firstA->note, "data");
    EXPECT_EQ(firstA->enters, 2);
}

TEST_F(BaseFsmTest, KeepSwitchIsReadThroughTheOverrideAtTheMomentOfLeaving) {
    fsm->SetState<A>();
    // The switch flips after the change to B has begun. A stays registered just because the
    // machine asks for it after Leave has returned.
    g_Script["A.Leave"] = [&](RecordedState&) { fsm->keep = true; };
    fsm->SetState<B>();
    EXPECT_NE(fsm->Registered(Type::Of<A>()), nullptr);
    fsm->SetState<A>();
    // A replaced object would have counted a single Enter, so 2 means the same A was entered
    // again.
    EXPECT_EQ(Current<A>(*fsm)->enters, 2);
}

TEST_F(BaseFsmTest, AddedStateIsEnteredThenDestroyedAndReplacedOnReentry) {
    auto given = std::make_shared<A>();
    A* givenRaw = given.get();
    // Moving the pointer leaves the machine as owner; givenRaw serves for comparing identity.
    // Adding runs Create and Init at once but does not make the state current.
    fsm->AddState(std::move(given));
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init"}));
    EXPECT_EQ(fsm->CurState(), nullptr);

    fsm->SetState<A>();
    EXPECT_EQ(Current<A>(*fsm), givenRaw);
    EXPECT_EQ(TakeLog(), (Log{"A.Enter"}));
    // With keep off, a state handed in from outside is destroyed on leaving like any other, and
    // the next SetState<A> makes a fresh one.
    fsm->SetState<B>();
    fsm->SetState<A>();
    EXPECT_EQ(TakeLog(), (Log{"A.Leave", "A.Destroy", "B.Create", "B.Init", "B.Enter", "B.Leave",
                              "B.Destroy", "A.Create", "A.Init", "A.Enter"}));
    EXPECT_EQ(g_Alive, 1);
}

TEST_F(BaseFsmTest, AddStateRefusesARegisteredClassAndANullState) {
    fsm->SetState<B>();
    fsm->AddState(std::make_shared<A>());
    TakeLog();
    // A is registered but not current here, so the refusal depends on registration and not on
    // being in use.
    ExpectError<Error>([&] { fsm->AddState(std::make_shared<A>()); },
                       "Duplicate add state: Game.Flow.A");
    EXPECT_THROW(fsm->AddState(nullptr), ArgumentNullError);
    EXPECT_TRUE(g_Log.empty()) << "the refused state was neither created nor initialised";
    EXPECT_TRUE(fsm->IsState<B>());
}

TEST_F(BaseFsmTest, SubclassIsAnotherClass) {
    // Every lookup goes by exact class: the current SubA neither answers to A nor stands in the
    // way of adding or entering one.
    fsm->SetState<SubA>();
    EXPECT_FALSE(fsm->IsState<A>());
    EXPECT_TRUE(fsm->IsState<SubA>());
    fsm->AddState(std::make_shared<A>());  // no duplicate of SubA
    fsm->SetState<A>();                    // no duplicate of the current SubA
    EXPECT_TRUE(fsm->IsState<A>());
}

TEST_F(BaseFsmTest, SetStateInsideEnterCompletesBeforeTheOuterCallReturns) {
    g_Script["A.Enter"] = [](RecordedState& self) {
        // A is already current when its Enter runs, and the change lock is off, so the nested
        // change is a full one: A is left and destroyed and B entered before Go returns. The rest
        // of A's Enter runs after that.
        self.Go<B>();
        // Runs on a state that has been left and destroyed: it must still be valid here.
        self.note = "after the change";
        g_Log.push_back("A.Enter returns, note=" + self.note);
    };
    fsm->SetState<A>();
    EXPECT_TRUE(fsm->IsState<B>());
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init", "A.Enter", "A.Leave", "A.Destroy", "B.Create",
                              "B.Init", "B.Enter", "A.Enter returns, note=after the change"}));
    EXPECT_EQ(g_Alive, 1) << "A is freed once its Enter has returned";
}

TEST_F(BaseFsmTest, LeftStateThatHoldsItselfStaysValidForItsContinuation) {
    std::vector<std::function<void()>> later;  // stands in for a coroutine resuming next frame
    g_Script["A.Enter"] = [&](RecordedState& self) {
        // The captured shared pointer keeps A alive after the machine has let go of it.
        auto keepAlive = std::static_pointer_cast<RecordedState>(self.shared_from_this());
        later.push_back([keepAlive] {
            keepAlive->note = "resumed";
            g_Log.push_back("A resumed, note=" + keepAlive->note);
        });
    };
    fsm->SetState<A>();
    fsm->SetState<B>();
    fsm->RemoveState<A>();  // already gone: nothing
    // The two objects are the current B and the A held by the stored lambda.
    EXPECT_EQ(g_Alive, 2) << "A lives on in its continuation";
    TakeLog();
    later.front()();
    EXPECT_EQ(TakeLog(), (Log{"A resumed, note=resumed"}));
    // Dropping the lambda releases the last reference to A, leaving B alone.
    later.clear();
    EXPECT_EQ(g_Alive, 1);
}

TEST_F(BaseFsmTest, UpdateThatChangesStateKeepsTheCallerValid) {
    fsm->SetState<A>();
    g_Script["A.Update"] = [](RecordedState& self) {
        // Changing state from Update is permitted. The new state is not updated in the same call,
        // which is why the log has no B.Update.
        self.Go<B>();
        self.note = "still here";
    };
    TakeLog();
    fsm->Update();
    EXPECT_EQ(TakeLog(),
              (Log{"A.Update", "A.Leave", "A.Destroy", "B.Create", "B.Init", "B.Enter"}));
    EXPECT_TRUE(fsm->IsState<B>());
}

TEST_F(BaseFsmTest, NewStateSeesTheLeftStateAsCurrentDuringCreateAndInit) {
    fsm->SetState<A>();
    IFsmState* a = fsm->CurState().get();
    std::vector<bool> seen;
    // Collects the result inside the hook for checking afterwards. A has been left and destroyed
    // by then, yet CurState still holds it, so comparing with the raw pointer is valid.
    auto look = [&](RecordedState&) {
        seen.push_back(fsm->CurState().get() == a && fsm->IsState<A>() && !fsm->IsState<B>());
    };
    g_Script["B.Create"] = look;
    g_Script["B.Init"] = look;
    fsm->SetState<B>();
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST_F(BaseFsmTest, ChangeFromANewStatesCreateOrInitIsBlockedAndTheLockClearsAgain) {
    for (const char* hook : {"B.Create", "B.Init"}) {
        SCOPED_TRACE(hook);
        SetUp();
        // The round before ended with B registered, which would skip the Create and Init this
        // round is about.
        fsm = std::make_unique<ProbeFsm>();
        fsm->SetState<A>();
        g_Script[hook] = [&](RecordedState& self) {
            EXPECT_TRUE(fsm->Locked());
            // The error thrown here passes out of the hook and through the outer SetState<B>,
            // which is why the message names C, the refused target, and not B.
            self.Go<C>();
        };
        ExpectError<Error>([&] { fsm->SetState<B>(); }, "Blocked change state: Game.Flow.C");
        EXPECT_FALSE(fsm->Locked());
        EXPECT_NE(fsm->Registered(Type::Of<B>()), nullptr) << "B stays registered";
        EXPECT_FALSE(fsm->IsState<B>());
        EXPECT_TRUE(fsm->IsState<A>()) << "CurState still names the left state";
        g_Script.clear();
        TakeLog();

        // Not refused as blocked; the left A is left (and destroyed) once more.
        fsm->SetState<C>();
        EXPECT_EQ(TakeLog(), (Log{"A.Leave", "A.Destroy", "C.Create", "C.Init", "C.Enter"}));
        // The registered B is entered without another Create or Init.
        fsm->SetState<B>();
        // Being registered is enough to skip both hooks. In the B.Create round this B is entered
        // although its Init has not run at all.
        EXPECT_EQ(TakeLog(), (Log{"C.Leave", "C.Destroy", "B.Enter"}));
    }
}

TEST_F(BaseFsmTest, WrongClassIsAnArgumentErrorReportedBeforeTheLockAndTheLockBeforeDuplicate) {
    fsm->SetState<A>();
    // A class that is no state, a type that is no class, and an empty type all get the same error.
    const Type wrong[] = {Type::Of<NotAState>(), Type::Of<int>(), Type()};
    for (const Type& type : wrong) {
        SCOPED_TRACE(type.IsEmpty() ? "<empty>" : type.FullName());
        ExpectError<ArgumentError>([&] { fsm->IsState(type); }, kArgumentText);
        ExpectError<ArgumentError>([&] { fsm->SetState(type); }, kArgumentText);
    }
    EXPECT_TRUE(fsm->IsState<A>());

    g_Script["B.Init"] = [&](RecordedState&) {
        // The lock is on during Init, yet a wrong class still gives the argument error, so the
        // class check comes first. A is still current and would count as a duplicate, but the lock
        // answers before that. Both errors are caught inside the hook, so the change to B goes
        // through.
        ExpectError<ArgumentError>([&] { fsm->SetState(Type::Of<NotAState>()); }, kArgumentText);
        ExpectError<Error>([&] { fsm->SetState<A>(); }, "Blocked change state: Game.Flow.A");
    };
    fsm->SetState<B>();
    EXPECT_TRUE(fsm->IsState<B>());
}

TEST_F(BaseFsmTest, RemoveState) {
    // Keeping left states leaves A registered but idle once B is current, the one situation in
    // which there is something to remove.
    fsm->keep = true;
    fsm->SetState<A>();
    fsm->SetState<B>();
    TakeLog();

    fsm->RemoveState<C>();                    // not registered: nothing
    // Unlike IsState and SetState, which reject such a type.
    fsm->RemoveState(Type::Of<NotAState>());  // no class check: nothing
    EXPECT_TRUE(g_Log.empty());

    ExpectError<Error>([&] { fsm->RemoveState<B>(); },
                       "Error remove state when in using: Game.Flow.B");
    EXPECT_TRUE(fsm->IsState<B>());
    EXPECT_NE(fsm->Registered(Type::Of<B>()), nullptr);

    fsm->RemoveState<A>();
    EXPECT_EQ(TakeLog(), (Log{"A.Destroy"})) << "destroyed, not left";
    EXPECT_EQ(fsm->Registered(Type::Of<A>()), nullptr);
    fsm->SetState<A>();
    // A had been removed, so it is made anew; B is kept, so it is left without a Destroy.
    EXPECT_EQ(TakeLog(), (Log{"B.Leave", "A.Create", "A.Init", "A.Enter"}));
}

TEST_F(BaseFsmTest, DestroyLeavesTheCurrentStateDestroysAllAndTheMachineStartsAgain) {
    fsm->keep = true;
    fsm->SetState<B>();
    fsm->SetState<A>();
    TakeLog();
    fsm->Destroy();
    Log log = TakeLog();
    // Stops the test here on a wrong size, since the lines below index into the log.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "A.Leave");
    // Compared as a multiset because the order in which the registered states are destroyed is not
    // fixed here.
    EXPECT_EQ((std::multiset<std::string>{log[1], log[2]}),
              (std::multiset<std::string>{"A.Destroy", "B.Destroy"}));
    EXPECT_EQ(fsm->CurState(), nullptr);
    EXPECT_EQ(fsm->RegisteredCount(), 0u);
    EXPECT_EQ(g_Alive, 0);

    fsm->SetState<A>();
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init", "A.Enter"}));
}

TEST_F(BaseFsmTest, FactoriesSetOwnerNameAndKeepSwitch) {
    struct Owner {
        int id = 7;
    } owner;
    // A typed empty list selects the factory form that takes states.
    const std::vector<std::shared_ptr<IFsmState>> none;
    struct Case {
        const char* what;
        std::shared_ptr<IFsm> fsm;
        std::string name;
        bool keep;
    } cases[] = {
        {"owner only", BaseFsm::Create(&owner), "<none>", false},
        {"no name, keep", BaseFsm::Create(&owner, none, std::nullopt, true), "<none>", true},
        {"empty name", BaseFsm::Create(&owner, std::string()), "", false},
        {"launcher form", BaseFsm::Create(&owner, "Patcher", false), "Patcher", false},
        {"three-argument keep", BaseFsm::Create(&owner, "Kept", true), "Kept", true},
        {"four-argument keep", BaseFsm::Create(&owner, none, "Kept", true), "Kept", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* base = dynamic_cast<BaseFsm*>(c.fsm.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->Name(), c.name);
        EXPECT_EQ(c.fsm->IsKeepStateWhenLeave(), c.keep);
        EXPECT_EQ(c.fsm->Owner(), &owner);
        EXPECT_EQ(c.fsm->OwnerAs<Owner>()->id, 7);
        EXPECT_EQ(c.fsm->CurState(), nullptr);
    }
    BaseFsm plain;
    EXPECT_EQ(plain.Owner(), nullptr);
    EXPECT_EQ(plain.Name(), "");
    EXPECT_FALSE(plain.IsKeepStateWhenLeave());
    plain.SetOwner(&owner);
    EXPECT_EQ(plain.OwnerAs<Owner>(), &owner);
}

TEST_F(BaseFsmTest, FactoryRegistersGivenStatesInOrderWithoutEnteringThem) {
    auto a = std::make_shared<A>();
    auto b = std::make_shared<B>();
    auto machine = BaseFsm::Create(nullptr, {a, b}, "m");
    // Each given state gets both Create and Init before the next one is touched.
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init", "B.Create", "B.Init"}));
    EXPECT_EQ(a->Machine(), machine.get());
    EXPECT_EQ(machine->CurState(), nullptr);
    machine->SetState<B>();
    // The machine enters the very object it was given, not a copy or a new one.
    EXPECT_EQ(machine->CurState(), b);
    EXPECT_EQ(TakeLog(), (Log{"B.Enter"}));
}

TEST_F(BaseFsmTest, FactoryRefusesTwoStatesOfOneClassAtTheSecond) {
    // Declared outside so that it can be seen to stay null when the factory throws.
    std::shared_ptr<IFsm> machine;
    ExpectError<ArgumentError>(
        [&] {
            machine = BaseFsm::Create(nullptr, {std::make_shared<A>(), std::make_shared<A>()});
        },
        "An item with the same key has already been added. Key: Game.Flow.A");
    EXPECT_EQ(machine, nullptr);
    // The first A was fully added before the second was refused; the second ran no hook.
    EXPECT_EQ(TakeLog(), (Log{"A.Create", "A.Init"}));
    // Naming the vector type makes the braces mean one null element.
    EXPECT_THROW(BaseFsm::Create(nullptr, std::vector<std::shared_ptr<IFsmState>>{nullptr}),
                 ArgumentNullError);
}

TEST_F(BaseFsmTest, FailingHookLeavesTheMachineAsTheStepsBeforeItLeftIt) {
    struct Case {
        const char* failing;
        Log firstLog;         // the change A -> B that fails
        const char* current;  // what CurState names afterwards
        // A leaves the map before its Destroy runs, so it is gone even when that hook throws. B
        // enters the map before its Create, so it is there even when that throws. CurState moves
        // to B between Init and Enter.
        bool aRegistered, bRegistered;
        Log nextLog;  // the next change, to C
    } cases[] = {
        {"A.Leave",
         {"A.Leave"},
         "A",
         true,
         false,
         {"A.Leave", "A.Destroy", "C.Create", "C.Init", "C.Enter"}},
        {"A.Destroy",
         {"A.Leave", "A.Destroy"},
         "A",
         false,
         false,
         {"A.Leave", "A.Destroy", "C.Create", "C.Init", "C.Enter"}},
        {"B.Create",
         {"A.Leave", "A.Destroy", "B.Create"},
         "A",
         false,
         true,
         {"A.Leave", "A.Destroy", "C.Create", "C.Init", "C.Enter"}},
        {"B.Init",
         {"A.Leave", "A.Destroy", "B.Create", "B.Init"},
         "A",
         false,
         true,
         {"A.Leave", "A.Destroy", "C.Create", "C.Init", "C.Enter"}},
        {"B.Enter",
         {"A.Leave", "A.Destroy", "B.Create", "B.Init", "B.Enter"},
         "B",
         false,
         true,
         {"B.Leave", "B.Destroy", "C.Create", "C.Init", "C.Enter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        SetUp();
        fsm = std::make_unique<ProbeFsm>();
        fsm->SetState<A>();
        TakeLog();
        g_Script[c.failing] = [](RecordedState&) { throw Error("hook failed"); };
        ExpectError<Error>([&] { fsm->SetState<B>(); }, "hook failed");
        EXPECT_EQ(TakeLog(), c.firstLog);
        // Must hold before the next line dereferences the current state.
        ASSERT_NE(fsm->CurState(), nullptr);
        EXPECT_EQ(TypeOfObject(*fsm->CurState()).Name(), c.current);
        EXPECT_EQ(fsm->Registered(Type::Of<A>()) != nullptr, c.aRegistered);
        EXPECT_EQ(fsm->Registered(Type::Of<B>()) != nullptr, c.bRegistered);
        EXPECT_FALSE(fsm->Locked());

        // Without this a failing A.Leave would throw again in the next change.
        g_Script.clear();
        fsm->SetState<C>();
        // While CurState still names A, the next change leaves and destroys it again, whatever the
        // failed one had already done to it.
        EXPECT_EQ(TakeLog(), c.nextLog);
        EXPECT_TRUE(fsm->IsState<C>());
    }
}

TEST_F(BaseFsmTest, TargetThatCannotBeMadeFailsAfterTheLeftStateWasDestroyed) {
    struct Case {
        Type type;
        const char* name;
    } cases[] = {{Type::Of<AbstractState>(), "Game.Flow.AbstractState"},
                 {Type::Of<NeedsArgument>(), "Game.Flow.NeedsArgument"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fsm = std::make_unique<ProbeFsm>();
        fsm->SetState<A>();
        TakeLog();
        // Both types pass the class check, being states; the failure comes when the machine tries
        // to make the object, after A has been left and destroyed.
        ExpectError<Error>([&] { fsm->SetState(c.type); },
                           std::string("Cannot create an instance of ") + c.name +
                               ": the class is abstract or has no parameterless constructor");
        EXPECT_EQ(TakeLog(), (Log{"A.Leave", "A.Destroy"}));
        // The machine is not idle: A stays current although it is no longer in the map.
        EXPECT_TRUE(fsm->IsState<A>());
        EXPECT_EQ(fsm->RegisteredCount(), 0u);
        EXPECT_FALSE(fsm->Locked());
    }
}

TEST_F(BaseFsmTest, FailingDestroyDuringMachineDestroyLeavesMapAndCurrentState) {
    fsm->keep = true;
    // Three changes leave both classes registered with A current and B idle.
    fsm->SetState<A>();
    fsm->SetState<B>();
    fsm->SetState<A>();
    TakeLog();
    g_Script["B.Destroy"] = [](RecordedState&) { throw Error("destroy failed"); };
    ExpectError<Error>([&] { fsm->Destroy(); }, "destroy failed");
    Log log = TakeLog();
    ASSERT_FALSE(log.empty());
    // Only the two ends are fixed. A.Destroy may or may not come between them, depending on the
    // order of the map.
    EXPECT_EQ(log.front(), "A.Leave");
    EXPECT_EQ(log.back(), "B.Destroy") << "nothing is destroyed after the failing state";
    EXPECT_TRUE(fsm->IsState<A>());
    // The map is not emptied piece by piece: after the failure both entries are still there.
    EXPECT_EQ(fsm->RegisteredCount(), 2u);
}

TEST_F(BaseFsmTest, StateWithoutMachineCannotChangeState) {
    // Never given to a machine, so Create has not run and there is nothing to forward a change to.
    A lonely;
    EXPECT_EQ(lonely.Machine(), nullptr);
    EXPECT_THROW(lonely.Go<B>(), NullReferenceError);
}

TEST(BaseFsmLifetime, StateOutlivingItsMachineGetsANullReferenceInsteadOfAFreedMachine) {
    // A state whose own work resumes after the machine's owner dropped the machine.
    struct Lingering : Tarnwick::Core::BaseFsmState {
        // Gives the test a way to ask for a change from inside the state.
        void Move() { SetState<Lingering>(); }
    };
    // Lives outside the inner block, so the state survives when the block ends and the machine is
    // released.
    std::shared_ptr<Tarnwick::Core::IFsmState> kept;
    {
        auto fsm = Tarnwick::Core::BaseFsm::Create(nullptr, "m", false);
        fsm->SetState<Lingering>();
        kept = fsm->CurState();
    }
    // The cast is sound because SetState<Lingering> made exactly this class. The state must notice
    // that its machine is gone instead of following an old pointer.
    EXPECT_THROW(static_cast<Lingering&>(*kept).Move(), Tarnwick::Core::NullReferenceError);
}
