/*
 * Checks a list of reference-counted items through what it does to reference counts, to the
 * lifetime of the items and to the links between nodes. Tracked items write their name to a shared
 * log when they are deleted, so the log shows both whether and in which order items died. The log
 * has to be declared before the list, because items still held at the end of a test write to it
 * while the list is destroyed.
 */
#include "Core/Types/Collections/RefList.h"

#include "Support/Tracked.h"

#include <gtest/gtest.h>

namespace
{
using Core::Types::Ref;
using Core::Types::Collections::RefList;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

// Reads the list forwards by iteration and backwards from the tail, and expects both to agree, so
// a stale Previous link fails even where the forward order is right.
std::vector<std::string> Names(const RefList<Tracked>& list)
{
    std::vector<std::string> names;
    for (Tracked* item : list)
        names.push_back(item->name);
    std::vector<std::string> backwards;
    for (auto* node = list.Tail(); node; node = node->Previous())
        backwards.insert(backwards.begin(), node->Item()->name);
    EXPECT_EQ(names, backwards);
    return names;
}

TEST(RefListTests, EachNodeHoldsOneReference)
{
    Log log;
    Ref<Tracked> shared(new Tracked(log, "shared"));
    {
        RefList<Tracked> list;
        EXPECT_NE(list.Append(shared), nullptr);
        EXPECT_NE(list.AddNode(shared.Get()), nullptr);
        EXPECT_EQ(list.Append(Ref<Tracked>()), nullptr);
        EXPECT_EQ(list.Count(), 2u);
        // One reference belongs to shared and two to the nodes; the empty Ref made no node.
        EXPECT_EQ(shared->ReferenceCount(), 3u);
        list.RemoveNode(list.Head());
        EXPECT_EQ(shared->ReferenceCount(), 2u);
    }
    EXPECT_EQ(shared->ReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST(RefListTests, ReleasingTheLastReferenceDeletesTheItem)
{
    Log log;
    RefList<Tracked> list;
    list.AddNode(new Tracked(log, "a"));
    list.AddNode(new Tracked(log, "b"));
    list.AddNode(new Tracked(log, "c"));
    EXPECT_TRUE(list.Remove(list.Head()->Next()->Item()));
    EXPECT_EQ(log, Log{"b"});
    EXPECT_EQ(Names(list), (Log{"a", "c"}));
    list.RemoveAll();
    EXPECT_EQ(log, (Log{"b", "a", "c"}));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(RefListTests, IteratorKeepsTheCurrentItemAliveWhileItIsRemoved)
{
    Log log;
    RefList<Tracked> list;
    for (const char* name : {"a", "b", "c"})
        list.AddNode(new Tracked(log, name));
    std::vector<std::string> visited;
    for (RefList<Tracked>::Iterator it(list); !it.IsEnded(); it.Next())
    {
        // Next must still reach the following node although the current one has left the list.
        list.RemoveNode(it.Current());
        // The list's reference is gone; the iterator's still holds the item.
        EXPECT_EQ(it.Item()->ReferenceCount(), 1u);
        visited.push_back(it.Item()->name);
    }
    EXPECT_EQ(visited, (Log{"a", "b", "c"}));
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
}

TEST(RefListTests, SortRelinksTheNodes)
{
    struct ByKey : Core::Comparer<Tracked>
    {
        // Subtracting two comparisons gives -1, 0 or 1 without the overflow that subtracting keys
        // could cause.
        int Compare(const Tracked& a, const Tracked& b) const override { return (a.key > b.key) - (a.key < b.key); }
    };
    Log log;
    RefList<Tracked> list;
    for (int key : {3, 1, 2, 0})
        list.AddNode(new Tracked(log, std::to_string(key), key));
    list.Sort(ByKey());
    EXPECT_EQ(Names(list), (Log{"0", "1", "2", "3"}));
}

} // namespace
