// The LED panel: pixel counts and fractions from its pitch, its face and housing, the masks it takes from the
// project's cache, when it builds, what it shares, and its stream record on either side of the frames' gate.

#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Operations/QueryOperations.h"
#include "Model/Wizards/FlatScreen.h"
#include "Model/Wizards/Panel.h"
#include "Model/Wizards/Assets/PanelMaskTexture.h"
#include "WizardFileTesting.h"
#include "WizardTesting.h"
#include "testfiles/ScreenRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;
using namespace WizardTesting;
using namespace WizardFileTesting;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Wizards::Panel;
using Model::Wizards::PanelMaskTexture;

// A panel attached to the project.
Panel* Attached(Project& project)
{
    // The project takes over the raw pointer, so callers must not delete the panel and may use the
    // returned pointer only while the project lives. Adding it is also what makes the panel build
    // its bodies and masks, so a panel from here starts out built with the default values.
    auto* panel = new Panel(&project);
    project.Objects.AddWithoutUndo(panel);
    return panel;
}

// Part 0 is the face and part 1 the housing, and the other tests index them in that order. The
// panel has its project from the constructor on, yet no body exists until it is added to Objects;
// setting Width before that changes the value alone.
TEST(PanelTest, ADefaultPanelBuildsItsFaceAndHousingWhenAttached)
{
    auto project = Project::Create(nullptr);
    auto* panel = new Panel(project.get());
    ASSERT_EQ(panel->GetParts().size(), 2u);
    EXPECT_EQ(panel->GetParts()[0]->GetPartIdentifier(), 0x270001);
    EXPECT_EQ(panel->GetParts()[0]->GetFlags(), 0x1C);
    EXPECT_EQ(panel->GetParts()[1]->GetFlags(), 0);
    EXPECT_EQ(panel->GetParts()[1]->GetFixedColor(), Core::Types::Color(21, 21, 21, 255));
    EXPECT_FLOAT_EQ(panel->GetParts()[1]->GetFixedMetallic(), 0.95f);
    EXPECT_EQ(ModelOf(*panel, 0), nullptr);
    EXPECT_EQ(panel->PixelMaskStore.GetImage(), nullptr);
    panel->Width.Set(0.5f, false);
    EXPECT_EQ(ModelOf(*panel, 0), nullptr) << "not attached: nothing builds";
    panel->Width.Set(0.4f, false);
    project->Objects.AddWithoutUndo(panel);
    EXPECT_EQ(TriangleCount(ModelOf(*panel, 0)), 2u);
    // The face is flat, with both z limits at 0.042, which is 0.002 in front of the housing's
    // front at 0.04.
    ExpectBox(BoundsOf(ModelOf(*panel, 0)), {-0.2f, -0.2f, 0.042f}, {0.2f, 0.2f, 0.042f}, "face");
    const BodyModel* face = ModelOf(*panel, 0);
    for (std::uint32_t i = 0; i < face->GetNormals().Count(); ++i)
        EXPECT_NEAR(face->GetNormals()[i].z, 1.0f, 1e-6f) << "the face looks along +z";
    EXPECT_EQ(TriangleCount(ModelOf(*panel, 1)), 12u);
    ExpectBox(BoundsOf(ModelOf(*panel, 1)), {-0.2f, -0.2f, -0.04f}, {0.2f, 0.2f, 0.04f}, "housing");
    // Texture coordinates in metres from the lower-left corner.
    float high = 0;
    // The largest x + y belongs to the upper right corner: 0.4 + 0.4 = 0.8. Coordinates running
    // from 0 to 1 would give 2 here, and ones counted from the centre 0.4.
    for (std::uint32_t i = 0; i < face->GetTextureCoordinates().Count(); ++i)
        high = std::max(high, face->GetTextureCoordinates()[i].x + face->GetTextureCoordinates()[i].y);
    EXPECT_NEAR(high, 0.8f, 1e-6f);
}

TEST(PanelTest, TheDefaultsGiveThirtySixPixelsAndTheirMasks)
{
    auto project = Project::Create(nullptr);
    Panel* panel = Attached(*project);
    EXPECT_EQ(panel->GetPixelCountX(), 36u);
    EXPECT_EQ(panel->GetPixelCountY(), 36u);
    EXPECT_NEAR(panel->GetPitchX(), 0.4f / 36, 1e-9f);
    EXPECT_NEAR(panel->GetFillFactor(), 0.10125f, 1e-5f);
    EXPECT_NEAR(panel->GetEmission(), 5000.0f / 0.10125f, 1.0f);
    const Core::Imaging::Image* mask = panel->PixelMaskStore.GetImage();
    ASSERT_NE(mask, nullptr);
    // Equal pointers mean that the panel shows the cache's own image and not a copy. Head is the
    // first entry made, here by the only panel in the project.
    EXPECT_EQ(mask, project->GetPanelMaskTextureCache().GetEntries().Head()->Item()->GetImage().Get());
    EXPECT_NEAR(project->GetPanelMaskTextureCache().GetEntries().Head()->Item()->GetFractionX(), 0.45f, 1e-6f);
    EXPECT_NEAR(project->GetPanelMaskTextureCache().GetEntries().Head()->Item()->GetFractionY(), 0.225f, 1e-6f);
    // Lit around the middle, dark at the corner.
    EXPECT_EQ(mask->GetPixels()[64 * 128 + 64], PanelMaskTexture::Lit);
    EXPECT_EQ(mask->GetPixels()[0], 0u);
    EXPECT_EQ(panel->GapMaskStore.GetImage(), nullptr) << "no strip gaps";
    EXPECT_EQ(panel->GetTransparencyImage(), nullptr);
    EXPECT_FALSE(panel->PixelMaskStore.HasGeneratedTexture());
    EXPECT_EQ(panel->PixelMaskStore.GetShadingTexture().Get(), mask);
    // What the renderer reads of the face.
    Model::Base::BodyPartSource::PanelScreen screen;
    ASSERT_TRUE(static_cast<const Model::Base::BodyPartSource&>(*panel).GetPanelScreen(screen));
    EXPECT_EQ(screen.width, 0.4f);
    // The renderer gets the pitch as it was set, 0.0111, and not the 0.01111 that GetPitchX()
    // returns. Likewise the luminance is the plain 5000 with the fill ratio beside it, whereas
    // GetEmission() has already divided the two.
    EXPECT_EQ(screen.pixelPitch, 0.0111f);
    EXPECT_EQ(screen.luminance, 5000.0f);
    EXPECT_EQ(screen.fillRatio, panel->GetFillFactor());
    EXPECT_EQ(screen.pixelMask, mask);
    Model::Wizards::FlatScreen other(nullptr);
    EXPECT_FALSE(static_cast<const Model::Base::BodyPartSource&>(other).GetPanelScreen(screen)) << "no panel";
}

// Quotients that are no count of pixels give 0, huge ones the largest count.
TEST(PanelTest, PixelCountsOfEveryQuotientAreDefined)
{
    struct Row
    {
        float length, pitch;
        std::uint32_t count;
    };
    // Converting a float outside the range of the unsigned type is undefined in C++, so such rows
    // need an answer before the conversion. 0.4 / 0 and INFINITY / 1 are both infinite, yet the
    // first gives 0 and the second the largest count, so the quotient alone does not decide. 1e30
    // / 1e-10 is beyond the range of float. 4294967040 is the largest float below 2^32 and passes
    // unchanged.
    const Row rows[] = {
        {0.4f, 0.0111f, 36},
        {0.4f, 0.1f, 4},
        {0.005f, 0.0111f, 0},
        {0.4f, 0.0f, 0},
        {0.0f, 0.0f, 0},
        {0.4f, -0.01f, 0},
        {-0.4f, 0.01f, 0},
        {NAN, 0.01f, 0},
        {0.4f, NAN, 0},
        {0.4f, INFINITY, 0},
        {INFINITY, 1.0f, 0xFFFFFFFFu},
        {1e30f, 1e-10f, 0xFFFFFFFFu},
        {4294967040.0f, 1.0f, 4294967040u},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Panel::PixelCount(row.length, row.pitch), row.count) << row.length << " / " << row.pitch;
}

// 0.005 / 0.0111 = 0.45 is less than one pixel, so the count is 0, the used pitch 0.005 / 0 is
// infinite and the lit fraction, a pixel size divided by infinity, is 0. A fill factor of 0 would
// make the emission a division by zero; it therefore stops at 1 / 16384, one texel of a 128 x 128
// mask.
TEST(PanelTest, AWidthBelowThePitchLeavesTheSmallestFill)
{
    auto project = Project::Create(nullptr);
    Panel* panel = Attached(*project);
    panel->Width.Set(0.005f, false);
    panel->Height.Set(0.005f, false);
    EXPECT_EQ(panel->GetPixelCountX(), 0u);
    EXPECT_TRUE(std::isinf(panel->GetPitchX()));
    EXPECT_EQ(panel->GetFillFactor(), 1.0f / 16384.0f);
    const auto* last = project->GetPanelMaskTextureCache().GetEntries().Tail()->Item();
    EXPECT_EQ(last->GetFractionX(), 0.0f);
    EXPECT_EQ(last->GetFractionY(), 0.0f);
    // A pitch of 0 is no crash either.
    panel->PixelPitch.Set(0.0f, false);
    EXPECT_EQ(panel->GetFillFactor(), 1.0f / 16384.0f);
    // The lower limit of the fill factor keeps this at 5000 * 16384 = 81920000.
    EXPECT_TRUE(std::isfinite(panel->GetEmission()));
}

// With all four values at 0 the housing is one solid box, as the default panel shows. Any of these
// rows ends that: each frame value adds 2 bars, one rib 1 box and both ribs 3, so everything comes
// to 2 + 2 + 3 = 7. A negative frame also ends the solid box but adds no bars, which leaves the
// housing empty.
TEST(PanelTest, TheHousingFollowsTheFrameAndRibRules)
{
    struct Row
    {
        const char* what;
        float frameWidth, frameHeight, ribWidth, ribHeight;
        std::uint32_t boxes;
    };
    const Row rows[] = {
        {"side bars", 0.02f, 0, 0, 0, 2},
        {"top and bottom bars", 0, 0.02f, 0, 0, 2},
        {"a vertical rib", 0, 0, 0.03f, 0, 1},
        {"a horizontal rib", 0, 0, 0, 0.03f, 1},
        {"both ribs", 0, 0, 0.03f, 0.03f, 3},
        {"everything", 0.02f, 0.03f, 0.04f, 0.05f, 7},
        {"a negative frame alone", -0.02f, 0, 0, 0, 0},
    };
    auto project = Project::Create(nullptr);
    for (const Row& row : rows)
    {
        // A new panel for each row, so that no value of an earlier row is left over.
        Panel* panel = Attached(*project);
        panel->FrameWidth.Set(row.frameWidth, false);
        panel->FrameHeight.Set(row.frameHeight, false);
        panel->RibWidth.Set(row.ribWidth, false);
        panel->RibHeight.Set(row.ribHeight, false);
        EXPECT_EQ(TriangleCount(ModelOf(*panel, 1)), 12 * row.boxes) << row.what;
    }
    // FrameWidth 0.02 alone: two bars 0.02 x 0.4 x 0.08 at x = +-0.19 and nothing between them.
    Panel* bars = Attached(*project);
    bars->FrameWidth.Set(0.02f, false);
    const BodyModel* housing = ModelOf(*bars, 1);
    ExpectBox(BoundsOf(housing), {-0.2f, -0.2f, -0.04f}, {0.2f, 0.2f, 0.04f}, "bars");
    for (std::uint32_t i = 0; i < housing->GetPositions().Count(); ++i)
    {
        const float x = housing->GetPositions()[i].x;
        // 0.19 is the middle of a bar, between its sides at 0.18 and 0.2, and picks the side a
        // corner must lie on. A corner at x = -0.18 is compared with 0.18 and passes; one at x = 0
        // would be compared with 0.18 too and fail.
        EXPECT_NEAR(std::fabs(x), std::fabs(x) > 0.19f ? 0.2f : 0.18f, 1e-6f) << "a corner at x " << x;
    }
}

TEST(PanelTest, OnlyGeometricValuesRebuildAndThePitchChangesOnlyTheMasks)
{
    auto project = Project::Create(nullptr);
    Panel* panel = Attached(*project);
    // These pointers are the reference for the rest of the test: an equal pointer later means that
    // the stored body or mask is still in use, a different one that the panel has moved to another
    // key.
    const BodyModel* face = ModelOf(*panel, 0);
    const BodyModel* housing = ModelOf(*panel, 1);
    const Core::Imaging::Image* mask = panel->PixelMaskStore.GetImage();
    const float fill = panel->GetFillFactor();
    panel->Luminance.Set(800.0f, true);
    panel->Intensity.Set(0.5f, true);
    panel->Rating.Set(100.0f, true);
    panel->Weight.Set(3.0f, true);
    panel->Make.Set(Core::Types::String(u"Make"), true);
    panel->Name.Set(Core::Types::String(u"Tile"), true);
    EXPECT_EQ(project->GetPanelMaskTextureCache().GetCount(), 1u) << "nothing asked again";
    EXPECT_EQ(panel->GetFillFactor(), fill);
    // Intensity and Luminance scale the emission without a new mask: 0.5 * 800 / 0.10125 = about
    // 3951.
    EXPECT_NEAR(panel->GetEmission(), 0.5f * 800.0f / fill, 1e-2f);
    panel->PixelPitch.Set(0.02f, true);
    EXPECT_EQ(ModelOf(*panel, 0), face) << "the pitch is not in the bodies' keys";
    EXPECT_EQ(ModelOf(*panel, 1), housing);
    EXPECT_NE(panel->PixelMaskStore.GetImage(), mask);
    EXPECT_EQ(project->GetPanelMaskTextureCache().GetCount(), 2u) << "the first mask stays in the cache";
    EXPECT_EQ(panel->GetPixelCountX(), 20u);
    // A strip gap makes the gap mask, which the face lets light through.
    panel->PixelStripGapWidth.Set(0.005f, true);
    // A gap width of 0 means no gap mask at all, so the store goes from null to an image and back
    // to null in these steps. The gap's fraction is taken of the pitch, 0.005 / 0.02 = 0.25.
    ASSERT_NE(panel->GapMaskStore.GetImage(), nullptr);
    EXPECT_EQ(panel->GetTransparencyImage(), panel->GapMaskStore.GetImage());
    const auto* gap = project->GetPanelMaskTextureCache().GetEntries().Tail()->Item();
    EXPECT_EQ(gap->GetKind(), PanelMaskTexture::GapMask);
    EXPECT_NEAR(gap->GetFractionX(), 0.25f, 1e-6f);
    panel->PixelStripGapWidth.Set(0.0f, true);
    EXPECT_EQ(panel->GapMaskStore.GetImage(), nullptr);
    // A geometric value: a new body under a new key; undo takes the stored one back.
    panel->Depth.Set(0.1f, true);
    EXPECT_NE(ModelOf(*panel, 1), housing);
    // Depth was set with true, which gives the undo its step. It puts back the old depth and so
    // the old key, and the pointer matches because the first housing stayed stored while the panel
    // used another.
    project->GetUndo().Undo();
    EXPECT_EQ(ModelOf(*panel, 1), housing);
}

TEST(PanelTest, PanelsOfOneSizeShareBodiesAndMasksAndLoosePanelsMakeNoMasks)
{
    auto project = Project::Create(nullptr);
    Panel* a = Attached(*project);
    Panel* b = Attached(*project);
    EXPECT_EQ(ModelOf(*a, 0), ModelOf(*b, 0));
    EXPECT_EQ(ModelOf(*a, 1), ModelOf(*b, 1));
    EXPECT_EQ(a->PixelMaskStore.GetImage(), b->PixelMaskStore.GetImage());
    // A changed pixel width: a second entry, the first one kept for the other panel.
    b->PixelWidth.Set(0.006f, false);
    // 0.006 / 0.01111 = 0.54 instead of 0.45, so b needs another entry. The shared mask must not
    // be changed in place, since a still shows it.
    EXPECT_NE(a->PixelMaskStore.GetImage(), b->PixelMaskStore.GetImage());
    EXPECT_EQ(project->GetPanelMaskTextureCache().GetCount(), 2u);
    EXPECT_EQ(project->GetPanelMaskTextureCache().GetEntries().Head()->Item()->GetImage().Get(),
              a->PixelMaskStore.GetImage());

    // Without a project there is no cache to ask, and Build() is called by hand because attaching
    // never happens. The housing gets a body that belongs to no store, the masks are left out, and
    // the fill factor stays at 1, so the emission is not raised for dark gaps that no mask draws.
    Panel loose(nullptr);
    loose.Build();
    ASSERT_NE(ModelOf(loose, 1), nullptr);
    EXPECT_EQ(loose.Housing.Get()->GetBody()->BodyModel.Get()->GetStore(), nullptr);
    EXPECT_EQ(loose.PixelMaskStore.GetImage(), nullptr);
    EXPECT_EQ(loose.GetFillFactor(), 1.0f);
}

TEST(PanelTest, TheSelectionInformationAddsWeightsAndRatings)
{
    auto project = Project::Create(nullptr);
    Panel* panel = Attached(*project);
    Panel* other = Attached(*project);
    auto* screen = new Model::Wizards::FlatScreen(project.get());
    project->Objects.AddWithoutUndo(screen);
    panel->SetSelected(true, false);
    screen->SetSelected(true, false);
    // The high rating on the unselected panel makes a slip visible: counting it would give 1400
    // instead of 400.
    other->Rating.Set(1000.0f, false);
    Information information;
    Model::Operations::GetSelectionInformationOperation::Execute(*project, information);
    EXPECT_FLOAT_EQ(information.TotalWeight, 10.0f + 3.0f) << "the panel's and the screen's";
    EXPECT_FLOAT_EQ(information.TotalRating, 400.0f) << "the unselected panel adds nothing";
}

TEST(PanelTest, TheMaterialStartsAtTheFacesLowerLeftCorner)
{
    auto project = Project::Create(nullptr);
    Panel panel(project.get());
    panel.Width.Set(1.0f, false);
    Material material(project.get());
    material.Width.Set(0.5f, false);
    material.Height.Set(0.25f, false);
    // The point (1, 1, 0) is one whole material tile from the mapping's origin. With the origin at
    // the corner (-0.5, -0.2) and a tile of 0.5 x 0.25 it lands at (0, 0.05); a mapping from the
    // centre would give (0.5, 0.25). The panel is not attached, so its values are enough and no
    // built body is needed.
    const Vector3f corner = Matrix4f::TransformPoint(panel.GetDefaultMaterialMapping(material), {1, 1, 0});
    EXPECT_NEAR(corner.x, -0.5f + 0.5f, 1e-6f);
    EXPECT_NEAR(corner.y, -0.2f + 0.25f, 1e-6f);
}

TEST(PanelTest, ClonesCopyTheEntryAndBuildWhenAttached)
{
    auto project = Project::Create(nullptr);
    Panel* panel = Attached(*project);
    panel->Editable = true;
    panel->LibraryIdentifier = Core::Types::Uuid::Create();
    panel->LibraryRevision = 7;
    panel->LibrarySchemeRevisionRecognizedAtSave = 3;
    panel->Make.Set(Core::Types::String(u"Acme"), false);
    panel->RibHeight.Set(0.01f, false);
    panel->Rating.Set(250.0f, false);
    std::unique_ptr<Selectable> copy(panel->Clone(project.get()));
    auto* clone = dynamic_cast<Panel*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->Editable);
    EXPECT_EQ(clone->LibraryIdentifier, panel->LibraryIdentifier);
    EXPECT_EQ(clone->LibraryRevision, 7);
    EXPECT_EQ(clone->LibrarySchemeRevisionRecognizedAtSave, 3);
    EXPECT_EQ(clone->Make.Get(), Core::Types::String(u"Acme"));
    EXPECT_EQ(clone->RibHeight.Get(), 0.01f);
    EXPECT_EQ(clone->Rating.Get(), 250.0f);
    EXPECT_EQ(ModelOf(*clone, 0), nullptr) << "a clone builds when attached";
    EXPECT_EQ(clone->PixelMaskStore.GetImage(), nullptr);
    EXPECT_EQ(clone->GetFillFactor(), 1.0f);
    // The project owns the clone from here, so the smart pointer has to let go of it; clone stays
    // usable. Its size and ribs equal the original's, hence the same key and the same stored
    // housing.
    project->Objects.AddWithoutUndo(static_cast<Panel*>(copy.release()));
    EXPECT_EQ(ModelOf(*clone, 1), ModelOf(*panel, 1));
}

// 220000001 is the last version without frames, ribs and strip gaps, and 220000002 the first with
// them. The writer must leave out exactly what the reader skips, or the values after a gated one
// would be read from the wrong place.
TEST(PanelTest, StreamRecordsGateTheFramesAndGapsAndWriteNoTree)
{
    auto project = Project::Create(nullptr);
    Panel fresh(project.get());
    fresh.SetIdentifier(Core::Types::Uuid());
    for (const std::uint32_t version : {220000001u, 220000002u, 2020000021u})
        EXPECT_EQ(Written(fresh, version), TestFiles::PanelStream(TestFiles::PanelSetPiece(), version)) << version;
    Core::IO::StreamingContext writing(2020000021);
    ProjectTesting::Tree selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
    EXPECT_TRUE(fresh.WriteTreeContent(writing, selectable.get()));
    EXPECT_EQ(selectable->GetChildCount(), 0u);

    TestFiles::PanelRecord record = TestFiles::PanelSetPiece();
    record.editable = 1;
    record.libraryIdentifier = "11111111-2222-4333-8444-555555555555";
    record.libraryRevision = 4;
    record.librarySchemeRevision = 2;
    record.librarySchemeRevisionRecognizedAtSave = 9;
    record.make = "Acme";
    record.name = "Tile 3.9";
    // The 16 values run from 0.01 to 0.16, all different, so two fields read in swapped order
    // cannot pass.
    for (std::size_t i = 0; i < record.values.size(); ++i)
        record.values[i] = 0.01f * float(i + 1);
    TestFiles::MaterialRecord material;
    material.colour.packed = {10, 20, 30, 255};
    material.colour.components = {10, 20, 30};
    record.face.material = material;
    for (const std::uint32_t version : {220000001u, 220000002u})
    {
        const bool frames = version > 220000001;
        ProjectDeserializationContext context;
        // Starts at 1, so the 0 expected below has to come from the reader, once the whole stream
        // is used up.
        std::uint32_t left = 1;
        std::unique_ptr<Wizard> read =
            ReadStream(TestFiles::PanelStream(record, version), version, project.get(), context, &left);
        auto* panel = dynamic_cast<Panel*>(read.get());
        ASSERT_NE(panel, nullptr) << version;
        EXPECT_EQ(left, 0u);
        // The record holds 1 for both versions, but this flag is gated like the frames and stays
        // false in an old file. The library identifier and the revisions are read on both sides of
        // the gate.
        EXPECT_EQ(panel->Editable, frames);
        EXPECT_EQ(panel->LibraryIdentifier.ToString(), Core::Types::String(u"11111111-2222-4333-8444-555555555555"));
        EXPECT_EQ(panel->LibraryRevision, 4);
        EXPECT_EQ(panel->LibrarySchemeRevision, 2);
        EXPECT_EQ(panel->LibrarySchemeRevisionRecognizedAtSave, 9);
        EXPECT_EQ(panel->Make.Get(), Core::Types::String(u"Acme"));
        EXPECT_EQ(panel->Name.Get(), Core::Types::String(u"Tile 3.9"));
        // The values in stream order; the gated ones keep 0 in old files.
        const Model::Base::DocumentProperty<float>* order[16] = {
            &panel->Width,       &panel->FrameWidth,         &panel->RibWidth,
            &panel->Height,      &panel->FrameHeight,        &panel->RibHeight,
            &panel->Depth,       &panel->PixelPitch,         &panel->PixelWidth,
            &panel->PixelHeight, &panel->PixelStripGapWidth, &panel->PixelStripGapHeight,
            &panel->Luminance,   &panel->Intensity,          &panel->Weight,
            &panel->Rating};
        for (std::size_t i = 0; i < 16; ++i)
        {
            // 1, 2, 4 and 5 are the frame and rib sizes, 10 and 11 the strip gaps. Value 5,
            // RibHeight, is 0.06 from 220000002 on and 0 before; value 6, Depth, is 0.07 in both,
            // which would fail if the old form took up a gated value.
            const bool gated = i == 1 || i == 2 || i == 4 || i == 5 || i == 10 || i == 11;
            EXPECT_EQ(order[i]->Get(), gated && !frames ? 0.0f : record.values[i]) << version << " value " << i;
        }
        ASSERT_NE(panel->Face.Get()->GetMaterial(), nullptr);
        EXPECT_EQ(panel->Face.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Core::Types::Color(10, 20, 30));
        EXPECT_EQ(ModelOf(*panel, 0), nullptr) << "reading builds nothing";
        // Our writer stores the scheme revision it understands, 1.
        const TestFiles::Bytes again = Written(*panel, version);
        ProjectDeserializationContext second;
        std::unique_ptr<Wizard> reread = ReadStream(again, version, project.get(), second);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(dynamic_cast<Panel*>(reread.get())->LibrarySchemeRevisionRecognizedAtSave, 1);
        EXPECT_EQ(dynamic_cast<Panel*>(reread.get())->Rating.Get(), record.values[15]);
    }
    ExpectEveryCutFails(TestFiles::PanelStream(record, 2020000021), 2020000021, project.get());
}

TEST(PanelTest, ATreeElementReadsItsKeysAndAbsentOnesKeepTheirDefaults)
{
    auto project = Project::Create(nullptr);
    TestFiles::PanelRecord record = TestFiles::PanelSetPiece();
    record.make = "Acme";
    record.values[0] = 0.5f;
    record.values[5] = 0.01f;
    record.editable = 1;
    ProjectDeserializationContext context;
    // The tree's keys are not held back by the version: 1090000 is far below the streams' gate,
    // yet RibHeight and Editable come through. values[0] and values[5] are Width and RibHeight, in
    // the stream order of the test above.
    std::unique_ptr<Wizard> read = ReadTree(TestFiles::PanelTree(record), 1090000, project.get(), context);
    auto* panel = dynamic_cast<Panel*>(read.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Width.Get(), 0.5f);
    EXPECT_EQ(panel->RibHeight.Get(), 0.01f);
    EXPECT_TRUE(panel->Editable);
    EXPECT_EQ(panel->Make.Get(), Core::Types::String(u"Acme"));
    EXPECT_EQ(ModelOf(*panel, 0), nullptr);
    // A key of the wrong size fails the read.
    TestFiles::TreeNode broken("Panel");
    // Two bytes are no valid revision, and the read then gives no panel at all instead of one with
    // a default in that place.
    broken.Data("LibraryRevision", {1, 2});
    ProjectDeserializationContext failing;
    EXPECT_EQ(ReadTree(std::move(broken), 1090000, project.get(), failing), nullptr);
}

TEST(PanelTest, ProjectsOfBothFormsReadAndBuildTheirPanels)
{
    // One tree and two streams, one on either side of the frames' gate. The housing is a solid box
    // of 12 triangles in each, since the frame sizes an old stream lacks stay 0.
    for (const auto& [version, tree] :
         {ProjectForm{1090000u, true}, ProjectForm{220000001u, false}, ProjectForm{2020000021u, false}})
    {
        ProjectTesting::ReadResult result =
            ReadProjectOfTwo(version, tree, &TestFiles::ProjectFileRecord::panels, TestFiles::PanelSetPiece());
        ASSERT_TRUE(result.project) << version << " " << result.error;
        auto* first = dynamic_cast<Panel*>(result.project->Objects.Get(0));
        auto* second = dynamic_cast<Panel*>(result.project->Objects.Get(1));
        ASSERT_TRUE(first && second) << version;
        EXPECT_EQ(TriangleCount(ModelOf(*first, 1)), 12u) << version;
        EXPECT_EQ(ModelOf(*first, 1), ModelOf(*second, 1));
        EXPECT_EQ(first->PixelMaskStore.GetImage(), second->PixelMaskStore.GetImage());
        // Two null pointers would be equal as well, so this rules out that neither panel has its
        // mask.
        EXPECT_NE(first->PixelMaskStore.GetImage(), nullptr);
    }
}

} // namespace
