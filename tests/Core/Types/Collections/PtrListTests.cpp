/*
 * Checks a typed, doubly linked list whose nodes hold an item pointer and may own an object.
 * Removing a node, by node or by item, unlinks it first and then deletes what it owns; the
 * destructor does the same for the nodes that are left. Each node knows its list, which lets
 * RemoveNode ignore foreign nodes and obliges a move to update them. Sorting relinks nodes and
 * leaves their items in place.
 */
#include "Core/Types/Collections/PtrList.h"

#include "Support/Tracked.h"

#include <gtest/gtest.h>

namespace
{
using Core::Types::Collections::PtrList;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

std::vector<std::string> Names(const PtrList<Tracked>& list)
{
    std::vector<std::string> names;
    for (Tracked* item : list)
        names.push_back(item->name);
    // Walk back from the tail too, so that broken previous links show.
    std::vector<std::string> backwards;
    for (auto* node = list.Tail(); node; node = node->Previous())
        backwards.insert(backwards.begin(), node->Item()->name);
    EXPECT_EQ(names, backwards);
    EXPECT_EQ(names.size(), list.Count());
    return names;
}

struct KeyComparer : Core::Comparer<Tracked>
{
    int Compare(const Tracked& a, const Tracked& b) const override
    {
        // Comparing instead of subtracting cannot overflow, whatever the keys are.
        return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
    }
};

TEST(PtrListTests, AddNodeAppendsAtTheTailAndRefusesANullItem)
{
    Log log;
    PtrList<Tracked> list;
    Tracked a(log, "a"), b(log, "b");
    auto* first = list.Append(&a);
    auto* second = list.Append(&b);
    // The arguments are the item and the object to own. Without an item no node is made, and the
    // count stays at 2.
    EXPECT_EQ(list.AddNode(nullptr, nullptr), nullptr);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Head(), first);
    EXPECT_EQ(first->Next(), second);
    EXPECT_EQ(second->List(), &list);
    EXPECT_EQ(Names(list), (Log{"a", "b"}));
}

TEST(PtrListTests, ANullItemWithAnOwnedObjectDeletesTheObject)
{
    Log log;
    PtrList<Tracked> list;
    // Ownership passes with the call, so the object is deleted even though no node is made. The
    // caller must not use it afterwards.
    EXPECT_EQ(list.AddNode(nullptr, new Tracked(log, "orphan")), nullptr);
    EXPECT_EQ(log, Log{"orphan"});
    EXPECT_TRUE(list.IsEmpty());
}

TEST(PtrListTests, RemovingANodeDeletesOnlyWhatItOwns)
{
    Log log;
    Tracked borrowed(log, "borrowed");
    {
        PtrList<Tracked> list;
        auto* pointing = list.Append(&borrowed);
        auto* owning = list.AppendOwned(new Tracked(log, "owned"));
        list.AppendOwned(new Tracked(log, "tail"));
        // The node goes, but the object it points to stays alive, so nothing is logged.
        list.RemoveNode(pointing);
        EXPECT_TRUE(log.empty());
        list.RemoveNode(owning);
        EXPECT_EQ(log, Log{"owned"});
        EXPECT_EQ(Names(list), Log{"tail"});
    }
    // The destructor removes what is left.
    EXPECT_EQ(log, (Log{"owned", "tail"}));
}

TEST(PtrListTests, TheOwnedObjectIsDeletedAfterItsNodeLeftTheList)
{
    // An owned object whose destructor looks at the list must find itself gone already.
    struct Watcher : Core::Destructable
    {
        PtrList<Watcher>* list = nullptr;
        std::vector<std::uint32_t>* seen = nullptr;
        // Runs while the list is deleting this object, so the list has to be in a consistent state
        // by then: the count already lowered and the node no longer to be found.
        ~Watcher() override
        {
            seen->push_back(list->Count());
            EXPECT_EQ(list->FindNode(this), nullptr);
        }
    };
    // Declared outside the block because the list's destructor still deletes watchers that write
    // to it.
    std::vector<std::uint32_t> seen;
    {
        PtrList<Watcher> list;
        for (int i = 0; i < 3; ++i)
        {
            auto* watcher = new Watcher;
            watcher->list = &list;
            watcher->seen = &seen;
            list.AppendOwned(watcher);
        }
        // Taking the middle node leaves 2. The destructor then removes the other two one at a
        // time, which records 1 and 0.
        list.RemoveNode(list.Head()->Next());
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST(PtrListTests, RemoveByItemTakesTheFirstMatchAndIgnoresAbsentOnes)
{
    Log log;
    Tracked a(log, "a"), b(log, "b"), c(log, "c");
    PtrList<Tracked> list;
    list.Append(&a);
    list.Append(&b);
    // The same item may be in the list twice, each time with its own node. Remove takes the first,
    // so b, a, c remain.
    list.Append(&a);
    list.Append(&c);
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(Names(list), (Log{"b", "a", "c"}));
    PtrList<Tracked> other;
    auto* foreign = other.Append(&c);
    // This node belongs to the other list, so the call does nothing, even though both lists hold
    // the same item.
    list.RemoveNode(foreign);
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_TRUE(list.Remove(&c));
    EXPECT_FALSE(list.Remove(&c));
    EXPECT_EQ(Names(list), (Log{"b", "a"}));
}

TEST(PtrListTests, IterationMayRemoveTheCurrentNode)
{
    Log log;
    PtrList<Tracked> list;
    for (const char* name : {"a", "b", "c", "d"})
        list.AppendOwned(new Tracked(log, name));
    for (Tracked* item : list)
    {
        if (item->name != "c")
            list.Remove(item);
    }
    EXPECT_EQ(log, (Log{"a", "b", "d"}));
    EXPECT_EQ(Names(list), Log{"c"});
}

TEST(PtrListTests, SortOrdersTheNodesByTheirItems)
{
    Log log;
    PtrList<Tracked> list;
    int keys[] = {5, 3, 9, 1, 7, 3, 0, 8};
    for (int key : keys)
        list.AppendOwned(new Tracked(log, std::to_string(key), key));
    // Kept across the sort to show that a node pointer stays valid: the node moves within the
    // chain and still holds the item with key 5.
    auto* firstNode = list.Head();
    list.Sort(KeyComparer());
    EXPECT_EQ(Names(list), (Log{"0", "1", "3", "3", "5", "7", "8", "9"}));
    EXPECT_EQ(firstNode->Item()->key, 5) << "nodes keep their items";
    list.RemoveAll();
    EXPECT_EQ(log.size(), 8u);
}

TEST(PtrListTests, SortLeavesListsOfFewerThanTwoAlone)
{
    Log log;
    PtrList<Tracked> list;
    // An empty list has no head to start from, so the sort must cope with null.
    list.Sort(KeyComparer());
    EXPECT_EQ(list.Head(), nullptr);
    Tracked only(log, "only");
    list.Append(&only);
    list.Sort(KeyComparer());
    EXPECT_EQ(Names(list), Log{"only"});
}

TEST(PtrListTests, MovingAListMovesItsNodes)
{
    Log log;
    PtrList<Tracked> source;
    source.AppendOwned(new Tracked(log, "a"));
    source.AppendOwned(new Tracked(log, "b"));
    PtrList<Tracked> target(std::move(source));
    EXPECT_TRUE(source.IsEmpty());
    // The nodes themselves are taken over, so their link to the list has to be changed to the
    // target.
    EXPECT_EQ(target.Head()->List(), &target);
    EXPECT_EQ(Names(target), (Log{"a", "b"}));
    // This depends on that link: a node still naming the source would count as foreign and be left
    // in place, and "a" would not be logged.
    target.RemoveNode(target.Head());
    EXPECT_EQ(log, Log{"a"});
}

} // namespace
