// Pools: hand-out order, growth, discards, Clear, misuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Pool.h"
#include "tarnwick/core/PoolItemHolder.h"

using namespace Tarnwick::Core;

namespace {

// Checks how a pool stores holders in indexed slots and keeps the indices of returned ones on a
// stack. Recorder writes each create, reuse, recycle and discard to a shared log, and the
// fixture's factory numbers the holders it makes, so a test can tell which object moved and when.
// Cases cover reuse order, a full pool with and without growth, double returns, Clear, bad input
// and a holder that outlives its pool.
struct Bullet {
    int id = 0;
};

std::vector<std::string> g_Log;

// Logs its hooks as "<hook>:<name>".
class Recorder : public PoolItemHolder<std::shared_ptr<Bullet>> {
public:
    explicit Recorder(std::string n) : name(std::move(n)) {}
    // The parameter type is written in full because a holder has a member function named Pool,
    // which would hide the class name here. Logging comes before the base call, so the entry is
    // present whatever the base then does.
    void OnCreate(Tarnwick::Core::Pool* pool, bool isFromPool) override {
        g_Log.push_back((isFromPool ? "reuse:" : "create:") + name);
        PoolItemHolder::OnCreate(pool, isFromPool);
    }
    void OnRecycle() override { g_Log.push_back("recycle:" + name); }
    void OnDiscard() override {
        g_Log.push_back("discard:" + name);
        PoolItemHolder::OnDiscard();
    }
    std::string name;
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { g_Log.clear(); }

    // A factory whose holders are named h0, h1, ...
    Pool::HolderFactory Factory() {
        // The factory counts in the fixture, so numbering runs on across pools of one test. The
        // count rises first, hence the minus one: the first call sets made to 1 and names the
        // holder h0.
        return [this] {
            ++made;
            return std::make_shared<Recorder>("h" + std::to_string(made - 1));
        };
    }
    static std::string Name(const std::shared_ptr<IPoolItemHolder>& h) {
        // Valid for holders made by Factory() alone, since the cast is unchecked.
        return static_cast<Recorder&>(*h).name;
    }

    int made = 0;
};

TEST_F(PoolTest, LastGivenBackComesOutFirst) {
    Pool pool(Factory(), 4, false);
    auto a = pool.Create();
    auto b = pool.Create();
    EXPECT_EQ(a->PoolIndex(), 0);
    EXPECT_EQ(b->PoolIndex(), 1);
    EXPECT_FALSE(a->IsFromPool());
    EXPECT_EQ(a->Pool(), &pool);
    a->Recycle();
    b->Recycle();
    EXPECT_EQ(pool.GetReservedCount(), 2);
    // Index 0 was stacked first and index 1 on top of it, so b returns before a, and the factory
    // is not called again.
    EXPECT_EQ(pool.Create(), b);
    EXPECT_TRUE(b->IsFromPool());
    EXPECT_EQ(pool.Create(), a);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(pool.GetItemUseCount(), 2);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"create:h0", "create:h1", "recycle:h0", "recycle:h1",
                                               "reuse:h1", "reuse:h0"}));
}

TEST_F(PoolTest, FullWithoutGrowthHandsOutUnstored) {
    Pool pool(Factory(), 2, false);
    pool.Create();
    pool.Create();
    auto extra = pool.Create();
    EXPECT_EQ(made, 3) << "the factory runs before room is looked for";
    // Index -1 marks a holder without a slot. Giving it back discards it instead of stacking it,
    // so the reserved count stays 0.
    EXPECT_EQ(extra->PoolIndex(), -1);
    EXPECT_FALSE(extra->IsFromPool());
    EXPECT_EQ(pool.GetItemUseCount(), 2);
    EXPECT_EQ(pool.Capacity(), 2);
    g_Log.clear();
    extra->Recycle();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"discard:h2"}));
    EXPECT_EQ(pool.GetItemUseCount(), 2);
    EXPECT_EQ(pool.GetReservedCount(), 0);
}

TEST_F(PoolTest, FullWithGrowthDoubles) {
    Pool pool(Factory(), 2, true);
    pool.Create();
    pool.Create();
    auto third = pool.Create();
    // Capacity goes from 2 to 4 and the new holder takes slot 2, leaving slot 3 empty, which reads
    // as null and not as an error.
    EXPECT_EQ(pool.Capacity(), 4);
    EXPECT_EQ(pool.GetItems().size(), 4u);
    EXPECT_EQ(third->PoolIndex(), 2);
    EXPECT_EQ(pool.GetItem(2), third);
    EXPECT_EQ(pool.GetItem(*third), third);
    EXPECT_EQ(pool.GetItem(3), nullptr);
}

TEST_F(PoolTest, CapacityZeroWithGrowthMakesRoomAtFirstCreate) {
    Pool pool(Factory(), 0, true);
    auto first = pool.Create();
    EXPECT_EQ(first->PoolIndex(), 0);
    // Doubling 0 would give 0 again, so the first growth has to reach 1; the next one doubles to
    // 2.
    EXPECT_EQ(pool.Capacity(), 1);
    auto second = pool.Create();
    EXPECT_EQ(second->PoolIndex(), 1);
    EXPECT_EQ(pool.Capacity(), 2);
    Pool fixed(Factory(), 0, false);
    EXPECT_EQ(fixed.Create()->PoolIndex(), -1);
}

TEST_F(PoolTest, GivenBackTwiceOverfillsTheStack) {
    Pool noGrowth(Factory(), 1, false);
    auto a = noGrowth.Create();
    a->Recycle();
    g_Log.clear();
    a->Recycle();  // the stack of one slot is full: the stored holder is discarded
    EXPECT_EQ(g_Log, (std::vector<std::string>{"discard:h0"}));
    EXPECT_EQ(noGrowth.GetReservedCount(), 1);

    Pool growing(Factory(), 1, true);
    auto b = growing.Create();
    b->Recycle();
    b->Recycle();  // grows and stacks the index twice: the caller's fault, handled soundly
    EXPECT_EQ(growing.Capacity(), 2);
    EXPECT_EQ(growing.GetReservedCount(), 2);
    // With index 0 stacked twice, two successive calls hand out the same holder, so two users
    // would share one item.
    EXPECT_EQ(growing.Create(), b);
    EXPECT_EQ(growing.Create(), b);
}

TEST_F(PoolTest, ClearDiscardsEveryStoredHolder) {
    Pool pool(Factory(), 4, false);
    auto out = pool.Create();
    auto free = pool.Create();
    free->Recycle();
    g_Log.clear();
    pool.Clear();
    // Clear discards by slot order and includes h0, which is still in the test's hands.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"discard:h0", "discard:h1"}));
    EXPECT_EQ(pool.GetItemUseCount(), 0);
    EXPECT_EQ(pool.GetReservedCount(), 0);
    EXPECT_EQ(pool.GetItem(1), free) << "the slots keep their old references";
    EXPECT_EQ(out->PoolIndex(), 0) << "holders keep their index";
    auto next = pool.Create();
    EXPECT_EQ(made, 3);
    // Numbering of slots restarts at 0 after Clear, and the new holder h2 replaces the old
    // reference there.
    EXPECT_EQ(next->PoolIndex(), 0);
    EXPECT_EQ(pool.GetItem(0), next);
}

TEST_F(PoolTest, MisuseIsAnError) {
    Pool noFactory(nullptr, 2, true);
    EXPECT_THROW(noFactory.Create(), NullReferenceError);
    // A failed Create takes no slot, so the pool's count is unchanged.
    EXPECT_EQ(noFactory.GetItemUseCount(), 0);
    Pool nullFactory([] { return std::shared_ptr<IPoolItemHolder>(); }, 2, true);
    EXPECT_THROW(nullFactory.Create(), NullReferenceError);
    EXPECT_EQ(nullFactory.GetItemUseCount(), 0);

    Pool pool(Factory(), 2, true);
    EXPECT_THROW(pool.GetItem(2), IndexOutOfRangeError);
    EXPECT_THROW(pool.GetItem(-1), IndexOutOfRangeError);
    Recorder stranger("stranger");
    EXPECT_THROW(stranger.Recycle(), NullReferenceError) << "no pool handed it out";
    stranger.SetPoolIndex(7);
    // The pool trusts the holder's index to find the slot: 7 lies beyond the capacity of 2, while
    // 1 is in range but nothing has been stored there.
    EXPECT_THROW(pool.Recycle(stranger), IndexOutOfRangeError);
    stranger.SetPoolIndex(1);
    EXPECT_THROW(pool.Recycle(stranger), NullReferenceError) << "an empty slot";
    EXPECT_THROW(Pool(Factory(), -1, true), ArgumentError);
}

TEST_F(PoolTest, HolderForgetsADestroyedPool) {
    std::shared_ptr<IPoolItemHolder> kept;
    {
        Pool pool(Factory(), 2, true);
        kept = pool.Create();
    }
    // The pool clears the holder's link when destroyed, so a late Recycle fails with the same
    // error as for a holder never handed out.
    EXPECT_EQ(kept->Pool(), nullptr);
    EXPECT_THROW(kept->Recycle(), NullReferenceError);
}

TEST_F(PoolTest, SetCustomCtorAndCapacity) {
    Pool pool(nullptr, 2, false);
    pool.SetCustomCtor(Factory());
    EXPECT_EQ(Name(pool.Create()), "h0");
    pool.SetCapacity(1);
    EXPECT_EQ(pool.Capacity(), 2) << "never shrinks";
    // An explicit capacity applies even though automatic growth is off, and stored holders keep
    // their slots.
    pool.SetCapacity(8);
    EXPECT_EQ(pool.GetItems().size(), 8u);
    EXPECT_EQ(Name(pool.GetItem(0)), "h0");
}

}  // namespace
