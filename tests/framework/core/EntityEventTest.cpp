// The event hub: keys, handler order and identity, use-once handlers, the live walk of an
// immediate raise, the queue and its pump, shared argument arrays and errors from handlers.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tarnwick/core/EntityEvent.h"
#include "tarnwick/core/Errors.h"

using namespace Tarnwick::Core;

namespace Game::Events {
// Exercises an event hub that keeps an ordered list of handlers for each enumeration key. A raise
// either walks the list at once or puts its calls on a queue, which UpdateAyncEvent later runs.
// Handlers write names to the fixture's log, and Take returns that log and empties it, so an
// expectation on Take covers the calls since the log was last emptied. Handlers from the same
// Listener compare equal, while each one made through Do is distinct.
enum class Alpha { Zero, One, Two, Three };
// Shares the number 3 with Alpha::Three, so the two keys differ by enumeration type alone.
enum class Beta { Three = 3 };
}  // namespace Game::Events

using Game::Events::Alpha;
using Game::Events::Beta;

namespace {

using Log = std::vector<std::string>;

// A handler owner: its On member is the handler, so two handler values made from the same
// listener compare equal.
struct Listener {
    Listener(std::string n, Log* l) : name(std::move(n)), log(l) {}
    std::string name;
    Log* log;
    std::vector<std::shared_ptr<EventArgs>> received;

    void On(const std::shared_ptr<EventArgs>& args) {
        log->push_back(name);
        // Keeps the pointer itself, so tests can check that two handlers got the same array and
        // not just equal contents. Index n belongs to this listener's call n, counted from 0.
        received.push_back(args);
    }
    // The handler is bound to this object's address, so the listener must stay in place for as
    // long as the hub or its queue may call it.
    EntityEventHandler Handler() { return EntityEventHandler::Bind<&Listener::On>(this); }
};

class EntityEventTest : public ::testing::Test {
protected:
    // A handler made from a callable; each one is a distinct handler.
    template <class F>
    static EntityEventHandler Do(F f) {
        return EntityEventHandler::From(
            [f = std::move(f)](const std::shared_ptr<EventArgs>& args) mutable { f(args); });
    }
    EntityEventHandler Named(const std::string& name) {
        return Do([this, name](const std::shared_ptr<EventArgs>&) { log.push_back(name); });
    }
    Log Take() { return std::exchange(log, {}); }

    const EnumKey k = Alpha::One;
    EntityEvent hub;
    Log log;
    Listener h1{"h1", &log}, h2{"h2", &log}, h3{"h3", &log}, u{"u", &log};
};

// A hub that records the removals the walk makes through the overridable operation.
class RecordingHub : public EntityEvent {
public:
    Log removals;
    // Declaring this overload hides the one that takes only a key, which the using declaration
    // below brings back.
    void RemoveHandler(const EnumKey& type, const EntityEventHandler& handler) override {
        removals.push_back(type.ToString());
        EntityEvent::RemoveHandler(type, handler);
    }
    using EntityEvent::RemoveHandler;
    void RaiseAgain(std::exception_ptr e) { EventHandlerError(e); }
    void DropQueue() { ClearAsyncEventList(); }
    std::size_t Queued() const { return m_AsyncEventQueue.Size(); }
};

}  // namespace

TEST_F(EntityEventTest, KeyIsRegisteredFromItsFirstHandlerUntilItIsForgotten) {
    EXPECT_FALSE(hub.HasHandler(k));
    // Raising a key the hub has never seen is allowed and does nothing.
    hub.TriggerEvent(k);
    hub.AddHandler(k, h1.Handler());
    EXPECT_TRUE(hub.HasHandler(k));
    hub.RemoveHandler(k, h1.Handler());
    EXPECT_TRUE(hub.HasHandler(k)) << "an empty list keeps the key";
    hub.TriggerEvent(k);
    hub.TriggerEventAsync(k);
    hub.UpdateAyncEvent();
    EXPECT_TRUE(log.empty());
    hub.RemoveHandler(k);
    EXPECT_FALSE(hub.HasHandler(k));

    hub.AddHandler(k, h1.Handler());
    hub.Clear();
    EXPECT_FALSE(hub.HasHandler(k));
}

TEST_F(EntityEventTest, EnumerationTypeIsPartOfTheKey) {
    hub.AddHandler(Alpha::Three, h1.Handler());
    hub.AddHandler(Beta::Three, h2.Handler());
    hub.TriggerEvent(Beta::Three);
    EXPECT_EQ(Take(), (Log{"h2"}));
    hub.TriggerEvent(static_cast<Alpha>(3));  // a newly made equal value
    EXPECT_EQ(Take(), (Log{"h1"}));
    EXPECT_FALSE(hub.HasHandler(Alpha::Two));
}

TEST_F(EntityEventTest, InsertFirstPutsAHandlerInFrontAndRegisteringTwiceChangesNothing) {
    hub.AddHandler(k, h1.Handler());
    hub.AddHandler(k, h2.Handler());
    // The flags are use-once, then insert-first. The list h1, h2 becomes h3, h1, h2, and the two
    // repeated adds below leave it so, even the one that asks for the front.
    hub.AddHandler(k, h3.Handler(), false, true);
    hub.AddHandler(k, h2.Handler(), false, true);  // registered: keeps its place
    hub.AddHandler(k, h1.Handler());
    hub.TriggerEvent(k);
    EXPECT_EQ(Take(), (Log{"h3", "h1", "h2"}));
}

TEST_F(EntityEventTest, SecondRegistrationKeepsTheFirstUseOnceStatus) {
    struct Case {
        bool firstUseOnce, secondUseOnce;
        Log twoRaises;
    } cases[] = {
        {false, false, {"h1", "h1"}},
        {false, true, {"h1", "h1"}},
        {true, false, {"h1"}},
        {true, true, {"h1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstUseOnce << " then " << c.secondUseOnce);
        // Without this, the registration left by the previous case would count as the first one.
        hub.Clear();
        hub.AddHandler(k, h1.Handler(), c.firstUseOnce);
        // The second flag is ignored. After false then true, h1 stays and runs in both raises;
        // after true then false, it is gone after the first.
        hub.AddHandler(k, h1.Handler(), c.secondUseOnce);
        hub.TriggerEvent(k);
        hub.TriggerEvent(k);
        EXPECT_EQ(Take(), c.twoRaises);
    }
}

TEST_F(EntityEventTest, NewlyMadeHandlerValueRemovesTheRegisteredOne) {
    hub.AddHandler(k, h1.Handler());
    hub.AddHandler(k, h2.Handler());
    hub.RemoveHandler(k, EntityEventHandler::Bind<&Listener::On>(&h1));
    hub.RemoveHandler(k, h3.Handler());  // not registered: nothing
    // Removing a null handler is accepted, whereas adding one throws.
    hub.RemoveHandler(k, nullptr);       // none: nothing
    hub.TriggerEvent(k);
    EXPECT_EQ(Take(), (Log{"h2"}));
}

TEST_F(EntityEventTest, UseOnceHandlerRunsOnceAlsoWhenItRaisesItsOwnKey) {
    int calls = 0;
    // A use-once handler has to leave the list before it is called, or the raise inside it would
    // recurse without end. Here the inner raise finds only h1, and the outer walk then goes on to
    // h1 itself, so this removal makes the walk skip nobody.
    hub.AddHandler(k, Do([&](auto&) {
                       ++calls;
                       hub.TriggerEvent(k);
                   }),
                   true);
    hub.AddHandler(k, h1.Handler());
    hub.TriggerEvent(k);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Take(), (Log{"h1", "h1"})) << "the inner raise, then the outer one";
    hub.TriggerEvent(k);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(hub.HasHandler(k));
}

TEST_F(EntityEventTest, UseOnceHandlerIsDroppedWhenItsCallIsQueued) {
    hub.AddHandler(k, u.Handler(), true);
    hub.AddHandler(k, h1.Handler());
    // Queues calls to u and h1 and takes u off the list at once. The later async raise therefore
    // queues h1 alone, and the pump runs u, h1, h1.
    hub.TriggerEventAsync(k);
    EXPECT_TRUE(log.empty()) << "nothing runs before the pump";
    hub.TriggerEvent(k);
    EXPECT_EQ(Take(), (Log{"h1"})) << "an immediate raise no longer reaches u";
    hub.TriggerEventAsync(k);
    hub.UpdateAyncEvent();
    EXPECT_EQ(Take(), (Log{"u", "h1", "h1"}));
}

TEST_F(EntityEventTest, HandlersOfOneRaiseShareOneArgumentArray) {
    auto bump = Do([](const std::shared_ptr<EventArgs>& args) {
        // The checks are needed because this handler also gets an empty array, an absent one, and
        // one whose first value is a float, on which the cast to int would throw.
        if (args && !args->empty() && args->front().type() == typeid(int)) {
            args->front() = std::any_cast<int>(args->front()) + 1;
        }
    });
    hub.AddHandler(k, h1.Handler());
    hub.AddHandler(k, bump);
    hub.AddHandler(k, h2.Handler());

    hub.TriggerEvent(k);  // no arguments: an empty array, one for the raise
    ASSERT_NE(h1.received.at(0), nullptr);
    EXPECT_TRUE(h1.received[0]->empty());
    EXPECT_EQ(h1.received[0], h2.received.at(0));

    hub.TriggerEvent(k, 41, "file.bin");
    const auto& args = h2.received.at(1);
    EXPECT_EQ(h1.received.at(1), args);
    EXPECT_EQ(std::any_cast<int>(args->at(0)), 42) << "a change is seen by the handlers after";
    // The string literal is stored as std::string, not as a char pointer; any_cast needs the exact
    // type.
    EXPECT_EQ(std::any_cast<std::string>(args->at(1)), "file.bin");

    auto mine = MakeEventArgs(0.5f);
    hub.TriggerEvent(k, mine);  // an array is passed on, not wrapped
    EXPECT_EQ(h2.received.at(2), mine);
    hub.TriggerEvent(k, std::shared_ptr<EventArgs>());  // an absent array stays absent
    EXPECT_EQ(h2.received.at(3), nullptr);

    hub.TriggerEventAsync(k, 1);
    hub.TriggerEventAsync(k, mine);
    hub.UpdateAyncEvent();
    EXPECT_EQ(h1.received.at(4), h2.received.at(4));
    // The queued calls of one raise share an array too: the value 1 is raised to 2 by the middle
    // handler before h2 reads it.
    EXPECT_EQ(std::any_cast<int>(h2.received[4]->at(0)), 2);
    EXPECT_EQ(h2.received.at(5), mine);
}

TEST_F(EntityEventTest, ImmediateRaiseWalksTheLiveList) {
    bool appended = false;
    hub.AddHandler(k, Do([&](auto&) {
                       log.push_back("adder");
                       if (!appended) hub.AddHandler(k, h3.Handler());
                       appended = true;
                   }));
    hub.AddHandler(k, h1.Handler());
    // The end of the list is looked at afresh as the walk goes on, not fixed when the raise
    // starts.
    hub.TriggerEvent(k);
    EXPECT_EQ(Take(), (Log{"adder", "h1", "h3"})) << "appended during the raise: runs in it";

    hub.Clear();
    // Declared before it is assigned so that the lambda can refer to it and pass its own handler
    // value to RemoveHandler.
    EntityEventHandler selfRemover;
    selfRemover = Do([&](auto&) {
        log.push_back("self");
        // The walk goes by position. Removing the handler at 0 moves h1 from 1 to 0, and the walk
        // goes on to 1, which is now h2.
        hub.RemoveHandler(k, selfRemover);
    });
    hub.AddHandler(k, selfRemover);
    hub.AddHandler(k, h1.Handler());
    hub.AddHandler(k, h2.Handler());
    hub.TriggerEvent(k);
    EXPECT_EQ(Take(), (Log{"self", "h2"})) << "the handler just behind is passed over";
    hub.TriggerEvent(k);
    EXPECT_EQ(Take(), (Log{"h1", "h2"}));
    selfRemover = nullptr;
}

TEST_F(EntityEventTest, HandlerRemovedWhileItRunsStaysValidUntilItReturns) {
    // The hub's list slot holds the only reference to this handler when it removes itself.
    std::optional<EntityEventHandler> outer;
    outer = Do([this, &outer, text = std::string(100, 'x')](auto&) {
        {
            // Moves the test's own reference into a local that ends with this block. After the
            // block, the handler lives on only if the walk holds a reference of its own during the
            // call.
            EntityEventHandler victim = std::move(*outer);
            outer.reset();
            hub.RemoveHandler(k, victim);
        }
        // Reads a capture long enough to be on the heap in common string implementations, so a
        // handler destroyed too early would read freed memory here.
        log.push_back(text.substr(0, 3));  // its own captured state, after the removal
    });
    hub.AddHandler(k, *outer);
    hub.AddHandler(k, h1.Handler());
    hub.AddHandler(k, h2.Handler());
    hub.TriggerEvent(k);
    // h1 is passed over because the removal moved it into the position just walked.
    EXPECT_EQ(Take(), (Log{"xxx", "h2"}));
}

TEST_F(EntityEventTest, RaiseFinishesItsListWhenAHandlerForgetsTheKeyOrClearsTheHub) {
    struct Case {
        const char* what;
        void (*forget)(EntityEvent&, const EnumKey&);
    } cases[] = {
        {"RemoveHandler(type)", [](EntityEvent& e, const EnumKey& key) { e.RemoveHandler(key); }},
        {"Clear()", [](EntityEvent& e, const EnumKey&) { e.Clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub.AddHandler(k, Do([&](auto&) {
                           log.push_back("forget");
                           c.forget(hub, k);
                       }));
        hub.AddHandler(k, h1.Handler());
        hub.AddHandler(k, u.Handler(), true);
        // The walk keeps hold of the list it began with, so it reaches h1 and u although the hub
        // has dropped the key. Taking u off as use-once must also work when the key is already
        // gone.
        hub.TriggerEvent(k);
        EXPECT_EQ(Take(), (Log{"forget", "h1", "u"}));
        // The key is gone again, so the next case starts with no handlers.
        EXPECT_FALSE(hub.HasHandler(k));
    }
}

TEST_F(EntityEventTest, HandlerErrorEndsTheWalkAndReachesTheCaller) {
    hub.AddHandler(k, u.Handler(), true);
    hub.AddHandler(k, Do([](auto&) { throw std::runtime_error("handler failed"); }));
    hub.AddHandler(k, h1.Handler());
    try {
        hub.TriggerEvent(k);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
    EXPECT_EQ(Take(), (Log{"u"}));
    // The second raise fails at the same handler, and the empty log shows that u was taken off
    // before the error and not put back.
    EXPECT_THROW(hub.TriggerEvent(k), std::runtime_error);
    EXPECT_TRUE(log.empty()) << "u stays removed; h1 is still behind the failing handler";
}

TEST_F(EntityEventTest, PumpRunsCallsQueuedDuringItAndCallsOfRemovedHandlers) {
    const EnumKey later = Alpha::Two;
    hub.AddHandler(later, h2.Handler());
    hub.AddHandler(k, Do([&](auto&) {
                       log.push_back("queuer");
                       hub.TriggerEventAsync(later);
                   }));
    hub.AddHandler(k, h1.Handler());
    // Queues the queuer and h1. The removals below change only the lists, so h1 still runs.
    hub.TriggerEventAsync(k);
    hub.RemoveHandler(k, h1.Handler());
    hub.RemoveHandler(later, h2.Handler());
    EXPECT_TRUE(log.empty());
    // Registered before the pump, so h3 is what the queuer finds under this key. Its call goes
    // behind h1, and h2, removed before that raise, never runs.
    hub.AddHandler(later, h3.Handler());
    hub.UpdateAyncEvent();
    EXPECT_EQ(Take(), (Log{"queuer", "h1", "h3"}))
        << "h1 runs though removed; h3, queued during the pump, runs in it";
    hub.UpdateAyncEvent();
    EXPECT_TRUE(log.empty());
}

TEST_F(EntityEventTest, HandlerErrorEndsThePumpAndTheRestStayQueued) {
    bool fail = true;
    hub.AddHandler(k, h1.Handler());
    hub.AddHandler(k, Do([&](auto&) {
                       if (fail) throw std::runtime_error("pump failed");
                       log.push_back("thrower");
                   }));
    hub.AddHandler(k, h2.Handler());
    hub.TriggerEventAsync(k);
    // The queue holds h1, the thrower and h2. Each call is taken off before it runs, so the error
    // leaves only h2 behind.
    EXPECT_THROW(hub.UpdateAyncEvent(), std::runtime_error);
    EXPECT_EQ(Take(), (Log{"h1"}));
    // With the failure switched off, a thrower still in the queue would show up in the log.
    fail = false;
    hub.UpdateAyncEvent();
    EXPECT_EQ(Take(), (Log{"h2"})) << "the failing call was taken off the queue";
}

TEST_F(EntityEventTest, ClearDropsQueuedCallsAndForgettingAKeyDoesNot) {
    hub.AddHandler(k, h1.Handler());
    hub.TriggerEventAsync(k);
    // Forgetting the key drops its list but not the call already queued. Clear, in the second
    // half, drops both.
    hub.RemoveHandler(k);
    hub.UpdateAyncEvent();
    EXPECT_EQ(Take(), (Log{"h1"}));

    hub.AddHandler(k, h1.Handler());
    hub.TriggerEventAsync(k);
    hub.Clear();
    hub.UpdateAyncEvent();
    EXPECT_TRUE(log.empty());
}

TEST_F(EntityEventTest, MissingKeyOrHandlerIsAnArgumentNullErrorAndChangesNothing) {
    // A default-made key holds no enumeration value and counts as null. Even HasHandler throws for
    // it instead of answering false.
    const EnumKey none;
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"AddHandler", [&] { hub.AddHandler(none, h1.Handler()); }},
        {"RemoveHandler(type, handler)", [&] { hub.RemoveHandler(none, h1.Handler()); }},
        {"RemoveHandler(type)", [&] { hub.RemoveHandler(none); }},
        {"TriggerEvent", [&] { hub.TriggerEvent(none); }},
        {"TriggerEventAsync", [&] { hub.TriggerEventAsync(none); }},
        {"HasHandler", [&] { hub.HasHandler(none); }},
        {"AddHandler without handler", [&] { hub.AddHandler(k, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.call(), ArgumentNullError);
    }
    // The last case used a valid key with a null handler, so the refusal must come before the key
    // is registered.
    EXPECT_FALSE(hub.HasHandler(k));
}

TEST_F(EntityEventTest, KeyWithFortyThousandHandlersCallsEachOnce) {
    // Past the range of a 16-bit position: no limit and no wrap-around.
    constexpr int kCount = 40000;
    struct Counter {
        int calls = 0;
        void On(const std::shared_ptr<EventArgs>&) { ++calls; }
    };
    // Sized once and never grown, because the handlers are bound to the addresses of its elements.
    std::vector<Counter> counters(kCount);
    for (Counter& c : counters) hub.AddHandler(k, EntityEventHandler::Bind<&Counter::On>(&c));
    hub.TriggerEvent(k);
    int once = 0;
    // Counts the counters called exactly once, so a handler called twice can't make up for one
    // that was missed.
    for (const Counter& c : counters) once += c.calls == 1;
    EXPECT_EQ(once, kCount);
}

TEST_F(EntityEventTest, AsyncRaiseOfAnEmptyListQueuesNothing) {
    RecordingHub rec;
    rec.AddHandler(k, h1.Handler());
    rec.RemoveHandler(k, h1.Handler());
    // This key is known but its list is empty, while the next one was never registered. Neither
    // leaves anything for the pump.
    rec.TriggerEventAsync(k);
    rec.TriggerEventAsync(Alpha::Zero);
    EXPECT_EQ(rec.Queued(), 0u);
}

TEST_F(EntityEventTest, DerivedHubSeesUseOnceRemovalsAndOwnsTheProtectedOperations) {
    RecordingHub rec;
    rec.AddHandler(k, u.Handler(), true);
    rec.AddHandler(k, h1.Handler());
    rec.TriggerEvent(k);
    rec.AddHandler(Alpha::Two, u.Handler(), true);
    rec.TriggerEventAsync(Alpha::Two);
    // Both kinds of raise drop a use-once handler through the virtual RemoveHandler, so a derived
    // hub sees both. Each key is recorded as its number: 1 for Alpha::One and 2 for Alpha::Two.
    EXPECT_EQ(rec.removals, (Log{"1", "2"}));

    // The immediate raise queued nothing, so the one entry is u's call for Alpha::Two.
    EXPECT_EQ(rec.Queued(), 1u);
    rec.AddHandler(k, h2.Handler());
    rec.DropQueue();
    EXPECT_EQ(rec.Queued(), 0u);
    EXPECT_TRUE(rec.HasHandler(k)) << "only the queue is emptied";

    try {
        // The error comes out with its original type, so a handler for that class catches it.
        rec.RaiseAgain(std::make_exception_ptr(InvalidCastError()));
        ADD_FAILURE() << "not raised again";
    } catch (const InvalidCastError&) {
    }
}
