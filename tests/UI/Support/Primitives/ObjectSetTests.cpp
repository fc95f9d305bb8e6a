/*
 * Exercises a sorted set of node pointers that lives in an array supplied by the caller. Made-up
 * addresses go through Insert, and Find, RemoveIf and direct reads of Entries and Count then show
 * what the set holds. The first Count entries are the contents, in ascending unsigned address
 * order, and the tests write Count and the entries' keys directly. The node order and the key
 * order are separate: sorting by key is done on a plain vector outside the set.
 */
#include "UI/Support/Primitives/ObjectSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Model::Base::DocumentNode;
using UI::Support::ObjectSet;

// Node pointers are only compared, never followed: any address stands for a node.
DocumentNode* Node(std::uintptr_t address)
{
    return reinterpret_cast<DocumentNode*>(address);
}

// Reads the entries in stored order, so one comparison with a sorted vector checks content, order
// and count together.
std::vector<std::uintptr_t> Addresses(const ObjectSet& set)
{
    std::vector<std::uintptr_t> addresses;
    for (std::uint32_t i = 0; i < set.Count; ++i)
        addresses.push_back(reinterpret_cast<std::uintptr_t>(set.Entries[i].Node));
    return addresses;
}

// The set works in the array it is handed, so entries must be declared before set: members are
// initialised in declaration order, and set takes entries.get().
struct Storage
{
    std::unique_ptr<ObjectSet::Entry[]> entries{new ObjectSet::Entry[ObjectSet::Capacity]};
    ObjectSet set{entries.get()};
};

TEST(ObjectSetTests, InsertingKeepsTheNodesSortedByUnsignedAddressWithoutDuplicates)
{
    // The high addresses are negative as signed numbers: an ordering by signed value would put them first.
    const std::uintptr_t high = std::uintptr_t(1) << (sizeof(std::uintptr_t) * 8 - 1);
    std::vector<std::uintptr_t> addresses = {0x1000, high + 0x40, 0x20, 0x7FFF'0000, high, 0x18, 0x1000, 0x20, 0x8};
    Storage storage;
    for (std::uintptr_t address : addresses)
        storage.set.Insert(Node(address));
    std::vector<std::uintptr_t> expected = addresses;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(Addresses(storage.set), expected);
    // Nine insertions, with 0x1000 and 0x20 given twice, leave seven nodes.
    EXPECT_EQ(storage.set.Count, 7u);
}

TEST(ObjectSetTests, ManyNodesInAnyOrderEndUpSorted)
{
    // The fixed seed gives the same addresses on each run, so a failure can be repeated.
    std::mt19937 random(39);
    std::vector<std::uintptr_t> addresses;
    for (int i = 0; i < 5000; ++i)
        addresses.push_back((std::uintptr_t(random()) << 4) | 8);
    Storage storage;
    for (std::uintptr_t address : addresses)
        storage.set.Insert(Node(address));
    // The random addresses may repeat, so the expected list is reduced to distinct values as well.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    EXPECT_EQ(Addresses(storage.set), addresses);
}

TEST(ObjectSetTests, FindGivesTheIndexOfANodeOrWhereItWouldGo)
{
    Storage storage;
    // 99 is no valid answer here, which shows that Find writes the index even when it returns
    // false.
    std::uint32_t index = 99;
    EXPECT_FALSE(storage.set.Find(Node(0x10), index));
    EXPECT_EQ(index, 0u);
    for (std::uintptr_t address : {0x10, 0x20, 0x30, 0x40, 0x50})
        storage.set.Insert(Node(address));
    struct Row
    {
        std::uintptr_t address;
        bool found;
        std::uint32_t index;
    };
    // 0x48 and 0x50 both give index 4, so only the return value tells a hit from an insertion
    // point. For 0x58 the index is 5, equal to Count and one past the last entry.
    for (const Row& row : {Row{0x8, false, 0}, Row{0x10, true, 0}, Row{0x18, false, 1}, Row{0x30, true, 2},
                           Row{0x48, false, 4}, Row{0x50, true, 4}, Row{0x58, false, 5}})
    {
        // Reset for each row, so that an index left by the row before cannot pass.
        index = 99;
        EXPECT_EQ(storage.set.Find(Node(row.address), index), row.found) << std::hex << row.address;
        EXPECT_EQ(index, row.index) << std::hex << row.address;
    }
}

TEST(ObjectSetTests, AFullSetKeepsTheFirstNodesInsertedAndIgnoresTheRest)
{
    Storage storage;
    // Runs from 2 to Capacity + 1, which is exactly Capacity nodes, and leaves address 16 free
    // below them all.
    for (std::uintptr_t i = 2; i <= ObjectSet::Capacity + 1; ++i)
        storage.set.Insert(Node(i * 16));
    // The 65537th distinct node would be the first of the set if it were taken.
    storage.set.Insert(Node(16));
    EXPECT_EQ(storage.set.Count, ObjectSet::Capacity);
    std::uint32_t index = 0;
    EXPECT_FALSE(storage.set.Find(Node(16), index));
    EXPECT_TRUE(storage.set.Find(Node(32), index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(storage.set.Find(Node((ObjectSet::Capacity + 1) * 16), index));
    EXPECT_EQ(index, ObjectSet::Capacity - 1);
    // A node already there is still found, and emptying makes room again.
    storage.set.Insert(Node(32));
    EXPECT_EQ(storage.set.Count, ObjectSet::Capacity);
    // Setting Count to zero is all it takes to empty the set.
    storage.set.Count = 0;
    storage.set.Insert(Node(16));
    EXPECT_EQ(Addresses(storage.set), std::vector<std::uintptr_t>{16});
}

TEST(ObjectSetTests, ASmallerStorageIsNeverOverrun)
{
    ObjectSet::Entry entries[3];
    ObjectSet set(entries, 3);
    // Each address is smaller than the last and belongs in front. The third fills the array, so
    // 0x20 and 0x10 are dropped although they would sort first.
    for (std::uintptr_t address : {0x50, 0x40, 0x30, 0x20, 0x10})
        set.Insert(Node(address));
    EXPECT_EQ(Addresses(set), (std::vector<std::uintptr_t>{0x30, 0x40, 0x50}));
}

TEST(ObjectSetTests, RemoveIfKeepsTheAcceptedEntriesInOrder)
{
    struct Row
    {
        const char* predicate;
        bool (*keep)(std::uintptr_t index);
        std::vector<std::uintptr_t> kept;
    };
    const Row rows[] = {
        {"every second", [](std::uintptr_t i) { return i % 2 == 0; }, {0, 2, 4, 6, 8}},
        {"runs of rejected", [](std::uintptr_t i) { return i < 2 || i > 6; }, {0, 1, 7, 8, 9}},
        {"none", [](std::uintptr_t) { return false; }, {}},
        {"all", [](std::uintptr_t) { return true; }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Row& row : rows)
    {
        Storage storage;
        for (std::uintptr_t i = 0; i < 10; ++i)
        {
            storage.set.Insert(Node(0x100 + i * 8));
            // The addresses ascend, so the node just inserted is at index i and gets its own
            // number as key.
            storage.set.Entries[i].Key = float(i);
        }
        // RemoveIf must ask the predicate once for each entry, whatever the answers are.
        int calls = 0;
        storage.set.RemoveIf([&](DocumentNode* node) {
            ++calls;
            // Turns the address back into the insertion number: 0x118 gives (0x118 - 0x100) / 8 =
            // 3.
            return row.keep((reinterpret_cast<std::uintptr_t>(node) - 0x100) / 8);
        });
        std::vector<std::uintptr_t> expected;
        for (std::uintptr_t i : row.kept)
            expected.push_back(0x100 + i * 8);
        EXPECT_EQ(Addresses(storage.set), expected) << row.predicate;
        EXPECT_EQ(calls, 10) << row.predicate;
        // Entries move whole: the keys stay with their nodes.
        for (std::uint32_t i = 0; i < storage.set.Count; ++i)
            EXPECT_EQ(storage.set.Entries[i].Key, float(row.kept[i])) << row.predicate;
    }
}

TEST(ObjectSetTests, EntriesCompareByNodeAndByKey)
{
    const std::uintptr_t high = std::uintptr_t(1) << (sizeof(std::uintptr_t) * 8 - 1);
    // The lower address has the larger key, so the two comparisons must give opposite signs for
    // the same pair.
    const ObjectSet::Entry low{Node(0x10), 3.0f};
    const ObjectSet::Entry top{Node(high), -1.0f};
    EXPECT_EQ(ObjectSet::CompareNodes(low, top), -1);
    EXPECT_EQ(ObjectSet::CompareNodes(top, low), 1);
    EXPECT_EQ(ObjectSet::CompareNodes(low, low), 0);
    EXPECT_EQ(ObjectSet::CompareKeys(low, top), 1);
    EXPECT_EQ(ObjectSet::CompareKeys(top, low), -1);
    EXPECT_EQ(ObjectSet::CompareKeys(top, top), 0);

    // Sorting by distance with keys that are not numbers stays a valid ordering: numbers first, ascending.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ObjectSet::Entry> entries;
    // Thirteen numbers and seven NaNs. With a plain < a NaN would be equivalent to both 1 and 5
    // while 1 < 5, which breaks the strict weak ordering std::sort requires.
    const float keys[] = {5, nan, 1, nan, -2, 3, nan, 0, 4, nan, 2, -1, nan, 6, 7, nan, 8, 9, nan, 10};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        entries.push_back({Node(0x10 * (i + 1)), keys[i]});
    std::sort(entries.begin(), entries.end(),
              [](const ObjectSet::Entry& a, const ObjectSet::Entry& b) { return ObjectSet::CompareKeys(a, b) < 0; });
    const float sorted[] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t i = 0; i < std::size(sorted); ++i)
        EXPECT_EQ(entries[i].Key, sorted[i]) << i;
    // A NaN is unequal even to itself, so the tail, indices 13 to 19, needs isnan instead of an
    // equality check.
    for (std::size_t i = std::size(sorted); i < entries.size(); ++i)
        EXPECT_TRUE(std::isnan(entries[i].Key)) << i;
}

} // namespace
