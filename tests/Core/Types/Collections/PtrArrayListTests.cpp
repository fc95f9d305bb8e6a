/*
 * Checks an array of pointers in which each entry may also own an object that is deleted with it.
 * Borrowed and null entries delete nothing. Inserting, removing and sorting move entries about,
 * and the ownership has to travel with them; the log of deleted Tracked objects shows whether it
 * did. The last test shares a whole list through counted references.
 */
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Ref.h"

#include "Support/Tracked.h"

#include <gtest/gtest.h>

namespace
{
using Core::Types::Collections::NoIndex;
using Core::Types::Collections::PtrArrayList;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

std::vector<std::string> Names(const PtrArrayList<Tracked>& list)
{
    std::vector<std::string> names;
    // Unlike the linked lists, this one accepts null items, so they are shown as "-" rather than
    // read.
    for (Tracked* item : list)
        names.push_back(item ? item->name : "-");
    return names;
}

TEST(PtrArrayListTests, CapacitiesAfterOneToFiveAddsAreOneTwoFourFourEight)
{
    Log log;
    Tracked item(log, "x");
    PtrArrayList<Tracked> list;
    std::vector<std::uint32_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        // The array doubles when it is full: the third add finds 2 slots taken and makes 4, the
        // fourth still fits, and the fifth makes 8. The same item may be added repeatedly.
        ASSERT_TRUE(list.Add(&item));
        capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{1, 2, 4, 4, 8}));
    list.RemoveAt(0);
    list.RemoveAt(0);
    EXPECT_EQ(list.Capacity(), 8u) << "removal never shrinks";
}

TEST(PtrArrayListTests, RemoveAtDeletesOnlyOwnedObjectsAndShiftsDown)
{
    Log log;
    Tracked borrowed(log, "borrowed");
    {
        PtrArrayList<Tracked> list;
        list.Add(&borrowed);
        list.AddOwned(new Tracked(log, "owned"));
        list.AddOwned(new Tracked(log, "kept"));
        list.Add(nullptr);
        list.RemoveAt(0);
        EXPECT_TRUE(log.empty());
        // Index 0 again: the first removal moved the owned entry down into the place of the
        // borrowed one.
        list.RemoveAt(0);
        EXPECT_EQ(log, Log{"owned"});
        EXPECT_EQ(Names(list), (Log{"kept", "-"}));
        // An index past the end is ignored.
        list.RemoveAt(7);
        EXPECT_EQ(list.Count(), 2u);
    }
    EXPECT_EQ(log, (Log{"owned", "kept"}));
}

TEST(PtrArrayListTests, DetachAtRemovesTheEntryButKeepsTheItem)
{
    Log log;
    PtrArrayList<Tracked> list;
    list.AddOwned(new Tracked(log, "a"));
    list.AddOwned(new Tracked(log, "b"));
    // DetachAt hands the object over without deleting it, so the unique_ptr has to take it. "a" is
    // logged only when the test ends, after the last check.
    std::unique_ptr<Tracked> detached(list.DetachAt(0));
    EXPECT_EQ(detached->name, "a");
    EXPECT_EQ(Names(list), Log{"b"});
    EXPECT_TRUE(log.empty());
    list.Clear();
    EXPECT_EQ(log, Log{"b"});
}

TEST(PtrArrayListTests, InsertAtShiftsOwnedEntriesWithTheirObjects)
{
    Log log;
    PtrArrayList<Tracked> list;
    auto* b = new Tracked(log, "b");
    list.AddOwned(new Tracked(log, "a"));
    list.AddOwned(new Tracked(log, "c"));
    // The object is passed twice, as the item and as what the entry owns; the last argument is the
    // index.
    ASSERT_TRUE(list.InsertAt(b, b, 1));
    auto* first = new Tracked(log, "first");
    ASSERT_TRUE(list.InsertAt(first, first, 0));
    EXPECT_EQ(Names(list), (Log{"first", "a", "b", "c"}));
    // "b" went in at 1, and the insertion at 0 moved it up to 2 together with its ownership.
    EXPECT_EQ(list.GetEntry(2).owned, b);
    list.RemoveAt(2);
    EXPECT_EQ(log, Log{"b"});
}

TEST(PtrArrayListTests, FindRemoveAndRemoveIfByPredicate)
{
    Log log;
    PtrArrayList<Tracked> list;
    for (int key : {1, 2, 3, 4, 5, 6})
        list.AddOwned(new Tracked(log, std::to_string(key), key));
    EXPECT_EQ(list.FindFirst([](Tracked* t) { return t->key > 3; })->name, "4");
    EXPECT_EQ(list.FindFirst([](Tracked* t) { return t->key > 9; }), nullptr);
    // Returns the number of entries removed; their objects are deleted in list order.
    EXPECT_EQ(list.RemoveIf([](Tracked* t) { return t->key % 2 == 0; }), 3u);
    EXPECT_EQ(Names(list), (Log{"1", "3", "5"}));
    EXPECT_EQ(log, (Log{"2", "4", "6"}));
    Tracked* three = list[1];
    EXPECT_EQ(list.IndexOf(three), 1u);
    // From here on the pointer serves only as an address to search for, as the entry that owned
    // its object is gone.
    EXPECT_TRUE(list.Remove(three));
    EXPECT_FALSE(list.Remove(three));
    EXPECT_EQ(list.IndexOf(three), NoIndex);
    EXPECT_EQ(list.Get(5), nullptr);
}

TEST(PtrArrayListTests, SortMovesOwnershipWithTheEntries)
{
    Log log;
    Tracked borrowed(log, "borrowed", 2);
    {
        PtrArrayList<Tracked> list;
        list.AddOwned(new Tracked(log, "c", 3));
        list.Add(nullptr);
        list.Add(&borrowed);
        list.AddOwned(new Tracked(log, "a", 1));
        // The comparer takes references, so a null entry cannot be handed to it; such entries end
        // up behind the sorted ones.
        list.Sort([](const Tracked& a, const Tracked& b) { return a.key - b.key; });
        EXPECT_EQ(Names(list), (Log{"a", "borrowed", "c", "-"}));
        EXPECT_EQ(list.GetEntry(1).owned, nullptr);
        EXPECT_EQ(list.GetEntry(0).owned, list[0]);
    }
    EXPECT_EQ(log, (Log{"a", "c"}));
}

TEST(PtrArrayListTests, AListSharedByReferenceGoesWithItsLastReference)
{
    Log log;
    Core::Types::Ref<PtrArrayList<Tracked>> list(new PtrArrayList<Tracked>);
    list->AddOwned(new Tracked(log, "a"));
    auto other = list;
    // One reference is left, so the list and its object must survive this call.
    list.Reset();
    EXPECT_TRUE(log.empty());
    other.Reset();
    EXPECT_EQ(log, Log{"a"});
}

} // namespace
