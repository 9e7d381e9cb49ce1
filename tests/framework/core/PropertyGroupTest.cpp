// Property groups: order, lookup by exact name, typed reads, text form.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Property.h"
#include "tarnwick/core/PropertyGroup.h"

using namespace Tarnwick::Core;

namespace Game {
// Checks an ordered group of properties: how it prints, how a name is looked up and how a value is
// read into a typed variable. Lookup walks the entries in the order they were added and stops at
// the first match, which explains the results for duplicate names and for a null entry. The small
// class pair lets a derived object be read through its base, with a virtual destructor that makes
// the runtime cast back possible.
struct Animal {
    virtual ~Animal() = default;
};
struct Dog : Animal {};
}  // namespace Game

using namespace Game;

namespace {

TEST(PropertyGroup, TextForm) {
    PropertyGroup hero("hero");
    EXPECT_EQ(hero.ToString(), "hero:[]");
    hero.Add(std::make_shared<Property<std::int32_t>>("hp", 10));
    hero.Add(std::make_shared<Property<std::string>>("tag", "x"));
    EXPECT_EQ(hero.ToString(), "hero:[hp=10;tag=x]");
    EXPECT_EQ(PropertyGroup("").ToString(), ":[]");
    // A missing group name and an empty one print alike.
    EXPECT_EQ(PropertyGroup(std::nullopt).ToString(), ":[]");
}

TEST(PropertyGroup, GetFindsTheFirstExactName) {
    PropertyGroup g("g");
    auto first = std::make_shared<Property<std::int32_t>>("hp", 1);
    auto second = std::make_shared<Property<std::int32_t>>("hp", 2);
    auto unnamed = std::make_shared<Property<std::int32_t>>(std::nullopt, 3);
    std::vector<std::shared_ptr<IProperty>> more{second, unnamed, first};
    g.Add(first);
    // Names and objects may repeat: the group now holds first twice, and both copies appear in the
    // text.
    g.AddRange(more);
    EXPECT_EQ(g.Get("hp"), first);
    EXPECT_EQ(g.Get("HP"), nullptr);
    EXPECT_EQ(g.Get(std::nullopt), unnamed) << "a missing name equals only a missing name";
    EXPECT_EQ(g.Get(""), nullptr);
    EXPECT_EQ(g.ToString(), "g:[hp=1;hp=2;=3;hp=1]");
}

TEST(PropertyGroup, TryGetReadsExactTypes) {
    PropertyGroup g("g");
    g.Add(std::make_shared<Property<std::int32_t>>("hp", 10));
    g.Add(std::make_shared<Property<std::string>>("tag"));
    g.Add(std::make_shared<Property<Dog>>("pet", std::make_shared<Dog>()));
    g.Add(std::make_shared<Property<std::any>>("raw", std::any(std::string("r"))));

    int hp = -1;
    EXPECT_TRUE(g.TryGet("hp", hp));
    EXPECT_EQ(hp, 10);
    int absent = -1;
    EXPECT_FALSE(g.TryGet("mp", absent));
    // A name that is not found still writes to the output, replacing the seed -1 with the default
    // 0.
    EXPECT_EQ(absent, 0);
    std::optional<std::string> none = "seed";
    EXPECT_FALSE(g.TryGet("mp", none));
    EXPECT_FALSE(none.has_value());

    std::optional<std::string> tag = "seed";
    EXPECT_TRUE(g.TryGet("tag", tag));
    // True reports that the property exists, not that it has a value. An optional can take the
    // missing text, while a plain std::string cannot and throws.
    EXPECT_FALSE(tag.has_value()) << "a missing text";
    std::string plain = "seed";
    EXPECT_THROW(g.TryGet("tag", plain), NullReferenceError);

    std::shared_ptr<Animal> pet;
    EXPECT_TRUE(g.TryGet("pet", pet)) << "a base class of the held object";
    EXPECT_NE(std::dynamic_pointer_cast<Dog>(pet), nullptr);

    std::any raw;
    EXPECT_TRUE(g.TryGet("raw", raw));
    EXPECT_EQ(std::any_cast<std::string>(raw), "r");
}

TEST(PropertyGroup, TryGetOfTheWrongTypeFails) {
    PropertyGroup g("g");
    g.Add(std::make_shared<Property<std::int32_t>>("hp", 10));
    std::optional<std::string> text = "seed";
    EXPECT_THROW(g.TryGet("hp", text), InvalidCastError);
    // A type mismatch throws before the output is written, unlike an absent name, which resets it.
    EXPECT_EQ(text, "seed") << "left as it was";
    std::int64_t wide = 0;
    // Numbers are not widened, so a 32-bit value cannot be read as 64-bit.
    EXPECT_THROW(g.TryGet("hp", wide), InvalidCastError);
    std::shared_ptr<Animal> pet;
    EXPECT_THROW(g.TryGet("hp", pet), InvalidCastError);
}

TEST(PropertyGroup, MissingEntryFailsWhenReached) {
    PropertyGroup g("g");
    g.Add(std::make_shared<Property<bool>>("ok"));
    // Add accepts a null entry; the error comes later, from a walk that reaches it. Looking up
    // "ok" stops one entry earlier, while ToString has to visit both.
    g.Add(nullptr);
    EXPECT_NE(g.Get("ok"), nullptr) << "found before the walk reaches the hole";
    EXPECT_THROW(g.Get("later"), NullReferenceError);
    int v = 0;
    EXPECT_THROW(g.TryGet("later", v), NullReferenceError);
    EXPECT_THROW(g.ToString(), NullReferenceError);
}

}  // namespace
