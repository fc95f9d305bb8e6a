/*
 * Checks the counted reference: who holds an object, when the count changes and when the object
 * goes away. A tracked object adds its name to the log when it is destroyed, so an empty log means
 * that it still lives. Tests for comparers and for the capacity rule of growing collections follow
 * at the end.
 */
#include "Core/Types/Ref.h"

#include "Core/Comparer.h"
#include "Core/Types/Collections/Growth.h"
#include "Support/Tracked.h"

#include <gtest/gtest.h>

namespace
{
using Core::Types::Ref;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

TEST(RefTests, CountStartsAtZeroAndFirstReferenceMakesItOne)
{
    Log log;
    auto* object = new Tracked(log, "a");
    EXPECT_EQ(object->ReferenceCount(), 0u);
    {
        // The new object has no holder yet; this first reference brings the count to 1, and
        // leaving the block drops it to 0 and destroys the object.
        Ref<Tracked> first(object);
        EXPECT_EQ(object->ReferenceCount(), 1u);
        Ref<Tracked> second = first;
        EXPECT_EQ(object->ReferenceCount(), 2u);
        second.Reset();
        EXPECT_EQ(object->ReferenceCount(), 1u);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, Log{"a"});
}

TEST(RefTests, AssigningReleasesTheOldObjectAndTakesTheNew)
{
    Log log;
    Ref<Tracked> ref(new Tracked(log, "old"));
    auto* replacement = new Tracked(log, "new");
    ref = replacement;
    EXPECT_EQ(log, Log{"old"});
    EXPECT_EQ(replacement->ReferenceCount(), 1u);
    EXPECT_EQ(ref.Get(), replacement);
    ref = nullptr;
    EXPECT_EQ(log, (Log{"old", "new"}));
    EXPECT_TRUE(ref.IsNull());
}

TEST(RefTests, AssigningTheHeldObjectToItselfKeepsIt)
{
    Log log;
    Ref<Tracked> ref(new Tracked(log, "self"));
    Tracked* raw = ref.Get();
    // The count is 1 here, so releasing the old object before taking the new one would destroy the
    // very object being assigned.
    ref = raw;
    const Ref<Tracked>& alias = ref;
    ref = alias;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(raw->ReferenceCount(), 1u);
}

TEST(RefTests, MovingTransfersTheCountWithoutTouchingIt)
{
    Log log;
    Ref<Tracked> source(new Tracked(log, "moved"));
    // Moving also works towards a base type. The source becomes null and the count stays 1, as the
    // holder changes but not the number of holders.
    Ref<Core::ReferenceCounted> target(std::move(source));
    EXPECT_TRUE(source.IsNull());
    EXPECT_EQ(target->ReferenceCount(), 1u);
    Ref<Tracked> other(new Tracked(log, "other"));
    other = std::move(other);
    EXPECT_EQ(other->ReferenceCount(), 1u);
    target.Reset();
    EXPECT_EQ(log, Log{"moved"});
}

TEST(RefTests, DetachHandsTheCountToTheCaller)
{
    Log log;
    Ref<Tracked> ref(new Tracked(log, "kept"));
    Tracked* raw = ref.Detach();
    EXPECT_TRUE(ref.IsNull());
    EXPECT_EQ(raw->ReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
    // After detaching, the caller owes this release; true reports that it was the last one.
    EXPECT_TRUE(raw->Release());
    EXPECT_EQ(log, Log{"kept"});
}

TEST(RefTests, ReferencesCompareByTheObjectTheyHold)
{
    Log log;
    Ref<Tracked> a(new Tracked(log, "a"));
    Ref<Tracked> sameAsA = a;
    Ref<Core::ReferenceCounted> base = a;
    Ref<Tracked> b(new Tracked(log, "b"));
    Ref<Tracked> none;
    EXPECT_TRUE(a == sameAsA);
    EXPECT_TRUE(base == a);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(a == nullptr);
    EXPECT_TRUE(a == a.Get());
    EXPECT_FALSE(none);
    // The three holders are a, sameAsA and base; the comparisons, including the one with a raw
    // pointer, leave no count behind.
    EXPECT_EQ(a->ReferenceCount(), 3u);
}

TEST(RefTests, CopyOfACountedObjectStartsWithoutHolders)
{
    Log log;
    Ref<Tracked> original(new Tracked(log, "x"));
    Ref<Tracked> copy(new Tracked(*original));
    // The count is not copied with the object: otherwise the copy would begin at 1 and stand at 2
    // here.
    EXPECT_EQ(copy->ReferenceCount(), 1u);
    EXPECT_EQ(original->ReferenceCount(), 1u);
}

TEST(ComparerTests, NativeAndFunctionComparersGiveMinusOneZeroOne)
{
    Core::NativeComparer<double> native;
    Core::FunctionComparer<int> reversed([](const int& a, const int& b) { return b - a; });
    struct Row
    {
        double a, b;
        int expected;
    };
    for (const Row& row : {Row{1, 2, -1}, Row{2, 1, 1}, Row{3, 3, 0}, Row{-0.0, 0.0, 0}})
    {
        EXPECT_EQ(native.Compare(row.a, row.b), row.expected) << row.a << " vs " << row.b;
        // The function subtracts the other way round, so 1 against 2 gives a positive result where
        // the native order gives -1. Only the sign is checked.
        EXPECT_EQ(reversed.Compare(static_cast<int>(row.a), static_cast<int>(row.b)) > 0, row.expected < 0);
    }
}

TEST(GrowthTests, CapacityIsTheSmallestPowerOfTwoThatHoldsTheCount)
{
    using Core::Types::Collections::PowerOfTwoCapacity;
    struct Row
    {
        std::uint64_t count;
        std::uint32_t capacity;
    };
    // 0x80000000 is the largest power of two in 32 bits. One more would need 2^32, and the result
    // is 0, the same as for an empty count, so a caller has to look at the count to tell them
    // apart.
    for (const Row& row : {Row{0, 0}, Row{1, 1}, Row{2, 2}, Row{3, 4}, Row{4, 4}, Row{5, 8}, Row{1000, 1024},
                           Row{0x80000000u, 0x80000000u}, Row{0x80000001u, 0}})
        EXPECT_EQ(PowerOfTwoCapacity(row.count), row.capacity) << row.count;
}

} // namespace
