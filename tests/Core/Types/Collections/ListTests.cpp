/*
 * Checks a doubly linked list of Core::Destructable objects whose nodes either own their object or
 * merely point to it. Sort is held against std::stable_sort, against a slow exchange sort used as
 * the reference, and against a limit on comparisons. Other tests cover ownership and lookup by
 * index. Tracked objects write their name to a shared Log when they are deleted, so each Log is
 * declared before the list that deletes into it.
 */
#include "Core/Types/Collections/List.h"

#include "Support/Tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
using Core::Types::Collections::List;
using Core::Types::Collections::ListNode;
using Core::Types::Collections::ListObjectComparer;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

// The list knows its objects only by their base class, and the cast is not checked. It holds
// because these tests put nothing but Tracked objects into their lists.
const Tracked& ItemOf(const ListNode& node)
{
    return *static_cast<const Tracked*>(node.Object());
}

// Reads the list in both directions, so a wrong previous link or a wrong count fails the calling
// test even when the forward order is right.
std::vector<std::string> Names(const List& list)
{
    std::vector<std::string> names;
    for (Core::Destructable* object : list)
        names.push_back(static_cast<Tracked*>(object)->name);
    std::vector<std::string> backwards;
    for (ListNode* node = list.Tail(); node; node = node->Previous())
        backwards.insert(backwards.begin(), ItemOf(*node).name);
    EXPECT_EQ(names, backwards);
    EXPECT_EQ(names.size(), list.Count());
    return names;
}

struct ByKey : ListObjectComparer
{
    // Mutable because Compare is const but still has to count its calls.
    mutable int calls = 0;
    int Compare(const ListNode& a, const ListNode& b) const override
    {
        ++calls;
        // The subtraction gives a negative, zero or positive order; the keys in these tests are
        // small, so it cannot overflow.
        return ItemOf(a).key - ItemOf(b).key;
    }
};

TEST(ListTests, SortKeepsEqualElementsInTheirOrder)
{
    struct Row
    {
        std::vector<int> keys;
    };
    for (const Row& row : {Row{{}}, Row{{1}}, Row{{2, 1}}, Row{{3, 1, 3, 2, 1, 3, 0}}, Row{{5, 5, 5, 5}},
                           Row{{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}}})
    {
        Log log;
        List list;
        std::vector<std::pair<int, std::string>> expected;
        for (std::size_t i = 0; i < row.keys.size(); ++i)
        {
            // The position makes each name unique, so equal keys can be told apart. Keys 3, 1, 3,
            // 2, 1, 3, 0 must come out as 0#6, 1#1, 1#4, 2#3, 3#0, 3#2, 3#5.
            std::string name = std::to_string(row.keys[i]) + "#" + std::to_string(i);
            list.Append(new Tracked(log, name, row.keys[i]));
            expected.emplace_back(row.keys[i], name);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Log expectedNames;
        for (const auto& entry : expected)
            expectedNames.push_back(entry.second);
        list.Sort(ByKey());
        EXPECT_EQ(Names(list), expectedNames);
    }
}

TEST(ListTests, SortOfAShuffledListIsStableAndOrdered)
{
    // The fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    Log log;
    List list;
    for (int i = 0; i < 200; ++i)
        list.Append(new Tracked(log, std::to_string(i), int(random() % 10)));
    list.Sort(ByKey());
    // Keys run from 0 to 9, so -1 lies below the first one and the first node passes.
    int previousKey = -1, previousIndex = -1;
    for (ListNode* node = list.Head(); node; node = node->Next())
    {
        const Tracked& item = ItemOf(*node);
        const int index = std::stoi(item.name);
        ASSERT_GE(item.key, previousKey);
        // Names are insertion positions. Within one key they have to rise; when the key goes up,
        // the position may fall.
        if (item.key == previousKey)
        {
            ASSERT_GT(index, previousIndex) << "equal keys swapped";
        }
        previousKey = item.key;
        previousIndex = index;
    }
    EXPECT_EQ(list.Count(), 200u);
}

// The order the exchange sort gives, taken literally: swap the first adjacent pair ordered above 0, then walk
// again from the head, until a whole walk swaps nothing.
template <typename Item, typename Compare> void ExchangeSort(std::vector<Item>& items, Compare compare)
{
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        // Written as i + 1 < size because size - 1 would wrap around for an empty vector.
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
        {
            if (compare(items[i], items[i + 1]) > 0)
            {
                std::swap(items[i], items[i + 1]);
                swapped = true;
                // Leaves the walk so that the next one starts at the head again. From 3, 1, 2 the
                // first walk gives 1, 3, 2, the second 1, 2, 3, and the third swaps nothing and
                // ends the loop.
                break;
            }
        }
    }
}

TEST(ListTests, SortGivesTheOrderOfTheExchangeSort)
{
    // Random lists of every length up to a few runs of the merge, with few distinct keys so that most nodes have
    // equals, in ascending, descending and shuffled starting orders; and a comparer that orders by a key and
    // then backwards by a second one, so that "equal" and "above" both depend on the pair.
    std::mt19937 random(2468);
    struct Key
    {
        int key;
        int second;
        std::string name;
    };
    const auto byKey = [](const Key& a, const Key& b) { return a.key - b.key; };
    const auto byKeyThenSecondDown = [](const Key& a, const Key& b) {
        return a.key != b.key ? a.key - b.key : b.second - a.second;
    };
    // Has to state the same order as byKeyThenSecondDown, or the list and the reference would be
    // sorted by different rules.
    struct Mixed : ListObjectComparer
    {
        int Compare(const ListNode& a, const ListNode& b) const override
        {
            const Tracked& x = ItemOf(a);
            const Tracked& y = ItemOf(b);
            // A Tracked has no field for the second key, so it is read back from the name: "12/2"
            // is position 12 with second key 2.
            const int xs = std::stoi(x.name.substr(x.name.find('/') + 1));
            const int ys = std::stoi(y.name.substr(y.name.find('/') + 1));
            return x.key != y.key ? x.key - y.key : ys - xs;
        }
    };
    // Lengths on either side of a power of two, such as 31, 32 and 33, leave a merge with runs of
    // unequal length.
    for (int length : {0, 1, 2, 3, 5, 8, 13, 31, 32, 33, 64, 100, 127, 129, 257})
    {
        for (int start = 0; start < 3; ++start)
        {
            for (bool mixed : {false, true})
            {
                SCOPED_TRACE(testing::Message() << length << " nodes, start " << start << (mixed ? ", mixed" : ""));
                std::vector<Key> keys;
                for (int i = 0; i < length; ++i)
                    keys.push_back(Key{int(random() % 4), int(random() % 3), std::string()});
                // std::sort may reorder equal keys, which does no harm here: the names are given
                // afterwards, from the resulting order. Start 2 matches neither branch and keeps
                // the random order.
                if (start == 0)
                    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
                else if (start == 1)
                    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key > b.key; });
                Log log;
                List list;
                for (int i = 0; i < length; ++i)
                {
                    // The vector and the list get the same names in the same order, so both sorts
                    // start from the same sequence.
                    keys[i].name = std::to_string(i) + "/" + std::to_string(keys[i].second);
                    list.Append(new Tracked(log, keys[i].name, keys[i].key));
                }
                if (mixed)
                {
                    ExchangeSort(keys, byKeyThenSecondDown);
                    list.Sort(Mixed());
                }
                else
                {
                    ExchangeSort(keys, byKey);
                    list.Sort(ByKey());
                }
                Log expected;
                for (const Key& key : keys)
                    expected.push_back(key.name);
                EXPECT_EQ(Names(list), expected);
                if (length > 0)
                {
                    // Sorting relinks the chain, so lookup by index and the null links at both
                    // ends are checked as well. An empty list has no head, and expected.back()
                    // would be undefined, hence the test of length.
                    EXPECT_EQ(ItemOf(*list.NodeAt(std::uint32_t(length - 1))).name, expected.back());
                    EXPECT_EQ(list.Head()->Previous(), nullptr);
                    EXPECT_EQ(list.Tail()->Next(), nullptr);
                }
            }
        }
    }
}

TEST(ListTests, SortComparesInLogarithmicTime)
{
    // The merge makes at most n log2 n comparisons; the exchange sort of a reversed list made n^2 / 2 and more.
    Log log;
    List list;
    // 4096 is 2 to the power 12, so n log2 n is 4096 * 12 = 49152 comparisons.
    constexpr int Count = 4096;
    for (int i = 0; i < Count; ++i)
        list.Append(new Tracked(log, std::to_string(i), Count - i));
    // A named comparer, since its count is read after the sort; a temporary would take the count
    // with it.
    ByKey comparer;
    list.Sort(comparer);
    EXPECT_LE(comparer.calls, Count * 12);
    EXPECT_EQ(ItemOf(*list.Head()).key, 1);
    EXPECT_EQ(ItemOf(*list.Tail()).key, Count);
}

TEST(ListTests, ItsOwnComparerCallsEveryPairEqual)
{
    Log log;
    List list;
    for (int key : {3, 1, 2})
        list.Append(new Tracked(log, std::to_string(key), key));
    // The list serves as its own comparer. With each pair equal, a stable sort has to leave 3, 1,
    // 2 as it was.
    list.Sort(list);
    EXPECT_EQ(Names(list), (Log{"3", "1", "2"}));
    EXPECT_EQ(list.Compare(*list.Head(), *list.Tail()), 0);
}

TEST(ListTests, OwnershipFollowsTheNotOwnedFlag)
{
    Log log;
    // Declared outside the block so that it outlives the list that points to it, and so that its
    // own deletion is logged after the last check.
    Tracked borrowed(log, "borrowed");
    {
        List list;
        // A null object is refused: no node comes back and none is added.
        EXPECT_EQ(list.Append(nullptr), nullptr);
        ListNode* pointing = list.Append(&borrowed, true);
        ListNode* owning = list.Append(new Tracked(log, "owned"));
        list.Append(new Tracked(log, "tail"));
        EXPECT_TRUE(pointing->IsNotOwned());
        list.RemoveNode(pointing);
        EXPECT_TRUE(log.empty());
        list.RemoveNode(owning);
        EXPECT_EQ(log, Log{"owned"});
        EXPECT_EQ(Names(list), Log{"tail"});
        // This node is still in the list when the block ends. The log then gains just "tail", so
        // the destructor respects the flag too.
        list.Append(&borrowed, true);
    }
    EXPECT_EQ(log, (Log{"owned", "tail"}));
}

TEST(ListTests, NodeAtFindsEveryIndexInAnyOrder)
{
    Log log;
    List list;
    for (int i = 0; i < 10; ++i)
        list.Append(new Tracked(log, std::to_string(i)));
    // The indexes step forwards and backwards, repeat and jump, because a lookup that starts from
    // a remembered node must not depend on the order of the calls.
    for (std::uint32_t index : {0u, 1u, 2u, 9u, 8u, 5u, 5u, 3u, 7u, 0u, 9u, 4u})
        EXPECT_EQ(ItemOf(*list.NodeAt(index)).name, std::to_string(index));
    EXPECT_EQ(list.NodeAt(10), nullptr);
    list.RemoveNode(list.NodeAt(4));
    EXPECT_EQ(ItemOf(*list.NodeAt(4)).name, "5") << "removal forgets the remembered position";
    // These objects were all made without a key, so they compare equal and keep their order. Nine
    // are left after the removal, which puts "9" at index 8.
    list.Sort(ByKey());
    EXPECT_EQ(ItemOf(*list.NodeAt(8)).name, "9");
}

} // namespace
