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

const Tracked& ItemOf(const ListNode& node)
{
    return *static_cast<const Tracked*>(node.Object());
}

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
    mutable int calls = 0;
    int Compare(const ListNode& a, const ListNode& b) const override
    {
        ++calls;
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
    std::mt19937 random(12345);
    Log log;
    List list;
    for (int i = 0; i < 200; ++i)
        list.Append(new Tracked(log, std::to_string(i), int(random() % 10)));
    list.Sort(ByKey());
    int previousKey = -1, previousIndex = -1;
    for (ListNode* node = list.Head(); node; node = node->Next())
    {
        const Tracked& item = ItemOf(*node);
        const int index = std::stoi(item.name);
        ASSERT_GE(item.key, previousKey);
        if (item.key == previousKey)
        {
            ASSERT_GT(index, previousIndex) << "equal keys swapped";
        }
        previousKey = item.key;
        previousIndex = index;
    }
    EXPECT_EQ(list.Count(), 200u);
}

TEST(ListTests, ItsOwnComparerCallsEveryPairEqual)
{
    Log log;
    List list;
    for (int key : {3, 1, 2})
        list.Append(new Tracked(log, std::to_string(key), key));
    list.Sort(list);
    EXPECT_EQ(Names(list), (Log{"3", "1", "2"}));
    EXPECT_EQ(list.Compare(*list.Head(), *list.Tail()), 0);
}

TEST(ListTests, OwnershipFollowsTheNotOwnedFlag)
{
    Log log;
    Tracked borrowed(log, "borrowed");
    {
        List list;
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
    for (std::uint32_t index : {0u, 1u, 2u, 9u, 8u, 5u, 5u, 3u, 7u, 0u, 9u, 4u})
        EXPECT_EQ(ItemOf(*list.NodeAt(index)).name, std::to_string(index));
    EXPECT_EQ(list.NodeAt(10), nullptr);
    list.RemoveNode(list.NodeAt(4));
    EXPECT_EQ(ItemOf(*list.NodeAt(4)).name, "5") << "removal forgets the remembered position";
    list.Sort(ByKey());
    EXPECT_EQ(ItemOf(*list.NodeAt(8)).name, "9");
}

} // namespace
