/*
 * Reads snapshots from their stream and tree forms, compares them field by field with the records
 * they were made from, and feeds the readers cut, forged and damaged input and failing
 * allocations. A sample record is the common source: it is turned into bytes or a tree, read into
 * a Snapshot, and checked by one comparison function, so both forms are held to the same
 * expectations. Failure has a fixed shape here: a null snapshot together with a failed context,
 * whereas an element of another name gives null alone. The last tests cover media lookup, image
 * encoding and the body models a context keeps.
 */
#include "Model/Base/Project/Snapshot.h"

#include "Communication/Base/LaserImage.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/AllocationFailures.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/SnapshotRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using TestFiles::Bytes;

// The identifiers differ from each other, so a reader that swapped a record's fixture and mode
// would be caught.
const char* const CameraId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
const char* const FixtureId = "11223344-5566-7788-99AA-BBCCDDEEFF00";
const char* const ModeId = "FFEEDDCC-BBAA-9988-7766-554433221100";

// The entries run from -3 to 4.5 in steps of 0.5. All differ, so a transposed matrix is noticed
// (entry 1 is -2.5, entry 4 is -1), and all are exact in a float, so they can be compared without
// a tolerance.
std::array<float, 16> SomeMatrix()
{
    std::array<float, 16> m{};
    for (int i = 0; i < 16; ++i)
        m[i] = 0.5f * static_cast<float>(i) - 3.0f;
    return m;
}

// Two frames: the first with one record of each kind, the second with two media records of the same name.
TestFiles::SnapshotRecord SampleRecord()
{
    TestFiles::SnapshotRecord record;
    record.name = "Opening";
    record.duration = 4500;
    TestFiles::SnapshotFrameRecord first;
    first.timeOffset = 40;
    first.cameras.push_back({CameraId, SomeMatrix()});
    // The levels include both ends of the byte range, 0 and 255, and 128, which would turn
    // negative as a signed byte.
    first.levels.push_back({FixtureId, ModeId, Bytes{0, 17, 255, 128}});
    first.media.push_back({"Screen", Bytes{0xFF, 0xD8, 1, 2}, Bytes{9, 8, 7}});
    TestFiles::SnapshotFrameRecord second;
    second.timeOffset = 80;
    // The one-byte video data, 1 and 2, is what tells the two records of the same name apart.
    // Their laser data is empty, which must read back as empty and not as an error.
    second.media.push_back({"Screen", Bytes{1}, {}});
    second.media.push_back({"Screen", Bytes{2}, {}});
    record.frames = {first, second};
    return record;
}

// Copies into the container the records use, so that the two sides compare directly.
std::vector<std::uint8_t> ToVector(const Snapshot::Bytes& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Compares a read snapshot with the record it was written from.
void ExpectMatches(const Snapshot& snapshot, const TestFiles::SnapshotRecord& record)
{
    EXPECT_EQ(snapshot.Name.Get().ToUtf8String(), record.name);
    // A record without a duration is expected to read as 0.
    EXPECT_EQ(snapshot.GetDuration(), record.duration.value_or(0));
    // The counts are checked with fatal assertions before anything is indexed. Such an assertion
    // leaves only this function; the calling test goes on.
    ASSERT_EQ(snapshot.GetFrames().Count(), record.frames.size());
    for (std::uint32_t f = 0; f < record.frames.size(); ++f)
    {
        const Snapshot::Frame& frame = *snapshot.GetFrames()[f];
        const TestFiles::SnapshotFrameRecord& expected = record.frames[f];
        EXPECT_EQ(frame.TimeOffset, expected.timeOffset);
        ASSERT_EQ(frame.GetCameraRecords().Count(), expected.cameras.size());
        for (std::uint32_t i = 0; i < expected.cameras.size(); ++i)
        {
            const Snapshot::CameraRecord& camera = *frame.GetCameraRecords()[i];
            EXPECT_EQ(camera.CameraIdentifier, Uuid::FromString(String::FromUtf8(expected.cameras[i].camera)));
            // Exact comparison is intended: the floats are stored and read back, never recomputed.
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(camera.Transformation.m[k], expected.cameras[i].transformation[k]);
        }
        ASSERT_EQ(frame.GetDmxLevelsRecords().Count(), expected.levels.size());
        for (std::uint32_t i = 0; i < expected.levels.size(); ++i)
        {
            const Snapshot::DmxLevelsRecord& levels = *frame.GetDmxLevelsRecords()[i];
            EXPECT_EQ(levels.FixtureIdentifier, Uuid::FromString(String::FromUtf8(expected.levels[i].fixture)));
            EXPECT_EQ(levels.ActiveModeLibraryIdentifier,
                      Uuid::FromString(String::FromUtf8(expected.levels[i].activeMode)));
            EXPECT_EQ(ToVector(levels.Levels), expected.levels[i].levels);
        }
        ASSERT_EQ(frame.GetMediaStreamRecords().Count(), expected.media.size());
        for (std::uint32_t i = 0; i < expected.media.size(); ++i)
        {
            const Snapshot::MediaStreamRecord& media = *frame.GetMediaStreamRecords()[i];
            EXPECT_EQ(media.Name.ToUtf8String(), expected.media[i].name);
            EXPECT_EQ(ToVector(media.VideoFrameData), expected.media[i].video);
            EXPECT_EQ(ToVector(media.LaserFrameData), expected.media[i].laser);
        }
    }
}

// Reads without a project. The context belongs to the caller, who can look at its failure flag
// after an empty result.
std::unique_ptr<Snapshot> ReadStream(const Bytes& bytes, ProjectDeserializationContext& context)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Snapshot> snapshot(Snapshot::ReadStream(context, reader, nullptr));
    if (snapshot)
    {
        // Leftover bytes mean that the reader and the written layout disagree, even if the fields
        // read so far look right.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
    return snapshot;
}

TEST(SnapshotTests, StreamFormOfTheFileFormatReadsEveryRecord)
{
    const TestFiles::SnapshotRecord record = SampleRecord();
    ProjectDeserializationContext context;
    std::unique_ptr<Snapshot> snapshot = ReadStream(TestFiles::SnapshotStream(record), context);
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(context.HasFailed());
    ExpectMatches(*snapshot, record);
}

// Same record and same checks as for the stream, so a difference between the two forms shows as a
// failure in one of the tests alone.
TEST(SnapshotTests, TreeFormOfTheFileFormatReadsEveryRecord)
{
    const TestFiles::SnapshotRecord record = SampleRecord();
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::SnapshotTree(record));
    ASSERT_TRUE(tree);
    ProjectDeserializationContext context;
    std::unique_ptr<Snapshot> snapshot(Snapshot::ReadTree(context, tree.get(), nullptr));
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(context.HasFailed());
    ExpectMatches(*snapshot, record);
}

// The other tests read data built by the test writers; this one reads what Snapshot itself writes,
// with a thumbnail added to the sample.
TEST(SnapshotTests, BothWrittenFormsReadBackEqualWithAThumbnail)
{
    const TestFiles::SnapshotRecord record = SampleRecord();
    ProjectDeserializationContext context;
    std::unique_ptr<Snapshot> original = ReadStream(TestFiles::SnapshotStream(record), context);
    ASSERT_TRUE(original);
    // The sides are unequal so that swapping them would be noticed: the stream part checks the
    // width 4, the tree part the height 3.
    Core::Types::Ref<Core::Imaging::Image> thumbnail = Core::Imaging::Image::Create(4, 3, false);
    ASSERT_TRUE(thumbnail);
    *original->Thumbnail.GetValuePointer() = thumbnail;

    // Stream: the written bytes read back, and write again to the same bytes.
    Snapshot::Bytes written;
    // The writer fills the buffer it is given, and the reader below works on that same buffer, so
    // it must stay unchanged until the read is done.
    Core::IO::MemoryStreamWriter writer(&written);
    original->WriteStream(writer);
    ProjectDeserializationContext streamContext;
    Core::IO::MemoryStreamReader reader(written.Data(), written.Count());
    std::unique_ptr<Snapshot> fromStream(Snapshot::ReadStream(streamContext, reader, nullptr));
    ASSERT_TRUE(fromStream);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    ExpectMatches(*fromStream, record);
    ASSERT_TRUE(fromStream->Thumbnail.Get());
    EXPECT_EQ(fromStream->Thumbnail.Get()->GetWidth(), 4u);

    // Tree.
    ProjectDeserializationContext treeContext;
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"Project", nullptr));
    // The node is written below the root and is not deleted here, so the root has to live until
    // the node has been read back.
    Core::IO::BlockTree* node = original->WriteTree(treeContext, root.get());
    ASSERT_NE(node, nullptr);
    // Reads with the context that was used for writing, so the failure check below covers both
    // directions.
    std::unique_ptr<Snapshot> fromTree(Snapshot::ReadTree(treeContext, node, nullptr));
    ASSERT_TRUE(fromTree);
    EXPECT_FALSE(treeContext.HasFailed());
    ExpectMatches(*fromTree, record);
    ASSERT_TRUE(fromTree->Thumbnail.Get());
    EXPECT_EQ(fromTree->Thumbnail.Get()->GetHeight(), 3u);
}

// Cuts the sample's bytes short at each place and expects no snapshot. The sample holds every
// record kind, so the cuts fall inside each of them.
TEST(SnapshotTests, EveryCutOfTheStreamFailsWithoutASnapshot)
{
    const Bytes bytes = TestFiles::SnapshotStream(SampleRecord());
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 0, [](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return std::unique_ptr<Snapshot>(Snapshot::ReadStream(context, reader, nullptr));
        });
}

// A count from the data must be checked against the bytes that are left before it is used to
// allocate or to read.
TEST(SnapshotTests, ForgedLengthsAndCountsFailWithoutReadingPastTheData)
{
    // A level count, a video byte count and a frame count far beyond the bytes that follow.
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    auto levels = [](std::uint32_t count) {
        TestFiles::ByteWriter out;
        // After the name and the empty thumbnail come one frame, time offset 0, no cameras and one
        // levels record. Everything is valid up to the count, so the read gets as far as the
        // forged number.
        out.CountedString(std::string("S")).U8(0).U32(1).U32(0).U32(0).U32(1);
        out.Guid(FixtureId).Guid(ModeId).U32(count).U8(1);
        return out.Data();
    };
    auto video = [](std::uint32_t count) {
        TestFiles::ByteWriter out;
        // One more zero than above: the frame has no levels records either, and one media record
        // follows.
        out.CountedString(std::string("S")).U8(0).U32(1).U32(0).U32(0).U32(0).U32(1);
        out.CountedString(std::string("Screen")).U32(count).U8(1);
        return out.Data();
    };
    TestFiles::ByteWriter frames;
    // The list claims 4294967295 frames, with only four bytes after the count.
    frames.CountedString(std::string("S")).U8(0).U32(0xFFFFFFFF).U32(0);
    // 0xFFFFFFF0 is chosen to wrap: added to a position of 60 in 32 bits it gives 44, so a test of
    // position plus count against the size would let it pass. 0x7FFFFFFF is the largest positive
    // signed 32-bit number, which a mere check for negative counts wouldn't stop.
    const Case cases[] = {
        {"level count", levels(0xFFFFFFF0)},
        {"video byte count", video(0x7FFFFFFF)},
        {"frame count", frames.Data()},
    };
    for (const Case& c : cases)
    {
        ProjectDeserializationContext context;
        std::unique_ptr<Snapshot> snapshot = ReadStream(c.bytes, context);
        EXPECT_FALSE(snapshot) << c.what;
        EXPECT_TRUE(context.HasFailed()) << c.what;
    }
}

// The records of a snapshot as counts, so that a read under failing allocations can be compared with a clean one.
std::uint64_t Summary(const Snapshot& snapshot)
{
    // Multiplying by 31 before each addition makes the order of the counts matter. One frame with
    // one record of each kind and four levels runs 1, 32, 993, 30784, 954308. Overflow would only
    // wrap, as the type is unsigned, and equal snapshots still give equal sums.
    std::uint64_t summary = snapshot.GetFrames().Count();
    for (const Snapshot::Frame* frame : snapshot.GetFrames())
    {
        summary = summary * 31 + frame->GetCameraRecords().Count();
        summary = summary * 31 + frame->GetDmxLevelsRecords().Count();
        summary = summary * 31 + frame->GetMediaStreamRecords().Count();
        for (const Snapshot::DmxLevelsRecord* levels : frame->GetDmxLevelsRecords())
            summary = summary * 31 + levels->Levels.Count();
    }
    return summary;
}

TEST(SnapshotTests, EveryFailedAllocationFailsTheReadAndFreesEverythingOnce)
{
    // Lists of frames and of each record kind that grow past several capacities, so that their growth fails
    // at some allocation: the list then deletes the item it could not add, and the reader must not again.
    TestFiles::SnapshotRecord record = SampleRecord();
    // Five records of each kind per frame, and three such frames on top of the sample's two, so
    // the frame list reaches five as well.
    TestFiles::SnapshotFrameRecord busy;
    for (int i = 0; i < 5; ++i)
    {
        busy.cameras.push_back({CameraId, SomeMatrix()});
        busy.levels.push_back({FixtureId, ModeId, Bytes{1, 2, 3}});
        busy.media.push_back({"Screen", Bytes{0xFF, 0xD8}, Bytes{4}});
    }
    record.frames.push_back(busy);
    record.frames.push_back(busy);
    record.frames.push_back(busy);

    // The stream and the tree are prepared outside the callbacks, so that only allocations made
    // while reading are made to fail.
    const Bytes stream = TestFiles::SnapshotStream(record);
    const ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::SnapshotTree(record));
    ASSERT_TRUE(tree);
    // A run counts as read only with a snapshot and an unfailed context. A snapshot returned
    // beside a failed context would therefore not pass as a success.
    auto outcome = [](const std::unique_ptr<Snapshot>& snapshot, const ProjectDeserializationContext& context) {
        AllocationFailures::Outcome result;
        result.read = snapshot != nullptr && !context.HasFailed();
        result.code = context.HasFailed() ? 1 : 0;
        result.summary = snapshot ? Summary(*snapshot) : 0;
        return result;
    };
    // A failed read leaves no snapshot and a failed context.
    auto failed = [](std::int32_t code) { return code == 1; };
    {
        SCOPED_TRACE("stream");
        AllocationFailures::FailEachAllocation(
            [&] {
                // Context and reader are made anew in each run, because a failed context and a
                // half-consumed reader would spoil the next one.
                ProjectDeserializationContext context;
                Core::IO::MemoryStreamReader reader(stream.data(), static_cast<std::uint32_t>(stream.size()));
                std::unique_ptr<Snapshot> snapshot(Snapshot::ReadStream(context, reader, nullptr));
                return outcome(snapshot, context);
            },
            failed);
    }
    {
        SCOPED_TRACE("tree");
        AllocationFailures::FailEachAllocation(
            [&] {
                ProjectDeserializationContext context;
                // All runs share one parsed tree, so reading must leave it unchanged for their
                // results to be comparable.
                std::unique_ptr<Snapshot> snapshot(Snapshot::ReadTree(context, tree.get(), nullptr));
                return outcome(snapshot, context);
            },
            failed);
    }
}

TEST(SnapshotTests, EmptyListsAndMissingKeysTakeTheDefaults)
{
    // Stream: no thumbnail, one frame with a levels record of count 0.
    TestFiles::SnapshotRecord record;
    record.name = "";
    TestFiles::SnapshotFrameRecord frame;
    // The levels record has its identifiers but no levels; the count 0 must give an empty list and
    // not a failed read.
    frame.levels.push_back({FixtureId, ModeId, {}});
    record.frames = {frame};
    ProjectDeserializationContext context;
    std::unique_ptr<Snapshot> snapshot = ReadStream(TestFiles::SnapshotStream(record), context);
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->Thumbnail.Get());
    ASSERT_EQ(snapshot->GetFrames().Count(), 1u);
    EXPECT_TRUE(snapshot->GetFrames()[0]->GetDmxLevelsRecords()[0]->Levels.IsEmpty());

    // Tree: a snapshot without frames and without "Duration", and a camera record without "T".
    TestFiles::TreeNode bare("Snapshot");
    bare.String("Name", "Bare");
    // The camera record has only its identifier. A missing matrix is allowed and becomes the
    // identity, while one of the wrong size fails the read, as a later test shows.
    bare.Child("Frame").Child("CR").Guid("CI", CameraId);
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(bare);
    ProjectDeserializationContext treeContext;
    std::unique_ptr<Snapshot> read(Snapshot::ReadTree(treeContext, tree.get(), nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetDuration(), 0u);
    ASSERT_EQ(read->GetFrames().Count(), 1u);
    EXPECT_EQ(read->GetFrames()[0]->GetCameraRecords()[0]->Transformation, Core::Types::Composite::Matrix4f::Identity);
}

TEST(SnapshotTests, TreeReadersDeclineOtherNamesAndSkipOtherChildren)
{
    TestFiles::TreeNode other("Scene");
    ProjectTesting::Tree otherTree = ProjectTesting::ParseTree(other);
    ProjectDeserializationContext context;
    EXPECT_EQ(Snapshot::ReadTree(context, otherTree.get(), nullptr), nullptr);
    // The same context serves the next read, so declining a foreign element must leave no failure
    // behind.
    EXPECT_FALSE(context.HasFailed());

    TestFiles::TreeNode node("Snapshot");
    TestFiles::TreeNode& frame = node.Child("Frame");
    frame.Child("CR").Guid("CI", CameraId);
    // An unknown child between known ones: the reader has to skip it and still pick up the records
    // that follow.
    frame.Child("Unknown").Dword("X", 1);
    // This record and the next leave out their other keys, which is accepted; each still counts as
    // one record of its kind.
    frame.Child("FCR").Guid("FI", FixtureId);
    frame.Child("MSFR").String("MSRD", "A");
    // An unknown child of the snapshot itself must not be taken for a frame, so the count below
    // stays 1.
    node.Child("NotAFrame");
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(node);
    std::unique_ptr<Snapshot> snapshot(Snapshot::ReadTree(context, tree.get(), nullptr));
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->GetFrames().Count(), 1u);
    const Snapshot::Frame& read = *snapshot->GetFrames()[0];
    EXPECT_EQ(read.GetCameraRecords().Count(), 1u);
    EXPECT_EQ(read.GetDmxLevelsRecords().Count(), 1u);
    EXPECT_EQ(read.GetMediaStreamRecords().Count(), 1u);
}

TEST(SnapshotTests, ADamagedTreeRecordFailsTheSnapshot)
{
    TestFiles::TreeNode node("Snapshot");
    // A matrix is 16 floats of 4 bytes, 64 in all, and this one has 63. The error sits two levels
    // down, and still the whole snapshot is refused instead of being returned without that camera.
    node.Child("Frame").Child("CR").Data("T", Bytes(63, 0)); // a matrix one byte short
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(node);
    ProjectDeserializationContext context;
    EXPECT_EQ(Snapshot::ReadTree(context, tree.get(), nullptr), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

TEST(SnapshotTests, MediaLookupFindsTheFirstOfAName)
{
    ProjectDeserializationContext context;
    std::unique_ptr<Snapshot> snapshot = ReadStream(TestFiles::SnapshotStream(SampleRecord()), context);
    ASSERT_TRUE(snapshot);
    // The second frame, the one with two media records of the same name.
    const Snapshot::Frame& frame = *snapshot->GetFrames()[1];
    const Snapshot::MediaStreamRecord* found = frame.FindMediaStreamRecord(u"Screen");
    ASSERT_NE(found, nullptr);
    // Compares addresses, since the name is the same for both records. The first in list order
    // wins.
    EXPECT_EQ(found, frame.GetMediaStreamRecords()[0]);
    // The lookup distinguishes upper and lower case.
    EXPECT_EQ(frame.FindMediaStreamRecord(u"screen"), nullptr);
    // A default-constructed name matches no record.
    EXPECT_EQ(frame.FindMediaStreamRecord(String()), nullptr);
}

TEST(SnapshotTests, MediaRecordEncodesTheImagesItIsGiven)
{
    Core::Types::Ref<Core::Imaging::Image> video = Core::Imaging::Image::Create(8, 8, false);
    Core::Types::Ref<Communication::Base::LaserImage> laser = Communication::Base::LaserImage::Create(2);
    ASSERT_TRUE(video && laser);
    // The constructor encodes both images into the record's byte arrays, so the checks below work
    // on encoded data and not on the images.
    Snapshot::MediaStreamRecord record(u"Screen", video, laser);
    // Fatal, so that the two bytes read next are sure to exist.
    ASSERT_GE(record.VideoFrameData.Count(), 2u);
    EXPECT_EQ(record.VideoFrameData[0], 0xFF); // JPEG start of image
    EXPECT_EQ(record.VideoFrameData[1], 0xD8);
    // Laser data is checked by decoding it again: the two points put in must come back.
    Core::Types::Ref<Communication::Base::LaserImage> back =
        Communication::Base::LaserImage::ReadBytes(record.LaserFrameData.Data(), record.LaserFrameData.Count());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPointCount(), 2u);
    // Missing images are allowed and leave the byte arrays empty.
    Snapshot::MediaStreamRecord none(u"Screen", nullptr, nullptr);
    EXPECT_TRUE(none.VideoFrameData.IsEmpty());
    EXPECT_TRUE(none.LaserFrameData.IsEmpty());
}

TEST(SnapshotTests, ContextKeepsRegisteredBodyModelsAndIgnoresNull)
{
    ProjectDeserializationContext context;
    // A context starts with version 0, which is what the stream tests above read with, since they
    // set none.
    EXPECT_EQ(context.GetFileVersion(), 0u);
    context.RegisterStoredBodyModel(nullptr);
    EXPECT_EQ(context.GetBodyModels().Count(), 0u);
    Core::Types::Ref<StoredBodyModel> model =
        StoredBodyModel::Insert(7, Core::Types::Ref<BodyModel>(new BodyModel()), nullptr);
    context.RegisterStoredBodyModel(model);
    // Registering the same model again adds a second entry; duplicates aren't merged.
    context.RegisterStoredBodyModel(model);
    EXPECT_EQ(context.GetBodyModels().Count(), 2u);
    // One reference is held by the local variable and one by each of the two entries in the
    // context, so the context keeps the model alive by itself.
    EXPECT_EQ(model->ReferenceCount(), 3u);
}

} // namespace
