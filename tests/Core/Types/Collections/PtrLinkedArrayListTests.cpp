/*
 * Checks a list that keeps pointers in array slots and links the used slots in insertion order.
 * Add returns the slot, which stays the item's index until it is removed, or NoIndex when it
 * refuses the item. Free slots form a queue: a freed slot joins the end, and the array doubles
 * only once the queue is empty. A slot may own an extra object, which is deleted when the slot is
 * freed or the list goes.
 */
#include "Core/Types/Collections/PtrLinkedArrayList.h"

#include "Support/Tracked.h"

#include <gtest/gtest.h>

namespace
{
using Core::Types::Collections::NoIndex;
using Core::Types::Collections::PtrLinkedArrayList;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

std::vector<std::string> Names(const PtrLinkedArrayList<Tracked>& list)
{
    std::vector<std::string> names;
    for (Tracked* item : list)
        names.push_back(item->name);
    EXPECT_EQ(names.size(), list.Count());
    return names;
}

struct Fixture
{
    // Declared before the items, which log into it as they are destroyed; members are destroyed in
    // reverse order.
    Log log;
    Tracked a{log, "A"}, b{log, "B"}, c{log, "C"}, d{log, "D"}, e{log, "E"};
};

TEST(PtrLinkedArrayListTests, FreedSlotsWaitBehindTheNeverUsedOnes)
{
    Fixture f;
    PtrLinkedArrayList<Tracked> list;
    EXPECT_EQ(list.Add(&f.a), 0u);
    EXPECT_EQ(list.Capacity(), 16u);
    EXPECT_EQ(list.Add(&f.b), 1u);
    EXPECT_EQ(list.Add(&f.c), 2u);
    EXPECT_TRUE(list.Remove(&f.b));
    // Slot 1 is free again, but slots 3 to 15 have never been used and come first.
    EXPECT_EQ(list.Add(&f.d), 3u);
    EXPECT_EQ(Names(list), (Log{"A", "C", "D"}));
    EXPECT_EQ(list.Get(1), nullptr);
    EXPECT_EQ(list.Get(2), &f.c) << "indexes stay valid";
}

TEST(PtrLinkedArrayListTests, FreedSlotsAreReusedInTheOrderTheyWereFreed)
{
    Fixture f;
    PtrLinkedArrayList<Tracked> list;
    Tracked* items[16];
    // The list only borrows the items, so this vector keeps the sixteen objects alive.
    std::vector<std::unique_ptr<Tracked>> owned;
    for (int i = 0; i < 16; ++i)
    {
        owned.push_back(std::make_unique<Tracked>(f.log, std::to_string(i)));
        items[i] = owned.back().get();
        ASSERT_EQ(list.Add(items[i]), std::uint32_t(i));
    }
    EXPECT_EQ(list.Capacity(), 16u);
    // Slot 5 is freed before slot 2, so that reuse in the order of freeing (5, then 2) differs
    // from taking the lowest slot first.
    list.Remove(items[5]);
    list.Remove(items[2]);
    EXPECT_EQ(list.Add(&f.a), 5u);
    // B takes the last free slot; C is the seventeenth item in use, so the array doubles.
    EXPECT_EQ(list.Add(&f.b), 2u);
    EXPECT_EQ(list.Add(&f.c), 16u);
    EXPECT_EQ(list.Capacity(), 32u);
    EXPECT_EQ(list.Add(&f.d), 17u);
    EXPECT_EQ(list.Count(), 18u);
    // Insertion order: the used chain, not the slot order.
    auto names = Names(list);
    // "A" sits in slot 5 and "B" in slot 2, yet both follow the fourteen older items that remain,
    // as they were added later.
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()), (Log{"A", "B", "C", "D"}));
}

TEST(PtrLinkedArrayListTests, RemovingTheHighestSlotLowersTheHighestIndex)
{
    struct Row
    {
        std::vector<int> removed; // slots to free, in order, out of items in slots 0..4
        std::uint32_t highest;
    };
    // Freeing 3 and then 4 is the telling case: the first leaves the highest at 4, the second has
    // to step over the hole at 3 down to 2. With no slot in use the answer is NoIndex.
    for (const Row& row : {Row{{4}, 3}, Row{{3, 4}, 2}, Row{{2}, 4}, Row{{4, 3, 2, 1, 0}, NoIndex}, Row{{3, 1, 4}, 2},
                           Row{{0, 1, 2, 3}, 4}})
    {
        Fixture f;
        // A new list hands out slots 0 to 4 in order, so an item's place in this array is also its
        // slot.
        Tracked* items[] = {&f.a, &f.b, &f.c, &f.d, &f.e};
        PtrLinkedArrayList<Tracked> list;
        for (Tracked* item : items)
            list.Add(item);
        for (int slot : row.removed)
            EXPECT_TRUE(list.Remove(items[slot]));
        EXPECT_EQ(list.HighestIndex(), row.highest) << "after removing " << row.removed.size();
    }
}

TEST(PtrLinkedArrayListTests, AbsentItemsAndFreeSlotsChangeNothing)
{
    Fixture f;
    PtrLinkedArrayList<Tracked> list;
    EXPECT_FALSE(list.Remove(&f.a));
    list.Add(&f.a);
    list.Add(&f.a);
    EXPECT_EQ(list.Add(nullptr), NoIndex);
    EXPECT_FALSE(list.Remove(&f.b));
    // Slot 7 lies within the first capacity of 16 but holds nothing; NoIndex is no slot at all.
    // Both are refused.
    EXPECT_FALSE(list.RemoveSlot(7));
    EXPECT_FALSE(list.RemoveSlot(NoIndex));
    // The item is in slots 0 and 1. Freeing slot 0 leaves slot 1 as both the first and the last of
    // the chain.
    EXPECT_TRUE(list.Remove(&f.a));
    EXPECT_EQ(list.IndexOf(&f.a), 1u) << "duplicates are kept; removal takes the first";
    EXPECT_EQ(list.First(), 1u);
    EXPECT_EQ(list.Last(), 1u);
}

TEST(PtrLinkedArrayListTests, IterationMayRemoveTheCurrentItem)
{
    Fixture f;
    PtrLinkedArrayList<Tracked> list;
    for (Tracked* item : {&f.a, &f.b, &f.c, &f.d})
        list.Add(item);
    for (Tracked* item : list)
    {
        if (item != &f.c)
            list.Remove(item);
    }
    EXPECT_EQ(Names(list), Log{"C"});
    // "C" keeps slot 2 even when it is the only item left.
    EXPECT_EQ(list.First(), 2u);
    EXPECT_EQ(list.HighestIndex(), 2u);
}

TEST(PtrLinkedArrayListTests, OwnedExtrasGoWithTheirSlotsAndTheList)
{
    Fixture f;
    {
        PtrLinkedArrayList<Tracked> list;
        list.Add(&f.a, new Tracked(f.log, "extra A"));
        list.Add(&f.b, new Tracked(f.log, "extra B"));
        list.Add(&f.c);
        list.Remove(&f.a);
        EXPECT_EQ(f.log, Log{"extra A"});
        EXPECT_EQ(list.GetOwned(0), nullptr);
        // The extra belongs to the list from the call on, even if the item is refused. It is
        // deleted at once, which is why "refused" is logged before "extra B".
        EXPECT_EQ(list.Add(nullptr, new Tracked(f.log, "refused")), NoIndex);
    }
    EXPECT_EQ(f.log, (Log{"extra A", "refused", "extra B"}));
}

} // namespace
