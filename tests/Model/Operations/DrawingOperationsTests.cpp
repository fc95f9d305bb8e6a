#include "Model/Base/Body.h"
#include "Model/Base/BodyModelBuilder.h"
#include "Model/Base/BodyModelStore.h"
#include "Model/Base/Document.h"
#include "Model/Base/DocumentUndo.h"
#include "Model/Base/Static.h"
#include "Model/Base/BodyModelTesting.h"
#include "Model/Operations/DrawingOperations.h"
#include "OperationsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace OperationsTesting;
using Core::Types::Ref;
using Model::Operations::ConvertLinesToPipesOperation;
using Model::Operations::EdgeRefineOperation;

// A flat square of two triangles (0,0,0)-(1,0,0)-(1,1,0) and (1,1,0)-(0,1,0)-(0,0,0), every edge shown, and the
// lines given.
TestFiles::BodyModelContent Square(std::vector<TestFiles::Bytes> lines = {})
{
    const std::array<TestFiles::Point2, 3> uv{{{0, 0}, {0, 0}, {0, 0}}};
    return {{BodyModelTesting::Triangle({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, uv, 7),
             BodyModelTesting::Triangle({{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}}, uv, 7)},
            std::move(lines)};
}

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
        drawing->Body.Get()->BodyModel.Set(
            StoredBodyModel::Obtain(static_cast<std::int32_t>(model->GetContentHash()), model,
                                    &project.GetBodyModelStore()),
            false);
        return drawing;
    }
};

const StoredBodyModel* HandleOf(const Static& drawing)
{
    return drawing.Body.Get()->BodyModel.Get().Get();
}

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
    EXPECT_EQ(HandleOf(*square)->GetStore(), &venue.project.GetBodyModelStore());
    EXPECT_EQ(FlagsOf(*untouched), std::vector<bool>(6, true)) << "not selected";
    EXPECT_EQ(bare->GetModel(), nullptr);

    undo.Undo();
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
        Model::Base::Document::ChangeScope outer(&venue.project);
        venue.project.ProjectName.Set(Core::Types::String(u"Hall"), true);
        EdgeRefineOperation(venue.project).Run();
    }
    EXPECT_EQ(undo.GetUndoGroupCount(), groups + 1);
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
    float nearest = INFINITY, farthest = 0.0f;
    bool between = true;
};
Spread AroundLine(const std::vector<Vector3f>& points, const Vector3f& a, const Vector3f& b)
{
    Spread spread;
    const Vector3f axis = b - a;
    const float length = axis.Length();
    for (const Vector3f& p : points)
    {
        const float along = (p - a).Dot(axis) / length;
        const Vector3f foot = a + axis * (along / length);
        const float distance = (p - foot).Length();
        spread.nearest = std::min(spread.nearest, distance);
        spread.farthest = std::max(spread.farthest, distance);
        spread.between = spread.between && along > -1e-4f && along < length + 1e-4f;
    }
    return spread;
}

TEST(ConvertLinesToPipesTest, EveryLineBecomesAnOpenTubeFiveCentimetresAcross)
{
    const TestFiles::Point3 start{0, 0, 0}, end{4, 0, 3}, dot{2, 2, 2};
    const std::uint64_t tube = BodyModelBuilder::CountPipeTriangles(8, 0.0f, true, true, true);
    struct Row
    {
        const char* what;
        float unit;
        bool converted;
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
            EXPECT_EQ(HandleOf(*drawing), before);
            continue;
        }
        const BodyModel* model = drawing->GetModel();
        EXPECT_EQ(model->GetLines().Count(), 0u);
        ASSERT_EQ(model->TriangleCount(), 2u + tube);
        std::vector<Vector3f> ring;
        for (std::uint32_t i = 3 * 2; i < model->GetPositions().Count(); ++i)
            ring.push_back(model->GetPositions()[i]);
        const Spread spread = AroundLine(ring, BodyModelTesting::V(start), BodyModelTesting::V(end));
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

} // namespace
