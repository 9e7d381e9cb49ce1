// The standard pool item holder: making, keeping and forgetting its item.

// g++ 12 with optimisation reports a false -Warray-bounds inside shared_ptr's assignment,
// inlined where a missing value replaces the item; the code is sound (the sanitizer build agrees).
#pragma GCC diagnostic ignored "-Warray-bounds"

#include <gtest/gtest.h>

#include <any>
#include <memory>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Pool.h"
#include "tarnwick/core/PoolItemHolder.h"

using namespace Tarnwick::Core;

namespace {

// Follows the item inside a standard holder from its creation through reuse, replacement and
// discard. The static counter shows how many bullets were constructed, so a second construction on
// reuse would be noticed. Tests go through a Pool where its create, recycle and clear steps
// matter, and use a bare holder where SetItem alone is checked.
struct Bullet {
    static inline int made = 0;
    Bullet() { ++made; }
};
using BulletHolder = PoolItemHolder<std::shared_ptr<Bullet>>;

TEST(PoolItemHolder, DefaultItemIsMadeOnceAndKeptOnReuse) {
    Bullet::made = 0;
    Pool pool([] { return std::make_shared<BulletHolder>(); }, 4, false);
    auto holder = pool.Create();
    // The downcast is valid because this pool's factory makes nothing but BulletHolder objects.
    auto& typed = static_cast<BulletHolder&>(*holder);
    ASSERT_NE(typed.GetItem(), nullptr);
    auto first = typed.GetItem();
    holder->Recycle();
    EXPECT_EQ(pool.Create(), holder);
    EXPECT_EQ(typed.GetItem(), first);
    EXPECT_EQ(Bullet::made, 1);
    EXPECT_EQ(std::any_cast<std::shared_ptr<Bullet>>(holder->Item()), first);
}

TEST(PoolItemHolder, CustomCreatorMayReturnNothing) {
    int calls = 0;
    Pool pool(
        [&] {
            return std::make_shared<BulletHolder>([&] {
                ++calls;
                return std::shared_ptr<Bullet>();
            });
        },
        4, false);
    auto holder = pool.Create();
    EXPECT_EQ(calls, 1);
    // A creator's null result is kept as the item, and the untyped view reports it as an empty
    // std::any, not as one wrapping a null pointer.
    EXPECT_EQ(static_cast<BulletHolder&>(*holder).GetItem(), nullptr) << "no default in its place";
    EXPECT_FALSE(holder->Item().has_value());
    holder->Recycle();
    pool.Create();
    EXPECT_EQ(calls, 1) << "a reused holder keeps its item";
}

TEST(PoolItemHolder, ItemWriteTakesOnlyTheItemType) {
    BulletHolder holder;
    auto bullet = std::make_shared<Bullet>();
    holder.SetItem(bullet);
    EXPECT_EQ(holder.GetItem(), bullet);
    EXPECT_THROW(holder.SetItem(std::any(42)), InvalidCastError);
    EXPECT_EQ(holder.GetItem(), bullet) << "unchanged on error";
    // An empty std::any stands for null: a pointer item becomes null, while an int item has no
    // null and throws.
    holder.SetItem(std::any());
    EXPECT_EQ(holder.GetItem(), nullptr);

    PoolItemHolder<int> number;
    number.SetItem(5);
    EXPECT_EQ(number.GetItem(), 5);
    EXPECT_THROW(number.SetItem(std::any()), NullReferenceError);
    // The type must match exactly; a long is refused for an int item even though 5 would fit.
    EXPECT_THROW(number.SetItem(5L), InvalidCastError);
}

TEST(PoolItemHolder, DiscardForgetsTheItem) {
    Pool pool([] { return std::make_shared<BulletHolder>(); }, 1, false);
    auto holder = pool.Create();
    pool.Clear();
    // The test's own reference keeps the holder alive after Clear, so its emptied item can still
    // be read.
    EXPECT_EQ(static_cast<BulletHolder&>(*holder).GetItem(), nullptr);
    holder->OnReset();  // a hook the pool never calls; does nothing
    EXPECT_EQ(holder->PoolIndex(), 0);
}

}  // namespace
