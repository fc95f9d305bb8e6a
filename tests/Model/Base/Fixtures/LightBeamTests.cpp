/*
 * Checks how a light beam derives its shape from a list of apertures, how it takes its settings
 * from a light source, and how its state is kept, copied and locked. Most tests are tables of
 * cases: the small helpers build apertures, beams and frames with known revisions, and the loop
 * compares the getters with worked-out numbers. The state is read in place or copied out, and
 * frames are reference counted, so several tests follow the counts through setting, copying and
 * clearing. The last tests cover the beam's lock, which may be entered again by its own thread but
 * allows no other lock inside it.
 */
#include "Model/Base/Fixtures/LightBeam.h"

#include "Communication/Base/LaserImage.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"
#include "Platform/System/CriticalSection.h"
#include "Platform/System/Semaphore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using Communication::Base::LaserImage;
using Core::Imaging::Image;
using Core::Types::AcesCgColor;
using Core::Types::Ref;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::LightBeam;
using Model::Base::LightBeamRealTimeParameters;
using Model::Base::LightingFixtureLightSource;
using Aperture = LightBeam::ApertureConfiguration;

constexpr float Pi = 3.14159265358979f;

// The cell number stands before the last two dimensions, so a ring sector has to state it to reach
// its angles: At(0, 0, 1, 2, 1, 0, 450) is inner diameter 1, outer diameter 2, cell 1, from 0 to
// 450 degrees. Apertures made without a cell share cell 1 and so do not make a beam multi-cell.
Aperture At(float x, float y, float a, float b = 0, std::uint16_t cell = 1, float c = 0, float d = 0)
{
    Aperture aperture;
    aperture.Center = {x, y};
    aperture.DimA = a;
    aperture.DimB = b;
    aperture.DimC = c;
    aperture.DimD = d;
    aperture.Cell = cell;
    return aperture;
}

// The remaining constructor arguments are fixed, so differences between cases come from the type,
// the apertures and the light flag. An empty vector is a valid input: its pointer may be null, but
// the count passed with it is 0.
std::unique_ptr<LightBeam> Beam(std::int32_t type, const std::vector<Aperture>& apertures, bool throwsLight = true)
{
    return std::make_unique<LightBeam>(type, apertures.data(), static_cast<std::uint32_t>(apertures.size()), Vector3f(),
                                       LightBeam::LightKind, 1.0f, throwsLight);
}

struct ShapeCase
{
    const char* what;
    std::int32_t type;
    std::vector<Aperture> apertures;
    // A sum over the apertures, not the area they cover together: two round cells on the same
    // centre with diameters 0.2 and 0.1 count Pi * (0.01 + 0.0025).
    float area;
    // The larger of the two axis extents, measured on both sides of the centre: cells at -0.5 and
    // 0.5 with diameter 0.2 give 2 * (0.5 + 0.1) = 1.2.
    float maxExtent;
    // Compares the extents in x and y, not the aperture shapes, so two round cells on a diagonal
    // count as nearly square while the same cells in a row do not. Without an extent the answer is
    // false.
    bool nearlySquare;
    // Needs a round type and apertures that stay inside the circle of the largest extent. With no
    // apertures the type alone decides.
    bool round;
    bool multiCell;
};

TEST(LightBeamTest, ShapeDescriptionFollowsTheApertures)
{
    // The last two rows enclose the margin. The largest extent is 2 * (0.4 + 0.1) = 1, so the
    // limit is 0.5 * 1.015 = 0.5075. A cell at (0.29, 0.29) reaches 0.410 + 0.1 = 0.510 and is
    // past it, while the one at (0.285, 0.285) is not.
    const ShapeCase cases[] = {
        {"no apertures, round type", 0, {}, 0, 0, false, true, false},
        {"no apertures, rectangular type", 1, {}, 0, 0, false, false, false},
        {"one centred round aperture", 2, {At(0, 0, 0.1f)}, Pi * 0.05f * 0.05f, 0.1f, true, true, false},
        {"a centred 2 x 1 rectangle", 1, {At(0, 0, 2, 1)}, 2, 2, false, false, false},
        {"a square well within 15 %", 5, {At(0, 0, 1.14f, 1)}, 1.14f, 1.14f, true, false, false},
        {"a rectangle just past 15 %", 5, {At(0, 0, 1.16f, 1)}, 1.16f, 1.16f, false, false, false},
        {"a ring sector from 0 to 450 degrees counts 360",
         9,
         {At(0, 0, 1, 2, 1, 0, 450)},
         Pi * (1.0f - 0.25f),
         2,
         true,
         false,
         false},
        {"a quarter ring sector", 10, {At(0, 0, 1, 2, 1, 90, 180)}, 0.25f * Pi * 0.75f, 2, true, false, false},
        {"a line: 1 high, area its width", 21, {At(0, 0.25f, 3)}, 3, 3, false, false, false},
        {"a type without shape", 99, {At(0, 0, 1, 1)}, 0, 0, false, false, false},
        {"a row of round cells inside the circle",
         0,
         {At(-0.5f, 0, 0.2f, 0, 1), At(0.5f, 0, 0.2f, 0, 2)},
         2 * Pi * 0.01f,
         1.2f,
         false,
         true,
         true},
        {"round cells on the diagonal reach past the circle",
         0,
         {At(-0.5f, -0.5f, 0.2f), At(0.5f, 0.5f, 0.2f)},
         2 * Pi * 0.01f,
         1.2f,
         true,
         false,
         false},
        {"cells 0 and 1 are told apart as stored",
         0,
         {At(0, 0, 0.2f, 0, 0), At(0, 0, 0.1f, 0, 1)},
         Pi * (0.01f + 0.0025f),
         0.2f,
         true,
         true,
         true},
        // The second cell reaches 0.503 from the centre, past half the largest extent (0.5) but inside the
        // 1.5 % margin.
        {"a round type's 1.5 % margin",
         0,
         {At(0.4f, 0, 0.2f), At(0.285f, 0.285f, 0.2f)},
         2 * Pi * 0.01f,
         1.0f,
         false,
         true,
         false},
        {"just past the margin",
         0,
         {At(0.4f, 0, 0.2f), At(0.29f, 0.29f, 0.2f)},
         2 * Pi * 0.01f,
         1.0f,
         false,
         false,
         false},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto beam = Beam(c.type, c.apertures);
        EXPECT_EQ(beam->GetType(), c.type);
        // A type without shape keeps its apertures: type 99 still counts one although its area and
        // extent are 0.
        ASSERT_EQ(beam->GetApertures().Count(), c.apertures.size());
        EXPECT_NEAR(beam->GetTotalArea(), c.area, 1e-5f);
        EXPECT_NEAR(beam->GetMaxExtent(), c.maxExtent, 1e-6f);
        EXPECT_EQ(beam->IsNearlySquare(), c.nearlySquare);
        EXPECT_EQ(beam->IsRound(), c.round);
        EXPECT_EQ(beam->IsMultiCell(), c.multiCell);
    }
}

// The type passed to the call decides which dimensions are read. A round aperture ignores DimB,
// hence the 9 in its rows; a ring sector goes by its outer diameter: 2 * (0.1 + 0.3) = 0.8 in x. A
// type without shape gives zero even when the aperture lies off centre.
TEST(LightBeamTest, ApertureExtentsByClass)
{
    struct Case
    {
        std::int32_t type;
        Aperture aperture;
        Vector2f extent;
    };
    // Offsets count on both sides: 2 (|x| + half width) by 2 (|y| + half height).
    const Case cases[] = {
        {0, At(-0.1f, 0.2f, 0.4f, 9), {0.6f, 0.8f}},
        {11, At(0, 0, 0.4f, 9), {0.4f, 0.4f}},
        {1, At(0.1f, -0.2f, 0.4f, 0.2f), {0.6f, 0.6f}},
        {12, At(0, 0, 0.4f, 0.2f), {0.4f, 0.2f}},
        {9, At(0.1f, 0, 0.2f, 0.6f), {0.8f, 0.6f}},
        {21, At(0, -0.5f, 2), {2, 2}},
        {13, At(1, 1, 1, 1), {0, 0}},
        {-1, At(1, 1, 1, 1), {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const Vector2f extent = c.aperture.GetExtent(c.type);
        EXPECT_NEAR(extent.x, c.extent.x, 1e-6f);
        EXPECT_NEAR(extent.y, c.extent.y, 1e-6f);
    }
}

TEST(LightBeamTest, CreatedFromALightSource)
{
    struct Case
    {
        const char* what;
        // Kinds 0 to 2 keep their number, 3 and 4 change places, and a number outside that range
        // becomes 1.
        std::int32_t kind;
        std::int32_t width;
        std::int32_t height;
        std::int32_t beamKind;
        // Width over height, with 1 in place of a division by a height of 0.
        float aspect;
    };
    const Case cases[] = {
        {"kind 0", 0, 1920, 1200, 0, 1.6f},
        {"kind 1", 1, 1920, 1080, 1, 1920.0f / 1080},
        {"video", 2, 1024, 768, 2, 4.0f / 3},
        {"laser", 3, 100, 100, 4, 1},
        {"video panel", 4, 1920, 1200, 3, 1.6f},
        {"an unknown kind", 7, 1920, 1200, 1, 1.6f},
        {"a negative kind", -2, 1920, 1200, 1, 1.6f},
        {"a height of 0", 2, 1920, 0, 2, 1},
        {"sizes taken as unsigned", 2, -1, 1, 2, 4294967295.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightingFixtureLightSource::Apertures apertures;
        apertures.AppendOwned(new LightingFixtureLightSource::Aperture(3, {0.1f, 0}, 0.05f, 0, 0, 0));
        // Zero extent in one axis or both: left out.
        apertures.AppendOwned(new LightingFixtureLightSource::Aperture(4, {0, 0}, 0, 0, 0, 0));
        // 70000 does not fit the 16-bit cell of a beam aperture. A plain conversion would leave
        // 70000 - 65536 = 4464, which could pass for a real cell, so the largest value is expected
        // instead.
        apertures.AppendOwned(new LightingFixtureLightSource::Aperture(70000, {0, -0.1f}, 0.02f, 0, 0, 0));
        std::unique_ptr<LightingFixtureLightSource> source(LightingFixtureLightSource::CreateConverted(
            nullptr, 2, apertures, c.kind, 0, LightingFixtureLightSource::DefaultWhiteColor(), {}, 0));
        ASSERT_TRUE(source);
        // Set before the beam is created, because creation works the aspect ratio out from these
        // two values.
        source->VideoResolutionWidth = c.width;
        source->VideoResolutionHeight = c.height;
        // The last argument ends up in the state as ThrowsLight. Tying it to the kind runs both
        // values through the same table.
        std::unique_ptr<LightBeam> beam(LightBeam::Create(*source, Vector3f(0.2f, 0, 0.1f), c.kind != 4));
        ASSERT_TRUE(beam);
        EXPECT_EQ(beam->GetType(), 2);
        EXPECT_EQ(beam->GetKind(), c.beamKind);
        EXPECT_FLOAT_EQ(beam->GetAspectRatio(), c.aspect);
        EXPECT_EQ(beam->GetEmitterSize(), Vector3f(0.2f, 0, 0.1f));
        EXPECT_EQ(beam->GetState().ThrowsLight, c.kind != 4);
        // Three apertures went in and the zero-sized one is dropped. The others keep their order,
        // so index 1 below is the aperture with the oversized cell.
        ASSERT_EQ(beam->GetApertures().Count(), 2u);
        const Aperture& first = beam->GetApertures()[0];
        EXPECT_EQ(first.Cell, 3);
        EXPECT_EQ(first.Center, Vector2f(0.1f, 0));
        EXPECT_EQ(first.DimA, 0.05f);
        EXPECT_EQ(beam->GetApertures()[1].Cell, std::numeric_limits<std::uint16_t>::max())
            << "a cell past 16 bits is cut, not wrapped";
        EXPECT_TRUE(beam->IsMultiCell());
    }
}

// A zero in DimA is enough to leave a rectangle out, even with a height of 0.5. Losing the whole
// list still gives a beam, not null, and its derived values must cope with having no apertures.
TEST(LightBeamTest, ALightSourceWhoseAperturesAllHaveNoWidthGivesABeamWithout)
{
    LightingFixtureLightSource::Apertures apertures;
    apertures.AppendOwned(new LightingFixtureLightSource::Aperture(1, {0, 0}, 0, 0.5f, 0, 0));
    apertures.AppendOwned(new LightingFixtureLightSource::Aperture(2, {0, 0}, 0, 0.5f, 0, 0));
    std::unique_ptr<LightingFixtureLightSource> source(LightingFixtureLightSource::CreateConverted(
        nullptr, 1, apertures, 1, 0, LightingFixtureLightSource::DefaultWhiteColor(), {}, 0));
    std::unique_ptr<LightBeam> beam(LightBeam::Create(*source, Vector3f(), true));
    ASSERT_TRUE(beam);
    EXPECT_EQ(beam->GetApertures().Count(), 0u);
    EXPECT_EQ(beam->GetTotalArea(), 0.0f);
    EXPECT_FALSE(beam->IsNearlySquare());
}

TEST(LightBeamTest, StateStartsWithItsDefaults)
{
    // The light flag is the one state value here that follows the constructor argument, so both
    // settings run against the same defaults.
    for (bool throwsLight : {false, true})
    {
        const auto beam = Beam(0, {At(0, 0, 0.1f)}, throwsLight);
        const LightBeam::State& state = beam->GetState();
        EXPECT_TRUE(state.UseFieldAngle);
        EXPECT_EQ(state.ThrowsLight, throwsLight);
        EXPECT_EQ(state.Location, Vector3f(0, 0, 0));
        EXPECT_EQ(state.Direction, Vector3f(0, -1, 0));
        EXPECT_EQ(state.Normal, Vector3f(0, 0, -1));
        EXPECT_FALSE(state.VideoFrame);
        EXPECT_EQ(state.VideoFrameRevision, 0u);
        EXPECT_FALSE(state.LaserFrame);
        EXPECT_EQ(state.LaserFrameRevision, 0u);
        EXPECT_EQ(state.RealTimeParameters.CellColorCount, 0u);
        EXPECT_EQ(state.RealTimeParameters.Focus, 1.0f);
    }
}

// The returned reference is the sole one, which the reference counts checked later build on: 1
// here, 2 once a beam holds the image as well.
Ref<Image> ImageAtRevision(std::uint32_t revision)
{
    Ref<Image> image(Image::Create(2, 2, false));
    for (std::uint32_t i = 0; i < revision; ++i)
        image->IncrementRevision();
    return image;
}

// Setting the vertices raises the version by one even when the content is the same, so repeating
// one vertex is enough to reach the wanted number.
Ref<LaserImage> LaserAtVersion(std::uint32_t version)
{
    Ref<LaserImage> image = LaserImage::Create(2);
    const LaserImage::RawVertex vertex{0.5f, 0.5f, 255, 0, 0};
    for (std::uint32_t i = 0; i < version; ++i)
        image->SetVertices(&vertex, 1);
    return image;
}

TEST(LightBeamTest, ImageSourcesKeepTheirFramesAndRevisions)
{
    const auto beam = Beam(0, {At(0, 0, 0.1f)});
    const Ref<Image> video = ImageAtRevision(3);
    const Ref<LaserImage> laser = LaserAtVersion(2);
    // Confirms what the helper promises before the beam's revision is compared with it.
    ASSERT_EQ(laser->GetVersion(), 2u);

    beam->SetImageSources(video, laser);
    EXPECT_EQ(beam->GetState().VideoFrame.Get(), video.Get());
    EXPECT_EQ(beam->GetState().VideoFrameRevision, 3u);
    EXPECT_EQ(beam->GetState().LaserFrame.Get(), laser.Get());
    EXPECT_EQ(beam->GetState().LaserFrameRevision, 2u);
    // One reference is the local variable's, the other the beam's.
    EXPECT_EQ(video->ReferenceCount(), 2u);

    // The same frame with new content: the new revision, the count unchanged.
    video->IncrementRevision();
    // The revision is a field of the state, filled in when the sources are set, so new content in
    // the same image calls for setting them again. Doing so must neither add a reference nor drop
    // one.
    beam->SetImageSources(video, laser);
    EXPECT_EQ(beam->GetState().VideoFrameRevision, 4u);
    EXPECT_EQ(video->ReferenceCount(), 2u);

    // A copy of the state counts the frames as well.
    LightBeam::State copy(false);
    beam->CopyState(copy);
    EXPECT_EQ(copy.VideoFrame.Get(), video.Get());
    EXPECT_EQ(copy.VideoFrameRevision, 4u);
    EXPECT_EQ(copy.LaserFrameRevision, 2u);
    // The copy was built with false, so true here shows that the flag was taken over from the
    // beam.
    EXPECT_TRUE(copy.ThrowsLight);
    EXPECT_EQ(video->ReferenceCount(), 3u);
    EXPECT_EQ(laser->ReferenceCount(), 3u);

    // Null frames release the old ones and have revision 0.
    beam->SetImageSources(nullptr, nullptr);
    EXPECT_FALSE(beam->GetState().VideoFrame);
    EXPECT_EQ(beam->GetState().VideoFrameRevision, 0u);
    EXPECT_FALSE(beam->GetState().LaserFrame);
    EXPECT_EQ(beam->GetState().LaserFrameRevision, 0u);
    // Down from 3: the local reference and the copied state remain. Clearing the beam does not
    // take the frames away from a state copied earlier.
    EXPECT_EQ(video->ReferenceCount(), 2u);
    EXPECT_EQ(laser->ReferenceCount(), 2u);
}

TEST(LightBeamTest, StateAssignmentCopiesEveryFieldAndOnlyTheUsedColours)
{
    // Built without light while the target below starts with it, so that a flag left uncopied
    // shows.
    const auto beam = Beam(0, {At(0, 0, 0.1f)}, false);
    const Ref<Image> video = ImageAtRevision(1);
    const Ref<LaserImage> laser = LaserAtVersion(5);
    beam->SetImageSources(video, laser);
    {
        // The reference returned by GetState leads to the beam's own state, so the writes are made
        // under its lock. The inner block ends the lock before the copy.
        LightBeam::ScopedLock guard(beam->GetLock());
        LightBeam::State& state = beam->GetState();
        state.UseFieldAngle = false;
        state.Location = {1, 2, 3};
        state.Direction = {0, 0, 1};
        state.Normal = {0, -1, 0};
        state.RealTimeParameters.Zoom = 0.25f;
        state.RealTimeParameters.CellColorCount = 2;
        state.RealTimeParameters.CellColors[0] = {0.5f, 0, 0};
        state.RealTimeParameters.CellColors[1] = {0, 0.5f, 0};
    }
    LightBeam::State target(true);
    // Entry 2 lies past the two colours the beam has in use. The value marks it, so that a copy of
    // the whole table would be noticed.
    target.RealTimeParameters.CellColors[2] = {0.1f, 0.2f, 0.3f};
    // The target holds a frame of its own beforehand, so the copy has to replace a reference and
    // not just fill an empty one.
    target.VideoFrame = ImageAtRevision(0);
    beam->CopyState(target);
    EXPECT_FALSE(target.UseFieldAngle);
    EXPECT_FALSE(target.ThrowsLight);
    EXPECT_EQ(target.Location, Vector3f(1, 2, 3));
    EXPECT_EQ(target.Direction, Vector3f(0, 0, 1));
    EXPECT_EQ(target.Normal, Vector3f(0, -1, 0));
    EXPECT_EQ(target.VideoFrame.Get(), video.Get());
    EXPECT_EQ(target.VideoFrameRevision, 1u);
    EXPECT_EQ(target.LaserFrame.Get(), laser.Get());
    EXPECT_EQ(target.LaserFrameRevision, 5u);
    EXPECT_EQ(target.RealTimeParameters.Zoom, 0.25f);
    // Readers of a copied state must stop at this count, as the entries after it may be left from
    // an earlier use.
    EXPECT_EQ(target.RealTimeParameters.CellColorCount, 2u);
    EXPECT_EQ(target.RealTimeParameters.CellColors[1], (AcesCgColor{0, 0.5f, 0}));
    EXPECT_EQ(target.RealTimeParameters.CellColors[2], (AcesCgColor{0.1f, 0.2f, 0.3f}))
        << "colours past the count stay as they were";
}

TEST(LightBeamTest, ParametersPublishedAndCopiedBack)
{
    const auto beam = Beam(0, {At(0, 0, 0.1f)});
    LightBeamRealTimeParameters working;
    working.IntensityScale = 0.5f;
    working.CellColorCount = 1;
    working.CellColors[0] = {0.25f, 0.5f, 0.75f};
    beam->PublishParameters(working);
    LightBeamRealTimeParameters back;
    beam->CopyParameters(back);
    EXPECT_EQ(back.IntensityScale, 0.5f);
    EXPECT_EQ(back.CellColorCount, 1u);
    EXPECT_EQ(back.CellColors[0], (AcesCgColor{0.25f, 0.5f, 0.75f}));
}

struct LitCase
{
    const char* what;
    std::vector<Aperture> apertures;
    std::vector<std::pair<std::uint32_t, AcesCgColor>> colours; // entries set, all others black
    bool lit;
};

// Cell n looks up entry n - 1, and cell 0 shares entry 0 with cell 1. This differs from the
// multi-cell check, which tells cells 0 and 1 apart.
TEST(LightBeamTest, AnyApertureLitLooksUpEachAperturesCell)
{
    // Faint and in one channel alone, so a test of red or green only, or a coarse threshold, would
    // miss it.
    const AcesCgColor dim{0, 0, 0.01f};
    const LitCase cases[] = {
        {"no apertures", {}, {{0, {1, 1, 1}}}, false},
        {"all black", {At(0, 0, 1, 0, 1), At(0, 0, 1, 0, 2)}, {}, false},
        {"cell 0 takes entry 0", {At(0, 0, 1, 0, 0)}, {{0, dim}}, true},
        {"cell 1 takes entry 0", {At(0, 0, 1, 0, 1)}, {{0, dim}}, true},
        {"cell 2 does not take entry 0", {At(0, 0, 1, 0, 2)}, {{0, dim}}, false},
        {"cell 300 takes entry 299", {At(0, 0, 1, 0, 300)}, {{299, dim}}, true},
        {"cell 512 takes the last entry", {At(0, 0, 1, 0, 512)}, {{511, {1, 0, 0}}}, true},
        {"a later aperture lit", {At(0, 0, 1, 0, 1), At(0, 0, 1, 0, 7)}, {{6, {0, 1, 0}}}, true},
        // Cells past the table read as black, never past its end.
        {"cell 513 with every entry lit", {At(0, 0, 1, 0, 513)}, {}, false},
        {"cell 65535 with every entry lit", {At(0, 0, 1, 0, 65535)}, {}, false},
    };
    for (const LitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto beam = Beam(0, c.apertures);
        LightBeamRealTimeParameters parameters;
        // For a cell past the table the whole table is made white. A lookup that wrapped or
        // clamped into it would then find light, so the expected false shows that no entry was
        // used.
        const bool pastTheTable = !c.apertures.empty() && c.apertures[0].Cell > LightBeamRealTimeParameters::MaxCells;
        for (AcesCgColor& colour : parameters.CellColors)
            colour = pastTheTable ? AcesCgColor{1, 1, 1} : AcesCgColor{};
        for (const auto& [entry, colour] : c.colours)
            parameters.CellColors[entry] = colour;
        // The colour count is not set here, yet entry 511 lights cell 512: the lookup is bounded
        // by the size of the table, not by the number of colours in use.
        EXPECT_EQ(LightBeam::AnyApertureLit(beam->GetApertures(), parameters), c.lit);
    }
}

#ifndef NDEBUG
// The beam's lock sits under every other lock: one taken inside it is a lock-order fault, caught at once.
TEST(LightBeamDeathTest, NoOtherLockIsTakenInsideTheBeamsLock)
{
    const auto beam = Beam(0, {At(0, 0, 0.1f)});
    // The lock of a second beam counts as another lock, although the same lock may be entered
    // twice.
    const auto other = Beam(0, {At(0, 0, 0.1f)});
    // The statement runs in a child process that is expected to die, so this process never holds
    // the lock and the three checks do not affect one another. The text must appear in the child's
    // error output.
    EXPECT_DEATH(
        {
            LightBeam::ScopedLock guard(beam->GetLock());
            Platform::System::CriticalSection section;
            section.Enter();
        },
        "innermost");
    EXPECT_DEATH(
        {
            LightBeam::ScopedLock guard(beam->GetLock());
            Platform::System::Mutex mutex;
            mutex.Lock();
        },
        "innermost");
    EXPECT_DEATH(
        {
            LightBeam::ScopedLock guard(beam->GetLock());
            LightBeam::ScopedLock inner(other->GetLock());
        },
        "innermost");
}
#endif

TEST(LightBeamTest, TheBeamsLockMayBeEnteredAgainAndReleasesTheThread)
{
    const auto beam = Beam(0, {At(0, 0, 0.1f)});
    {
        LightBeam::ScopedLock guard(beam->GetLock());
        LightBeam::ScopedLock again(beam->GetLock());
    }
    // Once left, the thread takes other locks freely.
    Platform::System::CriticalSection section;
    // Both guards must have been undone by now, the inner and the outer. A successful TryEnter is
    // paired with a Leave here and below, so nothing is still held when the objects are destroyed.
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
    EXPECT_TRUE(beam->GetLock().TryEnter());
    beam->GetLock().Leave();
}

} // namespace
