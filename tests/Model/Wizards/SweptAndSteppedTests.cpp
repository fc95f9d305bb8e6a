// The swept and stepped set pieces (arch, curtain, cylinder, cylinder hull, sphere hull, stage deck, staircase):
// meshes worked out from their parameters at the edges of their ranges, segment counts from hostile values, the
// values that rebuild and the one that does not, copies and sharing.

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Project/Project.h"
#include "Model/Wizards/Segments.h"
#include "WizardTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace WizardTesting;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

template <typename K> std::unique_ptr<K> Built(Project* project, const std::function<void(K&)>& change = {})
{
    auto wizard = std::make_unique<K>(project);
    if (change)
        change(*wizard);
    wizard->Build();
    return wizard;
}

std::uint32_t Triangles(const Wizard& wizard, std::size_t part = 0)
{
    return TriangleCount(ModelOf(wizard, part));
}

std::int32_t KeyOf(const Wizard& wizard, std::size_t part = 0)
{
    const auto& handle = wizard.GetParts()[part]->GetBody()->BodyModel.Get();
    return handle ? handle->GetHash() : 0;
}

bool HasPoint(const BodyModel* model, const Vector3f& point, float tolerance = 1e-5f)
{
    for (std::uint32_t i = 0; model && i < model->GetPositions().Count(); ++i)
        if ((model->GetPositions()[i] - point).Length() <= tolerance)
            return true;
    return false;
}

// Triangles whose three corner normals are all near the direction (either way).
std::uint32_t FacingAlong(const BodyModel* model, const Vector3f& direction)
{
    std::uint32_t count = 0;
    for (std::uint32_t t = 0; model && t < model->GetNormals().Count() / 3; ++t)
    {
        bool all = true;
        for (std::uint32_t k = 0; k < 3; ++k)
            all = all && std::fabs(std::fabs(model->GetNormals()[3 * t + k].Dot(direction)) - 1.0f) < 1e-4f;
        count += all ? 1 : 0;
    }
    return count;
}

std::uint32_t VisibleEdges(const BodyModel* model)
{
    std::uint32_t count = 0;
    for (bool flag : model->GetEdgeFlags())
        count += flag ? 1 : 0;
    return count;
}

TEST(SegmentsTest, CountsFromStoredValuesAreBounded)
{
    struct Row
    {
        float quotient;
        std::uint32_t segments;
    };
    for (const Row& row :
         {Row{10.5f, 10}, Row{1.0f, 1}, Row{0.99f, 0}, Row{-3.0f, 0}, Row{NAN, 0}, Row{INFINITY, 0}, Row{-INFINITY, 0},
          Row{4095.9f, 4095}, Row{4096.0f, 4096}, Row{1e9f, 4096}, Row{3e38f, 4096}})
        EXPECT_EQ(Model::Wizards::Segments::Of(row.quotient), row.segments) << row.quotient;
    for (const std::int32_t count : {0, -1, -2147483647 - 1})
        EXPECT_EQ(Model::Wizards::Segments::Of(count), 0u) << count;
    EXPECT_EQ(Model::Wizards::Segments::Of(std::int32_t(15)), 15u);
    EXPECT_EQ(Model::Wizards::Segments::Of(std::int32_t(1000000000)), 4096u);
}

TEST(ArchTest, TheCurveHasAngleOverNineSegmentsAndEndsAtTheCrown)
{
    struct Row
    {
        float angle;
        std::uint32_t segments;
    };
    for (const Row& row :
         {Row{90, 10}, Row{45, 5}, Row{4.4f, 0}, Row{4.5f, 1}, Row{-90, 0}, Row{NAN, 0}, Row{1e9f, 4096}})
        EXPECT_EQ(Arch::CurveSegments(row.angle), row.segments) << row.angle;

    auto project = Project::Create(nullptr);
    for (const float angle : {90.0f, 45.0f})
    {
        auto arch = Built<Arch>(project.get(), [&](Arch& a) { a.ArchAngle.Set(angle, false); });
        const BodyModel* model = ModelOf(*arch, 0);
        EXPECT_EQ(Triangles(*arch), 12u + 6u * Arch::CurveSegments(angle)) << angle;
        // The springing point and the crown on both faces, whatever the angle.
        for (const float z : {0.5f, -0.5f})
        {
            EXPECT_TRUE(HasPoint(model, {-3, 0, z})) << angle;
            EXPECT_TRUE(HasPoint(model, {0, 5, z}, 1e-4f)) << angle;
        }
        EXPECT_TRUE(AllFinite(model));
    }
    // Below 4.5 degrees only the six flat faces.
    auto flat = Built<Arch>(project.get(), [](Arch& a) { a.ArchAngle.Set(4.4f, false); });
    EXPECT_EQ(Triangles(*flat), 12u);
    const Extent box = BoundsOf(ModelOf(*flat, 0));
    EXPECT_FLOAT_EQ(box.Min.x, -3.5f);
    EXPECT_FLOAT_EQ(box.Max.y, 5.5f);
}

TEST(ArchTest, TheSoffitRunsItsTextureAlongTheCurveWithTheCurveNormals)
{
    auto project = Project::Create(nullptr);
    auto arch = Built<Arch>(project.get());
    const BodyModel* model = ModelOf(*arch, 0);
    // Six quads first, then per segment two soffit triangles and two quads of infill.
    const std::uint32_t first = 12 * 3;
    // The first soffit triangle: (x1, y1, D/2), (x1, y1, -D/2), (x0, y0, -D/2); corner 2 at the springing point
    // faces -x.
    EXPECT_NEAR((model->GetPositions()[first + 2] - Vector3f(-3, 0, -0.5f)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((model->GetNormals()[first + 2] - Vector3f(-1, 0, 0)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(model->GetTextureCoordinates()[first + 2].x, 1.0f, 1e-6f) << "the depth across";
    EXPECT_EQ(model->GetTextureCoordinates()[first + 2].y, 0.0f);
    // The last segment ends at the crown, facing up, its texture at the length of the curve: a little short of
    // the quarter ellipse of 3 by 5 (6.3817).
    const std::uint32_t last = first + 9 * 6 * 3;
    EXPECT_NEAR((model->GetPositions()[last] - Vector3f(0, 5, 0.5f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(model->GetNormals()[last].y, 1.0f, 1e-6f);
    const float length = model->GetTextureCoordinates()[last].y;
    EXPECT_GT(length, 6.33f);
    EXPECT_LT(length, 6.3817f);
}

TEST(CurtainTest, ColumnsComeFromWidthOverWavelength)
{
    struct Row
    {
        float width, waveLength;
        std::uint32_t columns;
    };
    const Row rows[] = {
        {4, 0.3f, 133}, {0, 0.3f, 0},  {-1, 0.3f, 0}, {1, 20, 0},        {1, 10, 1},
        {1, 0, 0},      {1, -0.3f, 0}, {1, NAN, 0},   {1, 1e-30f, 4096}, {INFINITY, 1, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Curtain::ColumnCount(row.width, row.waveLength), row.columns) << row.width << " " << row.waveLength;
    auto project = Project::Create(nullptr);
    for (const Row& row : rows)
    {
        auto curtain = Built<Curtain>(project.get(), [&](Curtain& c) {
            c.Width.Set(row.width, false);
            c.WaveLength.Set(row.waveLength, false);
        });
        EXPECT_EQ(Triangles(*curtain), 2 * row.columns) << row.width << " " << row.waveLength;
        EXPECT_TRUE(AllFinite(ModelOf(*curtain, 0)));
    }
}

TEST(CurtainTest, TheFoldsAreSmoothAndOnlyTheOutlineIsDrawn)
{
    auto project = Project::Create(nullptr);
    auto curtain = Built<Curtain>(project.get());
    const BodyModel* model = ModelOf(*curtain, 0);
    ASSERT_EQ(Triangles(*curtain), 266u);
    // Top, bottom and the two borders: each column's top and bottom edge, and one edge at either end.
    EXPECT_EQ(VisibleEdges(model), 133u * 2 + 2);
    for (std::uint32_t i = 0; i + 1 < 133; ++i)
    {
        // Segment i's corner 1 (top at x(i+1)) and segment i+1's corner 0 (top at the same column) share one
        // normal, which has no height and length 1.
        const Vector3f here = model->GetNormals()[6 * i + 1], next = model->GetNormals()[6 * (i + 1)];
        ASSERT_NEAR((here - next).Length(), 0.0f, 1e-6f) << i;
        EXPECT_EQ(here.y, 0.0f);
        EXPECT_NEAR(here.Length(), 1.0f, 1e-6f);
    }
    // The texture runs up the sheet only.
    for (std::uint32_t k = 0; k < model->GetPositions().Count(); ++k)
    {
        EXPECT_EQ(model->GetTextureCoordinates()[k].x, 0.0f);
        EXPECT_FLOAT_EQ(model->GetTextureCoordinates()[k].y, model->GetPositions()[k].y + 1.25f);
    }
}

TEST(CylinderTest, SectionsConesAndCuts)
{
    auto project = Project::Create(nullptr);
    for (const std::int32_t sections : {0, -4})
        EXPECT_EQ(Triangles(*Built<Cylinder>(project.get(), [&](Cylinder& c) { c.Sections.Set(sections, false); })),
                  0u);
    EXPECT_EQ(Triangles(*Built<Cylinder>(project.get(), [](Cylinder& c) { c.Sections.Set(1000000000, false); })),
              4096u * 4);

    // A cone: the top ring closes in on the apex.
    auto cone = Built<Cylinder>(project.get(), [](Cylinder& c) { c.EndDiameter.Set(0, false); });
    const BodyModel* model = ModelOf(*cone, 0);
    for (std::uint32_t k = 0; k < model->GetPositions().Count(); ++k)
    {
        if (model->GetPositions()[k].y > 0.999f)
        {
            EXPECT_NEAR(std::hypot(model->GetPositions()[k].x, model->GetPositions()[k].z), 0.0f, 1e-6f);
        }
    }
    EXPECT_TRUE(AllFinite(model));

    // A quarter cut away: four more triangles close it with walls from the axis, and one quadrant holds no corner
    // away from the axis.
    auto cut = Built<Cylinder>(project.get(), [](Cylinder& c) { c.CutAway.Set(0.25f, false); });
    model = ModelOf(*cut, 0);
    EXPECT_EQ(Triangles(*cut), 44u);
    EXPECT_TRUE(HasPoint(model, {0, -1, 0}) && HasPoint(model, {0, 1, 0}));
    int emptyQuadrants = 0;
    for (const auto& [sx, sz] : {std::pair{1, 1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{-1, -1}})
    {
        bool any = false;
        for (std::uint32_t k = 0; k < model->GetPositions().Count(); ++k)
        {
            const Vector3f& p = model->GetPositions()[k];
            any = any || (p.x * float(sx) > 0.05f && p.z * float(sz) > 0.05f);
        }
        emptyQuadrants += any ? 0 : 1;
    }
    EXPECT_EQ(emptyQuadrants, 1);
}

TEST(CylinderHullTest, SectionsThicknessAndAFullTurn)
{
    auto project = Project::Create(nullptr);
    struct Row
    {
        std::int32_t sections;
        std::uint32_t triangles;
    };
    for (const Row& row : {Row{1, 12}, Row{0, 0}, Row{-3, 0}, Row{1000000000, 4096 * 8 + 4}})
        EXPECT_EQ(Triangles(*Built<CylinderHull>(project.get(),
                                                 [&](CylinderHull& h) { h.Sections.Set(row.sections, false); })),
                  row.triangles)
            << row.sections;

    // A wall that widens from 0.5 to 1 about its centre line: the end cap stands from radius 1.5 to 2.5.
    auto widening = Built<CylinderHull>(project.get(), [](CylinderHull& h) { h.EndThickness.Set(1.0f, false); });
    const BodyModel* model = ModelOf(*widening, 0);
    EXPECT_TRUE(HasPoint(model, {0, 2, 2.5f}, 1e-5f));
    EXPECT_TRUE(HasPoint(model, {0, 0, 1.5f}, 1e-5f));
    EXPECT_TRUE(HasPoint(model, {2.25f, 0, 0}) && HasPoint(model, {1.75f, 2, 0}));

    // Thicker than the diameter: the inner face passes through the axis.
    auto thick = Built<CylinderHull>(project.get(), [](CylinderHull& h) { h.StartThickness.Set(5.0f, false); });
    EXPECT_TRUE(HasPoint(ModelOf(*thick, 0), {-0.5f, 0, 0}));
    EXPECT_TRUE(AllFinite(ModelOf(*thick, 0)));

    // A full turn still has both caps, at the same place.
    auto ring = Built<CylinderHull>(project.get(), [](CylinderHull& h) { h.Rotation.Set(360.0f, false); });
    EXPECT_EQ(Triangles(*ring), 84u);
    model = ModelOf(*ring, 0);
    // The start cap follows the first segment's eight triangles; the end cap is the last two.
    const std::uint32_t startCap = 8 * 3, endCap = (84 - 2) * 3;
    for (std::uint32_t k = 0; k < 6; ++k)
    {
        float nearest = 1e9f;
        for (std::uint32_t j = 0; j < 6; ++j)
            nearest =
                std::min(nearest, (model->GetPositions()[endCap + k] - model->GetPositions()[startCap + j]).Length());
        EXPECT_LT(nearest, 1e-5f) << k;
    }
    EXPECT_NEAR(BoundsOf(model).Min.x, -2.25f, 1e-5f);
}

TEST(CylinderHullTest, TheSmoothFacesPointAwayFromTheAxis)
{
    auto project = Project::Create(nullptr);
    auto hull = Built<CylinderHull>(project.get());
    const BodyModel* model = ModelOf(*hull, 0);
    std::uint32_t smooth = 0;
    for (std::uint32_t t = 0; t < Triangles(*hull); ++t)
    {
        const Vector3f* n = &model->GetNormals()[3 * t];
        if ((n[0] - n[1]).Length() < 1e-7f && (n[1] - n[2]).Length() < 1e-7f)
            continue;
        ++smooth;
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const Vector3f& p = model->GetPositions()[3 * t + k];
            EXPECT_GT(n[k].x * p.x + n[k].z * p.z, 0.0f) << t;
            EXPECT_NEAR(n[k].y, 0.0f, 1e-7f);
        }
    }
    EXPECT_EQ(smooth, 40u) << "the inner and outer faces of ten segments";
}

TEST(SphereHullTest, TheBandAndTheSweepDecideRimsAndSides)
{
    struct Row
    {
        const char* what;
        float rotation, heightRotation, offset;
        std::int32_t rotationSections, heightSections;
        std::uint32_t triangles;
        Vector3f min, max;
    };
    const float c30 = std::cos(30 * 3.1415927f / 180), inner = 0.995f;
    const Row rows[] = {
        {"defaults", 90, 90, 0, 15, 15, 990, {-1, 0, 0}, {0, 1, 1}},
        // Twelve-degree polar steps miss the equator: 84 and 96 come nearest.
        {"to the bottom pole: no bottom rim", 90, 180, 0, 15, 15, 960, {-0.9945219f, -1, 0}, {0, 1, 0.9945219f}},
        {"200 from 30 is cut to 150: a top rim", 90, 200, 30, 15, 15, 990, {-1, -1, 0}, {0, c30, 1}},
        {"0.5 is raised to 1", 90, 0.5f, 0, 15, 15, 990, {-0.0174524f, 0.9998477f * inner, 0}, {0, 1, 0.0174524f}},
        // Azimuth steps of 24 degrees: 96 and 168 come nearest to 90 and 180.
        {"a full turn: no sides", 360, 90, 0, 15, 15, 930, {-0.9945219f, 0, -0.9781476f}, {0.9945219f, 1, 1}},
        // Fifteen steps of 48 degrees meet every multiple of 24 degrees.
        {"two turns: sides again", 720, 90, 0, 15, 15, 990, {-0.9945219f, 0, -0.9781476f}, {0.9945219f, 1, 1}},
        {"the other way", -90, 90, 0, 15, 15, 990, {0, 0, 0}, {1, 1, 1}},
        {"no azimuth segments", 90, 90, 0, 0, 15, 0, {}, {}},
        {"no polar segments: only the bottom rim, at the top", 90, 90, 0, 15, 0, 30, {0, inner, 0}, {0, 1, 0}},
        {"no polar segments from 30: both rims at 30", 90, 90, 30, 15, 0, 60, {-0.5f, c30 * inner, 0}, {0, c30, 0.5f}},
        {"a hostile azimuth count is held", 90, 90, 0, 1000000000, 1, 4096 * 6 + 4, {-1, 0, 0}, {0, 1, 1}},
    };
    auto project = Project::Create(nullptr);
    for (const Row& row : rows)
    {
        auto hull = Built<SphereHull>(project.get(), [&](SphereHull& h) {
            h.Rotation.Set(row.rotation, false);
            h.HeightRotation.Set(row.heightRotation, false);
            h.HeightRotationOffset.Set(row.offset, false);
            h.RotationSections.Set(row.rotationSections, false);
            h.HeightRotationSections.Set(row.heightSections, false);
        });
        const BodyModel* model = ModelOf(*hull, 0);
        ASSERT_NE(model, nullptr) << row.what;
        EXPECT_EQ(Triangles(*hull), row.triangles) << row.what;
        EXPECT_TRUE(AllFinite(model)) << row.what;
        if (row.triangles == 0)
            continue;
        const Extent box = BoundsOf(model);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR((&box.Min.x)[axis], (&row.min.x)[axis], 1e-4f) << row.what << " min " << axis;
            EXPECT_NEAR((&box.Max.x)[axis], (&row.max.x)[axis], 1e-4f) << row.what << " max " << axis;
        }
    }
}

TEST(SphereHullTest, SidesStandAtTheEndsOfTheSweep)
{
    auto project = Project::Create(nullptr);
    struct Row
    {
        float rotation;
        std::uint32_t facingX, facingZ;
    };
    // Azimuth 0 lies in the plane x = 0, azimuth 90 in z = 0; two turns end where they began.
    for (const Row& row : {Row{90, 30, 30}, Row{-90, 30, 30}, Row{720, 60, 0}, Row{360, 0, 0}})
    {
        auto hull = Built<SphereHull>(project.get(), [&](SphereHull& h) { h.Rotation.Set(row.rotation, false); });
        EXPECT_EQ(FacingAlong(ModelOf(*hull, 0), {1, 0, 0}), row.facingX) << row.rotation;
        EXPECT_EQ(FacingAlong(ModelOf(*hull, 0), {0, 0, 1}), row.facingZ) << row.rotation;
    }
    // Without polar segments the rims lie at the offset with their texture at 0.
    auto rims = Built<SphereHull>(project.get(), [](SphereHull& h) {
        h.HeightRotationSections.Set(0, false);
        h.HeightRotationOffset.Set(30, false);
    });
    for (const Vector2f& t : ModelOf(*rims, 0)->GetTextureCoordinates())
        EXPECT_EQ(t.y, 0.0f);
    // A hostile count in both directions stays within the cells a shell may have.
    const SphereHull::Grid grid = SphereHull::GridOf(1000000000, 1000000000);
    EXPECT_EQ(grid.azimuths, 4096u);
    EXPECT_EQ(grid.polars, SphereHull::MaximumCells / 4096);
    EXPECT_EQ(SphereHull::GridOf(10, 1000000000).polars, 4096u);
    EXPECT_EQ(SphereHull::GridOf(15, 15).polars, 15u);
}

TEST(SphereHullTest, AFarClosedShellAtTheMostSectionsSearchesOnlyAtItsBottomPole)
{
    // A shell a hundred kilometres across, closed to its bottom pole, of 4096 by 16 sections. Its bottom pole
    // is a ring of corners millimetres apart (the sine of a float pi is not 0), the only corners within the
    // tolerance of others, so only the sides there take the tolerant search: refined whole by it, such a shell
    // took longer than a fuzzed read may. Each ring between polar rows folds by 11.25 degrees and shows; the
    // meridians fold by less than the crease and show only where the face normal changes octant.
    auto project = Project::Create(nullptr);
    constexpr float Size = 1e5f;
    auto hull = Built<SphereHull>(project.get(), [](SphereHull& h) {
        h.Width.Set(Size, false);
        h.Height.Set(Size, false);
        h.Depth.Set(Size, false);
        h.Rotation.Set(360, false);
        h.HeightRotation.Set(180, false);
        h.RotationSections.Set(4096, false);
        h.HeightRotationSections.Set(16, false);
    });
    const BodyModel* model = ModelOf(*hull, 0);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(Triangles(*hull), 4096u * 16 * 4);
    EXPECT_TRUE(AllFinite(model));
    const Extent box = BoundsOf(model);
    EXPECT_NEAR(box.Min.y, -Size / 2, 1.0f);
    EXPECT_NEAR(box.Max.y, Size / 2, 1.0f);

    BodyModelBuilder builder(nullptr);
    for (std::uint32_t t = 0; t < Triangles(*hull); ++t)
    {
        BodyModel::TexturedPolygon polygon;
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            polygon.Positions[k] = model->GetPositions()[3 * t + k];
            polygon.Normals[k] = model->GetNormals()[3 * t + k];
        }
        polygon.EdgeBits = 7;
        builder.AddTriangle(polygon);
    }
    BodyModelBuilder::EdgeRefinement refinement;
    BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false, &refinement);
    const Core::Types::Ref<BodyModel> again = builder.Build();
    // Both triangles of each bottom cell of both surfaces: five of their six sides have an end at the pole.
    EXPECT_EQ(refinement.TolerantSearches, 2u * 4096 * 5);
    EXPECT_TRUE(std::equal(again->GetEdgeFlags().begin(), again->GetEdgeFlags().end(),
                           model->GetEdgeFlags().begin(), model->GetEdgeFlags().end()));

    // Away from the bottom pole every side on a ring between two polar rows shows; of the meridians' sides only
    // those where the normal changes octant (about azimuths 0, 90, 180 and 270) may.
    const auto ringOf = [&](const Vector3f& v) {
        const float polar = std::acos(std::clamp(v.y / (Size / 2), -1.0f, 1.0f)) * 180.0f / 3.1415927f;
        const float row = polar / 11.25f;
        return std::fabs(row - std::round(row)) < 0.01f ? int(std::round(row)) : -1;
    };
    std::uint32_t rings = 0, meridians = 0;
    for (std::uint32_t corner = 0; corner < again->GetEdgeFlags().Count(); ++corner)
    {
        if (!again->GetEdgeFlags()[corner])
            continue;
        const std::uint32_t next = corner % 3 == 2 ? corner - 2 : corner + 1;
        const int a = ringOf(model->GetPositions()[corner]), b = ringOf(model->GetPositions()[next]);
        if (a == 16 || b == 16)
            continue;
        if (a == b && a > 0)
            ++rings;
        else
            ++meridians;
    }
    EXPECT_EQ(rings, 2u * 15 * 4096);
    EXPECT_LE(meridians, 2u * 4 * 16);
}

TEST(StageDeckTest, TheLegsStandInsideTheCornersUnderTheSlab)
{
    auto project = Project::Create(nullptr);
    auto deck = Built<StageDeck>(project.get());
    const BodyModel* support = ModelOf(*deck, 1);
    // Each leg's bottom cap has its centre on the floor; the legs are open at the top.
    for (const auto& [x, z] :
         {std::pair{-0.96f, 0.46f}, std::pair{-0.96f, -0.46f}, std::pair{0.96f, -0.46f}, std::pair{0.96f, 0.46f}})
    {
        EXPECT_TRUE(HasPoint(support, {x, 0, z})) << x << " " << z;
        EXPECT_FALSE(HasPoint(support, {x, 0.99f, z})) << x << " " << z;
    }
    // The slab from 0.9 to 0.99 under the skin.
    std::uint32_t slab = 0;
    for (std::uint32_t k = 0; k < 36; ++k)
    {
        const float y = support->GetPositions()[k].y;
        slab += (std::fabs(y - 0.9f) < 1e-6f || std::fabs(y - 0.99f) < 1e-6f) ? 1 : 0;
    }
    EXPECT_EQ(slab, 36u);

    // A thin deck gets a slab of negative height; nothing fails.
    auto thin = Built<StageDeck>(project.get(), [](StageDeck& d) { d.DeckThickness.Set(0.005f, false); });
    EXPECT_EQ(Triangles(*thin, 1), 132u);
    EXPECT_TRUE(AllFinite(ModelOf(*thin, 1)));

    // Another shape has no geometry, but its empty bodies are stored under their keys.
    auto other = Built<StageDeck>(project.get(), [](StageDeck& d) { d.Shape.Set(StageDeck::DeckShape(1), false); });
    for (std::size_t part = 0; part < 2; ++part)
    {
        ASSERT_NE(ModelOf(*other, part), nullptr);
        EXPECT_EQ(Triangles(*other, part), 0u);
        EXPECT_GT(project->GetBodyModelStore().GetUseCount(KeyOf(*other, part)), 0);
        EXPECT_NE(KeyOf(*other, part), KeyOf(*deck, part));
    }
}

TEST(StageDeckTest, TheWeightNeitherRebuildsNorChangesTheKey)
{
    auto project = Project::Create(nullptr);
    auto* deck = new StageDeck(project.get());
    deck->Build();
    project->Objects.AddWithoutUndo(deck);
    const BodyModel* before = ModelOf(*deck, 0);
    const std::int32_t key = KeyOf(*deck, 1);
    const std::size_t steps = project->GetUndo().GetUndoStepCount();
    deck->Weight.Set(10.0f, true);
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), steps + 1);
    EXPECT_EQ(ModelOf(*deck, 0), before);
    EXPECT_EQ(KeyOf(*deck, 1), key);
    deck->TotalHeight.Set(2.0f, true);
    EXPECT_NEAR(BoundsOf(ModelOf(*deck, 0)).Max.y, 2.0f, 1e-6f);
    EXPECT_NEAR(BoundsOf(ModelOf(*deck, 1)).Max.y, 1.99f, 1e-6f);
}

TEST(StaircaseTest, StraightFlights)
{
    auto project = Project::Create(nullptr);
    auto open = Built<Staircase>(project.get(), [](Staircase& s) { s.Sides.Set(false, false); });
    EXPECT_EQ(Triangles(*open), 30u);
    const Extent treads = BoundsOf(ModelOf(*open, 0));
    EXPECT_NEAR(treads.Min.y, 0.2f, 1e-6f);
    EXPECT_NEAR(treads.Max.y, 3.0f, 1e-6f);
    EXPECT_EQ(static_cast<std::uint32_t>(KeyOf(*open)), 0x7A096352u);

    // Closed: per step an underside, a riser, two walls; one back at the far end.
    auto closed = Built<Staircase>(project.get());
    const BodyModel* model = ModelOf(*closed, 0);
    EXPECT_EQ(FacingAlong(model, {1, 0, 0}), 15u * 4) << "the walls";
    EXPECT_EQ(FacingAlong(model, {0, 0, 1}), 15u * 2 + 2) << "the risers and the back";
    EXPECT_EQ(FacingAlong(model, {0, 1, 0}), 15u * 4) << "treads and undersides";
    EXPECT_TRUE(HasPoint(model, {-1, 3, -2.5f}) && HasPoint(model, {1, 0, -2.5f}));
    // The first riser stands at the start from the floor to one step.
    EXPECT_TRUE(HasPoint(model, {-1, 0.2f, 2.5f}) && HasPoint(model, {1, 0, 2.5f}));

    // Widening from 2 to 4: each half grows by 1/15 per step.
    auto widening = Built<Staircase>(project.get(), [](Staircase& s) {
        s.EndWidth.Set(4.0f, false);
        s.Sides.Set(false, false);
    });
    model = ModelOf(*widening, 0);
    for (int k = 0; k <= 15; ++k)
        EXPECT_TRUE(HasPoint(model, {1.0f + float(k) / 15, 0.2f * float(std::max(k, 1)), 2.5f - float(k) / 3}, 1e-5f))
            << k;
    EXPECT_NEAR(BoundsOf(model).Max.x, 2.0f, 1e-6f);

    // No steps: an empty body that is still stored under its key.
    for (const std::int32_t sections : {0, -2})
    {
        auto none = Built<Staircase>(project.get(), [&](Staircase& s) { s.Sections.Set(sections, false); });
        EXPECT_EQ(Triangles(*none), 0u);
        EXPECT_GT(project->GetBodyModelStore().GetUseCount(KeyOf(*none)), 0);
    }
    EXPECT_EQ(Triangles(*Built<Staircase>(project.get(),
                                          [](Staircase& s) {
                                              s.Sections.Set(1000000000, false);
                                              s.Sides.Set(false, false);
                                          })),
              4096u * 2);
}

TEST(StaircaseTest, TurningFlightsFollowTheirCircles)
{
    auto project = Project::Create(nullptr);
    const auto turning = [](float length) {
        return [length](Staircase& s) {
            s.Rotation.Set(90.0f, false);
            s.Length.Set(length, false);
        };
    };
    auto flight = Built<Staircase>(project.get(), turning(5.0f));
    const BodyModel* model = ModelOf(*flight, 0);
    EXPECT_EQ(Triangles(*flight), 152u);
    for (std::uint32_t k = 0; k < model->GetPositions().Count(); ++k)
    {
        const Vector3f& p = model->GetPositions()[k];
        const float radius = std::hypot(p.x, p.z);
        EXPECT_TRUE(std::fabs(radius - 0.5f) < 1e-5f || std::fabs(radius - 2.5f) < 1e-5f) << k << " " << radius;
    }
    // Each step turns by 6 degrees.
    const float turn = 6 * 3.1415927f / 180;
    EXPECT_TRUE(HasPoint(model, {0.5f * std::cos(turn), 0.2f, 0.5f * std::sin(turn)}, 1e-6f));
    EXPECT_TRUE(HasPoint(model, {0, 3, 2.5f}, 1e-5f));
    // The length does not count.
    auto longer = Built<Staircase>(project.get(), turning(9.0f));
    ASSERT_EQ(Triangles(*longer), 152u);
    for (std::uint32_t k = 0; k < model->GetPositions().Count(); ++k)
        ASSERT_EQ(ModelOf(*longer, 0)->GetPositions()[k], model->GetPositions()[k]) << k;
}

// Every value of a kind whose values are not all floats changed in turn on an attached set piece.
TEST(MixedValuesTest, EveryParameterRebuildsAndTheCopyTakesEveryValue)
{
    auto project = Project::Create(nullptr);
    for (const KindRow& kind : Kinds)
    {
        Wizard* made = kind.make(project.get());
        auto* wizard = dynamic_cast<MixedWizard*>(made);
        if (!wizard)
        {
            delete made;
            continue;
        }
        wizard->Build();
        project->Objects.AddWithoutUndo(wizard);
        for (const MixedWizard::Value& value : wizard->GetValues())
        {
            const std::int32_t before = KeyOf(*wizard);
            const std::uint32_t word = value.get(value.property);
            std::uint32_t changed = word + 1;
            if (value.type == MixedWizard::Type::Float)
                changed = std::bit_cast<std::uint32_t>(std::bit_cast<float>(word) * 1.5f + 0.25f);
            else if (value.type == MixedWizard::Type::Flag)
                changed = word ? 0 : 1;
            value.put(value.property, changed, true);
            EXPECT_EQ(KeyOf(*wizard) != before, value.placing.rebuilds)
                << kind.name << " "
                << reinterpret_cast<const char*>(Core::Types::String(value.key).ToUtf8String().c_str());
        }
        std::unique_ptr<Selectable> copy(wizard->Clone(project.get()));
        auto* clone = dynamic_cast<MixedWizard*>(copy.get());
        ASSERT_NE(clone, nullptr) << kind.name;
        ASSERT_EQ(clone->GetValues().size(), wizard->GetValues().size());
        for (std::size_t i = 0; i < clone->GetValues().size(); ++i)
            EXPECT_EQ(clone->GetValues()[i].get(clone->GetValues()[i].property),
                      wizard->GetValues()[i].get(wizard->GetValues()[i].property))
                << kind.name << " " << i;
        EXPECT_EQ(ModelOf(*clone, 0), ModelOf(*wizard, 0)) << kind.name << ": a clone builds and shares";
    }
}

TEST(MixedValuesTest, EqualSetPiecesOfEveryKindShareTheirBodies)
{
    auto project = Project::Create(nullptr);
    for (const char* name : {"Arch", "Curtain", "Cylinder", "CylinderHull", "SphereHull", "StageDeck", "Staircase"})
    {
        const KindRow* kind = nullptr;
        for (const KindRow& row : Kinds)
            kind = std::string(row.name) == name ? &row : kind;
        ASSERT_NE(kind, nullptr) << name;
        Wizard* first = kind->make(project.get());
        Wizard* second = kind->make(project.get());
        first->Build();
        second->Build();
        project->Objects.AddWithoutUndo(first);
        project->Objects.AddWithoutUndo(second);
        for (std::size_t part = 0; part < first->GetParts().size(); ++part)
        {
            ASSERT_NE(ModelOf(*first, part), nullptr) << name;
            EXPECT_EQ(ModelOf(*first, part), ModelOf(*second, part)) << name;
            EXPECT_EQ(project->GetBodyModelStore().GetUseCount(KeyOf(*first, part)), 2) << name;
        }
    }
}

} // namespace
