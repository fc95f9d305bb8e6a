/*
 * Checks that a project item's identifier and custom properties survive reading and writing in two
 * stored forms, a binary stream and an element tree. The stream tests build record bytes by hand,
 * read them into a fresh item and either compare fields and rewritten bytes or expect a failed
 * read. The tree tests parse a built element instead and compare the pairs that remain. Both
 * flatten properties into ordered key and byte pairs, so order and duplicates count in every
 * comparison.
 */
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Document/ProjectItem.h"
#include "testfiles/ProjectRecords.h"

#include <gtest/gtest.h>

using namespace Model::Base;
using namespace ProjectTesting;
using TestFiles::Bytes;
using TestFiles::CustomPropertyRecord;

namespace
{

// These texts are compared with the output of ToString, so they must keep its exact spelling,
// lower case with hyphens and no braces.
constexpr const char* Identifier = "11223344-5566-7788-99aa-bbccddeeff00";
constexpr const char* KeyA = "0f0e0d0c-0b0a-0908-0706-050403020100";
constexpr const char* KeyB = "a0a1a2a3-b0b1-c0c1-d0d1-d2d3d4d5d6d7";

class Item : public ProjectItem
{
public:
    explicit Item(Document* document) : ProjectItem(document, 0x300000) {}
};

using Pairs = std::vector<std::pair<std::string, Bytes>>;

// Copies keys and bytes out of the item, because comparing the stored pointers would test identity
// and not content. A vector, unlike a map, keeps repeated keys.
Pairs PropertiesOf(const ProjectItem& item)
{
    Pairs result;
    for (const auto* pair : item.GetCustomProperties())
        result.emplace_back(pair->Key().ToString().ToUtf8String(), Bytes(pair->Value()->begin(), pair->Value()->end()));
    return result;
}

Pairs ToPairs(const std::vector<CustomPropertyRecord>& records)
{
    Pairs result;
    for (const CustomPropertyRecord& record : records)
        result.emplace_back(record.key, record.data);
    return result;
}

// A failed write is recorded with EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that
// returns a value.
Bytes WriteStream(const ProjectItem& item)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    EXPECT_TRUE(item.WriteStream(writer));
    return Bytes(out.begin(), out.end());
}

TEST(ProjectItemStream, RecordsReadAndWriteBackUnchanged)
{
    struct Case
    {
        std::vector<CustomPropertyRecord> properties;
        // Expected record length in bytes: 16 for the identifier and 2 for the count, then 16 for
        // the key, 4 for the length and the data for each property. Three data bytes thus add 23.
        std::size_t size;
    };
    const std::string nil = "00000000-0000-0000-0000-000000000000";
    const Case cases[] = {
        {{}, 18},                                                // identifier and count only
        {{{KeyA, {}}}, 18 + 20},                                 // an empty block takes key and length
        {{{KeyA, {1, 2, 3}}, {KeyA, {4}}}, 18 + 23 + 21},        // a key twice: both, in file order
        {{{KeyB, Bytes(300, 0x5A)}, {nil, {9}}}, 18 + 320 + 21}, // the nil key is a key like any other
    };
    for (const Case& c : cases)
    {
        // The sizes 18, 38, 62 and 359 differ, so the size alone tells which case failed.
        SCOPED_TRACE(c.size);
        TestFiles::ByteWriter record;
        TestFiles::WriteProjectItemHead(record, Identifier, c.properties);
        // Checks the test's own record first, so that a layout mistake here is not taken for a
        // reader failure.
        ASSERT_EQ(record.Size(), c.size);
        UniverseDocument doc;
        Item item(&doc);
        Core::IO::StreamingContext context;
        Core::IO::MemoryStreamReader reader(record.Data().data(), static_cast<std::uint32_t>(record.Size()));
        ASSERT_TRUE(item.ReadStream(context, reader));
        // The reader must stop exactly at the end of the record, as whatever follows in a stream
        // starts there.
        EXPECT_EQ(reader.GetPosition(), c.size);
        EXPECT_EQ(item.GetIdentifier().ToString().ToUtf8String(), Identifier);
        EXPECT_EQ(PropertiesOf(item), ToPairs(c.properties));
        EXPECT_EQ(WriteStream(item), record.Data());
    }
}

TEST(ProjectItemStream, ALengthBeyondTheDataFailsWithoutAllocatingIt)
{
    TestFiles::ByteWriter record;
    // The data starts at offset 38 and one byte is there. In 32 bits, 38 + 0xFFFFFFF0 wraps to 22,
    // so a bounds check that adds the two would wrongly pass.
    record.Guid(Identifier).U16(2).Guid(KeyA).U32(0xFFFFFFF0u).U8(1);
    UniverseDocument doc;
    Item item(&doc);
    Core::IO::StreamingContext context;
    Core::IO::MemoryStreamReader reader(record.Data().data(), static_cast<std::uint32_t>(record.Size()));
    EXPECT_FALSE(item.ReadStream(context, reader));
    EXPECT_TRUE(context.HasFailed());
    EXPECT_TRUE(item.GetCustomProperties().IsEmpty());
}

TEST(ProjectItemStream, ACountBeyondTheDataFails)
{
    TestFiles::ByteWriter record;
    TestFiles::WriteProjectItemHead(record, Identifier, {{KeyA, {1}}});
    Bytes bytes = record.Data();
    // Offset 16 is the low byte of the count, just behind the identifier.
    bytes[16] = 5; // the count says five properties, one is there
    UniverseDocument doc;
    Item item(&doc);
    Core::IO::StreamingContext context;
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_FALSE(item.ReadStream(context, reader));
    EXPECT_TRUE(context.HasFailed());
}

TEST(ProjectItemTree, CustomPropertiesWithAndWithoutKeyOrData)
{
    TestFiles::TreeNode element("Item");
    TestFiles::AddProjectItemKeys(element, Identifier, {{KeyA, {1, 2}}, {"", {3}}, {KeyB, {}}, {KeyA, {4}}});
    element.Child("CustomPropertyX").Guid("Key", KeyB).Data("Data", {9}); // another name: ignored
    Tree tree = ParseTree(element);
    ASSERT_NE(tree, nullptr);
    UniverseDocument doc;
    Item item(&doc);
    Core::IO::StreamingContext context;
    ASSERT_TRUE(item.ReadTree(context, tree.get()));
    // Unlike in the stream form, the KeyB entry with no data is dropped, and the entry without a
    // key comes back under the nil key.
    const Pairs expected = {{KeyA, {1, 2}}, {"00000000-0000-0000-0000-000000000000", {3}}, {KeyA, {4}}};
    EXPECT_EQ(PropertiesOf(item), expected);
    EXPECT_EQ(item.GetIdentifier().ToString().ToUtf8String(), Identifier);

    // Written back and read again: the same pairs.
    Tree written(Core::IO::BlockTree::Create(u"Item", nullptr));
    ASSERT_TRUE(item.WriteTree(context, written.get()));
    // A second item ensures that the pairs come from the written tree and not from the first read.
    Item again(&doc);
    ASSERT_TRUE(again.ReadTree(context, written.get()));
    EXPECT_EQ(PropertiesOf(again), expected);
    EXPECT_EQ(again.GetIdentifier(), item.GetIdentifier());
}

TEST(ProjectItemTree, AMissingIdentifierLeavesTheNodesOwn)
{
    TestFiles::TreeNode element("Item");
    Tree tree = ParseTree(element);
    UniverseDocument doc;
    Item item(&doc);
    const Core::Types::Uuid own = Core::Types::Uuid::Create();
    // Set before the read, so that a kept identifier can be told from a cleared or newly made one.
    item.SetIdentifier(own);
    Core::IO::StreamingContext context;
    EXPECT_TRUE(item.ReadTree(context, tree.get()));
    EXPECT_EQ(item.GetIdentifier(), own);
}

} // namespace
