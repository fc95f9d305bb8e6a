/*
 * Checks a Truss in memory: when its mesh is built and shared, which changes it announces, what
 * its label shows, and how it is copied, visited and measured. Setting a property leads to Notify;
 * for an attached truss a change of geometry builds a new mesh, which the project's body model
 * store keeps under the truss's geometry hash. HandleOf and ModelOf look at the result, the first
 * at the stored handle and the second at the mesh behind it. Attaching builds the mesh, so checks
 * of mesh or extent come after Attach or an explicit BuildGeometry. An attached truss belongs to
 * its project, while a detached one stays with the test.
 */
#include "Model/Base/Objects/Truss.h"

#include "Core/Types/Expression.h"
#include "Model/Base/DocumentTesting.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Base/ObjectTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// A truss that records the codes it is notified with.
class RecordingTruss : public Truss
{
public:
    // Made by its constructor and not by Truss::Create, so it supplies its own body, which is
    // where the mesh is kept, and its own type.
    explicit RecordingTruss(Document* document) : Truss(document)
    {
        Body.Set(new Model::Base::Body(document), false);
        Type.Set(TypeRectangularSection, false);
    }
    // Records first and then passes the change on. Without the call to the base nothing would be
    // rebuilt, and the object events that the base derives from a property change would not arrive
    // here as further codes.
    void Notify(const Change& change) override
    {
        codes.push_back(change.code);
        Truss::Notify(change);
    }
    // Tells whether a code arrived at least once since the list was last cleared, not how often or
    // in which order.
    bool Heard(std::uint32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

    // Collects from construction on, attaching included, so a test clears it right before the
    // change it examines.
    std::vector<std::uint32_t> codes;
};

// Null without a body or before the first build. A different handle after a change is how the
// tests recognise a rebuild.
const StoredBodyModel* HandleOf(const Truss& truss)
{
    return truss.Body.Get() ? truss.Body.Get()->BodyModel.Get().Get() : nullptr;
}

// Two trusses share a mesh when this gives the same pointer for both. A mesh without triangles is
// still a mesh, so null and an empty result mean different things.
const BodyModel* ModelOf(const Truss& truss)
{
    const StoredBodyModel* handle = HandleOf(truss);
    return handle ? handle->GetModel().Get() : nullptr;
}

// A new box truss (type 400) of the default dimensions, detached.
Truss* NewBox(Document* document)
{
    // The caller owns the result until it passes it to Attach; tests that do not attach it hold it
    // in a unique_ptr.
    Truss* truss = Truss::Create(document);
    truss->Type.Set(Truss::TypeRectangularSection, false);
    return truss;
}

// The project owns the truss from here on. The pointer comes back so that making and attaching fit
// in one expression.
Truss* Attach(Project& project, Truss* truss)
{
    project.Objects.AddWithoutUndo(truss);
    return truss;
}

TEST(TrussTest, AttachingBuildsAndEqualTrussesShareOneMesh)
{
    auto project = Project::Create(nullptr);
    Truss* detached = NewBox(project.get());
    EXPECT_EQ(HandleOf(*detached), nullptr) << "nothing is built before attaching";
    Attach(*project, detached);
    ASSERT_NE(ModelOf(*detached), nullptr);
    EXPECT_GT(ModelOf(*detached)->TriangleCount(), 0u);

    // Weight, name and material do not enter the mesh; length, colour and endings do.
    Truss* heavier = NewBox(project.get());
    heavier->Weight.Set(40.0f, false);
    heavier->Name.Set(String(u"Other"), false);
    heavier->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    Truss* longer = NewBox(project.get());
    longer->SectionLength.Set(3.0f, false);
    Truss* coloured = NewBox(project.get());
    coloured->Color.Set(Core::Types::Color(1, 2, 3, 4), false);
    Truss* ended = NewBox(project.get());
    ended->Endings.Set(2, false);
    // Attached only after the properties are set, so the first mesh is already the one for the
    // final values.
    for (Truss* truss : {heavier, longer, coloured, ended})
        Attach(*project, truss);
    EXPECT_EQ(ModelOf(*heavier), ModelOf(*detached));
    EXPECT_NE(ModelOf(*longer), ModelOf(*detached));
    EXPECT_NE(ModelOf(*coloured), ModelOf(*detached));
    EXPECT_NE(ModelOf(*ended), ModelOf(*detached));
    // Equal meshes under other keys.
    EXPECT_EQ(ModelOf(*coloured)->TriangleCount(), ModelOf(*detached)->TriangleCount());
    // The store's keys are signed, the computed hash is converted to match them.
    const auto key = static_cast<std::int32_t>(detached->ComputeGeometryHash());
    EXPECT_EQ(HandleOf(*detached)->GetHash(), key);
    EXPECT_EQ(HandleOf(*detached)->GetStore(), &project->GetBodyModelStore());
    // Two users of this key: the first truss and the heavier one. The longer, the coloured and the
    // ended truss have keys of their own.
    EXPECT_EQ(project->GetBodyModelStore().GetUseCount(key), 2);
}

TEST(TrussTest, WhichChangesRebuild)
{
    struct Case
    {
        const char* name;
        std::function<void(Truss&)> change;
        bool rebuilds;
    };
    // The type is among the changes that do not rebuild by themselves, although it decides the
    // shape; the part after the loop shows when it takes effect. The label's texts and switches
    // leave the mesh alone, while colour, endings, bracings and sizes replace it.
    const Case cases[] = {
        {"Weight", [](Truss& t) { t.Weight.Set(10.0f, false); }, false},
        {"Type", [](Truss& t) { t.Type.Set(Truss::TypeTriangularSection, false); }, false},
        {"Name", [](Truss& t) { t.Name.Set(String(u"B"), false); }, false},
        {"Annotation", [](Truss& t) { t.Annotation.Set(String(u"x"), false); }, false},
        {"ShowDimensions", [](Truss& t) { t.ShowDimensions.Set(true, false); }, false},
        {"Color", [](Truss& t) { t.Color.Set(Core::Types::Color(9, 9, 9, 9), false); }, true},
        {"Endings", [](Truss& t) { t.Endings.Set(4, false); }, true},
        {"VerticalBracings", [](Truss& t) { t.VerticalBracings.Set(1, false); }, true},
        {"SectionLength", [](Truss& t) { t.SectionLength.Set(2.5f, false); }, true},
        {"CornerUpLength", [](Truss& t) { t.CornerUpLength.Set(1.0f, false); }, true},
    };
    for (const Case& c : cases)
    {
        // A new project for each case, so that its store holds no mesh from an earlier one.
        auto project = Project::Create(nullptr);
        auto* truss = new RecordingTruss(project.get());
        Attach(*project, truss);
        const StoredBodyModel* before = HandleOf(*truss);
        ASSERT_NE(before, nullptr) << c.name;
        // Attaching has already sent codes, among them possibly the one looked for.
        truss->codes.clear();
        c.change(*truss);
        EXPECT_EQ(HandleOf(*truss) != before, c.rebuilds) << c.name;
        EXPECT_EQ(truss->Heard(Object::GeometryChanged), c.rebuilds) << c.name;
        if (c.rebuilds)
        {
            // The new handle must carry the key of the changed values, so a rebuild from outdated
            // ones would show.
            EXPECT_EQ(HandleOf(*truss)->GetHash(), static_cast<std::int32_t>(truss->ComputeGeometryHash())) << c.name;
        }
    }

    // A type change takes effect with the next geometry change; a type outside the table gives an empty mesh.
    auto project = Project::Create(nullptr);
    Truss* truss = Attach(*project, NewBox(project.get()));
    truss->Type.Set(static_cast<Truss::ModelTypes>(999), false);
    // The box's triangles are still there: the unknown type has been stored but not yet used.
    EXPECT_GT(ModelOf(*truss)->TriangleCount(), 0u);
    // The box is 2 long already. Setting the same length has to count as a geometry change all the
    // same, or the old mesh would stay.
    truss->SectionLength.Set(2.0f, false);
    ASSERT_NE(ModelOf(*truss), nullptr);
    EXPECT_EQ(ModelOf(*truss)->TriangleCount(), 0u);
}

TEST(TrussTest, NotificationsBecomeObjectEvents)
{
    auto project = Project::Create(nullptr);
    auto* truss = new RecordingTruss(project.get());
    Attach(*project, truss);
    struct Case
    {
        const char* name;
        // The changes act on the one truss captured by reference, so they build on each other in
        // the order of the table.
        std::function<void()> change;
        std::uint32_t event;
        bool heard;
    };
    // The order matters: the first material case puts the material in place that the next two
    // change. A material that is set or changes its look is announced as a geometry change, though
    // it is no part of the mesh's key; its name is not announced that way.
    const Case cases[] = {
        {"label text", [&] { truss->Annotation.Set(String(u"a"), false); }, Object::DrawingChanged, true},
        {"trim height", [&] { truss->ShowTrimHeight.Set(true, false); }, Object::DrawingChanged, true},
        {"precision", [&] { truss->TrimHeightPrecision.Set(Object::Full, false); }, Object::DrawingChanged, true},
        {"material", [&] { truss->Material.SetMaterial(new Model::Base::Material(project.get()), false); },
         Object::GeometryChanged, true},
        {"material colour",
         [&] { truss->Material.GetMaterial()->Smoothness.Set(0.7f, false); },
         Object::GeometryChanged, true},
        {"material name", [&] { truss->Material.GetMaterial()->Name.Set(String(u"N"), false); },
         Object::GeometryChanged, false},
        {"new mesh", [&] { truss->TubeDiameter.Set(0.06f, false); }, Object::LightObstructionChanged, true},
        {"weight", [&] { truss->Weight.Set(3.0f, false); }, Object::GeometryChanged, false},
    };
    for (const Case& c : cases)
    {
        truss->codes.clear();
        c.change();
        EXPECT_EQ(truss->Heard(c.event), c.heard) << c.name;
    }
    // A hidden truss casts no shadow to update.
    truss->Hidden.Set(true, false);
    truss->codes.clear();
    // A value other than the 0.06 set in the loop. The mesh is still rebuilt and announced while
    // hidden; only the shadow event is left out.
    truss->TubeDiameter.Set(0.07f, false);
    EXPECT_TRUE(truss->Heard(Object::GeometryChanged));
    EXPECT_FALSE(truss->Heard(Object::LightObstructionChanged));
}

TEST(TrussTest, ACopyBuildsOnlyWhenAttachedAndFindsItsMesh)
{
    auto source = Project::Create(nullptr);
    Truss* truss = Attach(*source, NewBox(source.get()));
    truss->Type.Set(Truss::TypeRectangular2Way, false);
    // The type alone did not rebuild, so it is this change, and the next, that bring the mesh in
    // line with the 2-way type.
    truss->CornerNorthLength.Set(0.5f, false);
    truss->CornerEastLength.Set(0.5f, false);
    truss->Material.SetMaterial(new Model::Base::Material(source.get()), false);
    truss->Material.MappingStyle.Set(MaterialProperty::Explicit, false);
    truss->ShowType.Set(true, false);
    truss->TrimHeightPrecision.Set(Object::DecimeterOrFoot, false);
    truss->LibraryRevision = 4;
    truss->GetAnnotation()->Visible.Set(false, false);

    auto target = Project::Create(nullptr);
    // The copy is made for another project and is not part of it yet, so the unique_ptr owns it. A
    // clone of another type would give null.
    std::unique_ptr<Truss> copy(dynamic_cast<Truss*>(truss->Clone(target.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsAttached());
    EXPECT_EQ(copy->Type.Get(), Truss::TypeRectangular2Way);
    EXPECT_EQ(copy->CornerEastLength.Get(), 0.5f);
    EXPECT_EQ(copy->LibraryRevision, 4u);
    EXPECT_TRUE(copy->ShowType.Get());
    EXPECT_EQ(copy->TrimHeightPrecision.Get(), Object::DecimeterOrFoot);
    ASSERT_NE(copy->Material.GetMaterial(), nullptr);
    // The copy has a material of its own, so that neither project refers to an object of the
    // other.
    EXPECT_NE(copy->Material.GetMaterial(), truss->Material.GetMaterial());
    EXPECT_EQ(copy->Material.MappingStyle.Get(), MaterialProperty::Explicit);
    EXPECT_FALSE(copy->GetAnnotation()->Visible.Get());
    // The copied body carries the mesh into the target's store under the same key.
    const auto key = static_cast<std::int32_t>(truss->ComputeGeometryHash());
    ASSERT_NE(HandleOf(*copy), nullptr);
    EXPECT_EQ(HandleOf(*copy)->GetHash(), key);
    // The copied body already counts as one user before the copy is attached.
    EXPECT_EQ(target->GetBodyModelStore().GetUseCount(key), 1);
    const BodyModel* copied = ModelOf(*copy);
    Attach(*target, copy.get());
    // The project owns the truss now, so the unique_ptr has to let go, or it would be deleted
    // twice.
    Truss* attached = copy.release();
    EXPECT_EQ(ModelOf(*attached), copied) << "attaching found the copied mesh";
    // Still one user: attaching found the mesh under its key and neither built a second one nor
    // counted the truss again.
    EXPECT_EQ(target->GetBodyModelStore().GetUseCount(key), 1);
}

TEST(TrussTest, WithoutAProjectTheMeshIsUnstored)
{
    DocumentTesting::TestDocument document;
    std::unique_ptr<Truss> truss(NewBox(&document));
    // There is no project to attach to, so the build that attaching would start is called by hand.
    truss->BuildGeometry();
    ASSERT_NE(HandleOf(*truss), nullptr);
    // The handle stands alone here: the mesh is kept by the truss's body and is not shared through
    // a store.
    EXPECT_EQ(HandleOf(*truss)->GetStore(), nullptr);
    EXPECT_GT(ModelOf(*truss)->TriangleCount(), 0u);
}

TEST(TrussTest, ATrussBeyondTheTubeLimitIsLeftEmpty)
{
    auto project = Project::Create(nullptr);
    Truss* truss = NewBox(project.get());
    // Ten million long, so far more braces would be needed than the limit admits. The length is
    // set before attaching, so the large mesh is refused on the very first build.
    truss->SectionLength.Set(1.0e7f, false);
    Attach(*project, truss);
    ASSERT_NE(ModelOf(*truss), nullptr);
    EXPECT_EQ(ModelOf(*truss)->TriangleCount(), 0u);
    // An extent without triangles is invalid, not a box of size zero at the origin.
    EXPECT_FALSE(truss->GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr).Valid);
}

TEST(TrussTest, DimensionTexts)
{
    // The expected texts come from the same formatter as the label's, so the test fixes which
    // values appear and how they are joined, not how a number is written.
    const auto length = [](float value) {
        return Core::Types::Expression::FormatValue(value, Core::Types::Expression::Length, true, true).ToUtf8String();
    };
    const auto angle = [](float value) {
        return Core::Types::Expression::FormatValue(value, Core::Types::Expression::Angle, true, true).ToUtf8String();
    };
    struct Case
    {
        Truss::ModelTypes type;
        float circleAngle;
        std::string text;
    };
    // A straight section shows its length; a curved bar or ladder shows its angle and diameter,
    // here the default of 6. The folding section keeps its length in spite of the angle. Angle
    // pieces show their angle even when it is 0, and the last two types have no dimension text.
    const Case cases[] = {
        {Truss::TypeRectangularSection, 0.0f, length(2.0f)},
        {Truss::TypeBarSection, 90.0f, angle(90.0f) + " / " + length(6.0f)},
        {Truss::TypeLadderSection, 45.0f, angle(45.0f) + " / " + length(6.0f)},
        {Truss::TypeFoldingSection, 30.0f, length(2.0f)},
        {Truss::TypeRectangularAngle, 120.0f, angle(120.0f)},
        {Truss::TypeTriangularAngle, 0.0f, angle(0.0f)},
        {Truss::TypeTriangularSectionIn, 90.0f, ""},
        {Truss::TypeRectangular2Way, 0.0f, ""},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        std::unique_ptr<Truss> truss(NewBox(project.get()));
        truss->Type.Set(c.type, false);
        truss->CircleAngle.Set(c.circleAngle, false);
        EXPECT_EQ(truss->GetDimensionText().ToUtf8String(), c.text) << static_cast<int>(c.type);
    }
    // The lengths are written in metres.
    EXPECT_NE(length(2.0f).find('m'), std::string::npos);
}

TEST(TrussTest, LabelTexts)
{
    const auto height = [](float value) {
        return Core::Types::Expression::FormatValue(value, Core::Types::Expression::SignedLength, false, false)
            .ToUtf8String();
    };
    // The default height of 5.004 is expected as 5.0, since the default precision rounds to
    // centimetres. The case with 5.006 becomes 5.01.
    const std::string trim = height(5.0f);
    struct Case
    {
        const char* name;
        const char* unit;
        const char* annotation;
        bool type, dimensions, trimHeight;
        Truss::ModelTypes model;
        std::string text;
        float lowest = 5.004f;
    };
    const std::string dimensions =
        Core::Types::Expression::FormatValue(2.0f, Core::Types::Expression::Length, true, true).ToUtf8String();
    // Parts are joined with a comma and the trim height follows after " @", or starts the text as
    // "@" when it stands alone. An empty part leaves no comma behind, as "T3" shows: its type has
    // no dimension text. A height below the floor keeps its sign.
    const Case cases[] = {
        {"unit and trim height", "T1", "", false, false, true, Truss::TypeRectangularSection, "T1 @" + trim},
        {"trim height alone", "", "", false, false, true, Truss::TypeRectangularSection, "@" + trim},
        {"unit and text", "T1", "spare", false, false, false, Truss::TypeRectangularSection, "T1, spare"},
        {"type", "", "", true, false, false, Truss::TypeRectangularSection, "Q30 A90"},
        {"everything", "T2", "x", true, true, true, Truss::TypeRectangularSection,
         "T2, x, Q30 A90, " + dimensions + " @" + trim},
        {"no dimension text", "T3", "", false, true, false, Truss::TypeTriangularSectionIn, "T3"},
        {"nothing", "", "", false, false, false, Truss::TypeRectangularSection, ""},
        {"rounded up", "", "", false, false, true, Truss::TypeRectangularSection, "@" + height(5.01f), 5.006f},
        {"below the floor", "", "", false, false, true, Truss::TypeRectangularSection, "@" + height(-0.5f), -0.5f},
    };
    for (const Case& c : cases)
    {
        auto project = Project::Create(nullptr);
        Truss* truss = NewBox(project.get());
        truss->Type.Set(c.model, false);
        truss->ShortName.Set(String(u"Q30"), false);
        truss->Part.Set(String(u"A90"), false);
        truss->Unit.Set(String::FromUtf8(c.unit), false);
        truss->Annotation.Set(String::FromUtf8(c.annotation), false);
        truss->ShowType.Set(c.type, false);
        truss->ShowDimensions.Set(c.dimensions, false);
        truss->ShowTrimHeight.Set(c.trimHeight, false);
        Attach(*project, truss);
        // The box's lowest chord surface at the height of the case.
        const float bottom = truss->GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr).Min.y;
        // Moves the truss so that its lowest surface, not its origin, is at the wanted height:
        // with a bottom near -0.17, the height 5.004 needs a shift of about 5.174.
        truss->Transformation.Set(Matrix4f::Translation(3.0f, c.lowest - bottom, 0.0f), false);
        EXPECT_EQ(truss->GetAnnotation()->GetText().ToUtf8String(), c.text) << c.name;
    }
    // Without a mesh there is no trim height to show.
    auto project = Project::Create(nullptr);
    std::unique_ptr<Truss> detached(NewBox(project.get()));
    detached->Unit.Set(String(u"T9"), false);
    detached->ShowTrimHeight.Set(true, false);
    EXPECT_EQ(detached->GetAnnotation()->GetText().ToUtf8String(), "T9");
}

TEST(TrussTest, LabelPlaceAndBox)
{
    auto project = Project::Create(nullptr);
    Truss* truss = NewBox(project.get());
    truss->Type.Set(Truss::TypeBarSection, false);
    truss->CircleAngle.Set(90.0f, false);
    truss->Unit.Set(String(u"AB"), false);
    Attach(*project, truss);
    TrussAnnotation* label = truss->GetAnnotation();
    // The anchor of a curved bar lies on its middle segment, not at the origin.
    const Vector3f offset = label->GetLabelOffset(nullptr);
    EXPECT_EQ(offset, ModelOf(*truss)->GetAnchor());
    // A curve of 90 degrees with a diameter of 6 lies well away from the origin, so an anchor that
    // was left at zero is caught.
    EXPECT_GT(offset.x, 1.0f);

    const ObjectTesting::FixedAdvance metrics;
    Model::Plots::PlotStyle style(project.get());
    style.FixtureTextSize.Set(0.2f, false);
    // The last matrix places the label at (1, 2), which has to come out as the centre of the box.
    const Core::Types::Composite::Extent box =
        label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, &style, &metrics, Matrix4f::Translation(1, 2, 0));
    ASSERT_TRUE(box.Valid);
    // Two characters of half a height: 2 x 0.23 x 0.2 + 0.2 wide, 2 x 0.11 x 0.2 + 0.2 high, centred.
    EXPECT_NEAR(box.Max.x - box.Min.x, 0.292f, 1e-5f);
    EXPECT_NEAR(box.Max.y - box.Min.y, 0.244f, 1e-5f);
    EXPECT_NEAR((box.Max.x + box.Min.x) / 2, 1.0f, 1e-5f);
    EXPECT_NEAR((box.Max.y + box.Min.y) / 2, 2.0f, 1e-5f);
    // Without a style the label is still measured, so the switch tested next can only hide it when
    // a style is given.
    EXPECT_TRUE(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics, Matrix4f::Identity).Valid);
    style.TrussAnnotations.Set(false, false);
    EXPECT_FALSE(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, &style, &metrics, Matrix4f::Identity).Valid);
    truss->Unit.Set(String(u""), false);
    // No style is passed, so the empty text alone is what makes the extent invalid.
    EXPECT_FALSE(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics, Matrix4f::Identity).Valid);
}

TEST(TrussTest, ExtentEdgesAndOperations)
{
    auto project = Project::Create(nullptr);
    Truss* truss = NewBox(project.get());
    truss->Transformation.Set(Matrix4f::Translation(10, 0, 0), false);
    Attach(*project, truss);
    const Core::Types::Composite::Extent box = truss->GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(box.Valid);
    // The default length of 2 is centred on the truss's position at x = 10, giving 9 to 11.
    EXPECT_NEAR(box.Min.x, 9.0f, 1e-4f);
    EXPECT_NEAR(box.Max.x, 11.0f, 1e-4f);
    // The chords' surfaces: ten-sided tubes of radius 0.025 around +-0.145.
    EXPECT_LT(box.Min.y, -0.165f);
    // The outermost reach is 0.145 + 0.025 = 0.17 when a corner of the ten-sided tube points
    // outwards, and about 0.1688 when a flat side does. The bounds of 0.165 and 0.17 hold for
    // either turn.
    EXPECT_GE(box.Min.y, -0.17f - 1e-5f);
    EXPECT_GT(box.Max.z, 0.165f);
    EXPECT_LE(box.Max.z, 0.17f + 1e-5f);

    OperationsMask mask;
    truss->GetOperationsMask(mask);
    for (const int entry : {OperationsMask::SelectAdjacentTruss, OperationsMask::SelectByTruss,
                            OperationsMask::SelectOnlyAnnotations, OperationsMask::AcceptsDroppedMaterial,
                            OperationsMask::ViewObjectAction})
        EXPECT_TRUE(mask.IsEnabled(entry)) << entry;
    auto* layer = new Layer(project.get());
    project->Layers.AddWithoutUndo(layer);
    truss->Layer.Set(layer, false);
    layer->Locked.Set(true, false);
    OperationsMask locked;
    truss->GetOperationsMask(locked);
    // On a locked layer the view action stays set in the mask but is no longer enabled, which is
    // why both are asked. Dropping a material remains possible.
    EXPECT_TRUE(locked.IsSet(OperationsMask::ViewObjectAction));
    EXPECT_FALSE(locked.IsEnabled(OperationsMask::ViewObjectAction));
    EXPECT_TRUE(locked.IsEnabled(OperationsMask::AcceptsDroppedMaterial));
}

// Counts what a traversal reaches under the given filter and scope. The counts are not reset, so
// one visitor serves one traversal.
class TrussVisitor : public ProjectVisitor
{
public:
    TrussVisitor(std::int32_t filter, std::int32_t scope) : ProjectVisitor(filter, scope) {}
    void VisitTruss(Truss*) override { ++trusses; }
    void VisitMaterial(Material*) override { ++materials; }
    void VisitAnnotation(Annotation*) override { ++labels; }
    int trusses = 0, materials = 0, labels = 0;
};

TEST(TrussTest, VisitsTheTrussItsMaterialAndItsLabel)
{
    auto project = Project::Create(nullptr);
    Truss* truss = Attach(*project, NewBox(project.get()));
    truss->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    struct Case
    {
        std::int32_t filter, scope;
        int trusses, materials, labels;
    };
    // Narrower scopes drop the material first and then the label as well. In the last row the
    // label counts 0 too, because nothing is selected yet; for that reason the selection below has
    // to come after the loop.
    const Case cases[] = {
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject, 1, 1, 1},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjectsAndViews, 1, 0, 1},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjects, 1, 0, 0},
        // A truss that the filter leaves out keeps its material unvisited, but its label is walked.
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        TrussVisitor visitor(c.filter, c.scope);
        truss->Traverse(visitor);
        EXPECT_EQ(visitor.trusses, c.trusses) << c.filter << " " << c.scope;
        EXPECT_EQ(visitor.materials, c.materials) << c.filter << " " << c.scope;
        EXPECT_EQ(visitor.labels, c.labels) << c.filter << " " << c.scope;
    }
    // Selecting with the label selects both.
    truss->SetSelected(true, true);
    EXPECT_TRUE(truss->Selected.Get());
    EXPECT_TRUE(truss->GetAnnotation()->Selected.Get());
}

TEST(TrussTest, CopyPropertiesTakesTheLabelAndMaterialOnly)
{
    auto project = Project::Create(nullptr);
    Truss* a = Attach(*project, NewBox(project.get()));
    Truss* b = Attach(*project, NewBox(project.get()));
    // The type and the length of b are made to differ from a's, so that taking them over by
    // mistake would show in the last two checks.
    b->Type.Set(Truss::TypeBarSection, false);
    b->SectionLength.Set(4.0f, false);
    b->Annotation.Set(String(u"spare"), false);
    b->ShowDimensions.Set(true, false);
    b->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    a->CopyProperties(*b);
    EXPECT_EQ(a->Annotation.Get().ToUtf8String(), "spare");
    EXPECT_TRUE(a->ShowDimensions.Get());
    ASSERT_NE(a->Material.GetMaterial(), nullptr);
    // The material is copied, not shared: a later change to one truss's material does not reach
    // the other.
    EXPECT_NE(a->Material.GetMaterial(), b->Material.GetMaterial());
    EXPECT_EQ(a->Type.Get(), Truss::TypeRectangularSection);
    EXPECT_EQ(a->SectionLength.Get(), 2.0f);
}

} // namespace
