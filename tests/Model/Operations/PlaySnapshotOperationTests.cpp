// Applying a snapshot frame to the live project: override levels by fixture and mode, texture generators by their
// patch mode, media decoded once a run with stable identities, DMX-patched cameras moved without undo, and the
// run without a frame taking levels and media back.

#include "Model/Operations/PlaySnapshotOperation.h"

#include "Core/Imaging/ImageCodecs.h"
#include "Core/Imaging/ImagingTestSupport.h"
#include "Model/Base/FixtureTesting.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace FixtureTesting;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Model::Operations::PlaySnapshotOperation;
using Model::Operations::PlaySnapshotOperationContext;

namespace
{

// Only the path is filled in; the other fields keep their defaults. The path must be spelled
// exactly as the name handed to AddVideo, since a stream and its record are paired by that text.
MediaStreamBinding Stream(const char16_t* path)
{
    MediaStreamBinding binding;
    binding.path = String(path);
    return binding;
}

// Encodes a generated picture, so the decoder gets a real file of a known size. A failed encode is
// reported with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::vector<std::uint8_t> Jpeg(std::uint32_t width, std::uint32_t height)
{
    Ref<Core::Imaging::Image> image = ImagingTest::MakeSmoothImage(width, height);
    Core::Imaging::ByteBuffer out;
    EXPECT_TRUE(Core::Imaging::EncodeJpeg(*image, out));
    // The bytes are copied into a vector because the buffer ends with this function.
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Count());
}

// The counterpart of Jpeg with another picture and codec: asked for the same size, the two give
// different bytes but equal dimensions, which the identity steps rely on.
std::vector<std::uint8_t> Png(std::uint32_t width, std::uint32_t height)
{
    Ref<Core::Imaging::Image> image = ImagingTest::MakePatternImage(width, height, false);
    Core::Imaging::ByteBuffer out;
    EXPECT_TRUE(Core::Imaging::EncodePng(*image, out));
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Count());
}

// Each test gets its own project with one universe. The helpers put objects into the project and
// records into a frame; a test then runs the operation and reads the result back from the
// universe, the media brokers or the camera matrices.
class PlaySnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may use the project
        // and the universe without checking them.
        ASSERT_NE(project, nullptr);
        universe = AddUniverse(*project);
    }

    // A fixture patched at start with one controller per mode (each with its own patch) when given.
    TestFixture* AddFixture(std::initializer_list<FixtureControllerMode*> modes, std::uint16_t start)
    {
        auto* fixture = new TestFixture(project.get());
        // The identifier is what a levels record names as its node, so every fixture needs one of
        // its own before a frame can address it.
        fixture->SetIdentifier(Uuid::Create());
        AddController(*fixture, modes, 0, universe, start);
        project->Objects.AddWithoutUndo(fixture);
        return fixture;
    }

    // Builds a mode whose channel count is the number of 8-bit parameters added. ModeOf(3, id)
    // patched at 10 covers channels 10 to 12, and a levels record finds it by the identifier.
    static FixtureControllerMode* ModeOf(std::uint32_t channels, const Uuid& identifier)
    {
        auto* mode = Mode({}, u"Mode", identifier);
        for (std::uint32_t i = 0; i < channels; ++i)
            mode->Parameters.AddOwned(Channel8({}));
        return mode;
    }

    // Frames are held through pointers, so a reference returned earlier stays valid when a later
    // call makes the vector grow.
    Snapshot::Frame& NewFrame()
    {
        frames.push_back(std::make_unique<Snapshot::Frame>());
        return *frames.back();
    }
    // Records keep the order of the calls, which matters when two of them name the same node and
    // mode. A failed ASSERT leaves only this helper, not the test that called it.
    static void AddLevels(Snapshot::Frame& frame, const Uuid& node, const Uuid& mode,
                          std::initializer_list<std::uint8_t> levels)
    {
        auto* record = new Snapshot::DmxLevelsRecord(node, mode);
        for (std::uint8_t level : levels)
            ASSERT_TRUE(record->Levels.Append(&level, 1));
        ASSERT_TRUE(frame.AddDmxLevelsRecord(record));
    }
    // With no bytes the record is still added, just without data. That differs from having no
    // record for the stream: the former clears the picture shown, the latter leaves it.
    static void AddVideo(Snapshot::Frame& frame, const char16_t* name, const std::vector<std::uint8_t>& bytes)
    {
        auto* record = new Snapshot::MediaStreamRecord(String(name), nullptr, nullptr);
        if (!bytes.empty())
        {
            ASSERT_TRUE(record->VideoFrameData.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        }
        ASSERT_TRUE(frame.AddMediaStreamRecord(record));
    }

    // Reads channels first to first + count - 1, so Levels(10, 4) gives 10, 11, 12 and 13. The
    // levels are widened to int so that a failed comparison prints numbers, not characters.
    std::vector<int> Levels(std::uint32_t first, std::uint32_t count) const
    {
        std::vector<int> out;
        for (std::uint32_t i = first; i < first + count; ++i)
            out.push_back(universe->GetOutputLevel(i));
        return out;
    }

    Material* AddMaterial(const char16_t* stream)
    {
        auto* material = new Material(project.get());
        material->SetIdentifier(Uuid::Create());
        material->VideoStream.Set(Stream(stream), false);
        project->Materials.AddWithoutUndo(material);
        return material;
    }

    // Declared before the project because members are built in order and destroyed in reverse: the
    // manager exists when Create takes its address, and it outlives the project.
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    // Null until SetUp has run; a plain pointer to the universe added to the project.
    Universe* universe = nullptr;
    std::vector<std::unique_ptr<Snapshot::Frame>> frames;
};

} // namespace

TEST_F(PlaySnapshot, EachControllerTakesTheRecordOfItsOwnModeOverItsOwnChannelCount)
{
    const Uuid modeA = Uuid::Create();
    const Uuid modeB = Uuid::Create();
    TestFixture* fixture = AddFixture({ModeOf(3, modeA)}, 10);
    AddController(*fixture, {ModeOf(2, modeB)}, 0, universe, 20);
    // Shares modeA with the first fixture but has four channels, so a record has to match by
    // fixture as well as by mode.
    TestFixture* other = AddFixture({ModeOf(4, modeA)}, 30);

    Snapshot::Frame& frame = NewFrame();
    // A record of an unknown mode first: it matches neither controller.
    AddLevels(frame, fixture->GetIdentifier(), Uuid::Create(), {9, 9, 9});
    // Channels 20 and 21 take 21 and 22; the levels 23 and 24 are dropped, so channel 22 still
    // reads 0 below.
    AddLevels(frame, fixture->GetIdentifier(), modeB, {21, 22, 23, 24}); // more levels than the mode's 2
    AddLevels(frame, fixture->GetIdentifier(), modeA, {11, 12, 13});
    AddLevels(frame, other->GetIdentifier(), modeA, {31, 32}); // fewer than the mode's 4
    AddLevels(frame, fixture->GetIdentifier(), modeA, {99, 99, 99}); // a later duplicate is not taken

    PlaySnapshotOperation::Execute(*project, &frame, nullptr);
    // Reads one channel past the three of the mode: 13 stays 0. The values 11, 12, 13 also show
    // that the first matching record won over the 99s.
    EXPECT_EQ(Levels(10, 4), (std::vector<int>{11, 12, 13, 0}));
    EXPECT_EQ(Levels(20, 3), (std::vector<int>{21, 22, 0}));
    EXPECT_EQ(Levels(30, 4), (std::vector<int>{31, 32, 0, 0}));

    // A frame without a record for the fixture leaves its overrides; the other's change.
    Snapshot::Frame& second = NewFrame();
    AddLevels(second, other->GetIdentifier(), modeA, {41, 42, 43, 44});
    PlaySnapshotOperation::Execute(*project, &second, nullptr);
    EXPECT_EQ(Levels(10, 3), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(Levels(30, 4), (std::vector<int>{41, 42, 43, 44}));

    // The run without a frame releases every patched controller's channels: the live levels show again.
    const std::uint8_t live[3] = {5, 6, 7};
    // Live levels set under an override do not come through: the output keeps 11, 12, 13 until the
    // release, then shows 5, 6, 7. Channels 20 and 30 onwards were given no live levels, so they
    // drop to 0.
    universe->SetLiveLevels(10, 3, live);
    EXPECT_EQ(Levels(10, 3), (std::vector<int>{11, 12, 13}));
    PlaySnapshotOperation::ExecuteWithoutFrame(*project);
    EXPECT_EQ(Levels(10, 3), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Levels(20, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(Levels(30, 4), (std::vector<int>{0, 0, 0, 0}));
}

// Both fixtures have a record with the right node and mode identifiers, so only the null universe
// or the mode index can be what stops the levels.
TEST_F(PlaySnapshot, ControllersWithoutAValidModeOrAUniverseAreLeftAlone)
{
    const Uuid mode = Uuid::Create();
    TestFixture* unpatched = new TestFixture(project.get());
    unpatched->SetIdentifier(Uuid::Create());
    AddController(*unpatched, {ModeOf(2, mode)}, 0, nullptr, 0);
    project->Objects.AddWithoutUndo(unpatched);
    TestFixture* badMode = new TestFixture(project.get());
    badMode->SetIdentifier(Uuid::Create());
    // The index 5 lies past the end of a list with one mode, so the controller is patched at 40
    // but has no current mode.
    AddController(*badMode, {ModeOf(2, mode)}, 5, universe, 40);
    project->Objects.AddWithoutUndo(badMode);

    Snapshot::Frame& frame = NewFrame();
    AddLevels(frame, unpatched->GetIdentifier(), mode, {1, 2});
    AddLevels(frame, badMode->GetIdentifier(), mode, {3, 4});
    PlaySnapshotOperation::Execute(*project, &frame, nullptr);
    EXPECT_EQ(Levels(0, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(Levels(40, 2), (std::vector<int>{0, 0}));
}

TEST_F(PlaySnapshot, TextureGeneratorsMatchTheIdentifierOfTheirPatchMode)
{
    // Pairs a patch mode with the table row whose identifier its record must carry. Values outside
    // the table, here 9 and -1, fall back to row 0.
    const struct
    {
        std::int32_t patchMode;
        std::int32_t tableRow;
    } cases[] = {{0, 0}, {2, 2}, {5, 5}, {9, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.patchMode);
        auto* generator = new TextureGenerator(project.get());
        generator->SetIdentifier(Uuid::Create());
        *generator->PatchMode.GetValuePointer() = static_cast<TextureGenerator::PatchModes>(c.patchMode);
        *generator->Patch.channel.GetValuePointer() = 100;
        generator->Patch.universe.Set(universe, false);
        project->TextureGenerators.AddWithoutUndo(generator);

        Snapshot::Frame frame;
        // A decoy under an unknown mode comes first: taking the first record of the node without
        // comparing modes would put 77 on channel 100.
        AddLevels(frame, generator->GetIdentifier(), Uuid::Create(), {77});
        AddLevels(frame, generator->GetIdentifier(),
                  PlaySnapshotOperation::GetTextureGeneratorModeIdentifier(c.tableRow), {1, 2, 3, 4, 5, 6});
        PlaySnapshotOperation::Execute(*project, &frame, nullptr);
        // The channel count depends on the patch mode, and the record holds six levels, so the
        // smaller of the two is compared. The check for more than zero keeps the loop from passing
        // without comparing anything.
        const std::uint32_t count = std::min<std::uint32_t>(generator->GetChannelCount(), 6);
        ASSERT_GT(count, 0u);
        for (std::uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(universe->GetOutputLevel(100 + i), int(i + 1)) << i;

        // All the cases share channel 100, so the levels are released while the generator is still
        // in the project, and only then is it deleted. The next case starts from 0 with its
        // generator alone in the list.
        PlaySnapshotOperation::ExecuteWithoutFrame(*project);
        EXPECT_EQ(universe->GetOutputLevel(100), 0);
        project->TextureGenerators.DeleteAt(0);
    }
    // The table's rows are six distinct identifiers, the first parsed from its text.
    EXPECT_EQ(PlaySnapshotOperation::GetTextureGeneratorModeIdentifier(0),
              Uuid::FromString(String(u"D32CA1A7-F336-4235-8A09-F15B5815DDCF")));
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_FALSE(PlaySnapshotOperation::GetTextureGeneratorModeIdentifier(a) ==
                         PlaySnapshotOperation::GetTextureGeneratorModeIdentifier(b));
}

TEST_F(PlaySnapshot, MediaAreDecodedByTheirSignatureOnceARun)
{
    Material* first = AddMaterial(u"Server/A");
    Material* second = AddMaterial(u"Server/A");
    // No frame carries a record for this stream, so a picture here would mean that media had
    // reached the wrong material.
    Material* silent = AddMaterial(u"Server/B");
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool image;
    } cases[] = {
        {"jpeg", Jpeg(16, 8), true},
        {"png", Png(12, 6), true},
        {"FF D8 FF is neither", {0xFF, 0xD8, 0xFF}, false},
        {"jpeg start without its end", {0xFF, 0xD8, 0x00, 0x00, 0x00}, false},
        {"png signature cut short", {0x89, 'P', 'N'}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Something shown before: a case without an image must take it away.
        Snapshot::Frame before;
        AddVideo(before, u"Server/A", Jpeg(4, 4));
        PlaySnapshotOperation::Execute(*project, &before, nullptr);
        // Makes sure there is a picture to lose; otherwise the cases without an image would pass
        // even if nothing were cleared.
        ASSERT_TRUE(first->GetVideoStreamBroker().GetVideoFrame());

        Snapshot::Frame frame;
        AddVideo(frame, u"Server/A", c.bytes);
        PlaySnapshotOperation::Execute(*project, &frame, nullptr);
        const Ref<Core::Imaging::Image> shown = first->GetVideoStreamBroker().GetVideoFrame();
        EXPECT_EQ(bool(shown), c.image);
        // Both materials of the stream show the one image decoded for the run.
        EXPECT_EQ(shown.Get(), second->GetVideoStreamBroker().GetVideoFrame().Get());
        EXPECT_FALSE(silent->GetVideoStreamBroker().GetVideoFrame());
    }
    // The run without a frame takes the snapshot frames back.
    Snapshot::Frame frame;
    // The last case left no picture, so one is shown again before the release is checked.
    AddVideo(frame, u"Server/A", Jpeg(4, 4));
    PlaySnapshotOperation::Execute(*project, &frame, nullptr);
    PlaySnapshotOperation::ExecuteWithoutFrame(*project);
    EXPECT_FALSE(first->GetVideoStreamBroker().GetVideoFrame());
}

TEST_F(PlaySnapshot, AStreamKeepsOneIdentityWhileItsSizeStays)
{
    AddMaterial(u"S");
    Material* material = project->Materials.Get(0);
    Ref<PlaySnapshotOperationContext> context(new PlaySnapshotOperationContext);
    // The revision counts the frames decoded at one size. 16x8 gives 1, 2, 3 under one identity,
    // whether JPEG or PNG; the change to 8x8 brings a new identity and starts again at 1.
    const struct
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t revision;
        bool sameIdentity;
    } steps[] = {
        {Jpeg(16, 8), 1, false}, {Png(16, 8), 2, true}, {Jpeg(16, 8), 3, true},
        {Jpeg(8, 8), 1, false},  {Png(8, 8), 2, true},
    };
    Uuid last;
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        Snapshot::Frame frame;
        AddVideo(frame, u"S", steps[i].bytes);
        PlaySnapshotOperation::Execute(*project, &frame, context.Get());
        const Ref<Core::Imaging::Image> shown = material->GetVideoStreamBroker().GetVideoFrame();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetRevision(), steps[i].revision);
        EXPECT_EQ(shown->GetIdentity() == last, steps[i].sameIdentity);
        EXPECT_FALSE(shown->GetIdentity() == Uuid::Nil());
        last = shown->GetIdentity();
    }
    // Five runs over two sizes leave one state: it belongs to the stream, and a new size replaces
    // it instead of adding another.
    EXPECT_EQ(context->GetStateCount(), 1u);
    // Without a context every decoded frame has an identity of its own.
    Snapshot::Frame frame;
    // The same 8x8 size as the last step, which with the context would have kept the identity.
    AddVideo(frame, u"S", Jpeg(8, 8));
    PlaySnapshotOperation::Execute(*project, &frame, nullptr);
    EXPECT_FALSE(material->GetVideoStreamBroker().GetVideoFrame()->GetIdentity() == last);
}

TEST_F(PlaySnapshot, LightingFixturesShowTheirStreamAndGiveItBack)
{
    LightingFixture* fixture = LightingFixture::Create(project.get(), LightingFixture::FixedFixture);
    ASSERT_NE(fixture, nullptr);
    fixture->VideoStream.Set(Stream(u"Media/1"), false);
    project->Objects.AddWithoutUndo(fixture);

    Snapshot::Frame frame;
    AddVideo(frame, u"Media/1", Png(4, 4));
    PlaySnapshotOperation::Execute(*project, &frame, nullptr);
    EXPECT_TRUE(fixture->GetMediaBroker().GetVideoFrame());
    // A frame without its stream's record leaves what it shows.
    Snapshot::Frame other;
    AddVideo(other, u"Media/2", Png(4, 4));
    PlaySnapshotOperation::Execute(*project, &other, nullptr);
    EXPECT_TRUE(fixture->GetMediaBroker().GetVideoFrame());
    PlaySnapshotOperation::ExecuteWithoutFrame(*project);
    EXPECT_FALSE(fixture->GetMediaBroker().GetVideoFrame());
}

TEST_F(PlaySnapshot, OnlyPatchedCamerasMoveAndNoUndoIsRecorded)
{
    Camera* patched = Camera::Create(project.get());
    patched->SetIdentifier(Uuid::Create());
    patched->SetPatch(universe, 0, false);
    Camera* free = Camera::Create(project.get());
    free->SetIdentifier(Uuid::Create());
    project->Objects.AddWithoutUndo(patched);
    project->Objects.AddWithoutUndo(free);
    // A copy, not a reference, so that it still holds the old matrix when compared after the
    // moves.
    const Matrix4f before = free->Transformation.Get();

    Matrix4f moved = Matrix4f::Identity;
    // Elements 12 and 13 are the x and y of the translation.
    moved.m[12] = 3.0f;
    moved.m[13] = -2.0f;
    Snapshot::Frame frame;
    ASSERT_TRUE(frame.AddCameraRecord(new Snapshot::CameraRecord(patched->GetIdentifier(), moved)));
    ASSERT_TRUE(frame.AddCameraRecord(new Snapshot::CameraRecord(free->GetIdentifier(), moved)));
    const std::uint32_t groups = project->GetDocument()->GetUndo().GetUndoGroupCount();

    // Deferred: nothing moves until the moves are applied.
    PlaySnapshotOperation::CameraMoves moves;
    // Given a list, the run collects the camera moves instead of making them. The frame has a
    // record for both cameras, yet only the patched one gets into the list.
    PlaySnapshotOperation::Execute(*project, &frame, nullptr, &moves);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NE(patched->Transformation.Get().m[12], 3.0f);
    PlaySnapshotOperation::MoveCameras(*project, moves);
    EXPECT_EQ(patched->Transformation.Get().m[12], 3.0f);
    EXPECT_EQ(patched->Transformation.Get().m[13], -2.0f);
    // Compared byte for byte: the free camera's matrix must not be touched at all, not merely stay
    // close.
    EXPECT_EQ(std::memcmp(&free->Transformation.Get(), &before, sizeof before), 0);
    EXPECT_EQ(project->GetDocument()->GetUndo().GetUndoGroupCount(), groups);

    // The run without a frame leaves the camera where the last frame put it.
    PlaySnapshotOperation::ExecuteWithoutFrame(*project);
    // Unlike levels and media, a camera move has nothing underneath to return to, so it stays.
    EXPECT_EQ(patched->Transformation.Get().m[12], 3.0f);
}
