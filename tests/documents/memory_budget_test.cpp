#include <gtest/gtest.h>

#include "MemoryBudget.h"

namespace {

const int a = 0, b = 0, c = 0, d = 0;
const MemoryBudget::Holder A = &a, B = &b, C = &c, D = &d;

TEST(MemoryBudget, PreloadsTakeOnlyWhatIsFreeAndReleasesGiveItBack) {
    MemoryBudget budget(100);
    EXPECT_TRUE(budget.reserveFree(A, 60));
    EXPECT_FALSE(budget.reserveFree(B, 50)) << "declined: only 40 are free";
    EXPECT_FALSE(budget.holds(B));
    EXPECT_EQ(budget.used(), 60);
    EXPECT_TRUE(budget.reserveFree(B, 40)) << "exactly what is free";
    EXPECT_EQ(budget.free(), 0);
    // A holder's own reservation counts as free for its new figure; lowering always succeeds.
    EXPECT_FALSE(budget.reserveFree(A, 61));
    EXPECT_EQ(budget.reservedBy(A), 60);
    EXPECT_TRUE(budget.reserveFree(A, 20));
    EXPECT_EQ(budget.used(), 60);
    EXPECT_TRUE(budget.reserveFree(A, 60));
    budget.release(A);
    budget.release(A);  // twice is harmless
    EXPECT_EQ(budget.used(), 40);
    EXPECT_TRUE(budget.reserveFree(C, 60));
    EXPECT_EQ(budget.holdersByAge(), (QList<MemoryBudget::Holder>{B, C}));
}

TEST(MemoryBudget, AShownHolderTakesTheLeastRecentlyShownUnpinnedReservations) {
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.reserveFree(A, 30));
    ASSERT_TRUE(budget.reserveFree(B, 30));
    ASSERT_TRUE(budget.reserveFree(C, 30));
    budget.touch(A);  // order now B, C, A

    // Needs 50: B alone leaves 40 free, B and C 70; A, shown last, stays.
    MemoryBudget::Grant grant = budget.reserveShown(D, 50, {});
    EXPECT_TRUE(grant.granted);
    EXPECT_EQ(grant.released, (QList<MemoryBudget::Holder>{B, C}));
    EXPECT_FALSE(budget.holds(B));
    EXPECT_EQ(budget.used(), 80);
    EXPECT_EQ(budget.holdersByAge(), (QList<MemoryBudget::Holder>{A, D}));

    // What fits takes nothing.
    grant = budget.reserveShown(B, 20, {});
    EXPECT_TRUE(grant.granted);
    EXPECT_TRUE(grant.released.isEmpty());

    // A pinned holder is passed over; the shown holder's own reservation counts as its own.
    grant = budget.reserveShown(D, 70, {A});
    EXPECT_TRUE(grant.granted);
    EXPECT_EQ(grant.released, (QList<MemoryBudget::Holder>{B}));
    EXPECT_EQ(budget.used(), 100);
}

TEST(MemoryBudget, AShownHolderBeyondTheWholeLimitIsRefusedAndOnePinnedInTheWayIsServed) {
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.reserveFree(A, 40));
    ASSERT_TRUE(budget.reserveFree(B, 40));
    MemoryBudget::Grant grant = budget.reserveShown(C, 101, {});
    EXPECT_FALSE(grant.granted);
    EXPECT_TRUE(grant.released.isEmpty()) << "nothing let go for a refusal";
    EXPECT_EQ(budget.used(), 80);
    EXPECT_FALSE(budget.holds(C));

    // On screen together: both pinned, the third is served over the limit.
    grant = budget.reserveShown(C, 60, {A, B});
    EXPECT_TRUE(grant.granted);
    EXPECT_TRUE(grant.released.isEmpty());
    EXPECT_EQ(budget.used(), 140);
    EXPECT_EQ(budget.free(), 0);
    EXPECT_FALSE(budget.reserveFree(D, 1));
}

TEST(MemoryBudget, TheLimitIsAShareOfPhysicalMemoryUnlessTheSettingGivesOne) {
    const qint64 physical = MemoryBudget::physicalMemory();
    ASSERT_GT(physical, 0);
    EXPECT_GT(MemoryBudget::limitFor(0), physical / 3);
    EXPECT_LT(MemoryBudget::limitFor(0), physical);
    EXPECT_EQ(MemoryBudget::limitFor(-5), MemoryBudget::limitFor(0));
    EXPECT_EQ(MemoryBudget::limitFor(256), qint64(256) << 20);
}

}  // namespace
