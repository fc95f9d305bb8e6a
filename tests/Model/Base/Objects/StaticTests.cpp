/*
 * Exercises a static inside a live project: how it reacts to changes, which notices it sends, and
 * what it answers about mapping, operations, label, walks, copies and its description. BoxModel
 * supplies meshes of known size, and RecordingStatic keeps the change codes that the notification
 * tests look up. Many tests run a table of cases, with a new project per case where state must not
 * carry over. Adding a static to project->Objects hands it to the project, while a detached one
 * stays in a unique_ptr that goes before its project does.
 */
#include "Model/Base/Objects/Static.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Settings/MappingRegion.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Base/BodyModelTesting.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Extent;
using ProjectTesting::ExpectExtent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// A static that records the codes it is notified with.
class RecordingStatic : public Static
{
public:
    // The tests reach through Body.Get() straight away, so a body is put in here. The type needs
    // its full name because the member Body hides it inside the class.
    explicit RecordingStatic(Document* document) : Static(document) { Body.Set(new Model::Base::Body(document), false); }
    void Notify(const Change& change) override
    {
        // The code is stored before the base class acts, so notices raised in response would be
        // listed after their cause. The base call has to stay, or the object would no longer react
        // like a plain static.
        codes.push_back(change.code);
        Static::Notify(change);
    }
    // Tells whether a code came at all, not how often or when. Tests clear the codes just before
    // the step they examine.
    bool Heard(std::uint32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

    std::vector<std::uint32_t> codes;
};

// A box of the size with its centre at the point, in the project's store under a key of its own.
Core::Types::Ref<StoredBodyModel> BoxModel(Project& project, Vector3f size, Vector3f centre, std::int32_t key)
{
    BodyModelBuilder builder(&project.GetImageStore());
    builder.Transformation = Matrix4f::Translation(centre);
    builder.AddBox(size);
    // The key is picked by the caller and not computed from the mesh, so a test can look for that
    // very number later.
    return StoredBodyModel::Insert(key, builder.Build(), &project.GetBodyModelStore());
}

// Allows a small tolerance, since a quarter turn given as a float angle leaves tiny remainders
// where the exact matrix has zeros.
void ExpectMatrix(const Matrix4f& actual, const Matrix4f& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
}

// The body's scale follows the drawing unit only while the static is in a project. The light
// notice also needs the static to affect light and not to be hidden, while the geometry notice
// comes for any attached one.
TEST(StaticTest, DrawingUnitRescalesTheBodyOfAnAttachedStaticWithoutUndo)
{
    struct Case
    {
        const char* name;
        bool attached, affectsLight, hidden;
        float scale;
        bool geometry, light;
    };
    const Case cases[] = {
        {"attached, casting shadows", true, true, false, 0.001f, true, true},
        {"attached, hidden", true, true, true, 0.001f, true, false},
        {"attached, not obstructing light", true, false, false, 0.001f, true, false},
        {"detached", false, true, false, 1.0f, false, false},
    };
    for (const Case& c : cases)
    {
        auto project = Project::Create(nullptr);
        // The plain pointer stays usable after release() below, when the project has taken over
        // the object. A detached static remains with owned and is destroyed before the project.
        auto* drawing = new RecordingStatic(project.get());
        std::unique_ptr<Static> owned(drawing);
        drawing->Body.Get()->BodyModel.Set(BoxModel(*project, {1, 1, 1}, {}, 1), false);
        drawing->AffectsLight.Set(c.affectsLight, false);
        drawing->Hidden.Set(c.hidden, false);
        if (c.attached)
            project->Objects.AddWithoutUndo(owned.release());
        // Setting up and attaching may send notices too, so the list starts empty right before the
        // change under test.
        drawing->codes.clear();
        {
            // The scope closes before the checks, so whatever the document does at its end has
            // happened by then. The unit is the one value here set with undo, as the second
            // argument says.
            Document::ChangeScope scope(project.get());
            drawing->DrawingUnit.Set(0.001f, true);
        }
        EXPECT_FLOAT_EQ(drawing->Body.Get()->Scale.Get(), c.scale) << c.name;
        EXPECT_EQ(drawing->Heard(Object::GeometryChanged), c.geometry) << c.name;
        EXPECT_EQ(drawing->Heard(Object::LightObstructionChanged), c.light) << c.name;
        // The detached static did not follow its unit, so there is no return of the scale to
        // check.
        if (!c.attached)
            continue;
        // One undo step, the unit's: undoing it brings the unit back and the body follows again.
        project->GetUndo().Undo();
        EXPECT_FLOAT_EQ(drawing->DrawingUnit.Get(), 1.0f) << c.name;
        EXPECT_FLOAT_EQ(drawing->Body.Get()->Scale.Get(), 1.0f) << c.name;
    }
}

// Changes to the look or mapping of the material count as geometry changes. Its name does not, and
// neither does the static's block name.
TEST(StaticTest, OnlyARenameOfTheMaterialIsNoGeometryChange)
{
    auto project = Project::Create(nullptr);
    auto* drawing = new RecordingStatic(project.get());
    project->Objects.AddWithoutUndo(drawing);
    drawing->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    struct Case
    {
        const char* name;
        // The cases run in order on one static and their effects add up. Each function asks for
        // the material when it is called, so it would also find one that an earlier case had put
        // in.
        std::function<void()> change;
        bool geometry;
    };
    const Case cases[] = {
        {"name", [&] { drawing->Material.GetMaterial()->Name.Set(String(u"Oak"), false); }, false},
        {"width", [&] { drawing->Material.GetMaterial()->Width.Set(2.0f, false); }, true},
        {"smoothness", [&] { drawing->Material.GetMaterial()->Smoothness.Set(0.9f, false); }, true},
        {"transparency", [&] { drawing->Material.GetMaterial()->Transparency.Set(0.5f, false); }, true},
        {"mapping style", [&] { drawing->Material.MappingStyle.Set(MaterialProperty::Explicit, false); }, true},
        {"mapping", [&] { drawing->Material.MappingTransformation.Set(Matrix4f::Scale(2, 2, 1), false); }, true},
        {"another material", [&] { drawing->Material.SetMaterial(new Model::Base::Material(project.get()), false); },
         true},
        {"body model", [&] { drawing->Body.Get()->BodyModel.Set(BoxModel(*project, {1, 1, 1}, {}, 2), false); }, true},
        {"block name", [&] { drawing->DrawingBlock.Set(String(u"B"), false); }, false},
    };
    for (const Case& c : cases)
    {
        // Without this, a notice from the case before would count for this one.
        drawing->codes.clear();
        c.change();
        EXPECT_EQ(drawing->Heard(Object::GeometryChanged), c.geometry) << c.name;
    }
}

// The mapping is kept in the static's own space, while the operations take matrices in world
// space. Each operation must therefore bring its argument through the inverse of the placement
// first.
TEST(StaticTest, MaterialMappingOperations)
{
    struct Case
    {
        const char* name;
        Matrix4f placement;
        bool material;
        std::function<void(Static&)> operation;
        Matrix4f mapping;
        MaterialProperty::MappingStyles style;
    };
    // All cases start from this mapping, so a result equal to it means that the operation did
    // nothing.
    const Matrix4f start = Matrix4f::Scale(2, 2, 1);
    const Matrix4f quarter = Matrix4f::RotationY(1.5707964f);
    // Reset puts the mapping at the body's lowest corner, scaled to the material's size, and
    // leaves the placement at (7, 8, 9) out. The world-space case undoes the move by (1, 2, 3),
    // hence (-1, -2, -3). A placement with a zero scale has no inverse, so the mapping and its
    // style stay as they were, just as they do without a material.
    const Case cases[] = {
        // The body spans (-2, 0, -1) to (2, 3, 1); the material is 0.5 by 0.25.
        {"reset", Matrix4f::Translation(7, 8, 9), true, [](Static& s) { s.ResetMaterialMappingTransformation(false); },
         Matrix4f::Translation(-2, 0, -1) * Matrix4f::Scale(0.5f, 0.25f, 1), MaterialProperty::Default},
        {"move, placed at the origin", Matrix4f::Identity, true,
         [](Static& s) { s.TransformMaterialMapping(Matrix4f::Translation(1, 0, 0), false); },
         Matrix4f::Translation(1, 0, 0) * start, MaterialProperty::Explicit},
        // The world's x is the static's +z after a quarter turn about y.
        {"move, turned", quarter, true,
         [](Static& s) { s.TransformMaterialMapping(Matrix4f::Translation(1, 0, 0), false); },
         Matrix4f::Translation(0, 0, 1) * start, MaterialProperty::Explicit},
        {"set in world space", Matrix4f::Translation(1, 2, 3), true,
         [](Static& s) { s.SetMaterialMappingTransformation(Matrix4f::Scale(3, 3, 1), false); },
         Matrix4f::Translation(-1, -2, -3) * Matrix4f::Scale(3, 3, 1), MaterialProperty::Explicit},
        {"no material", Matrix4f::Identity, false,
         [](Static& s) { s.TransformMaterialMapping(Matrix4f::Translation(1, 0, 0), false); }, start,
         MaterialProperty::Default},
        {"flat placement", Matrix4f::Scale(1, 0, 1), true,
         [](Static& s) { s.SetMaterialMappingTransformation(Matrix4f::Translation(1, 0, 0), false); }, start,
         MaterialProperty::Default},
    };
    for (const Case& c : cases)
    {
        auto project = Project::Create(nullptr);
        auto* drawing = Static::Create(project.get());
        project->Objects.AddWithoutUndo(drawing);
        // Size (4, 3, 2) about (0, 1.5, 0) gives the corners (-2, 0, -1) and (2, 3, 1) that the
        // reset case expects.
        drawing->Body.Get()->BodyModel.Set(BoxModel(*project, {4, 3, 2}, {0, 1.5f, 0}, 1), false);
        drawing->Transformation.Set(c.placement, false);
        if (c.material)
        {
            auto* material = new Model::Base::Material(project.get());
            material->Width.Set(0.5f, false);
            material->Height.Set(0.25f, false);
            drawing->Material.SetMaterial(material, false);
        }
        // Setting the matrix directly leaves the style at Default, so an Explicit found afterwards
        // is the operation's doing.
        drawing->Material.MappingTransformation.Set(start, false);
        c.operation(*drawing);
        ExpectMatrix(drawing->Material.MappingTransformation.Get(), c.mapping, c.name);
        EXPECT_EQ(drawing->Material.MappingStyle.Get(), c.style) << c.name;
    }
}

TEST(StaticTest, MappingExtentFlipsTheTextureRowsAndTakesTheRegionsRectangle)
{
    auto project = Project::Create(nullptr);
    auto* drawing = Static::Create(project.get());
    project->Objects.AddWithoutUndo(drawing);
    drawing->Transformation.Set(Matrix4f::Translation(10, 0, 0), false);
    // Without a material there is no texture to place, which gives an invalid extent rather than
    // one of size zero.
    EXPECT_FALSE(drawing->GetMaterialMappingExtent(nullptr).Valid) << "no material";
    drawing->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    // The mapping moves v = 1 to y = 0: the flipped rows show where the texture's top and bottom land.
    drawing->Material.MappingTransformation.Set(Matrix4f::Translation(0, 3, 0) * Matrix4f::Scale(2, -3, 1), false);
    // Here u runs from 0 to 1 over x = 10 to 12 and v over y = 0 to 3. The full range looks the
    // same with or without the flip, so the region below is what proves it.
    ExpectExtent(drawing->GetMaterialMappingExtent(nullptr), {10, 0, 0}, {12, 3, 0}, "whole image");
    MappingRegion region(project.get(), Core::Types::Uuid::Create());
    // On an image of 1920 by 1080 the region covers u from 480/1920 = 0.25 to 1440/1920 = 0.75 and
    // v from 108/1080 = 0.1 to 540/1080 = 0.5. With x = 10 + 2u and y = 3v that gives 10.5 to 11.5
    // and 0.3 to 1.5. Unflipped rows would give 1.5 to 2.7 in y.
    region.XOffset.Set(480, false);
    region.YOffset.Set(108, false);
    region.Width.Set(960, false);
    region.Height.Set(432, false);
    // u from 0.25 to 0.75, v from 0.1 to 0.5: y = 3 - 3 (1 - v).
    ExpectExtent(drawing->GetMaterialMappingExtent(&region), {10.5f, 0.3f, 0}, {11.5f, 1.5f, 0}, "region");
}

TEST(StaticTest, OperationsMaskEntries)
{
    auto project = Project::Create(nullptr);
    auto* locked = new Layer(project.get());
    locked->Locked.Set(true, false);
    project->Layers.AddWithoutUndo(locked);
    // The fixtures serve only as dragged items and are not added to the project, so they stay in
    // these pointers for as long as the cases refer to them.
    std::unique_ptr<LightingFixture> plain(new LightingFixture(project.get(), LightingFixture::PlainFixture));
    std::unique_ptr<LightingFixture> head(new LightingFixture(project.get(), LightingFixture::MovingHead));
    std::unique_ptr<LightingFixture> frontMount(new LightingFixture(project.get(), LightingFixture::FrontMountAccessory));
    std::unique_ptr<LightingFixture> yoke(new LightingFixture(project.get(), LightingFixture::YokeAccessory));
    std::unique_ptr<MotionFixture> motion(new MotionFixture(project.get()));
    struct Case
    {
        const char* name;
        const Selectable* dragged;
        bool onLockedLayer;
        const char16_t* block;
        bool lines;
        bool picture;
        // Entries that appear in neither list are not checked for that case; an empty list makes
        // no claim.
        std::vector<int> set;
        std::vector<int> unset;
    };
    // Read together, the rows tie entries to conditions: 8 needs a block name, 24 lines in the
    // model, 20 a picture on the material, and 45 and 49 a locked layer. Entry 48 depends on what
    // is dragged: a plain fixture or a moving head sets it, accessories and motion fixtures do
    // not, and a locked layer does not clear it.
    const Case cases[] = {
        {"plain", nullptr, false, u"", false, false, {12, 14, 22, 30, 44}, {8, 20, 24, 45, 48, 49}},
        {"named block", nullptr, false, u"Chair", false, false, {8}, {}},
        {"with lines", nullptr, false, u"", true, false, {22, 24}, {}},
        {"with a picture", nullptr, false, u"", false, true, {20}, {}},
        {"locked layer", nullptr, true, u"", false, false, {44, 45, 49}, {48}},
        {"a lighting fixture dragged", plain.get(), false, u"", false, false, {48}, {49}},
        {"a moving head dragged", head.get(), false, u"", false, false, {48}, {}},
        {"a front-mount accessory dragged", frontMount.get(), false, u"", false, false, {}, {48}},
        {"a yoke accessory dragged", yoke.get(), false, u"", false, false, {}, {48}},
        {"a motion fixture dragged", motion.get(), false, u"", false, false, {}, {48}},
        {"a lighting fixture onto a locked layer", plain.get(), true, u"", false, false, {48, 49}, {}},
    };
    // All the statics collect in one project, so the key goes up with each case to give each model
    // its own.
    std::int32_t key = 10;
    for (const Case& c : cases)
    {
        auto* drawing = Static::Create(project.get());
        project->Objects.AddWithoutUndo(drawing);
        TestFiles::BodyModelContent content{{BodyModelTesting::Tri0}};
        // The line is added to the triangle, so that the mesh entries and the line entry can be
        // seen side by side.
        if (c.lines)
            content.lines = {TestFiles::LineRecord({0, 0, 0}, {1, 0, 0}, 1, 2, 3, 255)};
        bool failed = false;
        const auto model = BodyModelTesting::ReadStream(
            TestFiles::BodyModelStream(TestFiles::BodyModelStreamOf(content)), 2020000021, failed);
        ASSERT_FALSE(failed) << c.name;
        drawing->Body.Get()->BodyModel.Set(StoredBodyModel::Insert(++key, model, nullptr), false);
        drawing->DrawingBlock.Set(String(c.block), false);
        if (c.onLockedLayer)
            drawing->Layer.Set(locked, false);
        if (c.picture)
        {
            // The material has no image of its own here; a bound video stream is enough to count
            // as a picture.
            auto* material = new Model::Base::Material(project.get());
            material->VideoStream.Set(MediaStreamBinding{{Core::Types::Uuid(), String(u"cam"), String(u"")}}, false);
            drawing->Material.SetMaterial(material, false);
        }
        OperationsMask mask;
        // The mask carries the dragged item in as well as the answers out, so it must be told
        // before the static is asked.
        mask.SetDraggedItem(c.dragged);
        drawing->GetOperationsMask(mask);
        for (int entry : c.set)
            EXPECT_TRUE(mask.IsSet(entry)) << c.name << " entry " << entry;
        for (int entry : c.unset)
            EXPECT_FALSE(mask.IsSet(entry)) << c.name << " entry " << entry;
    }
    // A static without a model offers no mesh actions.
    auto* empty = Static::Create(project.get());
    project->Objects.AddWithoutUndo(empty);
    OperationsMask mask;
    empty->GetOperationsMask(mask);
    // Entry 22 was set for the plain static with a model, so the missing model is what clears it
    // here.
    EXPECT_FALSE(mask.IsSet(22));
    EXPECT_FALSE(mask.IsSet(24));
    // With no mesh there is nothing to measure, so the extent is invalid rather than a point at
    // the placement.
    EXPECT_FALSE(empty->GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr).Valid);
}

TEST(StaticTest, TheLabelSitsOverTheTurnedScaledCentreAndShowsTheUnit)
{
    auto project = Project::Create(nullptr);
    auto* drawing = Static::Create(project.get());
    project->Objects.AddWithoutUndo(drawing);
    // Centre (1, 0, 0), scaled by 2 and turned a quarter about y: (0, 0, -2); the placement's move stays out.
    drawing->Body.Get()->BodyModel.Set(BoxModel(*project, {1, 1, 1}, {1, 0, 0}, 1), false);
    drawing->Body.Get()->Scale.Set(2.0f, false);
    // The turn is applied before the move. If the move took part, the label would sit at (5, 6, 5)
    // instead of (0, 0, -2).
    drawing->Transformation.Set(Matrix4f::Translation(5, 6, 7) * Matrix4f::RotationY(1.5707964f), false);
    const StaticAnnotation* label = drawing->GetAnnotation();
    ASSERT_NE(label, nullptr);
    const Matrix4f placed = label->GetLabelTransformation(3);
    // Elements 12 to 14 hold the translation, which is where the label's origin goes.
    EXPECT_NEAR(placed[12], 0.0f, 1e-5f);
    EXPECT_NEAR(placed[13], 0.0f, 1e-5f);
    EXPECT_NEAR(placed[14], -2.0f, 1e-5f);

    // Fixed character widths make the expected sizes independent of any font.
    const ObjectTesting::FixedAdvance metrics;
    Model::Plots::PlotStyle style(project.get());
    EXPECT_FALSE(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics, Matrix4f::Identity).Valid)
        << "an empty unit shows nothing";
    drawing->Unit.Set(String(u"AB"), false);
    // A box label: the text (one text height wide for two characters) with its margins, at 0.086.
    const float w = (1.0f + 2 * Annotation::HorizontalMargin) * 0.086f;
    // One line of text with a margin above and below, at the same size of 0.086 as the width.
    const float h = (1.0f + 2 * Annotation::VerticalMargin) * 0.086f;
    // The last argument places the label, so the box is centred on x = 1 and reaches half its
    // width and height to each side.
    ExpectExtent(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics, Matrix4f::Translation(1, 0, 0)),
                 {1 - w / 2, -h / 2, 0}, {1 + w / 2, h / 2, 0}, "default size");
    style.FixtureTextSize.Set(0.2f, false);
    const Extent styled = label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, &style, &metrics, Matrix4f::Identity);
    // The style's text size of 0.2 replaces 0.086, and the margins grow with it because they are
    // given in text heights.
    EXPECT_NEAR(styled.Max.y - styled.Min.y, (1.0f + 2 * Annotation::VerticalMargin) * 0.2f, 1e-5f);
    style.ObjectAnnotations.Set(false, false);
    // The unit is still AB, so it is the style's switch alone that removes the label.
    EXPECT_FALSE(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, &style, &metrics, Matrix4f::Identity).Valid);
}

// Counts what a walk reaches.
struct Counter : ProjectVisitor
{
    Counter(std::int32_t filter, std::int32_t scope) : ProjectVisitor(filter, scope) {}
    // The counting functions do not lead on to anything themselves. It is Traverse that goes from
    // the static to its material and label.
    void VisitStatic(Static*) override { ++statics; }
    void VisitMaterial(Material*) override { ++materials; }
    void VisitAnnotation(Annotation*) override { ++labels; }
    int statics = 0, materials = 0, labels = 0;
};

TEST(StaticTest, TheWalkReachesTheMaterialOnlyForAPassingStaticAndTheLabelWhateverTheFilter)
{
    auto project = Project::Create(nullptr);
    auto* drawing = Static::Create(project.get());
    project->Objects.AddWithoutUndo(drawing);
    drawing->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    // The label is selected, the static is not.
    drawing->GetAnnotation()->SetSelected(true);
    struct Case
    {
        std::int32_t filter, scope;
        int statics, materials, labels;
    };
    // Under FilterSelected the static does not pass and its material is left out with it, yet the
    // label is still reached. The narrower scopes drop the material even for a passing static, and
    // ScopeObjects drops the label as well.
    const Case cases[] = {
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject, 1, 1, 1},
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject, 0, 0, 1},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjectsAndViews, 1, 0, 1},
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeObjectsAndViews, 0, 0, 1},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjects, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The totals only grow, so each case needs a new counter.
        Counter counter(c.filter, c.scope);
        drawing->Traverse(counter);
        EXPECT_EQ(counter.statics, c.statics) << c.filter << " " << c.scope;
        EXPECT_EQ(counter.materials, c.materials) << c.filter << " " << c.scope;
        EXPECT_EQ(counter.labels, c.labels) << c.filter << " " << c.scope;
    }
}

// The two projects share nothing: the copy must have its own material and a model handle in the
// target's store, since the source project may go away first.
TEST(StaticTest, ACopyIntoAnotherProjectTakesTheMaterialAndAClonedBody)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    auto* drawing = Static::Create(source.get());
    source->Objects.AddWithoutUndo(drawing);
    drawing->Body.Get()->BodyModel.Set(BoxModel(*source, {1, 2, 3}, {}, 77), false);
    drawing->DrawingUnit.Set(0.01f, false);
    drawing->DrawingName.Set(String(u"Hall.dwg"), false);
    drawing->DrawingBlock.Set(String(u"Seat"), false);
    drawing->DrawingBlockRotation.Set(Matrix4f::RotationZ(0.5f), false);
    auto* material = new Model::Base::Material(source.get());
    material->Name.Set(String(u"Velvet"), false);
    drawing->Material.SetMaterial(material, false);
    drawing->Material.MappingStyle.Set(MaterialProperty::Explicit, false);
    drawing->Material.MappingTransformation.Set(Matrix4f::Scale(4, 4, 1), false);
    // Hidden is not the default for the label, so finding it again shows that the label's settings
    // were copied too.
    drawing->GetAnnotation()->Visible.Set(false, false);

    // The clone is not added to the target project, so the test owns it; declared after target, it
    // is destroyed before it.
    std::unique_ptr<Static> copy(dynamic_cast<Static*>(drawing->Clone(target.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDocument(), target.get());
    EXPECT_FLOAT_EQ(copy->DrawingUnit.Get(), 0.01f);
    EXPECT_TRUE(copy->DrawingName.Get() == u"Hall.dwg");
    EXPECT_TRUE(copy->DrawingBlock.Get() == u"Seat");
    EXPECT_TRUE(copy->DrawingBlockRotation.Get() == Matrix4f::RotationZ(0.5f));
    ASSERT_NE(copy->Material.GetMaterial(), nullptr);
    // Same name but another object, belonging to the target document.
    EXPECT_NE(copy->Material.GetMaterial(), material);
    EXPECT_EQ(copy->Material.GetMaterial()->GetDocument(), target.get());
    EXPECT_TRUE(copy->Material.GetMaterial()->Name.Get() == u"Velvet");
    EXPECT_EQ(copy->Material.MappingStyle.Get(), MaterialProperty::Explicit);
    EXPECT_TRUE(copy->Material.MappingTransformation.Get() == Matrix4f::Scale(4, 4, 1));
    const StoredBodyModel* handle = copy->Body.Get()->BodyModel.Get().Get();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetStore(), &target->GetBodyModelStore());
    // The key moves along with the model, so the target's store files it under 77 as well.
    EXPECT_EQ(handle->GetHash(), 77);
    EXPECT_EQ(handle->GetModel()->TriangleCount(), drawing->GetModel()->TriangleCount());
    EXPECT_FALSE(copy->GetAnnotation()->Visible.Get());
}

TEST(StaticTest, TheDescriptionAddsFourLines)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Static> drawing(Static::Create(project.get()));
    drawing->DrawingUnit.Set(0.0254f, false);
    drawing->DrawingName.Set(String(u"Stage"), false);
    // The braces look like a format placeholder. The line must show them as they are, which fails
    // if the name is ever used as part of a format string.
    drawing->DrawingBlock.Set(String(u"Deck {1}"), false);
    // The recorder has to exist before the description is written, as its lines are read back from
    // the log.
    TestSupport::LogRecorder log;
    drawing->AppendDescription(String(u"Here"), 2);
    const std::vector<std::string> none = log.Messages(Core::LogDump);
    // The first message is not one of the four, hence five in all. The count is asserted first
    // because the checks below index into the list.
    ASSERT_EQ(none.size(), 5u);
    // The unit is shown with three decimals, so 0.0254 becomes 0.025. The lines are indented two
    // spaces more than the 2 passed in.
    EXPECT_EQ(none[1], "    Drawing Unit = 0.025");
    EXPECT_EQ(none[2], "    Drawing Name = Stage");
    EXPECT_EQ(none[3], "    Drawing Block Name = Deck {1}");
    EXPECT_EQ(none[4], "    # Polygons = 0");
    drawing->Body.Get()->BodyModel.Set(BoxModel(*project, {1, 1, 1}, {}, 5), false);
    drawing->AppendDescription(String(u"Here"), 0);
    // A box has six sides of two triangles each, and the count is of triangles. The log still
    // holds the five lines from before, so the last one is taken; with an indent of 0 it starts
    // with two spaces.
    EXPECT_EQ(log.Messages(Core::LogDump).back(), "  # Polygons = 12");
}

} // namespace
