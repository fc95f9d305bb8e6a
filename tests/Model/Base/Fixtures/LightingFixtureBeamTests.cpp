/*
 * Builds small lighting fixtures in memory and checks what they make of their parts, light
 * sources, accessories and wheels. MakePart and MakeSource supply the pieces, a test puts them
 * into a fixture's lists, and BuildBeams turns the light sources into beams that StateOf reads
 * back as copies. Order matters: whatever a beam should pick up at creation has to be set before
 * BuildBeams, while later changes reach existing beams through UpdateBeamPlacements. The
 * table-driven tests make a fresh fixture for each row, except the last one, which returns to its
 * starting state by undo.
 */
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/Base/Project/Project.h"

#include "Model/Base/FrameListTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::FrameList;
using Model::Base::LightBeam;
using Model::Base::LightingFixture;
using Model::Base::LightingFixtureBody;
using Model::Base::LightingFixtureLightSource;
using Model::Base::LightingFixturePart;
using Model::Base::LightingFixtureWheel;
using Model::Base::Project;
using Joint = LightingFixturePart::Joint;
using Aperture = LightingFixtureLightSource::Aperture;

// The defaults describe a housing 0.3 long, 0.3 wide and 0.2 high with an aperture of 0.12, so a
// test names only the leading values it cares about. The result is a raw pointer that callers pass
// straight to a fixture's Parts list.
LightingFixturePart* MakePart(Project* project, std::int32_t shape = 0, float length = 0.3f, float width = 0.3f,
                              float height = 0.2f, float aperture = 0.12f)
{
    LightingFixtureBody::Values values;
    values.Shape = shape;
    values.Length = length;
    values.Width = width;
    values.Height = height;
    values.ApertureWidth = aperture;
    return LightingFixturePart::Create(project, LightingFixtureBody::Create(project, nullptr, {}, 0, values), Joint{});
}

// Neither kind nor part is checked here, which lets tests pass a part index such as 9 or -1 that
// the fixture doesn't have. Kind, part and type are all 32-bit integers, and CreateConverted takes
// them in another order than this helper, so a mix-up would still compile.
LightingFixtureLightSource* MakeSource(Project* project, std::int32_t kind, std::int32_t part,
                                       std::vector<Aperture> apertures = {Aperture(1, {0, 0}, 0.1f, 0, 0, 0)},
                                       std::int32_t type = 2)
{
    LightingFixtureLightSource::Apertures list;
    // The vector dies when this function returns, so the list is given its own heap copy of each
    // aperture instead of a pointer into the vector.
    for (const Aperture& aperture : apertures)
        list.AppendOwned(
            new Aperture(aperture.Cell, aperture.Center, aperture.DimA, aperture.DimB, aperture.DimC, aperture.DimD));
    return LightingFixtureLightSource::CreateConverted(project, type, list, kind, part,
                                                       LightingFixtureLightSource::DefaultWhiteColor(), {}, 0);
}

// Returns a snapshot: a later change to the beam doesn't show in a state taken earlier, so tests
// call this again after each update.
LightBeam::State StateOf(const LightBeam& beam)
{
    LightBeam::State state(false);
    beam.CopyState(state);
    return state;
}

TEST(LightingFixtureBeamTest, BuildBeamsMakesOneBeamPerLightSourceOnce)
{
    // Declared before the fixture so that it is destroyed after it; locals go in reverse order,
    // and the fixture and its parts were created with a pointer to this project.
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(project.get()));
    // A box housing 0.3 wide and 0.2 high with an aperture 0.12 across gives an emitter of 0.12 by 0.08.
    f->Parts.AddWithoutUndo(MakePart(project.get(), 321, 0.3f, 0.3f, 0.2f, 0.12f));
    f->UseFieldAngle.Set(false, false);

    // Building with no light sources must not use up the single build: the second call below still
    // has to produce three beams.
    f->BuildBeams();
    EXPECT_EQ(f->GetBeamCount(), 0u) << "no light source, no beam";

    // The second aperture has all four dimensions at zero, so one of the two is expected to
    // survive in the beam.
    f->LightSources.AddWithoutUndo(
        MakeSource(project.get(), 1, 0, {Aperture(1, {0, 0}, 0.1f, 0, 0, 0), Aperture(2, {0, 0}, 0, 0, 0, 0)}));
    f->LightSources.AddWithoutUndo(MakeSource(project.get(), 4, 1));
    // Parts 0 and 1 exist, part 9 does not. The source still gets a beam, only without an emitter
    // size.
    f->LightSources.AddWithoutUndo(MakeSource(project.get(), 3, 9));
    // Index 1 is the source of kind 4. A resolution height of zero can't be divided by, and the
    // beam is expected to fall back to an aspect ratio of 1; the first source keeps its default
    // resolution and gives 1.6.
    f->LightSources[1]->VideoResolutionHeight = 0;
    f->BuildBeams();
    ASSERT_EQ(f->GetBeamCount(), 3u);
    EXPECT_EQ(f->GetBeamBlocks().Count(), 3u) << "one working block per beam";

    // Copied into a vector for access by index. The checks below rely on the beams coming in the
    // order of the light sources.
    std::vector<LightBeam*> beams;
    for (LightBeam* beam : f->GetBeams())
        beams.push_back(beam);
    EXPECT_EQ(beams[0]->GetApertures().Count(), 1u) << "the aperture of zero extent is left out";
    EXPECT_EQ(beams[0]->GetKind(), LightBeam::LightKind);
    EXPECT_EQ(beams[0]->GetEmitterSize(), Vector3f());
    EXPECT_TRUE(StateOf(*beams[0]).ThrowsLight);
    EXPECT_FLOAT_EQ(beams[0]->GetAspectRatio(), 1.6f);
    EXPECT_FALSE(StateOf(*beams[0]).UseFieldAngle) << "the fixture's setting";

    EXPECT_EQ(beams[1]->GetKind(), LightBeam::VideoPanelKind);
    EXPECT_FALSE(StateOf(*beams[1]).ThrowsLight) << "kind 4 never throws light";
    EXPECT_FLOAT_EQ(beams[1]->GetAspectRatio(), 1.0f);
    // The emitter keeps the housing's proportions: 0.2 * 0.12 / 0.3 = 0.08. Width and depth are
    // compared with a tolerance because they are computed, while the thickness must be exactly
    // zero.
    EXPECT_NEAR(beams[1]->GetEmitterSize().x, 0.12f, 1e-6f);
    EXPECT_EQ(beams[1]->GetEmitterSize().y, 0.0f);
    EXPECT_NEAR(beams[1]->GetEmitterSize().z, 0.08f, 1e-6f);

    EXPECT_EQ(beams[2]->GetKind(), LightBeam::LaserKind);
    EXPECT_EQ(beams[2]->GetEmitterSize(), Vector3f()) << "a missing part has no housing";

    // Built once: a light source added later gets no beam.
    f->LightSources.AddWithoutUndo(MakeSource(project.get(), 1, 0));
    f->BuildBeams();
    EXPECT_EQ(f->GetBeamCount(), 3u);
}

TEST(LightingFixtureBeamTest, ThrowsLightFollowsTheOverrideAndAFixtureOutsideADocumentKeepsTheDefaultAngleUse)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(project.get()));
    f->LightSources.AddWithoutUndo(MakeSource(project.get(), 1, 0));
    f->ThrowsLightOverride.Set(false, false);
    f->BuildBeams();
    ASSERT_EQ(f->GetBeamCount(), 1u);
    EXPECT_FALSE(StateOf(**f->GetBeams().begin()).ThrowsLight);
    f->ThrowsLightOverride.Set(true, false);
    // The beam already exists, so changing the override alone isn't what is tested; this call has
    // to carry the new value into the beam's state without a rebuild.
    f->UpdateBeamPlacements();
    EXPECT_TRUE(StateOf(**f->GetBeams().begin()).ThrowsLight);

    // With no project, the fixture's own UseFieldAngle of false is expected to be ignored and the
    // beam to report true. The fixture has no parts either, so its source refers to a part that
    // isn't there and still yields a beam.
    std::unique_ptr<LightingFixture> loose(LightingFixture::Create(nullptr, LightingFixture::FixedFixture));
    loose->LightSources.AddWithoutUndo(MakeSource(nullptr, 1, 0));
    loose->UseFieldAngle.Set(false, false);
    loose->BuildBeams();
    ASSERT_EQ(loose->GetBeamCount(), 1u);
    EXPECT_TRUE(StateOf(**loose->GetBeams().begin()).UseFieldAngle);
}

// One row of the placement table. Location and part go into the light source, the mount fields
// describe the accessory attached before placing, and the rest is the expected result.
struct PlaceCase
{
    const char* what;
    std::int32_t location;
    std::int32_t part;
    // The front mount: none (-1), one without parts (0), or one part of length 0.3 with these ranges.
    int frontMount;
    // One nonzero range is enough to make the mount a moving one; the rows try pan and tilt
    // separately.
    float panRange, tiltRange;
    // The expected placement relative to the part's front or rear point (or absolute for custom); unchanged when
    // not placed.
    bool placed;
    Vector3f offset;
    Vector3f direction;
    Vector3f normal;
};

// Beams sit 0.002 off the surface along their direction. A fixed mount of length 0.3 moves the
// front beam its full length, 0.3 + 0.002 = 0.302 down. A moving mount moves it half that, 0.15 +
// 0.002 = 0.152, and turns it a quarter: the direction becomes the reverse of the old normal, and
// the normal becomes the old direction. Rear and custom locations ignore the mount or the part
// respectively, so a custom location works even with part 7.
TEST(LightingFixtureBeamTest, PlaceBeamByLocationAndFrontMount)
{
    const Vector3f down(0, -1, 0), back(0, 0, -1);
    const PlaceCase cases[] = {
        {"front", 0, 0, -1, 0, 0, true, {0, -0.002f, 0}, down, back},
        {"front through a moving front mount", 0, 0, 1, 90, 0, true, {0, -0.152f, 0}, {0, 0, 1}, down},
        {"front through a tilting front mount", 0, 0, 1, 0, 45, true, {0, -0.152f, 0}, {0, 0, 1}, down},
        {"front through a fixed front mount", 0, 0, 1, 0, 0, true, {0, -0.302f, 0}, down, back},
        {"front, the front mount has no parts", 0, 0, 0, 0, 0, false, {}, {}, {}},
        {"rear", 1, 0, -1, 0, 0, true, {0, 0.002f, 0}, {0, 1, 0}, back},
        {"rear, with a front mount", 1, 0, 1, 90, 0, true, {0, 0.002f, 0}, {0, 1, 0}, back},
        {"custom", 2, 0, -1, 0, 0, true, {1.0f, 2.002f, 3.0f}, {0, 1, 0}, {1, 0, 0}},
        {"custom on a missing part", 2, 7, -1, 0, 0, true, {1.0f, 2.002f, 3.0f}, {0, 1, 0}, {1, 0, 0}},
        {"front on a missing part", 0, 7, -1, 0, 0, false, {}, {}, {}},
        {"rear on part -1", 1, -1, -1, 0, 0, false, {}, {}, {}},
        {"another location", 5, 0, -1, 0, 0, false, {}, {}, {}},
    };
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const PlaceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
        // The part is 0.4 long and the mount 0.3, so an offset computed from the wrong one of the
        // two would show up in the expected numbers.
        f->Parts.AddWithoutUndo(MakePart(project.get(), 0, 0.4f));
        // Zero still attaches a mount, just one without parts, which is a different case from -1,
        // where nothing is attached.
        if (c.frontMount >= 0)
        {
            LightingFixture* mount = LightingFixture::Create(project.get(), LightingFixture::FrontMountAccessory);
            mount->PanRange = c.panRange;
            mount->TiltRange = c.tiltRange;
            if (c.frontMount > 0)
                mount->Parts.AddWithoutUndo(MakePart(project.get(), 0, 0.3f));
            f->AttachAccessory(mount, false);
        }
        LightingFixtureLightSource* source = MakeSource(project.get(), 1, c.part);
        source->Location = c.location;
        source->CustomLocationCenter = {1, 2, 3};
        source->CustomLocationDirection = {0, 1, 0};
        source->CustomLocationNormal = {1, 0, 0};
        f->LightSources.AddWithoutUndo(source);

        const LightBeam::ApertureConfiguration aperture{{0, 0}, 0.1f, 0, 0, 0, 1};
        LightBeam beam(2, &aperture, 1, {}, LightBeam::LightKind, 1.0f, true);
        {
            // The inner scope releases the lock before PlaceBeam and StateOf work on the same
            // beam.
            LightBeam::ScopedLock guard(beam.GetLock());
            // A position no row expects, so an untouched beam can be told from one placed at the
            // origin.
            beam.GetState().Location = {9, 9, 9};
        }
        f->PlaceBeam(beam, *source);
        const LightBeam::State state = StateOf(beam);
        if (!c.placed)
        {
            EXPECT_EQ(state.Location, Vector3f(9, 9, 9)) << "left as it was";
            EXPECT_EQ(state.Direction, Vector3f(0, -1, 0));
            continue;
        }
        const LightingFixtureBody& body = *f->Parts[0]->Body.Get();
        // Custom locations are absolute, so their base is the origin. Rows with another location
        // never get here, as they are not placed.
        const Vector3f base = c.location == 0   ? body.GetFrontPoint()
                              : c.location == 1 ? body.GetRearPoint()
                                                : Vector3f();
        EXPECT_NEAR(state.Location.x, base.x + c.offset.x, 1e-6f);
        EXPECT_NEAR(state.Location.y, base.y + c.offset.y, 1e-6f);
        EXPECT_NEAR(state.Location.z, base.z + c.offset.z, 1e-6f);
        EXPECT_EQ(state.Direction, c.direction);
        EXPECT_EQ(state.Normal, c.normal);
    }
}

// The beams are built and placed first, and only then is the empty mount attached, so the update
// must keep a real earlier position.
TEST(LightingFixtureBeamTest, AFrontMountWithoutPartsKeepsTheBeamsWhereTheyWere)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(project.get()));
    f->LightSources.AddWithoutUndo(MakeSource(project.get(), 1, 0));
    f->BuildBeams();
    const Vector3f before = StateOf(**f->GetBeams().begin()).Location;
    f->AttachAccessory(LightingFixture::Create(project.get(), LightingFixture::FrontMountAccessory), false);
    f->UpdateBeamPlacements();
    EXPECT_EQ(StateOf(**f->GetBeams().begin()).Location, before);
}

// "Of a kind" means of any kind other than 0: sources of kinds 1 and 3 already count as two and
// give no part. Sources of kind 0 are skipped wherever they stand in the list.
TEST(LightingFixtureBeamTest, TheFrontMountPartIsThatOfTheOneLightSourceOfAKind)
{
    const struct
    {
        const char* what;
        bool accepts;
        std::vector<std::pair<std::int32_t, std::int32_t>> sources; // kind, part
        std::int32_t expected;                                      // part index, -1 none
    } cases[] = {
        {"one light source", true, {{1, 1}}, 1},
        {"kind 0 does not count", true, {{0, 0}, {2, 1}, {0, 0}}, 1},
        {"two of a kind", true, {{1, 0}, {3, 1}}, -1},
        {"only kind 0", true, {{0, 1}}, -1},
        {"none", true, {}, -1},
        {"a part out of range", true, {{1, 2}}, -1},
        {"a negative part", true, {{1, -1}}, -1},
        {"not accepted", false, {{1, 1}}, -1},
    };
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::MovingHead));
        f->AcceptsFrontMount = c.accepts;
        // Two parts make 0 and 1 the valid indices, so the row with part 2 tests the first index
        // past the end.
        f->Parts.AddWithoutUndo(MakePart(project.get()));
        f->Parts.AddWithoutUndo(MakePart(project.get()));
        for (const auto& [kind, part] : c.sources)
            f->LightSources.AddWithoutUndo(MakeSource(project.get(), kind, part));
        // The check for a negative value comes before the cast, since -1 as a size_t would be a
        // huge index.
        EXPECT_EQ(f->GetFrontMountPart(), c.expected < 0 ? nullptr : f->Parts[std::size_t(c.expected)]);
    }
}

TEST(LightingFixtureBeamTest, TheAccessoryBodyFollowsAFixedFixturesOnlyPart)
{
    const struct
    {
        const char* what;
        std::int32_t type;
        int parts;
        LightingFixture::AccessoryType accessory;
        // The expected kind; -1 means the sync must not touch the body, while 0 means it is filled
        // in but gets no model.
        std::int32_t kind;
    } cases[] = {
        {"a top hat", 10, 1, LightingFixture::AccessoryType::TopHat, 1},
        {"barn doors", 10, 1, LightingFixture::AccessoryType::Barndoors, 4},
        {"a soft box", 10, 1, LightingFixture::AccessoryType::SoftBox, 5},
        {"a donut has no body", 10, 1, LightingFixture::AccessoryType::Donut, 0},
        {"a gitter has no body", 10, 1, LightingFixture::AccessoryType::Gitter, 0},
        {"two parts", 10, 2, LightingFixture::AccessoryType::TopHat, -1},
        {"no part", 10, 0, LightingFixture::AccessoryType::TopHat, -1},
        {"a moving head", 30, 1, LightingFixture::AccessoryType::TopHat, -1},
    };
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), c.type));
        // The aperture of 0.15 differs from the housing's width of 0.3 and height of 0.2, so the
        // checks can tell which of them the accessory size came from.
        for (int i = 0; i < c.parts; ++i)
            f->Parts.AddWithoutUndo(MakePart(project.get(), 0, 0.3f, 0.3f, 0.2f, 0.15f));
        f->ExternalAccessory.Set(c.accessory, false);
        f->SyncAccessoryBody();
        const Model::Base::LightingFixtureAccessoryBody& body = *f->AccessoryBody.Get();
        if (c.kind < 0)
        {
            EXPECT_EQ(body.AccessoryKind, 0) << "left untouched";
            // Kind 0 alone doesn't prove the body was left alone, because a donut has it too. The
            // width separates them: 0 here, 0.15 for a donut.
            EXPECT_EQ(body.Width, 0.0f);
            EXPECT_FALSE(body.BodyModel.Get());
            continue;
        }
        const LightingFixtureBody& housing = *f->Parts[0]->Body.Get();
        EXPECT_EQ(body.AccessoryKind, c.kind);
        EXPECT_EQ(body.Width, 0.15f);
        EXPECT_EQ(body.Height, 0.15f);
        EXPECT_EQ(body.AttachmentPoint, housing.GetFrontPoint());
        EXPECT_EQ(body.Color, housing.GetColor());
        EXPECT_EQ(body.BodyModel.Get() != nullptr, c.kind != 0) << "rebuilt when it has a kind";
    }
}

// The frame-list synchronisation seen from two fixtures: their wheels hold copies of the project's list, and a
// change of the project's list reaches both wheels in the same change; undo takes each back.
TEST(LightingFixtureBeamTest, WheelsOfTwoFixturesFollowTheProjectsFrameList)
{
    using namespace FrameListTesting;
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Project* p = project.get();
    auto* library = new FrameList(p, false);
    *library->Name.GetValuePointer() = u"Gobo wheel";
    for (FrameList::Frame* frame : {GoboFrame(p, "Breakup"), OpenFrame(p), FilterFrame(p, "R1", 0.6f)})
        library->Frames.AddWithoutUndo(frame);
    project->FrameLists.AddWithoutUndo(library);
    std::vector<LightingFixture*> fixtures;
    for (int i = 0; i < 2; ++i)
    {
        LightingFixture* fixture = LightingFixture::Create(p, LightingFixture::MovingHead);
        ASSERT_TRUE(fixture->InstallSlotFrames(u"Slot frames"));
        auto* wheel = new LightingFixtureWheel(p);
        // Cloned after the library has its three frames, so each wheel starts with the full list.
        // The wheel holds a separate object that shares the library's identifier, which is checked
        // after each change.
        wheel->WheelFrameList.Set(library->Clone(p, true, true), false);
        fixture->Wheels.AddWithoutUndo(wheel);
        project->Objects.AddWithoutUndo(fixture);
        fixtures.push_back(fixture);
    }
    // The explicit return type matters: without it the lambda would return a copy of the list.
    const auto wheelList = [&](int i) -> const FrameList& { return *fixtures[i]->Wheels[0]->WheelFrameList.Get(); };
    // The name comes before the bar, then one entry per frame: G with the gobo's name, O for an
    // open frame, F with the filter's name.
    const std::string original = "Gobo wheel|G:Breakup O F:R1";
    const struct
    {
        const char* what;
        // Held as a function so that a change, including the making of its new gobo, happens when
        // its row runs and not when the table is built.
        std::function<void()> apply;
        const char* after;
    } changes[] = {
        {"rename", [&] { library->Name.Set(u"Wheel 2", true); }, "Wheel 2|G:Breakup O F:R1"},
        {"replace a gobo", [&] { library->Frames[0]->FrameGobo.Set(MakeGobo(p, "Dots"), true); },
         "Gobo wheel|G:Dots O F:R1"},
        {"remove a frame", [&] { library->Frames.RemoveAt(1); }, "Gobo wheel|G:Breakup F:R1"},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        Model::Base::DocumentUndo& undo = project->GetUndo();
        change.apply();
        // Nothing is called between the change and this check, so the wheels must already be up to
        // date when the change returns.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Describe(wheelList(i)), change.after) << "fixture " << i;
            EXPECT_TRUE(wheelList(i).GetIdentifier() == library->GetIdentifier()) << "fixture " << i;
        }
        EXPECT_EQ(Describe(*fixtures[0]->SlotFrames.Get()), "Slot frames|") << "the slot frames are their own";
        // One call has to take back the library's change and both wheels' updates together. It
        // also restores the starting state that the next row's expected text assumes.
        undo.Undo();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Describe(wheelList(i)), original) << "fixture " << i << " after the undo";
    }
}

} // namespace
