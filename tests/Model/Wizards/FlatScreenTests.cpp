// The flat screen: its display and bezel worked out from the diagonal, aspect ratio, border and thickness, the
// bodies it shares, what rebuilds it, its default mapping, and both stored forms on either side of the weight's
// version gate.

#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Wizards/FlatScreen.h"
#include "WizardFileTesting.h"
#include "WizardTesting.h"
#include "testfiles/ScreenRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using Model::Wizards::FlatScreen;

// The expected numbers follow from a diagonal of 0.4826 m (19 inches), a 4:3 ratio, a thickness T
// of 0.04 and a border of 0.015. The display is 0.8 * 0.4826 = 0.38608 wide and 0.6 * 0.4826 =
// 0.28956 high, centred on the origin, which gives the halves 0.19304 and 0.14478. The bezel
// reaches two borders further on each side, 0.19304 + 0.03 = 0.22304, and runs in depth from -3T/4
// = -0.03 to T/4 = 0.01.
TEST(FlatScreenTest, TheDefaultNineteenInchScreenHasItsDisplayAndBezel)
{
    auto project = Project::Create(nullptr);
    FlatScreen screen(project.get());
    ASSERT_EQ(screen.GetParts().size(), 2u);
    EXPECT_EQ(screen.GetParts()[0]->GetPartIdentifier(), 0x1E0001);
    EXPECT_EQ(screen.GetParts()[0]->GetFlags(), 0xE);
    EXPECT_EQ(screen.GetParts()[1]->GetPartIdentifier(), 0x260002);
    EXPECT_EQ(screen.GetParts()[1]->GetFlags(), 0x2);
    EXPECT_EQ(screen.GetParts()[1]->GetFixedColor(), Core::Types::Color(50, 50, 50, 255));
    EXPECT_EQ(screen.GetTypeId(), 0x260000);
    EXPECT_EQ(screen.GetWizardKind(), 8);
    screen.Build();
    EXPECT_EQ(TriangleCount(ModelOf(screen, 0)), 12u);
    ExpectBox(BoundsOf(ModelOf(screen, 0)), {-0.19304f, -0.14478f, -0.0025f}, {0.19304f, 0.14478f, 0.0025f}, "display");
    // Five boxes of 12 triangles: the four bars of the frame and the housing behind them.
    EXPECT_EQ(TriangleCount(ModelOf(screen, 1)), 60u);
    ExpectBox(BoundsOf(ModelOf(screen, 1)), {-0.22304f, -0.17478f, -0.03f}, {0.22304f, 0.17478f, 0.01f}, "bezel");
    // The back housing alone: the display plus one border, from -3T/4 to -T/4.
    const BodyModel* bezel = ModelOf(screen, 1);
    // Collects just the vertices behind z = -0.0101. The housing's front lies at -T/4 = -0.01, and
    // the small margin keeps rounding from letting it in, so the box has no depth and sits at
    // -0.03. Its half width is 0.19304 + 0.015 = 0.20804.
    Extent back;
    for (std::uint32_t i = 0; i < bezel->GetPositions().Count(); ++i)
        if (bezel->GetPositions()[i].z < -0.0101f)
            back.Include(bezel->GetPositions()[i]);
    ExpectBox(back, {-0.20804f, -0.15978f, -0.03f}, {0.20804f, 0.15978f, -0.03f}, "back face of the housing");
}

// Width and height are fixed fractions of the diagonal for each ratio. With a diagonal of 2 the
// second row must measure 2 * 0.848 = 1.696 by 2 * 0.53 = 1.06. The values 5 and -1 stand for
// numbers outside the known ratios and must give the 4:3 fractions.
TEST(FlatScreenTest, AspectRatiosGiveTheirDisplaysAndOthersActAsFourByThree)
{
    struct Row
    {
        std::int32_t ratio;
        float width, height;
    };
    const Row rows[] = {
        {0, 0.8f, 0.6f}, {1, 0.848f, 0.53f}, {2, 0.872f, 0.49f}, {5, 0.8f, 0.6f}, {-1, 0.8f, 0.6f},
    };
    auto project = Project::Create(nullptr);
    for (const Row& row : rows)
    {
        // The screens stay reachable through the project's objects in the order of the rows, which
        // the index checks after the loop depend on. Nothing here deletes them.
        auto* screen = new FlatScreen(project.get());
        screen->DisplaySize.Set(2.0f, false);
        screen->AspectRatio.Set(FlatScreen::AspectRatios(row.ratio), false);
        // The values above are set with false, so the bodies are built here, once, after both are
        // in place.
        screen->Build();
        project->Objects.AddWithoutUndo(screen);
        const Extent display = BoundsOf(ModelOf(*screen, 0));
        EXPECT_NEAR(display.Max.x - display.Min.x, 2 * row.width, 1e-5f) << row.ratio;
        EXPECT_NEAR(display.Max.y - display.Min.y, 2 * row.height, 1e-5f) << row.ratio;
    }
    // Ratios 0, 5 and -1 hash through the same display sizes: one stored model per part for the three.
    const auto* first = dynamic_cast<Wizard*>(project->Objects.Get(0));
    // Indices 3 and 4 are the rows with ratios 5 and -1. The comparison is by pointer: equal sizes
    // must lead to the very same model, not to a second one that looks alike.
    for (std::size_t i : {3u, 4u})
    {
        const auto* same = dynamic_cast<Wizard*>(project->Objects.Get(i));
        EXPECT_EQ(ModelOf(*same, 0), ModelOf(*first, 0)) << i;
        EXPECT_EQ(ModelOf(*same, 1), ModelOf(*first, 1)) << i;
    }
    // The other side of sharing: index 1 is 0.848 of the diagonal wide against 0.8, so it may not
    // be handed the model of index 0.
    EXPECT_NE(ModelOf(*dynamic_cast<Wizard*>(project->Objects.Get(1)), 0), ModelOf(*first, 0));
}

// With a border of 0 the bezel no longer reaches past the display sideways, but its depth still
// runs from -0.03 to 0.01, since that comes from the thickness alone. The screen has no project
// here, so building must work without one.
TEST(FlatScreenTest, WithoutABorderTheHousingIsTheDisplaysSize)
{
    FlatScreen screen(nullptr);
    screen.BorderWidth.Set(0.0f, false);
    screen.Build();
    // Four flat bars of no width (one face each) and the housing box.
    EXPECT_EQ(TriangleCount(ModelOf(screen, 1)), 4u * 2u + 12u);
    ExpectBox(BoundsOf(ModelOf(screen, 1)), {-0.19304f, -0.14478f, -0.03f}, {0.19304f, 0.14478f, 0.01f}, "no border");
    // Bars of no width have faces without area, the place where a division by a zero length would
    // leave a NaN or an infinity in the model.
    EXPECT_TRUE(AllFinite(ModelOf(screen, 1)));
}

// The model's hash is taken from the values that shape it, so a change of shape must show as a new
// hash. The weight has no part in it and must leave both the hash and the model pointer alone. The
// setters get true in this test and no Build follows them, so the rebuild has to come from the
// change itself.
TEST(FlatScreenTest, TheShapingValuesRebuildAndTheWeightDoesNot)
{
    auto project = Project::Create(nullptr);
    auto* screen = new FlatScreen(project.get());
    screen->Build();
    project->Objects.AddWithoutUndo(screen);
    const BodyModel* before = ModelOf(*screen, 1);
    const std::int32_t key = screen->Bezel.Get()->GetBody()->BodyModel.Get()->GetHash();
    screen->Weight.Set(25.0f, true);
    EXPECT_EQ(ModelOf(*screen, 1), before);
    EXPECT_EQ(screen->Bezel.Get()->GetBody()->BodyModel.Get()->GetHash(), key);
    struct Row
    {
        const char* what;
        void (*change)(FlatScreen&);
    };
    // The changes pile up on one screen. After the last row it has a thickness of 0.1, ratio 16:9,
    // a diagonal of 1.5 and a border of 0.01, and the checks after the loop count on exactly that
    // state.
    const Row rows[] = {
        {"thickness", [](FlatScreen& s) { s.Thickness.Set(0.1f, true); }},
        {"aspect ratio", [](FlatScreen& s) { s.AspectRatio.Set(FlatScreen::Ratio16x9, true); }},
        {"display size", [](FlatScreen& s) { s.DisplaySize.Set(1.5f, true); }},
        {"border", [](FlatScreen& s) { s.BorderWidth.Set(0.01f, true); }},
    };
    for (const Row& row : rows)
    {
        // Read anew for each row, because the row before has already replaced the hash.
        const std::int32_t old = screen->Bezel.Get()->GetBody()->BodyModel.Get()->GetHash();
        row.change(*screen);
        EXPECT_NE(screen->Bezel.Get()->GetBody()->BodyModel.Get()->GetHash(), old) << row.what;
    }
    const FlatScreen::DisplayArea area = screen->GetDisplayArea();
    EXPECT_NEAR(BoundsOf(ModelOf(*screen, 0)).Max.x, area.width / 2, 1e-6f);
    // Spells out the recipe of the hash: type, display width, display height, thickness, border,
    // then the part's identifier, which keeps the bezel apart from the display. The width is 1.5 *
    // 0.872 = 1.308 and the height 1.5 * 0.49 = 0.735. The hashes are compared for equality, so a
    // change in the order of the values, or in how the floats are computed, has to be made here as
    // well.
    EXPECT_EQ(screen->GetParts()[1]->GetBody()->BodyModel.Get()->GetHash(), BodyHash(FlatScreen::TypeId)
                                                                                .Add(1.5f * 0.872f)
                                                                                .Add(1.5f * 0.49f)
                                                                                .Add(0.1f)
                                                                                .Add(0.01f)
                                                                                .Add(std::int32_t(0x260002))
                                                                                .Get());
}

// The mapping carries the unit square to a rectangle of the material's own size, 2 by 3, whose
// lower left corner is the display's. Point (0, 0) lands on (-0.19304, -0.14478) and (1, 1) on
// (1.80696, 2.85522), so the picture is not stretched to fit the display. No Build is needed
// first.
TEST(FlatScreenTest, ThePictureStartsAtTheDisplaysLowerLeftCorner)
{
    auto project = Project::Create(nullptr);
    FlatScreen screen(project.get());
    Material material(project.get());
    material.Width.Set(2.0f, false);
    material.Height.Set(3.0f, false);
    const Matrix4f mapping = screen.GetDefaultMaterialMapping(material);
    const Vector3f origin = Matrix4f::TransformPoint(mapping, {0, 0, 0});
    const Vector3f corner = Matrix4f::TransformPoint(mapping, {1, 1, 0});
    EXPECT_NEAR(origin.x, -0.19304f, 1e-6f);
    EXPECT_NEAR(origin.y, -0.14478f, 1e-6f);
    EXPECT_NEAR(corner.x, 2.0f - 0.19304f, 1e-6f);
    EXPECT_NEAR(corner.y, 3.0f - 0.14478f, 1e-6f);
}

// The weight is in the stream for versions above 230000002 only. The versions tried are the last
// without it, the first with it and a much later one.
TEST(FlatScreenTest, StreamRecordsKeepTheWeightOnlyAfterItsGate)
{
    auto project = Project::Create(nullptr);
    FlatScreen screen(project.get());
    // The written bytes are compared whole with those of the test record, so the identifier has to
    // be a fixed value.
    screen.SetIdentifier(Core::Types::Uuid());
    for (const std::uint32_t version : {230000002u, 230000003u, 2020000021u})
        EXPECT_EQ(Written(screen, version), TestFiles::FlatScreenStream(TestFiles::FlatScreenSetPiece(), version))
            << version;

    // The values checked below differ from the screen's defaults, so a field that was skipped or
    // read from the wrong place shows up.
    TestFiles::FlatScreenRecord record = TestFiles::FlatScreenSetPiece();
    record.thickness = 0.05f;
    // Outside the known ratios, yet it must come back as 5: the stored number is kept as it is,
    // and only the display's size treats it as 4:3.
    record.aspectRatio = 5;
    record.displaySize = 1.0f;
    record.borderWidth = 0.02f;
    record.formerFrameColour = {1, 2, 3, 4};
    record.weight = 7.5f;
    TestFiles::MaterialRecord material;
    material.colour.packed = {10, 20, 30, 255};
    material.colour.components = {10, 20, 30};
    record.display.material = material;
    record.display.mappingStyle = 1;
    for (const std::uint32_t version : {230000002u, 230000003u})
    {
        ProjectDeserializationContext context;
        // Starts at 1 so that the 0 expected below can come only from the reader, and means the
        // record was used up to its last byte.
        std::uint32_t left = 1;
        std::unique_ptr<Wizard> read =
            ReadStream(TestFiles::FlatScreenStream(record, version), version, project.get(), context, &left);
        auto* copy = dynamic_cast<FlatScreen*>(read.get());
        ASSERT_NE(copy, nullptr) << version;
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(copy->Thickness.Get(), 0.05f);
        EXPECT_EQ(copy->AspectRatio.Get(), 5);
        EXPECT_EQ(copy->DisplaySize.Get(), 1.0f);
        EXPECT_EQ(copy->BorderWidth.Get(), 0.02f);
        // Without a stored weight the copy keeps the default of 3, although the record says 7.5.
        EXPECT_EQ(copy->Weight.Get(), version > 230000002 ? 7.5f : 3.0f) << version;
        ASSERT_NE(copy->Display.Get()->GetMaterial(), nullptr);
        EXPECT_EQ(copy->Display.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Core::Types::Color(10, 20, 30));
        EXPECT_EQ(copy->Display.Get()->Material.MappingStyle.Get(), MaterialProperty::Explicit);
        // The record gives a material to the display alone, so none may turn up on the bezel.
        EXPECT_EQ(copy->Bezel.Get()->GetMaterial(), nullptr);
        EXPECT_EQ(TriangleCount(ModelOf(*copy, 1)), 60u) << "a screen read is built";
        // What it writes reads back the same.
        ProjectDeserializationContext again;
        // Written in the version it was read from, so the older form comes back with a weight of 3
        // and the newer one with 7.5.
        std::unique_ptr<Wizard> reread = ReadStream(Written(*copy, version), version, project.get(), again);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(dynamic_cast<FlatScreen*>(reread.get())->Weight.Get(), copy->Weight.Get());
    }
    // Every cut of a record fails cleanly.
    ExpectEveryCutFails(TestFiles::FlatScreenStream(record, 2020000021), 2020000021, project.get());
}

// The tree form has no weight at all, in contrast to the stream form: the 9 set here is lost and
// the copy comes back with the default 3. The display's material travels as a "DisplayImage"
// element, and no "Material" element may appear beside it.
TEST(FlatScreenTest, TreeElementsKeepTheDisplaysPictureAndNotTheWeight)
{
    auto project = Project::Create(nullptr);
    FlatScreen screen(project.get());
    screen.Thickness.Set(0.06f, false);
    screen.AspectRatio.Set(FlatScreen::Ratio16x10, false);
    screen.Weight.Set(9.0f, false);
    auto* material = new Material(project.get());
    // The video stream is what the copy is asked for at the end, to show that the picture's source
    // survived and not just some material.
    material->VideoStream.Set(StreamNamed(u"Feed"), false);
    screen.Display.Get()->Material.SetMaterial(material, false);
    Core::IO::StreamingContext writing(2020000021);
    // The screen writes its element as a child of this node, and reading starts from the same
    // node, not from the "FlatScreen" element.
    ProjectTesting::Tree selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
    ASSERT_TRUE(screen.WriteTreeContent(writing, selectable.get()));
    const Core::IO::BlockTree* element = selectable->FindChild(u"FlatScreen");
    ASSERT_NE(element, nullptr);
    EXPECT_NE(element->FindChild(u"DisplayImage"), nullptr);
    EXPECT_EQ(element->FindChild(u"Material"), nullptr);
    ProjectDeserializationContext reading;
    // The context carries the file's version into the reading, so it is set before ReadTree is
    // called.
    reading.SetFileVersion(2020000021);
    std::unique_ptr<Selectable> read(Selectable::ReadTree(reading, selectable.get(), project.get()));
    auto* copy = dynamic_cast<FlatScreen*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Thickness.Get(), 0.06f);
    EXPECT_EQ(copy->AspectRatio.Get(), FlatScreen::Ratio16x10);
    EXPECT_EQ(copy->Weight.Get(), 3.0f) << "the tree keeps no weight";
    ASSERT_NE(copy->Display.Get()->GetMaterial(), nullptr);
    EXPECT_TRUE(copy->Display.Get()->GetMaterial()->VideoStream.Get().IsSet());
    // No Build was called on the copy, so reading must have built it.
    EXPECT_EQ(TriangleCount(ModelOf(*copy, 0)), 12u);
    // The test-file writer's element reads the same way; its absent keys keep their defaults.
    ProjectDeserializationContext context;
    TestFiles::FlatScreenRecord record = TestFiles::FlatScreenSetPiece();
    // The one value changed from the set piece, so finding 0.8 shows that the element was read and
    // the default not simply left in place.
    record.displaySize = 0.8f;
    std::unique_ptr<Wizard> fromRecord = ReadTree(TestFiles::FlatScreenTree(record), 1090000, project.get(), context);
    ASSERT_NE(fromRecord, nullptr);
    EXPECT_EQ(dynamic_cast<FlatScreen*>(fromRecord.get())->DisplaySize.Get(), 0.8f);
}

// What the renderer reads of the parts.
TEST(FlatScreenTest, ThePartsReachTheRendererWithTheirColoursMaterialsAndBodies)
{
    FlatScreen screen(nullptr);
    // The parts are seen through the interface alone, on a screen without a project on which Build
    // is never called. The reference and the pointers in the parts lead into the screen, which
    // must outlive them.
    const Model::Base::BodyPartSource& source = screen;
    ASSERT_EQ(source.GetBodyPartCount(), 2u);
    Model::Base::BodyPartSource::Part display, bezel, past;
    ASSERT_TRUE(source.GetBodyPart(0, display));
    ASSERT_TRUE(source.GetBodyPart(1, bezel));
    // One past the last index is answered with false, so a caller can tell the end without asking
    // for the count.
    EXPECT_FALSE(source.GetBodyPart(2, past));
    EXPECT_EQ(display.kind, 0x1E0001);
    EXPECT_EQ(display.flags, 0xEu);
    // The address is compared, not the content: the part must point at the display's own material
    // property.
    EXPECT_EQ(display.material, &screen.Display.Get()->Material);
    EXPECT_EQ(display.body, screen.Display.Get()->GetBody());
    EXPECT_EQ(bezel.kind, 0x260002);
    EXPECT_EQ(bezel.body, screen.Bezel.Get()->GetBody());
    // Blue, green, red, alpha.
    const std::uint8_t grey[4] = {50, 50, 50, 255};
    EXPECT_TRUE(std::equal(grey, grey + 4, bezel.color));
    EXPECT_FLOAT_EQ(bezel.smoothness, 0.2f);
    EXPECT_EQ(source.GetTransparencyImage(), nullptr);
}

// The source is never built and its setters get false, so the 60 triangles at the end can only
// come from Clone building the copy.
TEST(FlatScreenTest, ClonesCopyEveryValueAndBuild)
{
    auto project = Project::Create(nullptr);
    FlatScreen screen(project.get());
    screen.AspectRatio.Set(FlatScreen::Ratio16x9, false);
    screen.Weight.Set(4.5f, false);
    screen.BorderWidth.Set(0.05f, false);
    std::unique_ptr<Selectable> copy(screen.Clone(project.get()));
    auto* clone = dynamic_cast<FlatScreen*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->AspectRatio.Get(), FlatScreen::Ratio16x9);
    EXPECT_EQ(clone->Weight.Get(), 4.5f);
    EXPECT_EQ(clone->BorderWidth.Get(), 0.05f);
    EXPECT_EQ(TriangleCount(ModelOf(*clone, 1)), 60u);
}

// Two equal screens go through a whole project file in the tree form and in the stream form, the
// latter on both sides of the weight's gate. Sharing is again checked by pointer, this time
// between screens that were read and not made by hand.
TEST(FlatScreenTest, ProjectsOfBothFormsReadTheirScreens)
{
    for (const auto& [version, tree] :
         {ProjectForm{1090000u, true}, ProjectForm{230000002u, false}, ProjectForm{2020000021u, false}})
    {
        // The pointer to member picks the list of the project record that receives the two
        // screens.
        ProjectTesting::ReadResult result = ReadProjectOfTwo(version, tree, &TestFiles::ProjectFileRecord::flatScreens,
                                                             TestFiles::FlatScreenSetPiece());
        ASSERT_TRUE(result.project) << version << " " << result.error;
        // Both pointers lead into the project held by the result, so they are good only within
        // this pass of the loop.
        auto* first = dynamic_cast<FlatScreen*>(result.project->Objects.Get(0));
        auto* second = dynamic_cast<FlatScreen*>(result.project->Objects.Get(1));
        ASSERT_TRUE(first && second) << version;
        EXPECT_TRUE(first->IsAttached());
        EXPECT_EQ(ModelOf(*first, 1), ModelOf(*second, 1)) << "equal screens share their bodies";
        EXPECT_EQ(TriangleCount(ModelOf(*first, 1)), 60u);
    }
}

} // namespace
