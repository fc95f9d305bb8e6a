/*
 * Pins down how a growable array sizes its storage, treats arguments that point into itself,
 * clears slots it no longer uses, and turns its elements into bytes and back. Growth goes to
 * powers of two, while Reserve takes the exact request. Slots past the count read as zero, except
 * after Forget, which leaves old values for Extend to hand out again. The later tests send the
 * same bytes through BlockTree nodes, where plain elements are stored as they lie in memory and
 * objects such as strings are refused.
 */
#include "Core/Types/Collections/ValBuffer.h"

#include "Core/IO/BlockTree.h"
#include "Core/Types/String.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Core::Types::Collections::NoIndex;
using Core::Types::Collections::ValBuffer;

// Copies just the counted elements, so spare capacity never takes part in a comparison.
template <typename T> std::vector<T> Values(const ValBuffer<T>& buffer)
{
    return std::vector<T>(buffer.begin(), buffer.end());
}

TEST(ValBufferTests, AddingOneAtATimeGrowsThroughThePowersOfTwo)
{
    ValBuffer<int> buffer;
    // Entry i is the capacity after i + 1 adds: the third add moves from 2 to 4, the fifth to 8
    // and the ninth to 16.
    const std::uint32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (std::uint32_t i = 0; i < std::size(expected); ++i)
    {
        ASSERT_TRUE(buffer.Add(int(i) * 10));
        EXPECT_EQ(buffer.Capacity(), expected[i]) << "after " << i + 1 << " adds";
    }
    EXPECT_EQ(buffer.Count(), 9u);
    EXPECT_EQ(buffer[8], 80);
}

TEST(ValBufferTests, AppendAsksForThePowerOfTwoNotBelowTheNewCount)
{
    struct Row
    {
        std::uint32_t before, appended, capacity;
    };
    // The sum decides the capacity: 3 + 1 still fits 4, 3 + 2 = 5 needs 8, 5 + 11 = 16 is met
    // exactly and 5 + 12 = 17 goes to 32.
    for (const Row& row :
         {Row{0, 1, 1}, Row{0, 3, 4}, Row{0, 4, 4}, Row{3, 1, 4}, Row{3, 2, 8}, Row{5, 11, 16}, Row{5, 12, 32}})
    {
        ValBuffer<int> buffer;
        std::vector<int> values(row.before + row.appended);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = int(i);
        buffer.Append(values.data(), row.before);
        EXPECT_EQ(buffer.Append(values.data() + row.before, row.appended), row.appended);
        EXPECT_EQ(buffer.Capacity(), row.capacity) << row.before << " + " << row.appended;
        EXPECT_EQ(Values(buffer), values);
    }
}

TEST(ValBufferTests, ReserveTakesExactlyTheRequestAndNeverShrinks)
{
    ValBuffer<int> buffer;
    ASSERT_TRUE(buffer.Reserve(5));
    EXPECT_EQ(buffer.Capacity(), 5u);
    buffer.Add(1);
    buffer.Add(2);
    // A request below the present capacity succeeds and changes nothing.
    ASSERT_TRUE(buffer.Reserve(3));
    EXPECT_EQ(buffer.Capacity(), 5u);
    // Slots beyond the count are zero.
    EXPECT_EQ(buffer.Data()[4], 0);
    for (int i = 0; i < 4; ++i)
        buffer.Add(3 + i);
    // Two elements plus four make six, which overflows the reserved five; growth then returns to
    // powers of two instead of adding to five.
    EXPECT_EQ(buffer.Capacity(), 8u) << "6 elements need 8";
    buffer.RemoveAt(0);
    buffer.RemoveAt(0);
    buffer.RemoveAll();
    EXPECT_EQ(buffer.Capacity(), 8u);
    // Clear gives the storage back, whereas RemoveAll above kept all 8 slots.
    buffer.Clear();
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(buffer.Count(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(ValBufferTests, InsertAndRemoveShiftTheLaterElements)
{
    ValBuffer<std::string> buffer;
    for (const char* text : {"a", "b", "c"})
        buffer.Add(text);
    EXPECT_TRUE(buffer.InsertAt(1, "x"));
    // Four elements fill the capacity of 4, so this insert has to grow and shift while its
    // argument refers to the last slot. The value must be taken before either happens.
    EXPECT_TRUE(buffer.InsertAt(0, buffer[3])); // a value that lives in the buffer itself
    // An index past the end appends.
    EXPECT_TRUE(buffer.InsertAt(99, "end"));
    EXPECT_EQ(Values(buffer), (std::vector<std::string>{"c", "a", "x", "b", "c", "end"}));
    buffer.RemoveAt(2);
    // Removing at an index out of range does nothing.
    buffer.RemoveAt(42);
    EXPECT_EQ(Values(buffer), (std::vector<std::string>{"c", "a", "b", "c", "end"}));
    EXPECT_EQ(buffer.IndexOf("c"), 0u);
    EXPECT_EQ(buffer.IndexOf("q"), NoIndex);
    // The slot freed at the end holds nothing any more.
    EXPECT_TRUE(buffer.Data()[5].empty());
}

TEST(ValBufferTests, AddingAnElementOfAFullBufferCopiesItBeforeGrowing)
{
    ValBuffer<std::string> buffer;
    buffer.Add(std::string(40, 'a')); // longer than the small-string buffer, so a freed block shows under ASan
    buffer.Add(std::string(40, 'b'));
    ASSERT_EQ(buffer.Capacity(), 2u);
    // The buffer is full at 2, so this add replaces the block that buffer[0] lives in.
    EXPECT_TRUE(buffer.Add(buffer[0]));
    // The count is 3 of 4 here, so nothing is reallocated. Slot 1 is left out of the checks below
    // because a moved-from string has no specified value.
    EXPECT_TRUE(buffer.Add(std::move(buffer[1])));
    ASSERT_EQ(buffer.Count(), 4u);
    EXPECT_EQ(buffer[2], std::string(40, 'a'));
    EXPECT_EQ(buffer[3], std::string(40, 'b'));
    EXPECT_EQ(buffer[0], std::string(40, 'a'));
}

TEST(ValBufferTests, AppendAndAssignAcceptTheirOwnElements)
{
    ValBuffer<int> buffer;
    for (int i = 1; i <= 4; ++i)
        buffer.Add(i);
    EXPECT_EQ(buffer.Append(buffer), 4u); // grows while reading from the old block
    EXPECT_EQ(Values(buffer), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    // Source and destination overlap: slots 5 to 7 hold 2, 3, 4 and move down to the front. The
    // capacity stays at 8 and the vacated slots are zeroed.
    EXPECT_TRUE(buffer.Assign(buffer.Data() + 5, 3));
    EXPECT_EQ(Values(buffer), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(buffer.Capacity(), 8u);
    EXPECT_EQ(buffer.Data()[3], 0);
}

TEST(ValBufferTests, CopiesAreIndependentAndCompareByContents)
{
    ValBuffer<unsigned long> original;
    for (unsigned long v : {7ul, 8ul, 9ul})
        original.Add(v);
    ValBuffer<unsigned long> copy(original);
    EXPECT_TRUE(copy == original);
    // Writing to the copy must not reach the source, which proves that the storage is not shared.
    copy[0] = 1;
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(original[0], 7ul);
    original = copy;
    EXPECT_TRUE(copy == original);
    ValBuffer<unsigned long> moved(std::move(copy));
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(moved.Count(), 3u);
    EXPECT_EQ(copy.ReferenceCount(), 0u);
}

TEST(ValBufferTests, SetCountZeroFillsNewElements)
{
    ValBuffer<double> buffer;
    buffer.Add(5);
    ASSERT_TRUE(buffer.SetCount(3));
    EXPECT_EQ(Values(buffer), (std::vector<double>{5, 0, 0}));
    EXPECT_EQ(buffer.Capacity(), 4u);
    buffer[2] = 9;
    ASSERT_TRUE(buffer.SetCount(2));
    // Growing again must not bring back the 9 written to slot 2 before the count shrank.
    ASSERT_TRUE(buffer.SetCount(3));
    EXPECT_EQ(buffer[2], 0);
}

// Forget keeps the storage uncleared for refilling with Extend; every other way of growing still shows zeros.
TEST(ValBufferTests, ForgottenElementsReappearOnlyThroughExtend)
{
    ValBuffer<int> buffer;
    for (int v = 1; v <= 8; ++v)
        buffer.Add(v);
    const int* storage = buffer.Data();
    buffer.Forget();
    EXPECT_EQ(buffer.Count(), 0u);
    EXPECT_EQ(buffer.Capacity(), 8u);
    // Extend returns the address of the first added element, which is the start of the block
    // because the count was 0.
    int* extended = buffer.Extend(2);
    EXPECT_EQ(extended, storage);
    EXPECT_EQ(buffer.Count(), 2u);
    extended[0] = 50;
    extended[1] = 60;
    // Slots 2 to 4 still held 3, 4 and 5 from before Forget; SetCount has to clear them as it
    // takes them in.
    ASSERT_TRUE(buffer.SetCount(5));
    EXPECT_EQ(Values(buffer), (std::vector<int>{50, 60, 0, 0, 0}));

    buffer.Forget();
    ASSERT_TRUE(buffer.Add(7));
    // Slots 1 to 7 hold leftovers such as 60, 6, 7 and 8 at this point, and all must read as zero.
    ASSERT_TRUE(buffer.SetCount(8));
    EXPECT_EQ(Values(buffer), (std::vector<int>{7, 0, 0, 0, 0, 0, 0, 0}));

    // Growing past the capacity moves only the elements held.
    for (int v = 1; v <= 8; ++v)
        buffer[v - 1] = v;
    buffer.Forget();
    // Nine elements do not fit in 8 slots. The count was 0, so no old value is carried to the new
    // block.
    ASSERT_NE(buffer.Extend(9), nullptr);
    EXPECT_EQ(buffer.Capacity(), 16u);
    EXPECT_EQ(Values(buffer), std::vector<int>(9, 0));
    buffer.Forget();
    ASSERT_TRUE(buffer.SetCount(16));
    EXPECT_EQ(Values(buffer), std::vector<int>(16, 0));
    // 16 + 0x80000000 is above 2^31, the largest power of two that 32 bits can hold. The request
    // fails with null and leaves the count alone.
    EXPECT_EQ(buffer.Extend(0x80000000u), nullptr);
    EXPECT_EQ(buffer.Count(), 16u);
}

TEST(ValBufferTests, SortOrdersWithAComparer)
{
    ValBuffer<int> buffer;
    for (int v : {4, -1, 9, 0, 4, 2})
        buffer.Add(v);
    buffer.Sort(Core::NativeComparer<int>());
    EXPECT_EQ(Values(buffer), (std::vector<int>{-1, 0, 2, 4, 4, 9}));
    // A callable works as well as a comparer object; b - a reverses the order, and the duplicate 4
    // is kept.
    buffer.Sort([](const int& a, const int& b) { return b - a; });
    EXPECT_EQ(Values(buffer), (std::vector<int>{9, 4, 4, 2, 0, -1}));
}

struct Record
{
    float values[18];
};
// The byte counts in the tests below are worked out from 18 floats of 4 bytes.
static_assert(sizeof(Record) == 72);

TEST(ValBufferTests, LoadTakesWholeElementsAndAPowerOfTwoCapacity)
{
    struct Row
    {
        std::size_t bytes;
        std::uint32_t count, capacity;
    };
    std::vector<unsigned char> data(72 * 5);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    // Bytes that do not fill an element are dropped: 100 / 72 gives 1 with 28 left over, and 71
    // gives none. 216 bytes make 3 elements and a capacity of 4.
    for (const Row& row : {Row{100, 1, 1}, Row{0, 0, 0}, Row{71, 0, 0}, Row{144, 2, 2}, Row{216, 3, 4}, Row{360, 5, 8}})
    {
        ValBuffer<Record> buffer;
        // Two elements beforehand show that loading replaces the contents and picks the capacity
        // afresh, since one loaded element ends with capacity 1, not 2.
        buffer.Add(Record{});
        buffer.Add(Record{});
        EXPECT_TRUE(buffer.LoadBytes(data.data(), row.bytes));
        EXPECT_EQ(buffer.Count(), row.count) << row.bytes << " bytes";
        EXPECT_EQ(buffer.Capacity(), row.capacity) << row.bytes << " bytes";
        EXPECT_EQ(buffer.ByteCount(), row.count * 72u);
        // An empty buffer can have a null Data(), which memcmp must not be given even for a length
        // of 0.
        if (row.count)
        {
            EXPECT_EQ(std::memcmp(buffer.Data(), data.data(), buffer.ByteCount()), 0);
        }
    }
}

TEST(ValBufferTests, SavedBytesLoadBackUnchanged)
{
    ValBuffer<std::array<std::uint16_t, 3>> original;
    for (std::uint16_t i = 0; i < 5; ++i)
        original.Add({i, std::uint16_t(i * 300), std::uint16_t(0xFFFF - i)});
    ValBuffer<std::array<std::uint16_t, 3>> loaded;
    ASSERT_TRUE(loaded.LoadBytes(original.Data(), original.ByteCount()));
    EXPECT_TRUE(loaded == original);
    // A null source counts as no data, whatever length is claimed: the call succeeds and empties
    // the buffer.
    EXPECT_TRUE(loaded.LoadBytes(nullptr, 12));
    EXPECT_TRUE(loaded.IsEmpty());
}

} // namespace

namespace
{
using Core::IO::BlockTree;
using Core::Types::String;

TEST(ValBufferTests, BlockTreeNodeDataIsTheElementsAsHeld)
{
    Core::IO::StreamingContext context;
    std::unique_ptr<BlockTree> root(BlockTree::Create(String(u"Root"), nullptr));
    ASSERT_TRUE(root);
    ValBuffer<std::uint32_t> saved;
    for (std::uint32_t v : {0x11223344u, 5u, 0xFFFFFFFFu})
        saved.Add(v);
    ASSERT_TRUE(root->AddObject(context, String(u"Values"), saved));
    const BlockTree* child = root->FindChild(String(u"Values"));
    ASSERT_NE(child, nullptr);
    // Three elements of 4 bytes and nothing else, so the node carries no count or header.
    ASSERT_EQ(child->GetSize(), 12u);
    EXPECT_EQ(std::memcmp(child->GetData(), saved.Data(), 12), 0);

    ValBuffer<std::uint32_t> loaded;
    // This element has to be gone after the load.
    loaded.Add(99);
    ASSERT_TRUE(root->GetObject(context, String(u"Values"), loaded));
    EXPECT_TRUE(loaded == saved);
    EXPECT_EQ(loaded.Capacity(), 4u);
    EXPECT_FALSE(context.HasFailed());
}

TEST(ValBufferTests, LoadFromANodeTakesWholeElementsOnly)
{
    Core::IO::StreamingContext context;
    std::vector<unsigned char> bytes(100, 0xAB);
    std::unique_ptr<BlockTree> partial(BlockTree::CreateWithData(String(u"P"), nullptr, bytes.data(), 100));
    std::unique_ptr<BlockTree> empty(BlockTree::Create(String(u"E"), nullptr));
    ASSERT_TRUE(partial && empty);
    ValBuffer<Record> records;
    ASSERT_TRUE(records.Load(context, partial.get()));
    EXPECT_EQ(records.Count(), 1u);
    EXPECT_EQ(records.Capacity(), 1u);
    // A node without data is a valid empty buffer, while a null node is a failure.
    ASSERT_TRUE(records.Load(context, empty.get()));
    EXPECT_TRUE(records.IsEmpty());
    EXPECT_FALSE(records.Load(context, nullptr));
}

TEST(ValBufferTests, BuffersOfObjectsDoNotStoreThemselves)
{
    Core::IO::StreamingContext context;
    std::unique_ptr<BlockTree> node(BlockTree::Create(String(u"N"), nullptr));
    ValBuffer<std::string> texts;
    texts.Add("a");
    // A string's bytes mean nothing once stored, so both directions refuse and the contents stay
    // as they were.
    EXPECT_FALSE(texts.Save(context, node.get()));
    EXPECT_FALSE(texts.Load(context, node.get()));
    EXPECT_EQ(texts.Count(), 1u);
}

} // namespace
