// Pools by key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/PoolGroup.h"
#include "tarnwick/core/PoolItemHolder.h"

using namespace Tarnwick::Core;

namespace {

// Covers a group that creates and finds pools by key, using holders that write their name to this
// shared list when discarded. The tests follow a key from creation through a refused duplicate to
// Clear, after which it can be used again. The list persists between tests, so a test that reads
// it empties it first.
std::vector<std::string> g_Discards;

struct Named : PoolItemHolder<int> {
    explicit Named(std::string n) : name(std::move(n)) {}
    void OnDiscard() override { g_Discards.push_back(name); }
    std::string name;
};

Pool::HolderFactory Making(const std::string& name) {
    // The name is captured by copy because the factory is called after the temporary string passed
    // to Making is gone.
    return [name] { return std::make_shared<Named>(name); };
}

TEST(PoolGroup, CreateOncePerKey) {
    PoolGroup<std::string> group;
    EXPECT_EQ(group.GetPool("shots"), nullptr);
    auto shots = group.CreatePool("shots", Making("shot"), 2, false);
    ASSERT_NE(shots, nullptr);
    auto held = shots->Create();
    // A taken key yields null and leaves the existing pool untouched, including its capacity of 2
    // and the holder already out.
    EXPECT_EQ(group.CreatePool("shots", Making("other")), nullptr);
    EXPECT_EQ(group.GetPool("shots"), shots);
    EXPECT_EQ(shots->GetItemUseCount(), 1) << "the first pool keeps its holders";
    EXPECT_EQ(shots->Capacity(), 2);
}

TEST(PoolGroup, ClearClearsEveryPoolInOrderThenForgetsThem) {
    g_Discards.clear();
    PoolGroup<int> group;
    group.CreatePool(9, Making("nine"))->Create();
    group.CreatePool(1, Making("one"))->Create();
    group.CreatePool(5, Making("five"))->Create();
    group.Clear();
    // Discards follow creation order 9, 1, 5, not the sorted order 1, 5, 9.
    EXPECT_EQ(g_Discards, (std::vector<std::string>{"nine", "one", "five"}));
    EXPECT_EQ(group.GetPool(9), nullptr);
    EXPECT_NE(group.CreatePool(9, Making("again")), nullptr);
}

TEST(PoolGroup, NullKeyIsAnArgumentError) {
    PoolGroup<std::shared_ptr<int>> group;
    EXPECT_THROW(group.GetPool(nullptr), ArgumentNullError);
    EXPECT_THROW(group.CreatePool(nullptr, Making("x")), ArgumentNullError);
    auto key = std::make_shared<int>(1);
    EXPECT_NE(group.CreatePool(key, Making("x")), nullptr);
    EXPECT_EQ(group.GetPool(std::make_shared<int>(1)), nullptr) << "keys compare by identity";
}

}  // namespace
