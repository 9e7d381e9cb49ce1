// Class identity, enumeration keys and delegates.
#include <gtest/gtest.h>

#include "tarnwick/core/Delegate.h"
#include "tarnwick/core/EnumKey.h"
#include "tarnwick/core/Type.h"

namespace Demo::Space {
// Checks what makes two types, enumeration keys or delegates equal, and how Type creates and casts
// objects at run time. The small classes and enumerations provide the contrasts: base against
// derived, two enumerations sharing a number, and a class with two bases. Type lookups start from
// a static type or from a live object, and the factory returns null where it cannot deliver the
// requested base.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {
    // A value other than zero, so the factory test can see that the object was properly
    // constructed.
    int value = 7;
};
// The pure virtual function makes construction impossible, so the factory has to report that it
// cannot create one.
struct Abstract {
    virtual void F() = 0;
    virtual ~Abstract() = default;
};
enum class Colour { Red = 3, Blue = 5 };
// Shares the number 3 with Colour::Red and has no name table, which the key tests rely on.
enum class Shape { Square = 3 };
constexpr Tarnwick::Core::EnumMember kColourNames[] = {{3, "Red"}, {5, "Blue"}};
constexpr std::span<const Tarnwick::Core::EnumMember> EnumMembers(Colour) { return kColourNames; }
struct Counter {
    int hits = 0;
    void Hit(int n) { hits += n; }
    void Other(int) {}
};
}  // namespace Demo::Space

using namespace Tarnwick::Core;
using namespace Demo::Space;

TEST(Type, NamesAreFullAndDotted) {
    EXPECT_EQ(Type::Of<Derived>().FullName(), "Demo.Space.Derived");
    EXPECT_EQ(Type::Of<Derived>().Name(), "Derived");
    EXPECT_EQ(Type::Of<Colour>().FullName(), "Demo.Space.Colour");
}

TEST(Type, ExactClassIdentity) {
    // A const qualifier does not make a different type.
    EXPECT_EQ(Type::Of<Derived>(), Type::Of<const Derived>());
    EXPECT_NE(Type::Of<Derived>(), Type::Of<Base>());
    Derived d;
    const Base& asBase = d;
    // The static type is Base, but the answer is the object's real class; this needs Base to be
    // polymorphic.
    EXPECT_EQ(TypeOfObject(asBase), Type::Of<Derived>());
    EXPECT_TRUE(Type().IsEmpty());
    EXPECT_NE(Type(), Type::Of<Base>());
}

TEST(Type, BaseTestAndFactory) {
    EXPECT_TRUE(Type::Of<Derived>().Is<Base>());
    EXPECT_FALSE(Type::Of<Base>().Is<Derived>());
    EXPECT_FALSE(Type::Of<int>().Is<Base>());
    auto made = Type::Of<Derived>().CreateInstance<Base>();
    ASSERT_TRUE(made);
    EXPECT_EQ(dynamic_cast<Derived*>(made.get())->value, 7);
    EXPECT_FALSE(Type::Of<Abstract>().CanCreate());
    EXPECT_EQ(Type::Of<Abstract>().CreateInstance<Abstract>(), nullptr);
    EXPECT_EQ(Type::Of<Base>().CreateInstance<Derived>(), nullptr);  // not a Derived
}

TEST(EnumKey, TypeAndNumberBothCount) {
    EnumKey red = Colour::Red;
    EXPECT_EQ(red, EnumKey(Colour::Red));
    EXPECT_NE(red, EnumKey(Shape::Square));  // same number, other enumeration
    EXPECT_NE(red, EnumKey(Colour::Blue));
    EXPECT_EQ(red.ToString(), "Red");
    // A number without a member in the table falls back to its digits.
    EXPECT_EQ(EnumKey(static_cast<Colour>(9)).ToString(), "9");
    EXPECT_EQ(EnumKey(Shape::Square).ToString(), "3");  // no name table
    EXPECT_TRUE(EnumKey().IsEmpty());
}

TEST(Delegate, SameMemberOfSameObjectIsEqual) {
    using D = Delegate<void(int)>;
    Counter a, b;
    EXPECT_EQ(D::Bind<&Counter::Hit>(&a), D::Bind<&Counter::Hit>(&a));
    EXPECT_FALSE(D::Bind<&Counter::Hit>(&a) == D::Bind<&Counter::Hit>(&b));
    EXPECT_FALSE(D::Bind<&Counter::Hit>(&a) == D::Bind<&Counter::Other>(&a));
    D::Bind<&Counter::Hit>(&a)(4);
    EXPECT_EQ(a.hits, 4);
    auto f = D::From([&](int n) { b.hits = n; });
    auto copy = f;
    EXPECT_EQ(f, copy);
    // The two lambdas are written alike but come from separate From calls, so only copies such as
    // the one above are equal.
    EXPECT_FALSE(f == D::From([&](int n) { b.hits = n; }));
    copy(9);
    EXPECT_EQ(b.hits, 9);
    EXPECT_THROW(D()(1), NullReferenceError);
}

namespace Demo::Space {
struct Left {
    virtual ~Left() = default;
    int l = 1;
};
struct Right {
    virtual ~Right() = default;
    int r = 2;
};
// Right is the second base, so a pointer to it normally differs from the pointer to the whole
// object and a cast has to shift the address.
struct Both : Left, Right {};
}  // namespace Demo::Space

TEST(Type, RepeatedCastsToASecondBaseKeepTheRightOffset) {
    // the first cast finds the offset, later ones reuse it: both must land on the base
    for (int round = 0; round < 3; ++round) {
        auto made = Type::Of<Both>().CreateInstance<Right>();
        ASSERT_TRUE(made);
        // Right starts with 2 and Left with 1, so the two parts can be told apart if the cast
        // lands wrongly.
        EXPECT_EQ(made->r, 2);
        EXPECT_EQ(dynamic_cast<Both*>(made.get())->l, 1);
    }
    EXPECT_TRUE(Type::Of<Both>().Is<Right>());
    EXPECT_FALSE(Type::Of<Both>().Is<Derived>());
    EXPECT_FALSE(Type::Of<Both>().Is<Derived>());  // cached answer
}
