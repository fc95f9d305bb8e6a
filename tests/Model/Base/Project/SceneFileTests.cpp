/*
 * Reading, writing and lookup of scenes are tested here against byte streams and block trees built
 * independently of the scene code. A sample record goes through the stream or tree builders, comes
 * back through the reading helpers, and is compared field by field. Damaged input has to give both
 * a null scene and a failed context, while an element of another name gives null with the context
 * still good. A failed context stays failed for later reads, so tests that expect failure take a
 * new context for each read. The last test uses a small live document to choose scenes by DMX
 * value.
 */
#include "Core/IO/BlockTree.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Project/Scene.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/SceneRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using TestFiles::Bytes;

// The identifiers differ from one another, so a scene or object identifier read from the wrong
// place shows up in the comparison.
const char* const SceneId = "5CE9E000-1111-2222-3333-444455556666";
const char* const ChairId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
const char* const TableId = "11223344-5566-7788-99AA-BBCCDDEEFF00";

Uuid Id(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

// The offsets go in elements 12 to 14, with the rest as in the identity matrix. Translation(1.5,
// -2, 0.25) thus ends in 1.5, -2, 0.25, 1.
std::array<float, 16> Translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// The two object records differ in object, matrix and hidden flag, so a reader that swaps records
// or repeats one is caught.
TestFiles::SceneRecord SampleRecord()
{
    TestFiles::SceneRecord record;
    record.identifier = SceneId;
    record.name = "Act two";
    record.dmxControlSlot = 3;
    record.records.push_back({ChairId, Translation(1.5f, -2.0f, 0.25f), false});
    // Sixteen different values, from -3 at index 0 through 0 at index 6 to 4.5 at index 15, reveal
    // a transposed or shifted matrix. Steps of one half are exact in binary floating point, so the
    // tests can compare with plain equality.
    std::array<float, 16> skewed{};
    for (int i = 0; i < 16; ++i)
        skewed[i] = 0.5f * static_cast<float>(i) - 3.0f;
    record.records.push_back({TableId, skewed, true});
    return record;
}

// A record without a name is expected to read as an empty one. The count is asserted before the
// loop because the loop indexes the scene's list by the record's size. That assertion leaves this
// helper alone, and the calling test goes on.
void ExpectMatches(const Scene& scene, const TestFiles::SceneRecord& record)
{
    EXPECT_EQ(scene.GetIdentifier(), Id(record.identifier.c_str()));
    EXPECT_EQ(scene.Name.Get().ToUtf8String(), record.name.value_or(""));
    EXPECT_EQ(scene.DMXControlSlot.Get(), record.dmxControlSlot);
    ASSERT_EQ(scene.ObjectRecords.GetCount(), record.records.size());
    for (std::size_t i = 0; i < record.records.size(); ++i)
    {
        const Scene::ObjectRecord& read = *scene.ObjectRecords[i];
        EXPECT_EQ(read.GetTypeId(), Scene::ObjectRecord::TypeId);
        EXPECT_EQ(read.ObjectIdentifier, Id(record.records[i].object.c_str())) << i;
        EXPECT_EQ(read.Hidden, record.records[i].hidden) << i;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(read.Transformation.m[k], record.records[i].transformation[k]) << i << "," << k;
        // The record's own identifier is not the object's: a search for the object must not find the record.
        EXPECT_NE(read.GetIdentifier(), read.ObjectIdentifier);
    }
}

// The caller owns the scene, and null means that the read gave none. When left is given it
// receives the number of unread bytes, so a test can tell whether the reader stopped exactly at
// the end of the scene.
std::unique_ptr<Scene> ReadStream(const Bytes& bytes, ProjectDeserializationContext& context,
                                  std::uint32_t* left = nullptr)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Scene> scene(Scene::ReadStream(context, reader, nullptr));
    if (left)
        *left = reader.GetRemaining();
    return scene;
}

// The node is first turned into a real block tree, so the scene reader gets the same kind of
// element as in production code. The caller owns the resulting scene.
std::unique_ptr<Scene> ReadTree(const TestFiles::TreeNode& node, ProjectDeserializationContext& context)
{
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(node);
    EXPECT_TRUE(tree);
    return std::unique_ptr<Scene>(Scene::ReadTree(context, tree.get(), nullptr));
}

TEST(SceneFileTests, BothFormsOfTheFileFormatReadEveryRecord)
{
    const TestFiles::SceneRecord record = SampleRecord();
    ProjectDeserializationContext streamContext;
    // Starts at a nonzero value, so the later check for zero passes only if the helper has really
    // stored the remaining count.
    std::uint32_t left = 1;
    std::unique_ptr<Scene> fromStream = ReadStream(TestFiles::SceneStream(record), streamContext, &left);
    ASSERT_TRUE(fromStream);
    EXPECT_FALSE(streamContext.HasFailed());
    EXPECT_EQ(left, 0u);
    ExpectMatches(*fromStream, record);

    // A separate context keeps the check of the tree read independent of the stream read.
    ProjectDeserializationContext treeContext;
    std::unique_ptr<Scene> fromTree = ReadTree(TestFiles::SceneTree(record), treeContext);
    ASSERT_TRUE(fromTree);
    EXPECT_FALSE(treeContext.HasFailed());
    ExpectMatches(*fromTree, record);
}

TEST(SceneFileTests, WrittenFormsReadBackEqualAndTheStreamMatchesTheFormatByteForByte)
{
    const TestFiles::SceneRecord record = SampleRecord();
    const Bytes expected = TestFiles::SceneStream(record);
    ProjectDeserializationContext context;
    // The scene to be written comes from the reference bytes, so the byte comparison below covers
    // reading and writing together: a field lost on either side changes the output.
    std::unique_ptr<Scene> original = ReadStream(expected, context);
    ASSERT_TRUE(original);

    Core::Types::Collections::ValBuffer<std::uint8_t> written;
    Core::IO::MemoryStreamWriter writer(&written);
    original->WriteStream(writer);
    EXPECT_EQ(Bytes(written.begin(), written.end()), expected);

    ProjectDeserializationContext treeContext;
    // The root stands in for the enclosing project element. It is kept in a local variable because
    // the element written under it is read back and serialised further down.
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"Project", nullptr));
    Core::IO::BlockTree* element = original->WriteTree(treeContext, root.get());
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(treeContext.HasFailed());
    std::unique_ptr<Scene> fromTree(Scene::ReadTree(treeContext, element, nullptr));
    ASSERT_TRUE(fromTree);
    ExpectMatches(*fromTree, record);
    // The written element has the layout of the format: the writer's element serialises to the same bytes.
    Core::Types::Collections::ValBuffer<std::uint8_t> treeBytes;
    Core::IO::MemoryStreamWriter treeWriter(&treeBytes);
    ASSERT_TRUE(element->Write(treeWriter));
    EXPECT_EQ(Bytes(treeBytes.begin(), treeBytes.end()), TestFiles::SceneTree(record).Serialise());
}

TEST(SceneFileTests, EveryCutOfTheStreamFailsWithoutAScene)
{
    const Bytes bytes = TestFiles::SceneStream(SampleRecord());
    // The lambda is needed because ReadStream has a third parameter with a default value, which is
    // lost when a function is passed by pointer. Each shortened part must leave no scene and a
    // failed context.
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 0, [](const Bytes& part, ProjectDeserializationContext& context) { return ReadStream(part, context); });
}

TEST(SceneFileTests, ForgedRecordCountsFailBeforeReadingPastTheData)
{
    // The count is the number the stream claims, and records is how many really follow it. In the
    // first case the stream claims 3 and holds 2, so a reader trusting the count would run off the
    // end at the third.
    struct Case
    {
        const char* what;
        std::uint32_t count;
        std::size_t records;
    };
    const Case cases[] = {
        {"one more than there are", 3, 2},
        {"largest count", 0xFFFFFFFF, 2},
        {"count whose byte size wraps 32 bits", 0x03291720, 2}, // 0x03291720 * 81 = 2^32 + 32
        {"count without records", 1, 0},
    };
    for (const Case& c : cases)
    {
        TestFiles::SceneRecord record = SampleRecord();
        // The sample has two records, so this keeps both or drops both. The stated count is set
        // separately, which lets the header disagree with the data.
        record.records.resize(c.records);
        record.statedCount = c.count;
        const Bytes bytes = TestFiles::SceneStream(record);

        ProjectDeserializationContext context;
        EXPECT_FALSE(ReadStream(bytes, context)) << c.what;
        EXPECT_TRUE(context.HasFailed()) << c.what;

        // Through a source that cannot tell what is left (the compressed body of a project file) the read
        // stops at the end of the data and fails the same way.
        const Bytes packed = TestFiles::ZlibCompress(bytes);
        Core::IO::MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
        Core::IO::InflateStreamReader inflate(&source);
        // The first context has already failed in this case and would make any further read fail,
        // which would hide what the inflating reader does.
        ProjectDeserializationContext inflateContext;
        std::unique_ptr<Scene> scene(Scene::ReadStream(inflateContext, inflate, nullptr));
        EXPECT_FALSE(scene) << c.what;
        EXPECT_TRUE(inflateContext.HasFailed()) << c.what;
    }
}

TEST(SceneFileTests, ACompressedStreamReadsLikeAPlainOne)
{
    const TestFiles::SceneRecord record = SampleRecord();
    const Bytes packed = TestFiles::ZlibCompress(TestFiles::SceneStream(record));
    Core::IO::MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
    // The inflating reader pulls its input from source, so source is declared first and is
    // destroyed after it.
    Core::IO::InflateStreamReader inflate(&source);
    ProjectDeserializationContext context;
    std::unique_ptr<Scene> scene(Scene::ReadStream(context, inflate, nullptr));
    ASSERT_TRUE(scene);
    ExpectMatches(*scene, record);
}

TEST(SceneFileTests, AFailedContextFailsTheReadOfAGoodStream)
{
    ProjectDeserializationContext context;
    // The same bytes read well in the tests above, so the null result here can come only from the
    // context. An error found earlier in a project therefore also stops the scenes that follow.
    context.SetFailed();
    EXPECT_FALSE(ReadStream(TestFiles::SceneStream(SampleRecord()), context));
}

TEST(SceneFileTests, NullAndMissingNamesAndAnEmptyListTakeTheDefaults)
{
    TestFiles::SceneRecord record;
    record.name.reset();
    ProjectDeserializationContext context;
    std::unique_ptr<Scene> fromStream = ReadStream(TestFiles::SceneStream(record), context);
    ASSERT_TRUE(fromStream);
    // Null and empty are different states of a string. A null name in the stream becomes an empty
    // one that is not null.
    EXPECT_TRUE(fromStream->Name.Get().IsNotNull());
    EXPECT_TRUE(fromStream->Name.Get().IsEmpty());
    EXPECT_EQ(fromStream->ObjectRecords.GetCount(), 0u);

    // Tree: no "Name", no "DMXControlSlot", a record without "Transformation" and "Hidden".
    TestFiles::TreeNode bare("Scene");
    bare.Child("ObjectRecord").Guid("Identifier", ChairId);
    // The context from the stream read is used again, so the check after this covers both reads.
    std::unique_ptr<Scene> fromTree = ReadTree(bare, context);
    ASSERT_TRUE(fromTree);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_TRUE(fromTree->Name.Get().IsEmpty());
    EXPECT_EQ(fromTree->DMXControlSlot.Get(), 0);
    ASSERT_EQ(fromTree->ObjectRecords.GetCount(), 1u);
    // A missing matrix means no displacement, hence the identity and not a matrix of zeros, which
    // would collapse the object.
    EXPECT_EQ(fromTree->ObjectRecords[0]->Transformation, Core::Types::Composite::Matrix4f::Identity);
    EXPECT_FALSE(fromTree->ObjectRecords[0]->Hidden);
}

TEST(SceneFileTests, TreeReadersDeclineOtherNamesAndSkipOtherChildren)
{
    ProjectDeserializationContext context;
    // Null without a failure means that the element is not a scene. HasFailed is what tells this
    // apart from a scene that is damaged.
    EXPECT_FALSE(ReadTree(TestFiles::TreeNode("Snapshot"), context));
    EXPECT_FALSE(context.HasFailed());

    TestFiles::TreeNode node = TestFiles::SceneTree(SampleRecord());
    node.Child("objectrecord").Guid("Identifier", TableId); // names are compared exactly
    node.Child("Unknown").Dword("X", 1);
    std::unique_ptr<Scene> scene = ReadTree(node, context);
    ASSERT_TRUE(scene);
    // The two records of the sample remain, and neither of the two added children counts as a
    // third or makes the read fail.
    EXPECT_EQ(scene->ObjectRecords.GetCount(), 2u);
}

TEST(SceneFileTests, ADamagedTreeFailsTheScene)
{
    struct Case
    {
        const char* what;
        TestFiles::TreeNode node;
    };
    // A matrix of sixteen floats takes 64 bytes and gets 63 here, and an identifier takes 16 and
    // gets 15. The other two nodes store a value under the right name in the wrong width. A
    // present value of the wrong size is an error, unlike a missing one, which takes its default.
    TestFiles::TreeNode shortMatrix("Scene");
    shortMatrix.Child("ObjectRecord").Data("Transformation", Bytes(63, 0));
    TestFiles::TreeNode wideHidden("Scene");
    wideHidden.Child("ObjectRecord").Dword("Hidden", 1);
    TestFiles::TreeNode shortSlot("Scene");
    shortSlot.UInt16("DMXControlSlot", 1);
    TestFiles::TreeNode shortIdentifier("Scene");
    shortIdentifier.Data("Identifier", Bytes(15, 0));
    // The nodes are moved into the table, so the named variables above must not be used after
    // this.
    Case cases[] = {
        {"matrix one byte short", std::move(shortMatrix)},
        {"hidden of four bytes", std::move(wideHidden)},
        {"slot of two bytes", std::move(shortSlot)},
        {"identifier one byte short", std::move(shortIdentifier)},
    };
    for (const Case& c : cases)
    {
        ProjectDeserializationContext context;
        EXPECT_FALSE(ReadTree(c.node, context)) << c.what;
        EXPECT_TRUE(context.HasFailed()) << c.what;
    }
}

// A document standing as a live root with a list of scenes.
class SceneDocument : public Document
{
public:
    static constexpr std::uint32_t ScenesId = TypeId + 1;

    SceneDocument() { Attach(nullptr, false, false); }

    // The slot is written straight into the property's storage and the scene is added without
    // undo, so building the list leaves no history. The returned pointer serves for comparing with
    // the lookup result.
    Scene* Add(std::int32_t slot)
    {
        auto* scene = new Scene(this);
        *scene->DMXControlSlot.GetValuePointer() = slot;
        scenes.AddWithoutUndo(scene);
        return scene;
    }

    // Members are initialised before the constructor body runs, so the list already exists when
    // Attach is called.
    DocumentNodeList<Scene> scenes{this, ScenesId};
};

// The slot looked for is the DMX value plus one: value 0 finds slot 1 and value 2 finds slot 3,
// while value 1 finds nothing because no scene has slot 2.
TEST(SceneFileTests, DmxValueChoosesTheFirstSceneWithTheSlotAboveIt)
{
    SceneDocument document;
    // With a scene on slot 0 in the list, the value -1 would have something to match if that slot
    // were not excluded.
    document.Add(0);
    Scene* first = document.Add(1);
    Scene* three = document.Add(3);
    // A second scene on slot 1, later in the list, shows that the earlier one wins.
    document.Add(1);
    Scene* largest = document.Add(std::numeric_limits<std::int32_t>::max());
    struct Case
    {
        std::int32_t value;
        Scene* expected;
    };
    // The largest slot is reached by the value one below it. For the largest value itself, adding
    // one would overflow a signed integer, so the lookup has to answer null without doing that
    // sum.
    const Case cases[] = {
        {0, first},
        {2, three},
        {1, nullptr},
        {-1, nullptr}, // would reach slot 0
        {std::numeric_limits<std::int32_t>::max() - 1, largest},
        {std::numeric_limits<std::int32_t>::max(), nullptr},
        {std::numeric_limits<std::int32_t>::min(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scene::FindByDmxValue(document.scenes, c.value), c.expected) << c.value;
}

} // namespace
