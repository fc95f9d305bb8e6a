/*
 * Runs the operations that change drawings and checks the outcome, the objects that must stay as
 * they were, and the undo. The mesh tests refine edges or turn lines into tubes, which gives the
 * body another stored model, so they compare model handles before and after. The mapping tests
 * change the material's placement on a drawing or reset a plot adjustment. An operation with a Run
 * method makes its own undo group, while one passed to Project::Accept needs a ChangeScope around
 * it if it changes anything.
 */
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentUndo.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/BodyModelTesting.h"
#include "Model/Operations/DrawingOperations.h"
#include "Model/Operations/ExtentOperations.h"
#include "Model/Operations/GeometricOperations.h"
#include "OperationsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using namespace OperationsTesting;
using Core::Types::Ref;
using Model::Operations::ConvertLinesToPipesOperation;
using Model::Operations::EdgeRefineOperation;
using Model::Operations::GetExtentOperation;
using Model::Operations::GetMaterialMappingExtentOperation;
using Model::Operations::ResetMaterialMappingTransformationOperation;
using Model::Operations::ResetTransformationOperation;
using Model::Operations::SetMaterialMappingTransformationOperation;
using Model::Operations::TransformMaterialMappingOperation;

// A flat square of two triangles (0,0,0)-(1,0,0)-(1,1,0) and (1,1,0)-(0,1,0)-(0,0,0), every edge shown, and the
// lines given.
TestFiles::BodyModelContent Square(std::vector<TestFiles::Bytes> lines = {})
{
    const std::array<TestFiles::Point2, 3> uv{{{0, 0}, {0, 0}, {0, 0}}};
    // The triangles share no vertices, so the mesh has six positions and six edge flags. The
    // diagonal is there twice, once from (1,1,0) to (0,0,0) and once the other way round.
    return {{BodyModelTesting::Triangle({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, uv, 7),
             BodyModelTesting::Triangle({{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}}, uv, 7)},
            std::move(lines)};
}

// A venue whose objects are statics with real meshes, for operations that work on models rather
// than on boxes.
struct Drawings : Venue
{
    // A static with the content as its mesh (in the project's store) and the drawing unit.
    Static* AddDrawing(const TestFiles::BodyModelContent& content, float unit = 1.0f)
    {
        bool failed = false;
        Ref<BodyModel> model = BodyModelTesting::ReadTree(TestFiles::BodyModelTree(content), failed);
        EXPECT_FALSE(failed);
        EXPECT_NE(model, nullptr);
        Static* drawing = Place(Static::Create(&project));
        drawing->DrawingUnit.Set(unit, false);
        // The key is the hash of the content, so two drawings made from the same content ask the
        // store for the same key.
        drawing->Body.Get()->BodyModel.Set(
            StoredBodyModel::Obtain(static_cast<std::int32_t>(model->GetContentHash()), model,
                                    &project.GetBodyModelStore()),
            false);
        return drawing;
    }
};

// The stored model as a bare address, for comparing only. Equal addresses show that the very same
// model is in place, which equal content would not.
const StoredBodyModel* HandleOf(const Static& drawing)
{
    return drawing.Body.Get()->BodyModel.Get().Get();
}

// One flag for each triangle corner, in order: flag i belongs to the edge that starts at corner i.
// The flags are copied, so the result does not depend on the model staying in place.
std::vector<bool> FlagsOf(const Static& drawing)
{
    const auto& flags = drawing.GetModel()->GetEdgeFlags();
    return std::vector<bool>(flags.begin(), flags.end());
}

TEST(EdgeRefineTest, FlatJoinsAreHiddenTheOutlineShownLinesKept)
{
    Drawings venue;
    Static* square = venue.AddDrawing(Square({BodyModelTesting::Line0}));
    Static* untouched = venue.AddDrawing(Square());
    Static* bare = venue.Place(Static::Create(&venue.project)); // a body without a model
    // The static without a model is selected as well, so the run has to pass over it and still
    // refine the square.
    venue.Select({square, bare});
    const StoredBodyModel* before = HandleOf(*square);
    DocumentUndo& undo = venue.project.GetUndo();
    const std::size_t groups = undo.GetUndoGroupCount();

    EdgeRefineOperation(venue.project).Run();
    EXPECT_EQ(undo.GetUndoGroupCount(), groups + 1);
    // Corner 2 of each triangle starts the diagonal the two share.
    EXPECT_EQ(FlagsOf(*square), (std::vector<bool>{true, true, false, true, true, false}));
    ASSERT_EQ(square->GetModel()->GetLines().Count(), 1u) << "everything of the model is kept";
    EXPECT_EQ(square->GetModel()->TriangleCount(), 2u);
    // The refined model must be held by the project's own store, like the one it replaces.
    EXPECT_EQ(HandleOf(*square)->GetStore(), &venue.project.GetBodyModelStore());
    EXPECT_EQ(FlagsOf(*untouched), std::vector<bool>(6, true)) << "not selected";
    EXPECT_EQ(bare->GetModel(), nullptr);

    undo.Undo();
    // Undo puts back the earlier stored model itself, not a rebuilt copy of it.
    EXPECT_EQ(HandleOf(*square), before);
    EXPECT_EQ(FlagsOf(*square), std::vector<bool>(6, true));
    undo.Redo();
    EXPECT_EQ(FlagsOf(*square), (std::vector<bool>{true, true, false, true, true, false}));
}

TEST(EdgeRefineTest, StaticsRefinedAlikeShareOneModelAndARunJoinsAnOpenChange)
{
    Drawings venue;
    Static* a = venue.AddDrawing(Square());
    Static* b = venue.AddDrawing(Square());
    venue.Select({a, b});
    DocumentUndo& undo = venue.project.GetUndo();
    const std::size_t groups = undo.GetUndoGroupCount();
    {
        // Run is called while this change is open, so its edits go into the outer group. The group
        // is complete only when the scope ends, which is why the count is taken after the brace.
        Model::Base::Document::ChangeScope outer(&venue.project);
        venue.project.ProjectName.Set(Core::Types::String(u"Hall"), true);
        EdgeRefineOperation(venue.project).Run();
    }
    EXPECT_EQ(undo.GetUndoGroupCount(), groups + 1);
    // Both squares had equal content and were refined alike, so they must end up with one model
    // object, not two equal ones.
    EXPECT_EQ(a->GetModel(), b->GetModel());
    undo.Undo();
    EXPECT_EQ(FlagsOf(*a), std::vector<bool>(6, true));
    EXPECT_EQ(FlagsOf(*b), std::vector<bool>(6, true));
    EXPECT_TRUE(venue.project.ProjectName.Get() == Core::Types::String(u""));
}

// The largest and the smallest distance of the points from the line through a and b, and whether every point's
// foot lies between them.
struct Spread
{
    // These start values give way to the first point measured. With no points at all nearest stays
    // infinite, so a comparison with a radius fails instead of passing unnoticed.
    float nearest = INFINITY, farthest = 0.0f;
    bool between = true;
};
// Drops a perpendicular from each point onto the line. The two ends must differ, because the
// length is a divisor. For the line (0,0,0)-(4,0,3) of length 5 and the point (4,1,3), along is 25
// / 5 = 5, the foot is (4,0,3) and the distance is 1.
Spread AroundLine(const std::vector<Vector3f>& points, const Vector3f& a, const Vector3f& b)
{
    Spread spread;
    const Vector3f axis = b - a;
    const float length = axis.Length();
    for (const Vector3f& p : points)
    {
        const float along = (p - a).Dot(axis) / length;
        // The axis is not a unit vector, so along is divided by the length once more to get a
        // fraction of it.
        const Vector3f foot = a + axis * (along / length);
        const float distance = (p - foot).Length();
        spread.nearest = std::min(spread.nearest, distance);
        spread.farthest = std::max(spread.farthest, distance);
        // The margin is for the tube's end rings, which lie exactly at 0 and at the full length
        // and may be rounded to just outside.
        spread.between = spread.between && along > -1e-4f && along < length + 1e-4f;
    }
    return spread;
}

TEST(ConvertLinesToPipesTest, EveryLineBecomesAnOpenTubeFiveCentimetresAcross)
{
    const TestFiles::Point3 start{0, 0, 0}, end{4, 0, 3}, dot{2, 2, 2};
    // Asked of the builder rather than written as a number, so the test follows the builder's own
    // division of a pipe.
    const std::uint64_t tube = BodyModelBuilder::CountPipeTriangles(8, 0.0f, true, true, true);
    struct Row
    {
        const char* what;
        float unit;
        bool converted;
        // Five centimetres divided by the unit: 0.05 / 0.001 = 50 for millimetres. Zero, negative
        // and NaN units give no usable size, and those drawings must be left alone.
        float diameter; // in drawing units
    };
    const Row rows[] = {
        {"metres", 1.0f, true, 0.05f},
        {"millimetres", 0.001f, true, 50.0f},
        {"a drawing unit of 0", 0.0f, false, 0.0f},
        {"a negative drawing unit", -1.0f, false, 0.0f},
        {"no number", NAN, false, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Drawings venue;
        // A line with length and one of none, which gives no tube.
        Static* drawing = venue.AddDrawing(
            Square({TestFiles::LineRecord(start, end, 255, 0, 0, 255), TestFiles::LineRecord(dot, dot, 0, 0, 0, 255)}),
            row.unit);
        Static* other = venue.AddDrawing(Square({BodyModelTesting::Line0}));
        venue.Select({drawing});
        const StoredBodyModel* before = HandleOf(*drawing);
        const std::size_t groups = venue.project.GetUndo().GetUndoGroupCount();

        ConvertLinesToPipesOperation(venue.project).Run();
        EXPECT_EQ(other->GetModel()->GetLines().Count(), 1u) << "not selected";
        if (!row.converted)
        {
            // The handle is unchanged, so the model was not even replaced by an equal one.
            EXPECT_EQ(HandleOf(*drawing), before);
            continue;
        }
        const BodyModel* model = drawing->GetModel();
        EXPECT_EQ(model->GetLines().Count(), 0u);
        // The square's two triangles and a single tube. The line without length adds no triangles,
        // yet it is removed with the other, as the line count of 0 shows.
        ASSERT_EQ(model->TriangleCount(), 2u + tube);
        std::vector<Vector3f> ring;
        // The first six positions are the square's corners. The tube's corners come after them.
        for (std::uint32_t i = 3 * 2; i < model->GetPositions().Count(); ++i)
            ring.push_back(model->GetPositions()[i]);
        const Spread spread = AroundLine(ring, BodyModelTesting::V(start), BodyModelTesting::V(end));
        // Nearest and farthest both equal the radius, so every corner lies on the tube's surface.
        // A cap with a point on the axis would bring nearest down to 0. The tolerance grows with
        // the diameter, so it is equally strict in either unit.
        EXPECT_NEAR(spread.nearest, row.diameter / 2, row.diameter * 1e-3f);
        EXPECT_NEAR(spread.farthest, row.diameter / 2, row.diameter * 1e-3f);
        EXPECT_TRUE(spread.between);
        EXPECT_FLOAT_EQ(drawing->Body.Get()->Scale.Get(), row.unit) << "the body keeps the drawing's scale";

        EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), groups + 1);
        venue.project.GetUndo().Undo();
        EXPECT_EQ(HandleOf(*drawing), before);
        EXPECT_EQ(drawing->GetModel()->GetLines().Count(), 2u);
    }
}

// Compares with a tolerance, since products and inverses of matrices round, and names the element
// that differs.
void ExpectMatrix(const Matrix4f& actual, const Matrix4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

TEST(MaterialMappingOperationsTest, EachChangesTheMappingsOfWhatPassesItsFilterInOneGroup)
{
    const Matrix4f start = Matrix4f::Translation(0, 0, 9);
    struct Row
    {
        const char* what;
        // A function, because the operations start differently: one opens its change through Run,
        // the others are visitors for which the caller opens it.
        std::function<void(Project&)> run;
        Matrix4f expected; // the selected drawing's mapping
    };
    const Row rows[] = {
        {"moved with the drawing's placement taken out",
         [](Project& project) {
             // The drawing's move of 5 along x must not show up in the mapping. What is left is
             // the given move of 1 on top of the start, so (1, 0, 9).
             TransformMaterialMappingOperation(project, ProjectVisitor::FilterSelected, Matrix4f::Translation(1, 0, 0),
                                               true)
                 .Run();
         },
         Matrix4f::Translation(1, 0, 0) * start},
        {"set in the world",
         [](Project& project) {
             // The mapping is given in world terms but kept relative to the drawing, which stands
             // at x = 5: 7 - 5 = 2. The old z of 9 is replaced, not added to.
             SetMaterialMappingTransformationOperation set(ProjectVisitor::FilterSelected,
                                                           Matrix4f::Translation(7, 0, 0));
             Document::ChangeScope change(&project);
             project.Accept(set, true);
         },
         Matrix4f::Translation(2, 0, 0)},
        {"reset to the material's size at the box corner",
         [](Project& project) {
             // The square's box starts at the origin, so no move remains, only the material's
             // width of 2 and height of 4 as scale.
             ResetMaterialMappingTransformationOperation reset(ProjectVisitor::FilterSelected);
             Document::ChangeScope change(&project);
             project.Accept(reset, true);
         },
         Matrix4f::Scale(2, 4, 1)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Drawings venue;
        Static* picked = venue.AddDrawing(Square());
        Static* other = venue.AddDrawing(Square());
        Static* plain = venue.AddDrawing(Square()); // selected, without a material
        for (Static* drawing : {picked, other})
        {
            auto* material = new Model::Base::Material(&venue.project);
            material->Width.Set(2.0f, false);
            material->Height.Set(4.0f, false);
            drawing->Material.SetMaterial(material, false);
            drawing->Material.MappingTransformation.Set(start, false);
            *drawing->Transformation.GetValuePointer() = Matrix4f::Translation(5, 0, 0);
        }
        // Selecting the drawing without a material checks that it is passed over and is not given
        // one.
        venue.Select({picked, plain});
        DocumentUndo& undo = venue.project.GetUndo();
        const std::size_t groups = undo.GetUndoGroupCount();

        row.run(venue.project);
        ExpectMatrix(picked->Material.MappingTransformation.Get(), row.expected);
        ExpectMatrix(other->Material.MappingTransformation.Get(), start);
        EXPECT_EQ(plain->Material.GetMaterial(), nullptr);
        EXPECT_EQ(undo.GetUndoGroupCount(), groups + 1);
        undo.Undo();
        ExpectMatrix(picked->Material.MappingTransformation.Get(), start);
    }
}

TEST(MaterialMappingOperationsTest, TheMappingExtentJoinsTheSelectedDrawingsAndTheResetClearsTheirPlotAdjustments)
{
    Drawings venue;
    Static* picked = venue.AddDrawing(Square());
    Static* other = venue.AddDrawing(Square());
    for (Static* drawing : {picked, other})
    {
        drawing->Material.SetMaterial(new Model::Base::Material(&venue.project), false);
        drawing->Material.MappingTransformation.Set(Matrix4f::Translation(0, 0, 9), false);
        // Both drawings get the same adjustment, so a difference afterwards can only come from the
        // filter.
        drawing->PlotTopTransformation.Set(Matrix4f::Translation(0, 3, 0), false);
    }
    *other->Transformation.GetValuePointer() = Matrix4f::Translation(50, 0, 0);
    venue.Select({picked});

    GetMaterialMappingExtentOperation mapping(ProjectVisitor::FilterSelected, GetExtentOperation::ViewArguments{});
    // Only measures, so no change is opened for it, unlike the reset below.
    venue.project.Accept(mapping, true);
    ASSERT_TRUE(mapping.extent.Valid);
    // The unit square moved by the mapping's z of 9. Had the other drawing been counted, its place
    // at x = 50 would have widened the box.
    ExpectNear(mapping.extent.Min, {0, 0, 9});
    ExpectNear(mapping.extent.Max, {1, 1, 9});

    ResetTransformationOperation reset(ProjectVisitor::FilterSelected, Object::TargetPlotTop);
    {
        // The scope must close before Undo, so that the reset is a finished group by then.
        Document::ChangeScope change(&venue.project);
        venue.project.Accept(reset, true);
    }
    ExpectMatrix(picked->PlotTopTransformation.Get(), Matrix4f::Identity);
    ExpectMatrix(other->PlotTopTransformation.Get(), Matrix4f::Translation(0, 3, 0));
    venue.project.GetUndo().Undo();
    ExpectMatrix(picked->PlotTopTransformation.Get(), Matrix4f::Translation(0, 3, 0));
}

} // namespace
