// Set pieces: the meshes of each kind worked out from their parameters, the body keys, sharing through the
// project's store, when a set piece rebuilds, what it announces, visiting, copying, extents, the mapping
// operations and the operations mask.

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "WizardTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace WizardTesting;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// One part of a kind with its default values: triangles and the box they span.
struct PartRow
{
    const char* kind;
    std::size_t part;
    std::uint32_t triangles;
    Vector3f min, max;
    // Absolute and per axis. A row widens it only where the mesh merely approximates its ideal
    // shape.
    float tolerance = 1e-5f;
};

// The counts and boxes follow from the shapes. The triangle is a prism: two caps and three sides
// of two triangles make 8, and 0.8660254 is half the height 1.7320508 of a triangle with sides of
// 2. The cylinder reaches 0.5 along x but only 0.5 x sin 72 degrees = 0.47552826 along z, because
// its ten-sided outline has corners on the x axis and none on the z axis.
const PartRow DefaultParts[] = {
    {"Box", 0, 12, {-1, -1, -1}, {1, 1, 1}},
    {"Triangle", 0, 8, {-1, -0.5f, -0.8660254f}, {1, 0.5f, 0.8660254f}},
    {"BlackBox", 0, 2, {-7.5f, 0, -7.5f}, {7.5f, 0, 7.5f}},
    {"BlackBox", 1, 8, {-7.5f, 0, -7.5f}, {7.5f, 7, 7.5f}},
    {"Speaker", 0, 10, {-0.27f, -0.455f, -0.38f}, {0.27f, 0.455f, 0.38f}},
    {"Speaker", 1, 2, {-0.27f, -0.455f, 0.38f}, {0.27f, 0.455f, 0.38f}},
    {"Proscenium", 0, 6, {-10, 0, -22}, {10, 0, 4}},
    {"Proscenium", 1, 12, {-10, 0, -2}, {10, 8, 0}},
    {"Arch", 0, 72, {-3.5f, 0, -0.5f}, {0, 5.5f, 0.5f}},
    // The columns miss the crests of the folds by a little (0.0597).
    {"Curtain", 0, 266, {-2, -1.25f, -0.06f}, {2, 1.25f, 0.06f}, 5e-4f},
    {"Cylinder", 0, 40, {-0.5f, -1, -0.47552826f}, {0.5f, 1, 0.47552826f}},
    {"CylinderHull", 0, 84, {0, 0, 0}, {2.25f, 2, 2.25f}},
    {"SphereHull", 0, 990, {-1, 0, 0}, {0, 1, 1}},
    {"StageDeck", 0, 12, {-1, 0.99f, -0.5f}, {1, 1, 0.5f}},
    {"StageDeck", 1, 132, {-1, 0, -0.5f}, {1, 0.99f, 0.5f}},
    {"Staircase", 0, 152, {-1, 0, -2.5f}, {1, 3, 2.5f}},
};

// The reference points into the Kinds table and stays valid for the whole run.
const KindRow& Kind(const std::string& name)
{
    for (const KindRow& row : Kinds)
        if (name == row.name)
            return row;
    // A misspelt name in a test table stops the test here instead of quietly testing another kind.
    throw std::logic_error("no kind " + name);
}

void ExpectNear(const Vector3f& got, const Vector3f& expected, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
    EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

TEST(WizardTest, EachKindWithItsDefaultsBuildsTheMeshesItsValuesGive)
{
    auto project = Project::Create(nullptr);
    for (const PartRow& row : DefaultParts)
    {
        const KindRow& kind = Kind(row.kind);
        std::unique_ptr<Wizard> wizard(kind.make(project.get()));
        // The piece is never attached to the project, so nothing else would build it.
        wizard->Build();
        const std::string what = std::string(row.kind) + " part " + std::to_string(row.part);
        const BodyModel* model = ModelOf(*wizard, row.part);
        ASSERT_NE(model, nullptr) << what;
        EXPECT_EQ(TriangleCount(model), row.triangles) << what;
        const Extent box = BoundsOf(model);
        // An extent without any corner has no meaningful Min and Max, so validity comes before the
        // comparison.
        ASSERT_TRUE(box.Valid) << what;
        ExpectNear(box.Min, row.min, what + " min", row.tolerance);
        ExpectNear(box.Max, row.max, what + " max", row.tolerance);
    }
}

TEST(WizardTest, KindsHaveTheirTypesCodesAndPartsInOrder)
{
    struct Row
    {
        const char* kind;
        std::vector<std::int32_t> parts;
        std::vector<std::int32_t> flags;
    };
    // Pieces with a single part share the part identifier 0x1E0001. Pieces with two parts number
    // them from their own type id, as the black box 0x210000 does with 0x210001 and 0x210002.
    // Parts and flags are listed in part order, which copying and the renderer depend on.
    const Row rows[] = {
        {"Box", {0x1E0001}, {0xC}},
        {"Triangle", {0x1E0001}, {0xF}},
        {"BlackBox", {0x210001, 0x210002}, {0xC, 0x4}},
        {"Speaker", {0x290001, 0x290002}, {0x6, 0xE}},
        {"Proscenium", {0x280001, 0x280002}, {0xC, 0x4}},
        {"Arch", {0x1E0001}, {0xC}},
        {"Curtain", {0x1E0001}, {0xC}},
        {"Cylinder", {0x1E0001}, {0xC}},
        {"CylinderHull", {0x1E0001}, {0xF}},
        {"SphereHull", {0x1E0001}, {0xF}},
        {"StageDeck", {0x2B0001, 0x2B0002}, {0xF, 0x7}},
        {"Staircase", {0x1E0001}, {0x5}},
    };
    for (const Row& row : rows)
    {
        const KindRow& kind = Kind(row.kind);
        // Made without a document: constructing a piece and asking for its types and parts must
        // not need a project.
        std::unique_ptr<Wizard> wizard(kind.make(nullptr));
        EXPECT_EQ(wizard->GetTypeId(), kind.typeId) << row.kind;
        EXPECT_EQ(wizard->GetWizardKind(), kind.wizardKind) << row.kind;
        EXPECT_EQ(wizard->GetKind(), Object::Kind::Wizard);
        EXPECT_TRUE(wizard->AffectsLight.Get()) << row.kind;
        // The name is UTF-16 and is converted to UTF-8. The cast only serves the string
        // comparison, which wants plain char.
        EXPECT_STREQ(reinterpret_cast<const char*>(
                         Core::Types::String(Wizard::GetKindName(kind.wizardKind)).ToUtf8String().c_str()),
                     row.kind);
        ASSERT_EQ(wizard->GetParts().size(), row.parts.size()) << row.kind;
        for (std::size_t i = 0; i < row.parts.size(); ++i)
        {
            EXPECT_EQ(wizard->GetParts()[i]->GetPartIdentifier(), row.parts[i]) << row.kind;
            EXPECT_EQ(wizard->GetParts()[i]->GetFlags(), row.flags[i]) << row.kind;
            EXPECT_EQ(wizard->GetParts()[i]->GetModel(), nullptr) << "built before asked";
        }
        ASSERT_NE(wizard->GetAnnotation(), nullptr);
        EXPECT_EQ(wizard->GetAnnotation()->GetHostObject(), wizard.get());
    }
    // Codes outside the table give null and not an empty name, so a caller has to check before
    // making a string of it.
    EXPECT_EQ(Wizard::GetKindName(15), nullptr);
    EXPECT_EQ(Wizard::GetKindName(-1), nullptr);
}

// Values from WizardBodyHashes.py, which computes them from the hash's description.
TEST(WizardTest, BodyKeysFollowTheHashChain)
{
    struct Row
    {
        const char* kind;
        std::size_t part;
        std::uint32_t key;
    };
    // These keys identify a body in the project's store. If the order, the number or the type of
    // the hashed values changes, the keys change with it, even when the mesh stays the same.
    const Row rows[] = {
        {"Box", 0, 0x52EC66BAu},        {"Triangle", 0, 0x128B5464u},   {"BlackBox", 0, 0xB577DE36u},
        {"BlackBox", 1, 0x7C3B1E51u},   {"Speaker", 0, 0x9CE531EBu},    {"Speaker", 1, 0xE579645Cu},
        {"Proscenium", 0, 0x98357E33u}, {"Proscenium", 1, 0xB82E3CF1u}, {"Arch", 0, 0x07657451u},
        {"Curtain", 0, 0x05CE7C04u},    {"Cylinder", 0, 0xDF99A407u},   {"CylinderHull", 0, 0xBC194B66u},
        {"SphereHull", 0, 0x7A10C218u}, {"StageDeck", 0, 0x7204DE12u},  {"StageDeck", 1, 0x93B23736u},
        {"Staircase", 0, 0x45316BF0u},
    };
    auto project = Project::Create(nullptr);
    for (const Row& row : rows)
    {
        std::unique_ptr<Wizard> wizard(Kind(row.kind).make(project.get()));
        wizard->Build();
        const auto& handle = wizard->GetParts()[row.part]->GetBody()->BodyModel.Get();
        ASSERT_TRUE(handle) << row.kind;
        // GetHash returns a signed number while the table is unsigned. Without the cast, keys such
        // as 0xB577DE36, which lie above the signed range, would not compare cleanly.
        EXPECT_EQ(static_cast<std::uint32_t>(handle->GetHash()), row.key) << row.kind << " part " << row.part;
    }
    // A default box measures 2 in every direction, so its key cannot reveal two dimensions hashed
    // in the wrong order. Width 1, height 2 and depth 3 can.
    Box box(project.get());
    box.Width.Set(1.0f, false);
    box.Depth.Set(3.0f, false);
    box.Build();
    EXPECT_EQ(static_cast<std::uint32_t>(box.Part.Get()->GetBody()->BodyModel.Get()->GetHash()), 0xE423773Cu);
    // A bool enters as one byte.
    EXPECT_NE(BodyHash(0x220000).Add(true).Get(), BodyHash(0x220000).Add(std::int32_t(1)).Get());
}

TEST(WizardTest, TwoAttachedBoxesOfOneSizeHoldOneStoredModel)
{
    auto project = Project::Create(nullptr);
    auto* first = new Box(project.get());
    auto* second = new Box(project.get());
    EXPECT_EQ(ModelOf(*first, 0), nullptr) << "a box builds when it is attached";
    // The project takes the box over and the test keeps only a borrowed pointer. Being added is
    // also what makes a box build.
    project->Objects.AddWithoutUndo(first);
    project->Objects.AddWithoutUndo(second);
    ASSERT_NE(ModelOf(*first, 0), nullptr);
    // The same address, not merely equal contents: the second box found the first one's model
    // under the same key.
    EXPECT_EQ(ModelOf(*first, 0), ModelOf(*second, 0));
    // One use for each box. The key is the one that BodyKeysFollowTheHashChain expects for a
    // default box.
    EXPECT_EQ(project->GetBodyModelStore().GetUseCount(static_cast<std::int32_t>(0x52EC66BAu)), 2);
    // Without a project the body is built but not shared.
    Box loose(nullptr);
    loose.Build();
    ASSERT_NE(ModelOf(loose, 0), nullptr);
    // The body still gets its model and its key, but no store stands behind it.
    EXPECT_EQ(loose.Part.Get()->GetBody()->BodyModel.Get()->GetStore(), nullptr);
    EXPECT_EQ(TriangleCount(ModelOf(loose, 0)), 12u);
}

TEST(WizardTest, OnlyAnAttachedSetPieceRebuildsOnItsParameters)
{
    auto project = Project::Create(nullptr);
    auto* triangle = new Triangle(project.get());
    triangle->Build();
    const BodyModel* before = ModelOf(*triangle, 0);
    // The new length is kept but the mesh is now out of date, and stays so through the attachment
    // below. Code that changes a detached piece has to call Build itself.
    triangle->LeftSide.Set(3.0f, false);
    EXPECT_EQ(ModelOf(*triangle, 0), before) << "detached";
    project->Objects.AddWithoutUndo(triangle);
    EXPECT_EQ(ModelOf(*triangle, 0), before) << "attaching a triangle does not rebuild it";
    triangle->RightSide.Set(3.0f, true);
    EXPECT_NE(ModelOf(*triangle, 0), before);
    // The key is made of left, right, bottom and the remaining value, in that order. Both threes
    // are in it, so the rebuild set off by the right side also picked up the left side changed
    // earlier while detached.
    EXPECT_EQ(triangle->GetParts()[0]->GetBody()->BodyModel.Get()->GetHash(),
              BodyHash(Triangle::TypeId).Add(3.0f).Add(3.0f).Add(2.0f).Add(1.0f).Get());
    // Not a parameter: the name of the object.
    const BodyModel* now = ModelOf(*triangle, 0);
    triangle->Unit.Set(Core::Types::String(u"A"), false);
    EXPECT_EQ(ModelOf(*triangle, 0), now);
}

TEST(WizardTest, ChangingTheBlackBoxHeightRebuildsBothPartsUnderNewKeys)
{
    auto project = Project::Create(nullptr);
    auto* blackBox = new BlackBox(project.get());
    blackBox->Build();
    project->Objects.AddWithoutUndo(blackBox);
    // The keys are copied as numbers, so the comparison after the rebuild does not touch a model
    // that may have been released.
    const std::int32_t floor = blackBox->Floor.Get()->GetBody()->BodyModel.Get()->GetHash();
    const std::int32_t walls = blackBox->Walls.Get()->GetBody()->BodyModel.Get()->GetHash();
    blackBox->Height.Set(4.0f, true);
    // The floor lies flat at y = 0 whatever the height, yet its key changes too, because the
    // height enters the keys of both parts.
    EXPECT_NE(blackBox->Floor.Get()->GetBody()->BodyModel.Get()->GetHash(), floor);
    EXPECT_NE(blackBox->Walls.Get()->GetBody()->BodyModel.Get()->GetHash(), walls);
    EXPECT_NEAR(BoundsOf(ModelOf(*blackBox, 1)).Max.y, 4.0f, 1e-6f);
}

TEST(WizardTest, UndoingAParameterTakesTheStoredModelAgainWithOneStep)
{
    auto project = Project::Create(nullptr);
    auto* box = new Box(project.get());
    project->Objects.AddWithoutUndo(box);
    const BodyModel* original = ModelOf(*box, 0);
    // The baseline is taken after the box has been added, so only the change of width is counted.
    const std::size_t steps = project->GetUndo().GetUndoStepCount();
    box->Width.Set(3.0f, true);
    // One step for the parameter alone: the rebuild that follows from it must not record a step of
    // its own, or a single undo would not bring back the old width.
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), steps + 1);
    // The box is centred on its origin, so a width of 3 ends at x = 1.5.
    EXPECT_NEAR(BoundsOf(ModelOf(*box, 0)).Max.x, 1.5f, 1e-6f);
    project->GetUndo().Undo();
    EXPECT_EQ(box->Width.Get(), 2.0f);
    // The same address as before the change: undo sets the old width, and the rebuild finds the
    // old key again and takes the stored model.
    EXPECT_EQ(ModelOf(*box, 0), original);
    project->GetUndo().Redo();
    EXPECT_NEAR(BoundsOf(ModelOf(*box, 0)).Max.x, 1.5f, 1e-6f);
}

// A box that records what it announces.
class ListeningBox : public Box
{
public:
    using Box::Box;
    // Records the change before passing it on, so a change comes before whatever the base class
    // sets off in response. The expected order in the test below depends on this. The call to the
    // base keeps the box behaving like an ordinary one.
    void Notify(const Change& change) override
    {
        // Other codes are left out, so the test can compare the whole list without knowing about
        // unrelated changes.
        if (change.code == GeometryChanged || change.code == LightObstructionChanged)
            codes.push_back(change.code);
        Box::Notify(change);
    }
    std::vector<std::uint32_t> codes;
};

TEST(WizardTest, MaterialAndBodyChangesOfPartsAreAnnounced)
{
    auto project = Project::Create(nullptr);
    auto* box = new ListeningBox(project.get());
    project->Objects.AddWithoutUndo(box);
    WizardPart* part = box->Part.Get();
    part->Material.SetMaterial(new Material(project.get()), false);
    // Must be an ASSERT, since calling front on an empty vector is undefined.
    ASSERT_FALSE(box->codes.empty()) << "a new material";
    EXPECT_EQ(box->codes.front(), Object::GeometryChanged) << "a new material";
    // Cleared between the steps so that each check sees only the announcements of its own change.
    box->codes.clear();
    part->GetMaterial()->Name.Set(Core::Types::String(u"Grey"), false);
    EXPECT_TRUE(box->codes.empty()) << "renaming the material";
    part->GetMaterial()->Width.Set(3.0f, false);
    EXPECT_FALSE(box->codes.empty()) << "another material value";
    EXPECT_EQ(box->codes.front(), Object::GeometryChanged);
    box->codes.clear();
    box->Height.Set(5.0f, false);
    // A new height announces exactly two things in this order: the geometry first, then what the
    // piece blocks of the light.
    EXPECT_EQ(box->codes, (std::vector<std::uint32_t>{Object::GeometryChanged, Object::LightObstructionChanged}));
    box->codes.clear();
    // Hiding may announce changes of its own, so the list is cleared again before the height is
    // set.
    box->Hidden.Set(true, false);
    box->codes.clear();
    box->Height.Set(6.0f, false);
    // A hidden piece still reports new geometry but no change in light obstruction.
    EXPECT_EQ(box->codes, (std::vector<std::uint32_t>{Object::GeometryChanged})) << "hidden";
}

struct CountingVisitor : ProjectVisitor
{
    using ProjectVisitor::ProjectVisitor;
    // Reached by any object whose more specific visit method is not overridden, hence the check of
    // the kind.
    void VisitObject(Object* object) override
    {
        if (object->GetKind() == Object::Kind::Wizard)
            ++wizards;
    }
    void VisitAnnotation(Annotation*) override { ++annotations; }
    void VisitMaterial(Material*) override { ++materials; }
    int wizards = 0, annotations = 0, materials = 0;
};

// Overrides the two more specific steps of the chain from VisitBox over VisitWizard to
// VisitObject. Neither calls its base, so a piece is counted once, at the first override it meets,
// and the inherited wizards count stays 0.
struct BoxVisitor : CountingVisitor
{
    using CountingVisitor::CountingVisitor;
    void VisitBox(Box*) override { ++boxes; }
    void VisitWizard(Wizard*) override { ++others; }
    int boxes = 0, others = 0;
};

TEST(WizardTest, VisitorsFallThroughToTheSetPieceAndTheObjectAndSeeChildrenByScope)
{
    auto project = Project::Create(nullptr);
    auto* box = new Box(project.get());
    auto* speaker = new Speaker(project.get());
    speaker->Build();
    box->Part.Get()->Material.SetMaterial(new Material(project.get()), false);
    speaker->Front.Get()->Material.SetMaterial(new Material(project.get()), false);
    project->Objects.AddWithoutUndo(box);
    project->Objects.AddWithoutUndo(speaker);
    struct Row
    {
        std::int32_t filter, scope;
        int wizards, annotations, materials;
    };
    // Each narrower scope drops something: without the project scope the materials go, and without
    // views the labels go as well. The last row finds nothing because nothing is selected yet; the
    // same filter is used again below with the box selected.
    const Row rows[] = {
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject, 2, 2, 2},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjectsAndViews, 2, 2, 0},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjects, 2, 0, 0},
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        CountingVisitor visitor(row.filter, row.scope);
        project->Accept(visitor, true);
        EXPECT_EQ(visitor.wizards, row.wizards) << row.filter << " " << row.scope;
        EXPECT_EQ(visitor.annotations, row.annotations) << row.filter << " " << row.scope;
        EXPECT_EQ(visitor.materials, row.materials) << row.filter << " " << row.scope;
    }
    // Selecting a piece selects its label with it.
    box->SetSelected(true, true);
    EXPECT_TRUE(box->GetAnnotation()->IsSelected());
    CountingVisitor selected(ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject);
    project->Accept(selected, true);
    // Only the box is selected, and only its own material is reached, although the project holds a
    // second one on the speaker.
    EXPECT_EQ(selected.wizards, 1);
    EXPECT_EQ(selected.materials, 1);
    BoxVisitor kinds(ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjects);
    project->Accept(kinds, true);
    EXPECT_EQ(kinds.boxes, 1);
    EXPECT_EQ(kinds.others, 1) << "the speaker falls to VisitWizard";
    EXPECT_EQ(kinds.wizards, 0);
}

TEST(WizardTest, CopyingTakesMaterialsByPartPosition)
{
    auto project = Project::Create(nullptr);
    // The source has two parts and the target one. Materials are paired by position, so the box
    // takes the floor's, and the walls' has nowhere to go.
    BlackBox source(project.get());
    auto* floor = new Material(project.get());
    floor->BaseColor.Set(MaterialColor::FromRgb8(10, 20, 30), false);
    source.Floor.Get()->Material.SetMaterial(floor, false);
    source.Floor.Get()->Material.MappingStyle.Set(MaterialProperty::Explicit, false);
    source.Floor.Get()->Material.MappingTransformation.Set(Matrix4f::Translation(1, 2, 3), false);
    source.Walls.Get()->Material.SetMaterial(new Material(project.get()), false);
    source.Unit.Set(Core::Types::String(u"B1"), false);
    source.GetAnnotation()->Visible.Set(false, false);

    Box box(project.get());
    // Copies the material with its mapping, the unit and the label's settings. The dimensions stay
    // the box's own, since the two kinds have different ones.
    box.CopyObjectProperties(source);
    const Material* copied = box.Part.Get()->GetMaterial();
    ASSERT_NE(copied, nullptr);
    // The target must get a new material with a new identifier. If the two shared one, a later
    // colour change on the copy would also repaint the source.
    EXPECT_NE(copied, floor);
    EXPECT_NE(copied->GetIdentifier(), floor->GetIdentifier()) << "a copy of its own";
    EXPECT_EQ(copied->BaseColor.Get().ToRgba8(), Core::Types::Color(10, 20, 30));
    EXPECT_EQ(box.Part.Get()->Material.MappingStyle.Get(), MaterialProperty::Explicit);
    EXPECT_EQ(box.Part.Get()->Material.MappingTransformation.Get(), Matrix4f::Translation(1, 2, 3));
    EXPECT_EQ(box.Unit.Get(), Core::Types::String(u"B1"));
    EXPECT_FALSE(box.GetAnnotation()->Visible.Get());

    // A source that is no set piece copies only the object's properties.
    Material* own = new Material(project.get());
    // Gives the box a known material, so the test can tell that a source without parts leaves it
    // in place and does not clear it.
    box.Part.Get()->Material.SetMaterial(own, false);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    camera->Unit.Set(Core::Types::String(u"C"), false);
    box.CopyObjectProperties(*camera);
    EXPECT_EQ(box.Part.Get()->GetMaterial(), own);
    EXPECT_EQ(box.Unit.Get(), Core::Types::String(u"C"));
}

TEST(WizardTest, ClonesCopyTheParametersAndBuildByKind)
{
    auto project = Project::Create(nullptr);
    Triangle triangle(project.get());
    triangle.BottomSide.Set(3.0f, false);
    // Clone returns the general type, and the caller owns the result. The cast below only borrows
    // it.
    std::unique_ptr<Selectable> copy(triangle.Clone(project.get()));
    auto* clone = dynamic_cast<Triangle*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->BottomSide.Get(), 3.0f);
    EXPECT_NE(ModelOf(*clone, 0), nullptr) << "a triangle's clone builds";
    Box box(project.get());
    box.Height.Set(4.0f, false);
    std::unique_ptr<Selectable> boxCopy(box.Clone(project.get()));
    auto* boxClone = dynamic_cast<Box*>(boxCopy.get());
    ASSERT_NE(boxClone, nullptr);
    EXPECT_EQ(boxClone->Height.Get(), 4.0f);
    // A clone follows the same rule as a new box, so its mesh must not be used before it is part
    // of a project.
    EXPECT_EQ(ModelOf(*boxClone, 0), nullptr) << "a box's clone builds when attached";
}

TEST(WizardTest, TheExtentUnitesThePartsUnderThePlacement)
{
    auto project = Project::Create(nullptr);
    Speaker speaker(project.get());
    speaker.Build();
    speaker.Transformation.Set(Matrix4f::Translation(10, 0, 0), false);
    speaker.MotionTransformation.Set(Matrix4f::Translation(0, 5, 0), false);
    // With 0 as the third argument the motion is left out: x is 10 - 0.27 = 9.73, while y stays at
    // -0.455 despite the motion of 5.
    const Extent scene = speaker.GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(scene.Valid);
    ExpectNear(scene.Min, {9.73f, -0.455f, -0.38f}, "world");
    ExpectNear(scene.Max, {10.27f, 0.455f, 0.38f}, "world");
    // With 2 the motion counts, so y becomes -0.455 + 5 = 4.545. The caller's matrix moves z from
    // -0.38 to 0.62.
    const Extent moving = speaker.GetExtent(3, Matrix4f::Translation(0, 0, 1), 2, 0, nullptr, nullptr);
    ExpectNear(moving.Min, {9.73f, 4.545f, 0.62f}, "with the motion and the caller's matrix");
    Box empty(project.get());
    // A piece without a mesh has no extent at all, not an empty one at its position. Callers have
    // to check Valid.
    EXPECT_FALSE(empty.GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr).Valid);
}

// A kind of the tests with a part that takes no material, to show what the base does with such parts.
class TwoPartPiece : public Wizard
{
public:
    // Borrows the box's kind code, as it has none of its own. Each property must hold its part
    // before AddPart is given the pointer, and the order of the AddPart calls fixes the positions
    // by which copies pair the parts: First is 0, Fixed is 1.
    explicit TwoPartPiece(Document* document) : Wizard(document, 0x7E0000, BoxKind)
    {
        First.Set(new WizardPart(document, 0x7E0001, WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
                  false);
        Fixed.Set(new WizardPart(document, 0x7E0002, WizardPart::MappingAdjustable), false);
        AddPart(First.Get());
        AddPart(Fixed.Get());
    }
    // The tests look only at materials and mappings, so no body is needed.
    void Build() override {}
    DocumentNodeProperty<WizardPart> First{this, 0x7E0001};
    DocumentNodeProperty<WizardPart> Fixed{this, 0x7E0002};

protected:
    // Makes a blank piece of the same type, with the same parts in the same order.
    Wizard* MakeEmpty(Document* document) const override { return new TwoPartPiece(document); }
};

TEST(WizardTest, APartWithoutMaterialsIsLeftAloneByCopiesAndMappings)
{
    auto project = Project::Create(nullptr);
    TwoPartPiece source(project.get()), target(project.get());
    source.First.Get()->Material.SetMaterial(new Material(project.get()), false);
    // Set directly on the property, past what the part's flags allow. Without a material in the
    // source, the test could not tell a skipped part from one that had nothing to copy.
    source.Fixed.Get()->Material.SetMaterial(new Material(project.get()), false);
    Material* kept = new Material(project.get());
    target.Fixed.Get()->Material.SetMaterial(kept, false);
    target.Fixed.Get()->Material.MappingTransformation.Set(Matrix4f::Translation(7, 0, 0), false);
    target.CopyObjectProperties(source);
    EXPECT_NE(target.First.Get()->GetMaterial(), nullptr);
    EXPECT_EQ(target.Fixed.Get()->GetMaterial(), kept);
    // Acts on the whole piece but reaches only the parts that accept a material. Fixed keeps both
    // its earlier translation and its default style, although its mapping is adjustable.
    target.SetMaterialMappingTransformation(Matrix4f::Scale(2, 2, 2), false);
    EXPECT_EQ(target.First.Get()->Material.MappingTransformation.Get(), Matrix4f::Scale(2, 2, 2));
    EXPECT_EQ(target.Fixed.Get()->Material.MappingTransformation.Get(), Matrix4f::Translation(7, 0, 0));
    EXPECT_EQ(target.Fixed.Get()->Material.MappingStyle.Get(), MaterialProperty::Default);
}

TEST(WizardTest, MappingOperations)
{
    auto project = Project::Create(nullptr);
    auto* box = new Box(project.get());
    project->Objects.AddWithoutUndo(box);
    MaterialProperty& mapping = box->Part.Get()->Material;
    EXPECT_FALSE(box->GetMaterialMappingExtent(nullptr).Valid) << "no mapping part without a material";
    auto* material = new Material(project.get());
    // Two different sizes, neither of them 1, so that the reset at the end shows which one goes to
    // which axis.
    material->Width.Set(2.0f, false);
    material->Height.Set(3.0f, false);
    mapping.SetMaterial(material, false);

    // With an identity mapping the extent is one tile of texture space, 0 to 1 in x and y. The
    // material's size of 2 by 3 does not enter yet.
    const Extent unit = box->GetMaterialMappingExtent(nullptr);
    ASSERT_TRUE(unit.Valid);
    ExpectNear(unit.Min, {0, 0, 0}, "unit square");
    ExpectNear(unit.Max, {1, 1, 0}, "unit square");

    // A singular placement changes nothing and records nothing.
    box->Transformation.Set(Matrix4f::Scale(1, 0, 1), false);
    const std::size_t steps = project->GetUndo().GetUndoStepCount();
    // Moving a mapping in world space needs the inverse of the placement, and a scale of 0 along y
    // has none. Both calls ask for an undo step, so the unchanged count shows that they stop
    // before recording anything.
    box->TransformMaterialMapping(Matrix4f::Translation(1, 0, 0), true);
    box->SetMaterialMappingTransformation(Matrix4f::Translation(1, 0, 0), true);
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), steps);
    EXPECT_EQ(mapping.MappingTransformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(mapping.MappingStyle.Get(), MaterialProperty::Default);

    // Moved in world space: W^-1 P W M, whatever the placement's turn.
    box->Transformation.Set(Matrix4f::Translation(0, 0, 5) * Matrix4f::RotationY(1.5707964f), false);
    // A quarter turn about y swings the x axis into z, so the square has no width left along x.
    // The placement must not be symmetric here, or matrices multiplied in the wrong order could
    // still pass.
    const Extent placed = box->GetMaterialMappingExtent(nullptr);
    EXPECT_NEAR(placed.Max.x - placed.Min.x, 0.0f, 1e-5f) << "the square turned into the y-z plane";
    box->TransformMaterialMapping(Matrix4f::Translation(1, 0, 0), true);
    EXPECT_EQ(mapping.MappingStyle.Get(), MaterialProperty::Explicit);
    const Extent moved = box->GetMaterialMappingExtent(nullptr);
    ExpectNear(moved.Min, placed.Min + Vector3f(1, 0, 0), "moved by one along world x");
    ExpectNear(moved.Max, placed.Max + Vector3f(1, 0, 0), "moved by one along world x");
    // A single undo takes back both the transformation and the style, so the two have to be
    // recorded as one step.
    project->GetUndo().Undo();
    EXPECT_EQ(mapping.MappingTransformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(mapping.MappingStyle.Get(), MaterialProperty::Default);

    // Replaces the mapping and does not add to it. The matrix is meant in world space: despite the
    // turned placement, the tile's corner ends up at exactly 3, 0, 5.
    box->SetMaterialMappingTransformation(Matrix4f::Translation(3, 0, 5), false);
    const Extent set = box->GetMaterialMappingExtent(nullptr);
    ExpectNear(set.Min, {3, 0, 5}, "texture space placed in the world");
    box->ResetMaterialMappingTransformation(false);
    // Resetting does not return to the identity. It fits one tile to the material's own size of 2
    // by 3, so the picture appears at its natural scale.
    EXPECT_EQ(mapping.MappingTransformation.Get(), Matrix4f::Scale(2, 3, 1));
    EXPECT_EQ(mapping.MappingStyle.Get(), MaterialProperty::Explicit) << "the style stays";
}

TEST(WizardTest, TheOperationsMaskNamesLabelsMaterialsAndMappings)
{
    auto project = Project::Create(nullptr);
    Speaker speaker(project.get());
    // Every question gets a fresh mask, so a bit set by an earlier call cannot answer a later one.
    OperationsMask plain;
    speaker.GetOperationsMask(plain);
    EXPECT_TRUE(plain.IsSet(OperationsMask::SelectOnlyAnnotations));
    EXPECT_TRUE(plain.IsSet(OperationsMask::AcceptsDroppedMaterial));
    EXPECT_FALSE(plain.IsSet(OperationsMask::MaterialMapping)) << "no material with a picture";
    // A picture on the cabinet, which cannot move its mapping, enables nothing more; one on the front does.
    auto* cabinet = new Material(project.get());
    cabinet->VideoStream.Set(StreamNamed(u"Stream"), false);
    speaker.Cabinet.Get()->Material.SetMaterial(cabinet, false);
    OperationsMask cabinetOnly;
    speaker.GetOperationsMask(cabinetOnly);
    EXPECT_FALSE(cabinetOnly.IsSet(OperationsMask::MaterialMapping));
    auto* front = new Material(project.get());
    front->VideoStream.Set(StreamNamed(u"Stream"), false);
    // Mapping is offered once a single part has both a picture and a movable mapping. The cabinet
    // has only the first, so it takes the front to switch the operation on.
    speaker.Front.Get()->Material.SetMaterial(front, false);
    OperationsMask both;
    speaker.GetOperationsMask(both);
    EXPECT_TRUE(both.IsSet(OperationsMask::MaterialMapping));
}

TEST(WizardTest, TheLabelIsABoxOfTheUnitText)
{
    struct Widths : TextMetrics
    {
        Core::Types::Composite::Vector2f MeasureText(const Core::Types::String& text) const override
        {
            return {0.5f * static_cast<float>(text.Length()), 1.0f};
        }
    } metrics;
    auto project = Project::Create(nullptr);
    auto* box = new Box(project.get());
    project->Objects.AddWithoutUndo(box);
    WizardAnnotation* label = box->GetAnnotation();
    // No unit text means no label, so the extent is invalid rather than a box of bare margins.
    EXPECT_FALSE(label->GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics).Valid);
    box->Unit.Set(Core::Types::String(u"12"), false);
    const Extent extent =
        label->GetLabelExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics, Matrix4f::Identity);
    ASSERT_TRUE(extent.Valid);
    // 2 x 0.23 h + 1.0 h wide and 2 x 0.11 h + h high at h = 0.086.
    EXPECT_NEAR(extent.Max.x - extent.Min.x, 0.086f * 1.46f, 1e-5f);
    EXPECT_NEAR(extent.Max.y - extent.Min.y, 0.086f * 1.22f, 1e-5f);
    // The label is centred on its origin, so its left and right ends cancel out.
    EXPECT_NEAR(extent.Min.x + extent.Max.x, 0.0f, 1e-6f);
    EXPECT_FALSE(label->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, nullptr, Matrix4f::Identity).Valid);
}

// Triangle shapes worked out by hand.
TEST(WizardTest, TriangleLengthsAreMadeATriangle)
{
    struct Row
    {
        float left, right, bottom;
        float usedLeft, usedRight, usedBottom, alphaDegrees, height;
    };
    // For 2, 2, 5 the base is longer than both sides together and is cut to 4. For 2, 5, 2 the
    // cosine is (4 + 4 - 16) / 8 = -1, which gives 180 degrees. With a left side of 0 the formula
    // would divide by zero, so the angle is set to 0. For 3, 4, 5 the cosine is (9 + 25 - 16) / 30
    // = 0.6, which gives 53.13 degrees and a height of 3 x 0.8 = 2.4.
    const Row rows[] = {
        {2, 2, 2, 2, 2, 2, 60, 1.7320508f},
        {2, 2, 5, 2, 2, 4, 0, 0},   // flat: the base becomes the sum of the sides
        {5, 2, 2, 4, 2, 2, 0, 0},   // the left side is cut
        {2, 5, 2, 2, 4, 2, 180, 0}, // the right side is cut
        {0, 2, 2, 0, 2, 2, 0, 0},   // no left side: no angle
        {3, 4, 5, 3, 4, 5, 53.130102f, 2.4f},
    };
    for (const Row& row : rows)
    {
        const Triangle::Shape s = Triangle::LayOut(row.left, row.right, row.bottom);
        const std::string what =
            std::to_string(row.left) + " " + std::to_string(row.right) + " " + std::to_string(row.bottom);
        EXPECT_FLOAT_EQ(s.left, row.usedLeft) << what;
        EXPECT_FLOAT_EQ(s.right, row.usedRight) << what;
        EXPECT_FLOAT_EQ(s.bottom, row.usedBottom) << what;
        // The angle is in radians and lies between the left side and the base.
        EXPECT_NEAR(s.alpha * 180.0f / 3.14159265f, row.alphaDegrees, 1e-3f) << what;
        EXPECT_NEAR(s.height, row.height, 1e-5f) << what;
        EXPECT_TRUE(std::isfinite(s.apex.x) && std::isfinite(s.apex.y)) << what;
    }
    // A cosine just past 1 by rounding gives no NaN.
    const Triangle::Shape near = Triangle::LayOut(1.0f, 1e-4f, 1.0001f);
    // The sides 1 and 0.0001 add up to the base of 1.0001, so the exact cosine is 1 and rounding
    // can push it above. The arc cosine of such a number is NaN, which would spread into the apex
    // and the mesh.
    EXPECT_TRUE(std::isfinite(near.alpha));
}

TEST(WizardTest, AFlatTriangleLiesOnItsBaseLine)
{
    auto project = Project::Create(nullptr);
    Triangle triangle(project.get());
    // The stored base stays at 5, but the mesh uses 4, the sum of the two sides of 2. This is why
    // the box runs from -2 to 2 and has no size along z.
    triangle.BottomSide.Set(5.0f, false);
    triangle.Build();
    const Extent box = BoundsOf(ModelOf(triangle, 0));
    ExpectNear(box.Min, {-2, -0.5f, 0}, "flat");
    ExpectNear(box.Max, {2, 0.5f, 0}, "flat");
    // The caps have no area, so a normal taken from their edges would be a division by zero. The
    // mesh still has to come out finite.
    EXPECT_TRUE(AllFinite(ModelOf(triangle, 0)));
}

TEST(WizardTest, SpeakerSidesRunTheirTextureAlongTheirLength)
{
    auto project = Project::Create(nullptr);
    // The widths differ by 0.2, so each side leans out by 0.1 over the depth of 0.76: the root of
    // 0.5776 + 0.01 is about 0.7666.
    EXPECT_NEAR(Speaker::SideLength(0.34f, 0.54f, 0.76f), 0.7666f, 1e-4f);
    for (const float frontWidth : {0.54f, 0.34f})
    {
        Speaker speaker(project.get());
        speaker.FrontWidth.Set(frontWidth, false);
        speaker.Build();
        const BodyModel* cabinet = ModelOf(speaker, 0);
        ASSERT_EQ(TriangleCount(cabinet), 10u);
        // Triangles 6 to 9 are the two sides.
        float low = 1e9f, high = -1e9f;
        // Ten triangles have 30 corners, and triangles 6 to 9 own corners 18 to 29. The loop
        // depends on the cabinet listing its sides last.
        for (std::uint32_t i = 18; i < 30; ++i)
        {
            low = std::min(low, cabinet->GetTextureCoordinates()[i].x);
            high = std::max(high, cabinet->GetTextureCoordinates()[i].x);
        }
        // With a front as wide as the back the sides run straight and are 0.76 long, half of which
        // is 0.38. The wider front gives half of 0.7666. The exact comparison is fine, as both
        // numbers come from the same literal.
        const float half = frontWidth == 0.34f ? 0.38f : 0.3833f;
        EXPECT_NEAR(low, -half, 1e-4f) << frontWidth;
        EXPECT_NEAR(high, half, 1e-4f) << frontWidth;
        const Extent front = BoundsOf(ModelOf(speaker, 1));
        EXPECT_NEAR(front.Max.x - front.Min.x, frontWidth, 1e-6f);
        EXPECT_NEAR(front.Max.y - front.Min.y, 0.91f, 1e-6f);
    }
    // The front keeps its four outline edges; the refined cabinet marks each cube edge once.
    Speaker speaker(project.get());
    speaker.Build();
    std::uint32_t frontEdges = 0, cabinetEdges = 0;
    for (bool flag : ModelOf(speaker, 1)->GetEdgeFlags())
        frontEdges += flag ? 1 : 0;
    for (bool flag : ModelOf(speaker, 0)->GetEdgeFlags())
        cabinetEdges += flag ? 1 : 0;
    // Only the outline is marked. The diagonal between the two triangles is not an edge of the
    // shape and must not be drawn as one.
    EXPECT_EQ(frontEdges, 4u);
    EXPECT_EQ(cabinetEdges, 12u);
}

TEST(WizardTest, AProsceniumWithoutThrustDepthKeepsItsFacesWithoutArea)
{
    auto project = Project::Create(nullptr);
    Proscenium proscenium(project.get());
    proscenium.ThrustDepth.Set(0.0f, false);
    proscenium.Build();
    // The counts match those of the default piece: faces without area stay in the mesh, so code
    // that goes by triangle positions keeps working.
    EXPECT_EQ(TriangleCount(ModelOf(proscenium, 0)), 6u);
    EXPECT_EQ(TriangleCount(ModelOf(proscenium, 1)), 12u);
    const Extent wall = BoundsOf(ModelOf(proscenium, 1));
    EXPECT_EQ(wall.Min.z, 0.0f);
    EXPECT_EQ(wall.Max.z, 0.0f);
    // Flat faces are where a normal could turn into NaN, so every number is checked and not just
    // the box.
    EXPECT_TRUE(AllFinite(ModelOf(proscenium, 1)));
}

TEST(WizardTest, ValuesThatAreNoNumbersBuildEmptyBodies)
{
    auto project = Project::Create(nullptr);
    // The last value is finite but close to the largest float, so squaring or adding can overflow
    // to infinity inside the calculation. Checking the inputs alone would not catch that.
    for (const float bad : {NAN, INFINITY, -INFINITY, 3e38f})
    {
        for (const KindRow& kind : Kinds)
        {
            std::unique_ptr<Wizard> wizard(kind.make(project.get()));
            // One bad value is enough, and the first parameter is the one that every kind has. The
            // others keep their defaults.
            wizard->GetParameters().front().property->Set(bad, false);
            wizard->Build();
            for (std::size_t i = 0; i < wizard->GetParts().size(); ++i)
            {
                // An empty body is still a body: later code may count on a model being there after
                // Build.
                ASSERT_NE(ModelOf(*wizard, i), nullptr) << kind.name;
                EXPECT_TRUE(AllFinite(ModelOf(*wizard, i))) << kind.name << " " << bad;
            }
            // For 3e38 only finite numbers are demanded. Whether triangles are left is up to the
            // kind.
            if (!std::isfinite(bad))
            {
                EXPECT_EQ(TriangleCount(ModelOf(*wizard, 0)), 0u) << kind.name;
            }
        }
    }
}

// A kind of one part in a fixed colour of four different bytes, so that a swapped byte order shows.
class FixedColourPiece : public Wizard
{
public:
    // Flags of 0x2 make a part that takes no material, so its fixed colour, smoothness and
    // metallic value are what gets drawn. The two shading values differ, so a swap of them shows
    // as well.
    explicit FixedColourPiece(Document* document) : Wizard(document, 0x7F0000, BoxKind)
    {
        Shell.Set(new WizardPart(document, 0x7F0001, 0x2, Core::Types::Color(10, 20, 30, 40), 0.7f, 0.5f), false);
        AddPart(Shell.Get());
    }
    void Build() override {}
    DocumentNodeProperty<WizardPart> Shell{this, 0x7F0001};

protected:
    Wizard* MakeEmpty(Document* document) const override { return new FixedColourPiece(document); }
};

// What the renderer draws of a set piece: every part in order, with its identifier, flags, colour bytes (blue,
// green, red, alpha), shading values, material property and body; nothing past the last part.
TEST(WizardTest, TheRendererReadsEveryPartInOrderAsABodyPart)
{
    auto project = Project::Create(nullptr);
    std::vector<std::unique_ptr<Wizard>> pieces;
    for (const KindRow& kind : Kinds)
        pieces.emplace_back(kind.make(project.get()));
    // Added last, because the checks at the end find it with back().
    pieces.emplace_back(new FixedColourPiece(project.get()));
    for (const auto& piece : pieces)
    {
        SCOPED_TRACE(piece->GetTypeId());
        // Everything below is read through the interface the renderer uses and compared with the
        // part itself.
        const BodyPartSource& source = *piece;
        ASSERT_EQ(source.GetBodyPartCount(), piece->GetParts().size());
        // Without this, a piece that reported no parts would pass, as the loop below would never
        // run.
        ASSERT_GT(source.GetBodyPartCount(), 0u);
        for (std::uint32_t i = 0; i < source.GetBodyPartCount(); ++i)
        {
            WizardPart* part = piece->GetParts()[i];
            BodyPartSource::Part read;
            ASSERT_TRUE(source.GetBodyPart(i, read));
            EXPECT_EQ(read.kind, part->GetPartIdentifier());
            EXPECT_EQ(read.flags, std::uint32_t(part->GetFlags()));
            EXPECT_EQ((read.flags & BodyPartSource::HasMaterialFlag) != 0, part->IsMaterialAssignable());
            EXPECT_EQ((read.flags & BodyPartSource::MappingBoxFlag) != 0, part->IsMappingAdjustable());
            const Core::Types::Color colour = part->GetFixedColor();
            // The bytes are in the order blue, green, red, alpha and not in that of the Color
            // constructor.
            EXPECT_EQ(read.color[0], colour.blue);
            EXPECT_EQ(read.color[1], colour.green);
            EXPECT_EQ(read.color[2], colour.red);
            EXPECT_EQ(read.color[3], colour.alpha);
            EXPECT_FLOAT_EQ(read.smoothness, part->GetFixedSmoothness());
            EXPECT_FLOAT_EQ(read.metallic, part->GetFixedMetallic());
            // The address of the part's own property and not a copy, so what was read must not
            // outlive the piece.
            EXPECT_EQ(read.material, &part->Material);
            // Build was never called on these pieces, so the body object exists from the start and
            // only its model is missing.
            ASSERT_NE(read.body, nullptr);
            EXPECT_EQ(read.body, part->GetBody());
        }
        BodyPartSource::Part past;
        EXPECT_FALSE(source.GetBodyPart(source.GetBodyPartCount(), past));
        // The largest index checks that the bounds test does not wrap around, as one written with
        // index + 1 would.
        EXPECT_FALSE(source.GetBodyPart(~0u, past));
        BodyPartSource::PanelScreen screen;
        EXPECT_FALSE(source.GetPanelScreen(screen)) << "no LED panel";
    }
    // The fixed-colour piece's bytes and values, spelled out.
    BodyPartSource::Part shell;
    // Literal numbers this time. The loop above compares with the part's own getters and would
    // miss a mistake made on both sides.
    ASSERT_TRUE(static_cast<const BodyPartSource&>(*pieces.back()).GetBodyPart(0, shell));
    EXPECT_EQ(shell.kind, 0x7F0001);
    EXPECT_EQ(shell.flags, 0x2u) << "takes no material: drawn in its colour";
    // Color(10, 20, 30, 40) is red 10, green 20, blue 30 and alpha 40, so the bytes read 30, 20,
    // 10, 40.
    EXPECT_EQ(shell.color[0], 30);
    EXPECT_EQ(shell.color[1], 20);
    EXPECT_EQ(shell.color[2], 10);
    EXPECT_EQ(shell.color[3], 40);
    EXPECT_FLOAT_EQ(shell.smoothness, 0.7f);
    EXPECT_FLOAT_EQ(shell.metallic, 0.5f);
}

} // namespace
