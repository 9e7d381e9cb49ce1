// Typed properties: acceptance by kind, change notification, Reset, text form.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/Culture.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Property.h"

using namespace Tarnwick::Core;

namespace Game {
// Exercises Property<T> by setting values both as typed arguments and wrapped in std::any, then
// checking what is stored, what is refused and what registered callbacks receive. The fixture's
// recorder appends every notification it gets to a shared list, which the tests read back after
// the call. The enumerations and classes declared first supply accepted and refused values. Order
// matters in several tests: an enumeration or class has to arrive through a typed call before the
// same type is accepted from a std::any.
enum class Level : std::int32_t { Low = 1, High = 9 };
constexpr EnumMember kLevelNames[] = {{1, "Low"}, {9, "High"}};
// The parameter is unnamed because only its type matters: it picks this overload for Level. Being
// in the enumeration's own namespace lets argument-dependent lookup find it.
constexpr std::span<const EnumMember> EnumMembers(Level) {
    return kLevelNames;
}
// The value 1099511627776 does not fit in 32 bits, so any narrowing on the way through a property
// would show.
enum class Big : std::int64_t { Huge = 1LL << 40 };
// The number 1 would fit an int, yet an int property refuses this member: the underlying type
// decides, not the range.
enum class Small : std::int8_t { One = 1 };
struct Animal {
    // The virtual destructor makes the class polymorphic, so an object's real class can be found
    // through a pointer to Animal.
    virtual ~Animal() = default;
};
struct Dog : Animal {};
// Has no relation to Animal, so it serves as the object that no reference property here may take.
struct Rock {};
}  // namespace Game

using namespace Game;

namespace {

// One recorded notification.
struct Change {
    // Not owned. It is kept for comparing addresses and must not be followed once the test's local
    // property is gone.
    IProperty* property;
    // Both values are copies, because the callback only receives references and the entry is read
    // after the notification has ended.
    std::any oldValue;
    std::any newValue;
};

class PropertyTest : public ::testing::Test {
protected:
    // The delegate captures the fixture, so it may only run while the fixture lives. A test that
    // later removes the callback must keep the returned delegate, since removal goes by equality.
    PropertyChangeCallback Recording() {
        return PropertyChangeCallback::From(
            [this](IProperty& p, const std::any& o, const std::any& n) {
                changes.push_back({&p, o, n});
            });
    }
    // GoogleTest builds a new fixture for each test, so the list starts empty every time.
    std::vector<Change> changes;
};

TEST_F(PropertyTest, IntTakesIntOrEnumerationOverInt) {
    Property<std::int32_t> p("hp");
    p.SetValue(std::any(7));
    EXPECT_EQ(p.GetValue(), 7);
    p.SetValue(Level::High);  // typed: the enumeration's shape arrives with it
    EXPECT_EQ(p.GetValue(), 9);
    p.SetValue(std::any(Level::Low));  // untyped, after the enumeration is known
    EXPECT_EQ(p.GetValue(), 1);
    // No numeric conversion takes place, even where the number would fit: 7L and 7.0 are refused
    // like the string "7". The two enumerations fail because they lie over 64 and 8 bits.
    for (const std::any& bad :
         {std::any(7L), std::any(7.0), std::any(7.0f), std::any(true), std::any(std::string("7")),
          std::any(Big::Huge), std::any(Small::One)}) {
        EXPECT_THROW(p.SetValue(bad), InvalidCastError) << bad.type().name();
    }
    // An empty std::any is a different error from a wrong type: an int has no missing state to
    // store.
    EXPECT_THROW(p.SetValue(std::any()), NullReferenceError);
    // Still the 1 from Level::Low after seven refused casts and one missing value, so the check
    // comes before the store.
    EXPECT_EQ(p.GetValue(), 1) << "unchanged";
}

TEST_F(PropertyTest, LongTakesLongOrEnumerationOverLong) {
    Property<std::int64_t> p("xp");
    p.SetValue(Big::Huge);
    EXPECT_EQ(p.GetValue(), 1LL << 40);
    EXPECT_THROW(p.SetValue(std::any(5)), InvalidCastError) << "an int is not a long";
    // Level lies over a 32-bit integer, and an enumeration is not widened to fit either.
    EXPECT_THROW(p.SetValue(Level::Low), InvalidCastError);
}

TEST_F(PropertyTest, FloatingAndBoolTakeOnlyThemselves) {
    Property<float> f("speed");
    Property<double> d("range");
    Property<bool> b("alive");
    f.SetValue(1.5f);
    d.SetValue(2.5);
    b.SetValue(true);
    // The literal 1.5 is a double. It could be held exactly by a float, but the type alone
    // decides, in both directions.
    EXPECT_THROW(f.SetValue(1.5), InvalidCastError);
    EXPECT_THROW(d.SetValue(2.5f), InvalidCastError);
    EXPECT_THROW(b.SetValue(1), InvalidCastError);
    EXPECT_EQ(f.GetValue(), 1.5f);
    EXPECT_EQ(d.GetValue(), 2.5);
    EXPECT_TRUE(b.GetValue());
}

TEST_F(PropertyTest, TextKeepsMissingApartFromEmpty) {
    Property<std::string> s("tag");
    // Without an initial value the text is missing, which GetValue shows as an empty optional and
    // Value as an empty std::any.
    EXPECT_FALSE(s.GetValue().has_value());
    EXPECT_FALSE(s.Value().has_value());
    s.SetValue(std::string());
    ASSERT_TRUE(s.GetValue().has_value());
    // The std::any holds a plain std::string and not an optional; any_cast needs the exact type
    // and would throw otherwise.
    EXPECT_EQ(std::any_cast<std::string>(s.Value()), "");
    s.SetValue("x");
    EXPECT_EQ(*s.GetValue(), "x");
    EXPECT_THROW(s.SetValue(std::any(3)), InvalidCastError);
    // Registered only now, so the earlier sets leave no entries and the list holds exactly one
    // change below.
    s.RegisterCallback(Recording());
    s.SetValue(std::any());  // a missing value is stored and notified
    EXPECT_FALSE(s.GetValue().has_value());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(changes[0].oldValue), "x");
    EXPECT_FALSE(changes[0].newValue.has_value());
}

TEST_F(PropertyTest, ReferenceTakesTheClassDerivedOrNothingAndHandsOutTheObject) {
    Property<Animal> pet("pet");
    auto dog = std::make_shared<Dog>();
    pet.SetValue(dog);  // typed: the class arrives with it
    EXPECT_EQ(pet.GetValue().get(), dog.get());
    // Clearing first makes the next check meaningful: without it the dog from the typed call would
    // still be there and would hide a failed store.
    pet.SetValue(std::any());
    pet.SetValue(std::any(dog));  // untyped: Dog is known now
    EXPECT_EQ(pet.GetValue().get(), dog.get());
    // Local to this test, so no other code can have passed the class in typed form and made it
    // known.
    struct Cat : Animal {};
    EXPECT_THROW(pet.SetValue(std::any(std::make_shared<Cat>())), InvalidCastError)
        << "an untyped object of a class never made known cannot be upcast";
    EXPECT_EQ(pet.GetValue().get(), dog.get());
    // The std::any carries a pointer to the declared class Animal, although the object is a Dog,
    // so readers cast to the declared type.
    EXPECT_EQ(std::any_cast<std::shared_ptr<Animal>>(pet.Value()).get(), dog.get())
        << "the very object";
    auto animal = std::make_shared<Animal>();
    pet.SetValue(animal);
    EXPECT_EQ(pet.GetValue(), animal);
    EXPECT_THROW(pet.SetValue(std::make_shared<Rock>()), InvalidCastError);
    EXPECT_THROW(pet.SetValue(std::any(1)), InvalidCastError);
    EXPECT_EQ(pet.GetValue(), animal);
    pet.SetValue(std::any());
    // Unlike the number properties, a reference accepts an empty std::any and then holds null.
    EXPECT_EQ(pet.GetValue(), nullptr);
    EXPECT_EQ(pet.Type(), Type::Of<Animal>()) << "the declared type, whatever the object's class";

    Property<Dog> strict("dog");
    // The object really is an Animal and not a Dog behind a base pointer, so there is nothing to
    // cast down to.
    EXPECT_THROW(strict.SetValue(animal), InvalidCastError) << "a base is not a derived";
}

TEST_F(PropertyTest, ArraysAreSharedObjects) {
    auto values = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
    Property<std::vector<int>> arr("ids", values);
    auto out = std::any_cast<std::shared_ptr<std::vector<int>>>(arr.Value());
    // Changes the vector through the shared pointer without going through SetValue; the property's
    // own array grows from 2 to 3 elements.
    out->push_back(3);
    EXPECT_EQ(arr.GetValue()->size(), 3u) << "Value hands out the stored array itself";
    // The element type is part of the array's type, so even an empty vector of long is refused.
    EXPECT_THROW(arr.SetValue(std::make_shared<std::vector<long>>()), InvalidCastError);
}

TEST_F(PropertyTest, ObjectTakesAnything) {
    Property<std::any> o("any");
    o.SetValue(3);
    EXPECT_EQ(std::any_cast<int>(o.Value()), 3);
    // The literal arrives as a std::string. Were it kept as a character pointer, the any_cast in
    // the next check would throw.
    o.SetValue("text");
    EXPECT_EQ(std::any_cast<std::string>(o.Value()), "text");
    o.SetValue(std::any());
    EXPECT_FALSE(o.Value().has_value());
    // The declared type stays the same after an int, a text and nothing have been stored.
    EXPECT_EQ(o.Type(), Type::Of<std::any>());
}

TEST_F(PropertyTest, EveryChangeNotifiesWithOldAndNew) {
    Property<std::int32_t> p("hp", 5);
    p.RegisterCallback(Recording());
    p.SetValue(7);
    p.SetValue(7);
    // Fatal on purpose of the indexing below: entries 0 and 1 must exist before they are read.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].property, &p);
    EXPECT_EQ(std::any_cast<int>(changes[0].oldValue), 5);
    EXPECT_EQ(std::any_cast<int>(changes[0].newValue), 7);
    EXPECT_EQ(std::any_cast<int>(changes[1].oldValue), 7) << "equal values notify too";
    p.Reset();
    EXPECT_EQ(p.GetValue(), 0) << "the zero, not the constructor's value";
    EXPECT_EQ(changes.size(), 2u) << "Reset calls nothing";
    p.SetValue(3);
    // The third entry starts from 0, which shows that Reset really stored the zero even though it
    // sent no notification.
    EXPECT_EQ(std::any_cast<int>(changes[2].oldValue), 0);
}

TEST_F(PropertyTest, NewValueIsTheValueAsPassed) {
    Property<std::int32_t> p("lvl");
    p.RegisterCallback(Recording());
    p.SetValue(Level::High);
    ASSERT_EQ(changes.size(), 1u);
    // The callback receives the enumeration member itself, while the property stores the number 9.
    // A listener that casts the new value to int would throw here, so it should read the property
    // instead when it needs the stored form.
    EXPECT_EQ(std::any_cast<Level>(changes[0].newValue), Level::High);
    EXPECT_EQ(std::any_cast<int>(p.Value()), 9);
}

TEST_F(PropertyTest, CallbacksSeeTheNewValueInRegistrationOrder) {
    Property<std::int32_t> p("hp");
    std::vector<std::string> order;
    p.RegisterCallback(
        PropertyChangeCallback::From([&](IProperty& prop, const std::any&, const std::any&) {
            // Reads the property and not the arguments: the 4 is visible because the value is
            // stored before the first callback runs.
            order.push_back("first saw " + std::to_string(std::any_cast<int>(prop.Value())));
        }));
    p.RegisterCallback(PropertyChangeCallback::From(
        [&](IProperty&, const std::any&, const std::any&) { order.push_back("second"); }));
    p.SetValue(4);
    EXPECT_EQ(order, (std::vector<std::string>{"first saw 4", "second"}));
}

TEST_F(PropertyTest, RegisteredTwiceRunsTwiceAndRemoveTakesTheLast) {
    Property<std::int32_t> p("hp");
    // One delegate is kept and reused, because each removal looks for an entry equal to it.
    auto cb = Recording();
    p.RegisterCallback(cb);
    p.RegisterCallback(cb);
    p.SetValue(1);
    EXPECT_EQ(changes.size(), 2u);
    p.RemoveCallback(cb);
    p.SetValue(2);
    // Two calls from the first set plus one from the second make 3, so one removal took away one
    // of the two registrations.
    EXPECT_EQ(changes.size(), 3u);
    p.RemoveCallback(cb);
    p.RemoveCallback(cb);                          // not registered: nothing
    p.RegisterCallback(PropertyChangeCallback());  // empty: nothing
    p.SetValue(3);
    EXPECT_EQ(changes.size(), 3u);
}

// The callbacks form one flat list, whatever groups they were added in. After the three
// registrations it reads a, b, a, a, b. Removing a + b takes the last matching run, at the end,
// and leaves a, b, a.
TEST_F(PropertyTest, RemovingAListRemovesItsLastWholeSequence) {
    std::string log;
    auto a = PropertyChangeCallback::From(
        [&](IProperty&, const std::any&, const std::any&) { log += 'a'; });
    auto b = PropertyChangeCallback::From(
        [&](IProperty&, const std::any&, const std::any&) { log += 'b'; });
    Property<bool> p("flag");
    p.RegisterCallback(a + b);
    p.RegisterCallback(a);
    p.RegisterCallback(a + b);
    p.RemoveCallback(a + b);
    p.SetValue(true);
    EXPECT_EQ(log, "aba");
    // The b came with the first registration and the a with the second, yet they match because
    // they are neighbours. Taking them out of a, b, a leaves a single a.
    p.RemoveCallback(b + a);  // present as b, a: removed
    log.clear();
    p.SetValue(true);
    EXPECT_EQ(log, "a");
    // An a is still registered, but a partial match removes nothing.
    p.RemoveCallback(a + b);  // not present as a sequence: nothing
    log.clear();
    p.SetValue(true);
    EXPECT_EQ(log, "a");
}

TEST_F(PropertyTest, BoundMemberCallbacksCompareEqual) {
    struct Listener {
        int calls = 0;
        void OnChange(IProperty&, const std::any&, const std::any&) { ++calls; }
    } listener;
    Property<float> p("speed");
    p.RegisterCallback(PropertyChangeCallback::Bind<&Listener::OnChange>(&listener));
    p.SetValue(1.0f);
    // A second, separately built delegate removes the first, because both name the same member of
    // the same object. No copy has to be kept, unlike with delegates made from lambdas.
    p.RemoveCallback(PropertyChangeCallback::Bind<&Listener::OnChange>(&listener));
    p.SetValue(2.0f);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(PropertyTest, ErrorInACallbackEndsTheNotification) {
    Property<std::int32_t> p("hp");
    p.RegisterCallback(PropertyChangeCallback::From(
        [](IProperty&, const std::any&, const std::any&) { throw Error("listener failed"); }));
    // Registered after the throwing callback on purpose of order: placed before it, the recorder
    // would have run and the list would not be empty.
    p.RegisterCallback(Recording());
    EXPECT_THROW(p.SetValue(8), Error);
    // The store precedes the callbacks and is not rolled back, so a caller that catches the error
    // finds 8 and not the earlier 0.
    EXPECT_EQ(p.GetValue(), 8) << "the new value stays";
    EXPECT_TRUE(changes.empty()) << "later callbacks skipped";
}

TEST_F(PropertyTest, RejectedValueCallsNothing) {
    Property<std::int32_t> p("hp", 2);
    p.RegisterCallback(Recording());
    // Numerically equal to the stored 2, but a long, so it is refused before any callback runs.
    EXPECT_THROW(p.SetValue(2L), InvalidCastError);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(p.GetValue(), 2);
}

TEST_F(PropertyTest, CallbackRegisteredDuringANotificationJoinsTheNextOne) {
    Property<std::int32_t> p("hp");
    int late = 0;
    auto lateCb =
        PropertyChangeCallback::From([&](IProperty&, const std::any&, const std::any&) { ++late; });
    bool added = false;
    p.RegisterCallback(
        PropertyChangeCallback::From([&](IProperty& prop, const std::any&, const std::any&) {
            // Limits the registration to one; without the flag every notification would add the
            // late callback again.
            if (!added) {
                added = true;
                prop.RegisterCallback(lateCb);
            }
        }));
    p.SetValue(1);
    // The notification under way works on the callbacks present when it began, so changing the
    // list from inside a callback is allowed.
    EXPECT_EQ(late, 0);
    p.SetValue(2);
    EXPECT_EQ(late, 1);
}

TEST_F(PropertyTest, TextForm) {
    EXPECT_EQ(Property<bool>("b", true).ToString(), "b=True");
    // With no initial value a bool is false.
    EXPECT_EQ(Property<bool>("b").ToString(), "b=False");
    // Missing text prints nothing after the equals sign, so this form cannot tell missing from
    // empty.
    EXPECT_EQ(Property<std::string>("s").ToString(), "s=");
    EXPECT_EQ(Property<std::string>("s", "x").ToString(), "s=x");
    // With no name the text starts directly at the equals sign.
    EXPECT_EQ(Property<std::int32_t>(std::nullopt, -3).ToString(), "=-3");
    EXPECT_EQ(Property<double>("d", 2.5).ToString(), "d=2.5");
    // The member's name comes from the table beside Level, which maps 9 to "High".
    EXPECT_EQ(Property<Level>("lvl", Level::High).ToString(), "lvl=High");
    EXPECT_EQ(Property<std::any>("o", std::any(std::string("raw"))).ToString(), "o=raw");
    Property<Animal> pet("pet", std::make_shared<Dog>());
    EXPECT_EQ(pet.ToString(), "pet=Game.Dog") << "an object as its class's full name";
    auto arr = std::make_shared<std::vector<int>>();
    EXPECT_EQ(Property<std::vector<int>>("a", arr).ToString(),
              "a=" + Type::Of<std::vector<int>>().FullName());
    NumberFormat nf;
    nf.DecimalSeparator = ",";
    // Changes the culture until the end of the block, so it has to follow the checks above:
    // "d=2.5" expects a point as decimal separator.
    Culture::Scope scope(std::make_shared<Culture>("comma", nf));
    EXPECT_EQ(Property<float>("f", 1.5f).ToString(), "f=1,5");
}

}  // namespace
