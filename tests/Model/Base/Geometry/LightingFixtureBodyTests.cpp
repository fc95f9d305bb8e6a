/*
 * Checks how a fixture body turns shape number, colour, sizes, origin and connector location into
 * a key and a mesh, and how it is saved and loaded. Expected keys, triangle counts, bounds and
 * reference points stand in tables that are compared with bodies made directly. Other tests follow
 * the mesh into the project's store, where bodies with equal keys share one entry, and through
 * block tree and stream, where a mesh held in the data takes the place of a built one. The helpers
 * return owning pointers, so resetting one gives up that body's use of its mesh.
 */
#include "Model/Base/Geometry/LightingFixtureBody.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/FixtureBodyTesting.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/FixtureBodyShapes.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectSerializationContext.h"
#include "Model/Base/PhotometricTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/FixtureBodyRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using namespace FixtureBodyTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Color;
using Core::Types::Ref;
using Core::Types::String;
using Model::Base::BodyModelStore;
using Model::Base::LightingFixtureBody;
using Model::Base::Project;
using Model::Base::ProjectSerializationContext;
using Model::Base::StoredBodyModel;
using PhotometricTesting::ByteSink;
using PhotometricTesting::Reader;
using PhotometricTesting::Serialised;
using ProjectTesting::ParseTree;
using ProjectTesting::Tree;
using TestFiles::FixtureBodyRecord;
using Values = LightingFixtureBody::Values;

using BodyPtr = std::unique_ptr<LightingFixtureBody>;

// sin 72 degrees: the widest a 10-segment ring reaches across its second axis.
const float Sin72 = std::sin(72.0f * std::numbers::pi_v<float> / 180.0f);

// The four sizes come in the order width, height, length, aperture, which is easy to mix up since
// they are all floats. The default colour equals the one a body read from an element without keys
// ends up with.
Values MakeValues(std::int32_t shape, float w, float h, float l, float a, Color color = Color(48, 48, 48, 0))
{
    Values v;
    v.Shape = shape;
    v.Color = color;
    v.Width = w;
    v.Height = h;
    v.Length = l;
    v.ApertureWidth = a;
    return v;
}

// Create returns a raw pointer, which the unique_ptr takes over here. A null project is allowed
// and gives a body whose mesh is in no store.
BodyPtr Make(Project* project, const Values& values, Vector3f origin = {}, std::int32_t connector = 0)
{
    return BodyPtr(LightingFixtureBody::Create(project, nullptr, origin, connector, values));
}

// --- Geometry key -----------------------------------------------------------------------------------------------

struct KeyCase
{
    Vector3f origin;
    Values values;
    std::int32_t connector;
    std::uint32_t key;
};

// Keys from FixtureBodyKeys.py (HOUSINGS, in order).
TEST(LightingFixtureBodyTest, GeometryKeysFollowTheirFoldOrder)
{
    // Rows two and three differ in the connector alone and rows four and five in the colour alone,
    // so each of these must reach the key. The last row has a negative shape, a negative connector
    // and zero sizes: such values are folded in as they are and still give a body.
    const KeyCase cases[] = {
        {{0, 0, 0}, MakeValues(0, 0.3f, 0.3f, 0.5f, 0.25f, Color(48, 48, 48, 0)), 0, 0x554d154au},
        {{0.1f, -0.2f, 0.3f}, MakeValues(200, 0.4f, 0.2f, 0.6f, 0.15f, Color(0x10, 0x20, 0x30, 0x80)), 3, 0xf740fd55u},
        {{0.1f, -0.2f, 0.3f}, MakeValues(200, 0.4f, 0.2f, 0.6f, 0.15f, Color(0x10, 0x20, 0x30, 0x80)), 5, 0x91c5189au},
        {{0, 0.25f, 0}, MakeValues(1, 0.2f, 0.1f, 0.3f, 0.12f, Color(255, 0, 0, 255)), 0, 0x8de2c14bu},
        {{0, 0.25f, 0}, MakeValues(1, 0.2f, 0.1f, 0.3f, 0.12f, Color(0, 0, 255, 255)), 0, 0x4155f954u},
        {{0, 0, -0.1f}, MakeValues(-7, 0.0f, 0.5f, 1.0f, 0.0f, Color(1, 2, 3, 4)), -1, 0x4bd85681u},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.values.Shape);
        // The static function and the body built from the same inputs have to agree, because the
        // key is also used to look for a stored mesh before one is built.
        EXPECT_EQ(LightingFixtureBody::ComputeGeometryKey(c.origin, c.connector, c.values), c.key);
        BodyPtr body = Make(nullptr, c.values, c.origin, c.connector);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->GetGeometryKey(), c.key);
        // Without a project the built mesh is not stored, but it carries the key.
        ASSERT_TRUE(body->BodyModel.Get());
        EXPECT_EQ(static_cast<std::uint32_t>(body->BodyModel.Get()->GetHash()), c.key);
        EXPECT_EQ(body->BodyModel.Get()->GetStore(), nullptr);
    }
}

// --- Shapes -----------------------------------------------------------------------------------------------------

struct ShapeCase
{
    const char* name;
    Values values;
    std::uint32_t triangles;
    // Relative to the origin.
    Box bounds;
};

// W 0.4, H 0.2, L 0.6, A 0.15 unless a row says otherwise: D = 0.4, F = 0.5, so round tubes reach 0.2 across
// x and 0.5 x 0.2 x sin 72 across z. Tubes: 20 triangles per 10 segments of side, 10 per cap; boxes 12.
std::vector<ShapeCase> ShapeCases()
{
    // Half the depth of the flattened round tubes: 0.5 x 0.2 x 0.951 is about 0.095, slightly less
    // than the 0.1 of the boxes.
    const float e = 0.5f * 0.2f * Sin72;
    // Two rows traced. Shape 20: the box is centred at z = (0.2 - 0.4) / 2 = -0.1 and 0.2 high, so
    // it gives the lower limit -0.2, while the tube gives the upper one; 12 + 20 + 10 = 42 means
    // the tube has one cap. Shape 300: the block ends at z = -0.3 - 0.2 = -0.5 and the plate adds
    // 0.004, giving -0.504; three boxes make 36.
    return {
        {"0 plain box", MakeValues(0, 0.4f, 0.2f, 0.6f, 0.15f), 12, {{-0.2f, -0.3f, -0.1f}, {0.2f, 0.3f, 0.1f}}},
        {"3 plain box", MakeValues(3, 0.4f, 0.2f, 0.6f, 0.15f), 12, {{-0.2f, -0.3f, -0.1f}, {0.2f, 0.3f, 0.1f}}},
        {"999 plain box", MakeValues(999, 0.4f, 0.2f, 0.6f, 0.15f), 12, {{-0.2f, -0.3f, -0.1f}, {0.2f, 0.3f, 0.1f}}},
        {"320 box", MakeValues(320, 0.4f, 0.2f, 0.6f, 0.15f), 12, {{-0.2f, -0.3f, -0.1f}, {0.2f, 0.3f, 0.1f}}},
        {"322 box", MakeValues(322, 0.4f, 0.2f, 0.6f, 0.15f), 12, {{-0.2f, -0.3f, -0.1f}, {0.2f, 0.3f, 0.1f}}},
        {"1 can", MakeValues(1, 0.4f, 0.2f, 0.6f, 0.15f), 40, {{-0.2f, -0.3f, -e}, {0.2f, 0.3f, e}}},
        {"1 can, W 0",
         MakeValues(1, 0.0f, 0.2f, 0.6f, 0.15f),
         40,
         {{-0.1f, -0.3f, -0.1f * Sin72}, {0.1f, 0.3f, 0.1f * Sin72}}},
        {"2 conical back", MakeValues(2, 0.4f, 0.2f, 0.6f, 0.15f), 60, {{-0.2f, -0.3f, -e}, {0.2f, 0.3f, e}}},
        // Round tube of W back to -(L - W); box W x W x H behind the origin, its centre (H - W)/2 low.
        {"20 box back",
         MakeValues(20, 0.4f, 0.2f, 0.6f, 0.15f),
         42,
         {{-0.2f, -0.2f, -0.2f}, {0.2f, 0.4f, 0.2f * Sin72}}},
        {"21 snout", MakeValues(21, 0.4f, 0.2f, 0.6f, 0.15f), 90, {{-0.2f, -0.45f, -e}, {0.2f, 0.15f, e}}},
        {"100 barrel", MakeValues(100, 0.4f, 0.2f, 0.6f, 0.15f), 100, {{-0.2f, -0.3f, -e}, {0.2f, 0.3f, e}}},
        // M = 0.8: from -M/2 to M/4.
        {"101 narrow back", MakeValues(101, 0.4f, 0.2f, 0.6f, 0.15f), 100, {{-0.2f, -0.4f, -e}, {0.2f, 0.2f, e}}},
        {"102 tapered", MakeValues(102, 0.4f, 0.2f, 0.6f, 0.15f), 100, {{-0.2f, -0.4f, -e}, {0.2f, 0.2f, e}}},
        // Housing W x L x H in front of the origin, a plate 0.01 thick on top.
        {"200 plated box", MakeValues(200, 0.4f, 0.2f, 0.6f, 0.15f), 24, {{-0.2f, -0.6f, -0.1f}, {0.2f, 0.0f, 0.11f}}},
        // Crossbar 2W + A wide, two arms A apart.
        {"220 yoke", MakeValues(220, 0.4f, 0.2f, 0.6f, 0.15f), 36, {{-0.475f, -0.6f, -0.1f}, {0.475f, 0.0f, 0.1f}}},
        {"250 raised box, H < W",
         MakeValues(250, 0.4f, 0.2f, 0.6f, 0.15f),
         12,
         {{-0.2f, -0.6f, -0.1f}, {0.2f, 0.0f, 0.1f}}},
        {"250 raised box, H > W",
         MakeValues(250, 0.2f, 0.4f, 0.6f, 0.15f),
         12,
         {{-0.1f, -0.6f, -0.1f}, {0.1f, 0.0f, 0.3f}}},
        {"251 hanging can",
         MakeValues(251, 0.4f, 0.2f, 0.6f, 0.15f),
         40,
         {{-0.2f, -0.6f, -0.1f - e}, {0.2f, 0.0f, -0.1f + e}}},
        {"252 open frame", MakeValues(252, 0.4f, 0.2f, 0.6f, 0.15f), 36, {{-0.2f, -0.6f, -0.1f}, {0.2f, 0.0f, 0.1f}}},
        // Lying along z: body to (L - W)/2, block to -L/2 - W/2, end plate 0.004 beyond it.
        {"300 lying box", MakeValues(300, 0.4f, 0.2f, 0.6f, 0.15f), 36, {{-0.2f, -0.2f, -0.504f}, {0.2f, 0.0f, 0.1f}}},
    };
}

TEST(LightingFixtureBodyTest, EveryShapeHasItsTrianglesAndBounds)
{
    // An origin with three different components shows whether each part of a shape was moved along
    // with the rest; a part left behind would widen the box.
    const Vector3f origin(0.1f, -0.2f, 0.3f);
    for (const ShapeCase& c : ShapeCases())
    {
        SCOPED_TRACE(c.name);
        BodyPtr body = Make(nullptr, c.values, origin);
        ASSERT_TRUE(body);
        const auto& model = ModelOf(body->BodyModel.Get());
        EXPECT_EQ(model.TriangleCount(), c.triangles);
        // Corners are stored three per triangle without sharing, which is what lets other tests
        // find a triangle's corners by index.
        EXPECT_EQ(model.GetPositions().Count(), 3 * c.triangles);
        // The table is relative to the origin, so both corners are moved by it before comparing.
        ExpectBox(TriangleBounds(model), {c.bounds.min + origin, c.bounds.max + origin});
    }
}

TEST(LightingFixtureBodyTest, ABarrelWithALargeApertureIsACylinder)
{
    // 1.4 A >= D: the ends are as wide as the belly, so the front ring reaches the full 0.2 across x.
    BodyPtr wide = Make(nullptr, MakeValues(100, 0.4f, 0.2f, 0.6f, 1.0f));
    BodyPtr narrow = Make(nullptr, MakeValues(100, 0.4f, 0.2f, 0.6f, 0.15f));
    // Looks at the corners in the plane y = -0.3, half the length in front of the origin, and
    // returns the largest distance from the axis in x. If no corner lay there the result would be
    // 0 and the comparison would not hold.
    const auto frontRingHalfWidth = [](const LightingFixtureBody& body) {
        float widest = 0.0f;
        const auto& positions = ModelOf(body.BodyModel.Get()).GetPositions();
        for (const Vector3f& p : positions)
            if (std::fabs(p.y + 0.3f) < 1e-5f)
                widest = std::max(widest, std::fabs(p.x));
        return widest;
    };
    // Here 1.4 x 1.0 = 1.4 is more than the diameter of 0.4, so the limit applies and half of 0.4
    // remains.
    EXPECT_NEAR(frontRingHalfWidth(*wide), 0.2f, 1e-5f);
    // e = min(D, 1.4 A) = 0.21.
    EXPECT_NEAR(frontRingHalfWidth(*narrow), 0.105f, 1e-5f);
}

struct ConnectorCase
{
    std::int32_t location;
    std::uint32_t triangles;
    // The connector's own bounds, relative to the origin (W 0.4, H 0.2, L 0.6): a round stub of 0.04 at the
    // middle of the length standing 0.01 out of its face.
    Box connector;
};

TEST(LightingFixtureBodyTest, ThePowerConnectorStandsOnItsFace)
{
    // r is the stub's radius and s its reach along the axis where no ring corner falls at the full
    // radius, about 0.019.
    const float r = 0.02f;
    const float s = 0.02f * Sin72;
    // Locations 1 and 3 put the stub on the lower and upper z faces, 2 and 4 on the +x and -x
    // faces. In all four rows the total is 24 for the housing plus 40 for the stub: 20 for its
    // side and 10 for each end.
    const ConnectorCase cases[] = {
        {1, 64, {{-0.15f - r, -0.3f - r, -0.11f}, {-0.15f + r, -0.3f + r, -0.1f}}},
        {2, 64, {{0.2f, -0.3f - s, -0.075f - r}, {0.21f, -0.3f + s, -0.075f + r}}},
        {3, 64, {{0.15f - r, -0.3f - r, 0.1f}, {0.15f + r, -0.3f + r, 0.11f}}},
        {4, 64, {{-0.21f, -0.3f - s, 0.075f - r}, {-0.2f, -0.3f + s, 0.075f + r}}},
    };
    const Vector3f origin(0.1f, -0.2f, 0.3f);
    for (const ConnectorCase& c : cases)
    {
        SCOPED_TRACE(c.location);
        BodyPtr body = Make(nullptr, MakeValues(200, 0.4f, 0.2f, 0.6f, 0.15f), origin, c.location);
        const auto& model = ModelOf(body->BodyModel.Get());
        ASSERT_EQ(model.TriangleCount(), c.triangles);
        // The housing's two boxes come first; the 40 triangles after them are the connector. A ring's extent
        // across the stub depends on where its circle starts, so the test allows either axis its full radius.
        const Extent stub = TriangleBounds(model, 24, 40);
        ASSERT_TRUE(stub.Valid);
        const Box& e = c.connector;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Picks one component by number, so the same tolerance and message serve x, y and z.
            const auto get = [axis](const Vector3f& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
            // The tolerance has to cover the difference between full radius and ring reach, 0.02 x
            // (1 - 0.951) or about 0.001, hence 0.0011. It is still far below the stub's height of
            // 0.01.
            EXPECT_NEAR(get(stub.Min), get(e.min) + get(origin), 0.0011f) << "axis " << axis;
            EXPECT_NEAR(get(stub.Max), get(e.max) + get(origin), 0.0011f) << "axis " << axis;
        }
    }
}

TEST(LightingFixtureBodyTest, ConnectorsOnlyOnShapeTwoHundredButAlwaysInTheKey)
{
    const Values plated = MakeValues(200, 0.4f, 0.2f, 0.6f, 0.15f);
    // Zero, one past the last location and a negative number all leave the bare housing, and none
    // of them makes the build fail.
    for (std::int32_t location : {0, 5, -1})
    {
        SCOPED_TRACE(location);
        BodyPtr body = Make(nullptr, plated, {}, location);
        EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), 24u);
    }
    // Both meshes look the same here, yet their keys differ, so bodies that differ just in an
    // ineffective location do not share an entry. Leaving the location out for such cases would
    // change the keys.
    EXPECT_NE(LightingFixtureBody::ComputeGeometryKey({}, 5, plated),
              LightingFixtureBody::ComputeGeometryKey({}, 0, plated));

    const Values can = MakeValues(1, 0.4f, 0.2f, 0.6f, 0.15f);
    BodyPtr withConnector = Make(nullptr, can, {}, 2);
    // 40 is the plain can: 20 triangles of side and two caps of 10. Location 2 would add a stub on
    // shape 200 but adds nothing to this one.
    EXPECT_EQ(ModelOf(withConnector->BodyModel.Get()).TriangleCount(), 40u);
    EXPECT_NE(LightingFixtureBody::ComputeGeometryKey({}, 2, can), LightingFixtureBody::ComputeGeometryKey({}, 0, can));
}

// --- Reference points -------------------------------------------------------------------------------------------

struct PointCase
{
    std::int32_t shape;
    Vector3f front;
    Vector3f rear;
};

TEST(LightingFixtureBodyTest, ReferencePointsByShape)
{
    // O = (0.1, -0.2, 0.3), W 0.4, H 0.2, L 0.6.
    const Vector3f o(0.1f, -0.2f, 0.3f);
    // The empty braces are the absolute zero point, not o: for shapes 200 to 252 the origin is not
    // added. Shape 77 has no entry of its own and gets the same points as the plain box, half the
    // length to either side. For shape 20 the front is at -(0.6 - 0.4) = -0.2.
    const PointCase cases[] = {
        {2, o + Vector3f(0, -0.3f, 0), o},
        {100, o + Vector3f(0, -0.3f, 0), o},
        {20, o + Vector3f(0, -0.2f, 0), o},
        {21, o + Vector3f(0, -0.45f, 0), o},
        {101, o + Vector3f(0, -0.4f, 0), o},
        {102, o + Vector3f(0, -0.4f, 0), o},
        {300, o + Vector3f(0, -0.15f, -0.3f), o},
        {200, {}, {}},
        {220, {}, {}},
        {250, {}, {}},
        {251, {}, {}},
        {252, {}, {}},
        {0, o + Vector3f(0, -0.3f, 0), o + Vector3f(0, 0.3f, 0)},
        {1, o + Vector3f(0, -0.3f, 0), o + Vector3f(0, 0.3f, 0)},
        {320, o + Vector3f(0, -0.3f, 0), o + Vector3f(0, 0.3f, 0)},
        {322, o + Vector3f(0, -0.3f, 0), o + Vector3f(0, 0.3f, 0)},
        {77, o + Vector3f(0, -0.3f, 0), o + Vector3f(0, 0.3f, 0)},
    };
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(c.shape);
        // Uses the same sizes for every shape, so differences between rows come from the shape
        // number alone.
        BodyPtr body = Make(nullptr, MakeValues(c.shape, 0.4f, 0.2f, 0.6f, 0.15f), o);
        ExpectNear(body->GetFrontPoint(), c.front);
        ExpectNear(body->GetRearPoint(), c.rear);
    }
}

TEST(LightingFixtureBodyTest, SnoutEndsAtItsFrontPoint)
{
    BodyPtr body = Make(nullptr, MakeValues(21, 0.4f, 0.2f, 0.6f, 0.15f), {0.1f, -0.2f, 0.3f});
    // Both sides should be -0.2 - 0.45 = -0.65. This ties the reference point to the mesh itself,
    // so a change to one that forgets the other shows up.
    EXPECT_NEAR(TriangleBounds(ModelOf(body->BodyModel.Get())).Min.y, body->GetFrontPoint().y, 1e-5f);
}

// --- Sharing through the store ----------------------------------------------------------------------------------

TEST(LightingFixtureBodyTest, EqualBodiesShareOneStoredMeshAndAColourChangeMakesASecond)
{
    auto project = Project::Create(nullptr);
    BodyModelStore& store = project->GetBodyModelStore();
    const Values grey = MakeValues(1, 0.4f, 0.2f, 0.6f, 0.15f);
    const Vector3f origin(0, 0.1f, 0);
    // The origin is part of the key because the corners are stored with it already added; these
    // two bodies share a mesh since their origins match as well.
    BodyPtr first = Make(project.get(), grey, origin);
    BodyPtr second = Make(project.get(), grey, origin);
    EXPECT_EQ(store.GetEntryCount(), 1u);
    EXPECT_EQ(first->BodyModel.Get()->GetModel(), second->BodyModel.Get()->GetModel());
    // The count is per key: two bodies, one entry, two uses.
    EXPECT_EQ(store.GetUseCount(static_cast<std::int32_t>(first->GetGeometryKey())), 2);

    Values red = grey;
    red.Color = Color(255, 0, 0, 255);
    // The shape is unchanged, but the colour is folded into the key, so a separate mesh is made.
    BodyPtr third = Make(project.get(), red, origin);
    EXPECT_EQ(store.GetEntryCount(), 2u);
    EXPECT_NE(third->BodyModel.Get()->GetModel(), first->BodyModel.Get()->GetModel());

    // Another origin is another key even for the same shape.
    BodyPtr moved = Make(project.get(), grey, {0, 0.2f, 0});
    EXPECT_EQ(store.GetEntryCount(), 3u);

    first.reset();
    second.reset();
    // Of the three meshes the grey one at 0.1 loses both its users and goes. The red one and the
    // moved one are still held by third and moved.
    EXPECT_EQ(store.GetEntryCount(), 2u);
}

TEST(LightingFixtureBodyTest, AMeshTheStoreHoldsUnderTheKeyIsTakenInsteadOfBuilt)
{
    auto project = Project::Create(nullptr);
    const Values values = MakeValues(1, 0.4f, 0.2f, 0.6f, 0.15f);
    const auto key = static_cast<std::int32_t>(LightingFixtureBody::ComputeGeometryKey({}, 0, values));
    // A project's stored mesh for this key (here a plain box, so it cannot be mistaken for a built can).
    Model::Base::BodyModelBuilder builder(nullptr);
    // Twelve triangles against the can's 40, so the count alone tells which mesh the body ended up
    // with.
    builder.AddBox(Vector3f(1, 1, 1));
    // The variable keeps the entry in use until the body asks for it; the key must be the one the
    // body will work out from the same values.
    const Ref<StoredBodyModel> held = StoredBodyModel::Insert(key, builder.Build(), &project->GetBodyModelStore());
    BodyPtr body = Make(project.get(), values);
    EXPECT_EQ(body->BodyModel.Get()->GetModel(), held->GetModel());
    EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), 12u);
    // Finding a mesh by key in the store does not count as having stored geometry; below, that is
    // true for bodies whose mesh came with the data they were read from.
    EXPECT_FALSE(body->HasStoredGeometry());
}

TEST(LightingFixtureBodyTest, CloningIntoAnotherProjectReRegistersWithoutRebuilding)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    // A connector on shape 21 has no effect on the mesh but does enter the key, so the clone has
    // to carry it over for the keys to match.
    BodyPtr body = Make(source.get(), MakeValues(21, 0.4f, 0.2f, 0.6f, 0.15f), {0.1f, -0.2f, 0.3f}, 2);
    BodyPtr copy(body->Clone(target.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetDocument(), target.get());
    EXPECT_EQ(copy->GetGeometryKey(), body->GetGeometryKey());
    // The clone must be registered with the target's store, otherwise it would depend on a project
    // that may go away first.
    EXPECT_EQ(copy->BodyModel.Get()->GetStore(), &target->GetBodyModelStore());
    EXPECT_EQ(copy->BodyModel.Get()->GetHash(), body->BodyModel.Get()->GetHash());
    // Compares content, not pointers, so the test does not settle whether both projects refer to
    // one mesh object or to two equal ones.
    EXPECT_TRUE(copy->BodyModel.Get()->GetModel()->HasSameContent(*body->BodyModel.Get()->GetModel()));
    ExpectNear(copy->GetFrontPoint(), body->GetFrontPoint());
    ExpectNear(copy->GetRearPoint(), body->GetRearPoint());
    EXPECT_EQ(target->GetBodyModelStore().GetEntryCount(), 1u);

    // A body of equal values made in the target afterwards finds the copied mesh.
    BodyPtr later = Make(target.get(), body->GetValues(), body->GetOrigin(), body->GetPowerConnectorLocation());
    EXPECT_EQ(later->BodyModel.Get()->GetModel(), copy->BodyModel.Get()->GetModel());
}

// --- Block tree -------------------------------------------------------------------------------------------------

BodyPtr ReadTree(const TestFiles::TreeNode& node, StreamingContext& context, Project* project = nullptr,
                 const char16_t* name = u"Body", Vector3f origin = {}, std::int32_t connector = 0)
{
    // The parsed tree is destroyed when this helper returns, so the body must have taken
    // everything it needs by then. A null result from the reader becomes an empty pointer, which
    // the tests check as false.
    const ProjectTesting::Tree tree = ParseTree(node);
    EXPECT_TRUE(tree);
    return BodyPtr(LightingFixtureBody::ReadTree(context, tree.get(), String(name), project, origin, connector));
}

TEST(LightingFixtureBodyTest, AnElementWithoutKeysIsAGreyBox)
{
    StreamingContext context;
    BodyPtr body = ReadTree(FixtureBodyTree(FixtureBodyRecord{}), context);
    ASSERT_TRUE(body);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(body->GetShape(), 0);
    EXPECT_EQ(body->GetColor(), Color(48, 48, 48, 0));
    EXPECT_EQ(body->GetWidth(), 0.3f);
    EXPECT_EQ(body->GetHeight(), 0.3f);
    EXPECT_EQ(body->GetLength(), 0.5f);
    EXPECT_EQ(body->GetApertureWidth(), 0.25f);
    // The box was built from the default values; nothing was read that would count as a stored
    // mesh.
    EXPECT_FALSE(body->HasStoredGeometry());
    const auto& model = ModelOf(body->BodyModel.Get());
    EXPECT_EQ(model.TriangleCount(), 12u);
    // Half of 0.3 in x and z and half of 0.5 in y, around a zero origin.
    ExpectBox(TriangleBounds(model), {{-0.15f, -0.25f, -0.15f}, {0.15f, 0.25f, 0.15f}});
}

// A record of every value, W 0.4, H 0.2, L 0.6, A 0.15.
FixtureBodyRecord FullRecord(std::int32_t shape, TestFiles::RgbaRecord color)
{
    FixtureBodyRecord record;
    record.shape = shape;
    record.color = color;
    record.width = 0.4f;
    record.height = 0.2f;
    record.length = 0.6f;
    record.apertureWidth = 0.15f;
    return record;
}

TEST(LightingFixtureBodyTest, TreeValuesAndTheCallersOriginAndConnector)
{
    const FixtureBodyRecord record = FullRecord(200, {0x10, 0x20, 0x30, 0x80});
    StreamingContext context;
    // Origin and connector location are not in the element; the caller supplies them, and they
    // still have to reach both the key and the mesh.
    BodyPtr body = ReadTree(FixtureBodyTree(record), context, nullptr, u"Body", {0.1f, -0.2f, 0.3f}, 3);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetColor(), Color(0x10, 0x20, 0x30, 0x80));
    EXPECT_EQ(body->GetPowerConnectorLocation(), 3);
    ExpectNear(body->GetOrigin(), {0.1f, -0.2f, 0.3f});
    // The same value as in the second row of the key table, which has equal inputs: reading a body
    // and creating it directly must lead to one key.
    EXPECT_EQ(body->GetGeometryKey(), 0xf740fd55u);
    EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), 64u);
}

TEST(LightingFixtureBodyTest, AnElementOfAnotherNameIsLeftAlone)
{
    StreamingContext context;
    // A null result without a failed context means "not this element", so a caller can go on
    // looking. The damaged elements below give null as well but do fail the context.
    EXPECT_FALSE(ReadTree(FixtureBodyTree(FixtureBodyRecord{}, "Housing"), context));
    EXPECT_FALSE(context.HasFailed());
    // The other way round: the element has its usual name, but the caller asks for a different
    // one. The name passed in decides, not a fixed one.
    EXPECT_FALSE(ReadTree(FixtureBodyTree(FixtureBodyRecord{}, "Body"), context, nullptr, u"Head"));
    EXPECT_FALSE(context.HasFailed());
}

TEST(LightingFixtureBodyTest, DamagedElementsFailTheContext)
{
    struct Case
    {
        const char* name;
        TestFiles::TreeNode node;
    };
    FixtureBodyRecord shortColour;
    shortColour.colorSize = 3;
    TestFiles::TreeNode wideShape("Body");
    // Eight bytes where a 32-bit number belongs; the value must be refused and not cut down to its
    // first half, even though all bytes are zero.
    wideShape.Data("BodyModel", TestFiles::Bytes(8, 0));
    TestFiles::TreeNode shortWidth("Body");
    // Two bytes cannot hold a float. The missing half must not be made up from a default.
    shortWidth.Data("BodyWidth", TestFiles::Bytes(2, 0));
    FixtureBodyRecord brokenMesh;
    TestFiles::BodyModelContent damaged;
    damaged.triangles.resize(2);
    // Only two triangles are present, so a reader that believed the stated 50 would run past the
    // data.
    damaged.statedTriangleCount = 50;
    brokenMesh.geometry = TestFiles::BodyModelReferenceRecord{std::nullopt, damaged};
    Case cases[] = {
        {"colour of 3 bytes", FixtureBodyTree(shortColour)},
        {"shape of 8 bytes", std::move(wideShape)},
        {"width of 2 bytes", std::move(shortWidth)},
        {"mesh with more triangles stated than held", FixtureBodyTree(brokenMesh)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new project and context for each case, so neither a failure nor a store entry can
        // carry over from the one before.
        auto project = Project::Create(nullptr);
        StreamingContext context;
        EXPECT_FALSE(ReadTree(c.node, context, project.get()));
        EXPECT_TRUE(context.HasFailed());
        // Nothing may stay behind in the store, including a mesh that was partly read before the
        // damage was noticed.
        EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 0u);
    }
}

TestFiles::BodyModelContent TwoTriangles()
{
    // Two triangles are fewer than any shape in the table above builds, so a count of 2 proves
    // that the mesh came from the data.
    TestFiles::BodyModelContent content;
    TestFiles::TriangleRecord t;
    t.Positions = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    t.Normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    t.EdgeBits = 7;
    content.triangles = {t, t};
    // Moves one corner so that the two triangles differ; content comparisons then notice a
    // triangle that is repeated or lost.
    content.triangles[1].Positions[2] = {0, 0, 1};
    return content;
}

TEST(LightingFixtureBodyTest, AStoredMeshIsUsedAndWrittenBackAsAReference)
{
    auto project = Project::Create(nullptr);
    FixtureBodyRecord record;
    record.shape = 1;
    // The first member, left empty here, is the key form of a reference; the second carries the
    // mesh in full.
    record.geometry = TestFiles::BodyModelReferenceRecord{std::nullopt, TwoTriangles()};
    StreamingContext context;
    BodyPtr body = ReadTree(FixtureBodyTree(record), context, project.get());
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->HasStoredGeometry());
    EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), 2u);

    // Written back: the model in full the first time, by key once the file holds it.
    ProjectSerializationContext writing;
    // Both elements are added under this parent, which must stay alive while first and second are
    // used.
    Tree parent(BlockTree::Create(String(u"Parts"), nullptr));
    BlockTree* first = body->WriteTree(writing, String(u"Body"), parent.get());
    BlockTree* second = body->WriteTree(writing, String(u"Body"), parent.get());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->FindChild(String(u"BodyGeometry")));
    EXPECT_FALSE(first->FindChild(String(u"BodyGeometryHash")));
    EXPECT_FALSE(second->FindChild(String(u"BodyGeometry")));
    ASSERT_TRUE(second->FindChild(String(u"BodyGeometryHash")));

    // The key form finds the project's mesh again.
    StreamingContext again;
    // Works because body is still alive and keeps the mesh in the project's store; the element
    // itself holds just the key.
    BodyPtr reread(LightingFixtureBody::ReadTree(again, second, String(u"Body"), project.get(), {}, 0));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->HasStoredGeometry());
    EXPECT_EQ(reread->BodyModel.Get()->GetModel(), body->BodyModel.Get()->GetModel());
}

TEST(LightingFixtureBodyTest, AReferenceToNothingBuildsTheShapeAndWritesNoReference)
{
    auto project = Project::Create(nullptr);
    FixtureBodyRecord record;
    record.shape = 1;
    record.width = 0.4f;
    record.height = 0.2f;
    // A key that the new project's store cannot know, with no mesh beside it. This is not treated
    // as damage: the body falls back to its shape and values.
    record.geometry = TestFiles::BodyModelReferenceRecord{123456, std::nullopt};
    StreamingContext context;
    BodyPtr body = ReadTree(FixtureBodyTree(record), context, project.get());
    ASSERT_TRUE(body);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_FALSE(body->HasStoredGeometry());
    // 40 triangles are the can of shape 1, so the fallback used the element's own values.
    EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), 40u);

    ProjectSerializationContext writing;
    Tree parent(BlockTree::Create(String(u"Parts"), nullptr));
    BlockTree* element = body->WriteTree(writing, String(u"Body"), parent.get());
    ASSERT_TRUE(element);
    // The unresolved key is dropped on writing. The mesh was built, so the values are enough to
    // make it again, and neither form of reference is written.
    EXPECT_FALSE(element->FindChild(String(u"BodyGeometry")));
    EXPECT_FALSE(element->FindChild(String(u"BodyGeometryHash")));
}

TEST(LightingFixtureBodyTest, TreeRoundTripKeepsEveryValue)
{
    // Each value differs from the reader's defaults, so one that was not written or not read would
    // show up as a different key.
    BodyPtr body = Make(nullptr, MakeValues(102, 0.35f, 0.25f, 0.55f, 0.2f, Color(9, 8, 7, 6)), {0, 0.1f, 0}, 4);
    StreamingContext writing;
    Tree parent(BlockTree::Create(String(u"Parts"), nullptr));
    BlockTree* element = body->WriteTree(writing, String(u"Head"), parent.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetName(), String(u"Head"));
    StreamingContext reading;
    // The same origin and connector are passed again because the element does not hold them; with
    // others the keys below would differ although every written value came through.
    BodyPtr copy(LightingFixtureBody::ReadTree(reading, element, String(u"Head"), nullptr, {0, 0.1f, 0}, 4));
    ASSERT_TRUE(copy);
    // The key is folded from shape, colour, all four sizes, origin and connector, so this one
    // comparison covers every value.
    EXPECT_EQ(copy->GetGeometryKey(), body->GetGeometryKey());
    EXPECT_EQ(copy->GetColor(), Color(9, 8, 7, 6));
}

// --- Stream -----------------------------------------------------------------------------------------------------

BodyPtr ReadStream(const TestFiles::Bytes& bytes, StreamingContext& context, Project* project = nullptr)
{
    auto reader = Reader(bytes);
    // Origin and connector are fixed at zero, so two bodies read through this helper have equal
    // keys whenever their streamed values agree.
    return BodyPtr(LightingFixtureBody::ReadStream(context, reader, project, {}, 0));
}

TEST(LightingFixtureBodyTest, StreamColourBytesAreBlueGreenRedAlpha)
{
    TestFiles::ByteWriter out;
    // Built by hand instead of with the record writer, so the byte order is stated independently.
    // Red 0x10 is the third colour byte and blue 0x30 the first; read in the order red, green,
    // blue the two would be swapped.
    out.I32(0).U8(0x30).U8(0x20).U8(0x10).U8(0x80).F32(0.3f).F32(0.3f).F32(0.5f).F32(0.25f).U8(0);
    StreamingContext context;
    BodyPtr body = ReadStream(out.Data(), context);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetColor(), Color(0x10, 0x20, 0x30, 0x80));
}

TEST(LightingFixtureBodyTest, StreamRoundTripWithAndWithoutAStoredMesh)
{
    auto project = Project::Create(nullptr);
    const FixtureBodyRecord plain = FullRecord(21, {1, 2, 3, 4});
    FixtureBodyRecord stored = plain;
    stored.geometry = TestFiles::BodyModelReferenceRecord{std::nullopt, TwoTriangles()};
    // The same values with and without a mesh, so the differences below come from the stored mesh
    // alone.
    for (const FixtureBodyRecord& record : {plain, stored})
    {
        SCOPED_TRACE(record.geometry ? "stored" : "built");
        const TestFiles::Bytes bytes = FixtureBodyStream(record);
        StreamingContext context;
        BodyPtr body = ReadStream(bytes, context, project.get());
        ASSERT_TRUE(body);
        EXPECT_EQ(body->HasStoredGeometry(), record.geometry.has_value());
        // Shape 21 builds 90 triangles, as in the shape table, while the stored mesh has 2.
        EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), record.geometry ? 2u : 90u);

        // Written again, a body without a stored mesh gives back the same bytes; one with gives its record.
        ByteSink sink;
        StreamingContext writing;
        body->WriteStream(writing, sink.Writer());
        // Equal bytes are required just for the built body; for the other the comparison goes
        // through reading the written form again.
        if (!record.geometry)
        {
            EXPECT_EQ(sink.Bytes(), bytes);
        }
        StreamingContext again;
        // Read into the same project while the first body still holds its mesh, so the written
        // record can be resolved there whichever form it takes.
        BodyPtr copy = ReadStream(sink.Bytes(), again, project.get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetGeometryKey(), body->GetGeometryKey());
        EXPECT_EQ(copy->HasStoredGeometry(), body->HasStoredGeometry());
        // Compares the meshes corner by corner in effect, which also covers the built case, where
        // the copy finds or rebuilds the same shape.
        EXPECT_TRUE(ModelOf(copy->BodyModel.Get()).HasSameContent(ModelOf(body->BodyModel.Get())));
    }
}

TEST(LightingFixtureBodyTest, TruncatedStreamsFailAtEveryLength)
{
    FixtureBodyRecord record;
    record.shape = 1;
    // Includes a full mesh, so the cuts fall inside the mesh data as well as among the values in
    // front of it.
    record.geometry = TestFiles::BodyModelReferenceRecord{std::nullopt, TwoTriangles()};
    const TestFiles::Bytes whole = FixtureBodyStream(record);
    // The callback reports whether a body came back; the context it receives shows whether the
    // failure was recorded.
    TestSupport::ExpectEveryCutFails(whole, 0, [&](const TestFiles::Bytes& cut, StreamingContext& context) {
        // A new project for each cut, so that a mesh left from another attempt can never help a
        // shortened stream to succeed.
        auto project = Project::Create(nullptr);
        return static_cast<bool>(ReadStream(cut, context, project.get()));
    });
}

} // namespace
