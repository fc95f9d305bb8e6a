/*
 * Checks the mesh an accessory body builds from its public fields: kind, colour, attachment point,
 * opening size, leaf depths and rotation. Tests fill a plain record of fields, let a helper copy
 * it into a body and build, then compare the key, the triangle count and the corner positions with
 * values worked out by hand. The later tests change fields on a body and build again, watching
 * entries appear in and leave the project's mesh store. Changing a field alone does not touch the
 * mesh; BuildGeometry has to follow.
 */
#include "Model/Base/Geometry/LightingFixtureAccessoryBody.h"

#include "Model/Base/FixtureBodyTesting.h"
#include "Model/Base/Project/Project.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace
{

using namespace FixtureBodyTesting;
using Core::Types::Color;
using Model::Base::BodyModel;
using Model::Base::LightingFixtureAccessoryBody;
using Model::Base::Project;
using Accessory = LightingFixtureAccessoryBody;

// A ring of ten corners has one every 36 degrees, so it meets 72 and 108 but not 90. Across its
// second axis it therefore reaches 0.951 of the radius instead of all of it.
const float Sin72 = std::sin(72.0f * std::numbers::pi_v<float> / 180.0f);

// An aggregate, so the tests fill it with braces in this member order and whatever they leave out
// keeps the default given here. Reordering the members would silently change the meaning of those
// lists.
struct Fields
{
    std::int32_t kind = 0;
    Color color;
    Vector3f point;
    float width = 0.0f;
    float height = 0.0f;
    std::array<float, 4> depths{};
    float rotation = 0.0f;
};

// Copies the fields first and builds last, because BuildGeometry works from the values present
// when it is called. The project may be null; a mesh is still built, but there is no project store
// to count it.
std::unique_ptr<Accessory> Make(Project* project, const Fields& f, bool build = true)
{
    auto body = std::make_unique<Accessory>(project);
    body->AccessoryKind = f.kind;
    body->Color = f.color;
    body->AttachmentPoint = f.point;
    body->Width = f.width;
    body->Height = f.height;
    body->LeafDepths = f.depths;
    body->Rotation = f.rotation;
    if (build)
        body->BuildGeometry();
    return body;
}

TEST(LightingFixtureAccessoryBodyTest, KindsComeFromTheExternalAccessoryType)
{
    // 204 lies between two types that have a kind and still gives None, so the mapping cannot be a
    // plain offset over a range. Small numbers, which could be mistaken for kinds, also give None.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {200, Accessory::TopHat},    {201, Accessory::HalfHat}, {202, Accessory::ColorExtender},
        {203, Accessory::Barndoors}, {205, Accessory::SoftBox}, {204, Accessory::None},
        {206, Accessory::None},      {0, Accessory::None},      {1, Accessory::None},
        {-200, Accessory::None},
    };
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(Accessory::KindOf(type), kind) << type;
}

// Keys from FixtureBodyKeys.py (ACCESSORIES, in order).
TEST(LightingFixtureAccessoryBodyTest, KeysFollowTheFieldOrder)
{
    // The second and third rows differ in the last leaf depth alone, 0.25 against 0.5, and must
    // still get different keys. The first row shows that a body with default fields has a key as
    // well.
    const std::pair<Fields, std::uint32_t> cases[] = {
        {Fields{}, 0x3efe0f74u},
        {Fields{4, Color(48, 48, 48, 0), {0, -0.25f, 0}, 0.2f, 0.2f, {0, 0.5f, 1, 0.25f}, 30}, 0x8ff31637u},
        {Fields{4, Color(48, 48, 48, 0), {0, -0.25f, 0}, 0.2f, 0.2f, {0, 0.5f, 1, 0.5f}, 30}, 0x882b364cu},
        {Fields{1, Color(10, 20, 30, 255), {0.1f, -0.3f, 0.05f}, 0.2f, 0.1f, {}, 0}, 0xbc6d11ddu},
        {Fields{5, Color(200, 100, 50, 255), {0, -0.4f, 0}, 0.3f, 0.3f, {}, -90}, 0x9d8f693cu},
    };
    for (const auto& [fields, key] : cases)
    {
        SCOPED_TRACE(fields.kind);
        auto body = Make(nullptr, fields);
        EXPECT_EQ(body->ComputeKey(), key);
        ASSERT_TRUE(body->BodyModel.Get());
        // The stored hash is a signed 32-bit value, so a key such as 0x8ff31637 would come back
        // negative; the cast makes the two comparable.
        EXPECT_EQ(static_cast<std::uint32_t>(body->BodyModel.Get()->GetHash()), key);
    }
}

TEST(LightingFixtureAccessoryBodyTest, KindsWithoutAShapeStoreAnEmptyMesh)
{
    // One value below, one above and one at the default, none of which has a shape.
    for (std::int32_t kind : {0, 6, -1})
    {
        SCOPED_TRACE(kind);
        auto project = Project::Create(nullptr);
        auto body = Make(project.get(), Fields{kind, Color(1, 2, 3, 4), {0, -0.2f, 0}, 0.2f, 0.2f});
        ASSERT_TRUE(body->BodyModel.Get());
        EXPECT_EQ(ModelOf(body->BodyModel.Get()).TriangleCount(), 0u);
        // The empty mesh is registered like any other, under the key of its fields, so the body
        // counts as its one user. Code reading BodyModel can thus rely on a mesh being present
        // after a build.
        EXPECT_EQ(project->GetBodyModelStore().GetUseCount(static_cast<std::int32_t>(body->ComputeKey())), 1);
    }
}

struct HatCase
{
    std::int32_t kind;
    std::uint32_t triangles;
};

TEST(LightingFixtureAccessoryBodyTest, HatsAreOpenTubesAsLongAsTheyAreWide)
{
    // A 0.2 x 0.1 opening: diameter 0.24, length 0.24, hanging down (-y) from the attachment point.
    const Vector3f p(0.1f, -0.3f, 0.05f);
    // Twenty triangles are ten segments of side with two each, which leaves none for caps at
    // either end.
    for (const HatCase& c : {HatCase{Accessory::TopHat, 20}, HatCase{Accessory::ColorExtender, 20}})
    {
        SCOPED_TRACE(c.kind);
        auto body = Make(nullptr, Fields{c.kind, {}, p, 0.2f, 0.1f});
        const auto& model = ModelOf(body->BodyModel.Get());
        EXPECT_EQ(model.TriangleCount(), c.triangles);
        // The top of the box is the attachment point's own y, and the bottom lies 0.24 below it.
        // Across x the radius is 0.12, across z it is 0.12 times 0.951, about 0.114, although the
        // opening itself is not square.
        ExpectBox(TriangleBounds(model),
                  {p + Vector3f(-0.12f, -0.24f, -0.12f * Sin72), p + Vector3f(0.12f, 0.0f, 0.12f * Sin72)});
    }
}

TEST(LightingFixtureAccessoryBodyTest, AHalfHatKeepsHalfItsCircle)
{
    const Vector3f p(0.0f, -0.3f, 0.0f);
    auto body = Make(nullptr, Fields{Accessory::HalfHat, {}, p, 0.2f, 0.1f});
    const auto& model = ModelOf(body->BodyModel.Get());
    // Five segments of side, no caps and no faces on the open sides.
    EXPECT_EQ(model.TriangleCount(), 10u);
    const Extent bounds = TriangleBounds(model);
    ASSERT_TRUE(bounds.Valid);
    EXPECT_NEAR(bounds.Min.x, -0.12f, 1e-5f);
    EXPECT_NEAR(bounds.Max.x, 0.12f, 1e-5f);
    EXPECT_NEAR(bounds.Min.y, -0.54f, 1e-5f);
    EXPECT_NEAR(bounds.Max.y, -0.3f, 1e-5f);
    // Half a circle across z (corners every 36 degrees): one side reaches the radius times sin 72, the other
    // stays on the cut.
    EXPECT_NEAR(bounds.Max.z - bounds.Min.z, 0.12f * Sin72, 1e-5f);
    // Taking the smaller of the two distances lets the kept half lie on either side of the cut,
    // while still requiring that one edge runs through the attachment point.
    EXPECT_NEAR(std::min(std::fabs(bounds.Min.z), std::fabs(bounds.Max.z)), 0.0f, 1e-5f);
}

TEST(LightingFixtureAccessoryBodyTest, SoftBoxCornersInTheirOrder)
{
    // w 0.2, h 0.1: rings at y 0, -0.0705, -0.141 with half sizes (0.1, 0.05), (0.21, 0.105), (0.267, 0.1335).
    const Vector3f p(0.05f, -0.3f, 0.02f);
    auto body = Make(nullptr, Fields{Accessory::SoftBox, {}, p, 0.2f, 0.1f});
    const auto& model = ModelOf(body->BodyModel.Get());
    // Four sides, two bands between three rings and two triangles per quad give 16. Checked with
    // ASSERT because the loop below indexes 48 corners.
    ASSERT_EQ(model.TriangleCount(), 16u);
    const float ringY[3] = {0.0f, -0.0705f, -0.141f};
    const float ringA[3] = {0.1f, 0.21f, 0.267f};
    const float ringB[3] = {0.05f, 0.105f, 0.1335f};
    struct Corner
    {
        // sx and sz are the signs of the half sizes in x and z, and ring picks the row of the
        // three arrays above.
        int sx, sz, ring;
    };
    // Per side (-z, +x, +z, -x) and band, (A0 B0 B1) and (B1 A1 A0).
    const Corner order[16][3] = {
        {{-1, -1, 0}, {-1, -1, 1}, {+1, -1, 1}}, {{+1, -1, 1}, {+1, -1, 0}, {-1, -1, 0}},
        {{-1, -1, 1}, {-1, -1, 2}, {+1, -1, 2}}, {{+1, -1, 2}, {+1, -1, 1}, {-1, -1, 1}},
        {{+1, -1, 0}, {+1, -1, 1}, {+1, +1, 1}}, {{+1, +1, 1}, {+1, +1, 0}, {+1, -1, 0}},
        {{+1, -1, 1}, {+1, -1, 2}, {+1, +1, 2}}, {{+1, +1, 2}, {+1, +1, 1}, {+1, -1, 1}},
        {{+1, +1, 0}, {+1, +1, 1}, {-1, +1, 1}}, {{-1, +1, 1}, {-1, +1, 0}, {+1, +1, 0}},
        {{+1, +1, 1}, {+1, +1, 2}, {-1, +1, 2}}, {{-1, +1, 2}, {-1, +1, 1}, {+1, +1, 1}},
        {{-1, +1, 0}, {-1, +1, 1}, {-1, -1, 1}}, {{-1, -1, 1}, {-1, -1, 0}, {-1, +1, 0}},
        {{-1, +1, 1}, {-1, +1, 2}, {-1, -1, 2}}, {{-1, -1, 2}, {-1, -1, 1}, {-1, +1, 1}},
    };
    for (std::uint32_t t = 0; t < 16; ++t)
    {
        SCOPED_TRACE(t);
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            // For example the third corner of triangle 0, {+1, -1, 1}, lands at p + (0.21,
            // -0.0705, -0.105), which is (0.26, -0.3705, -0.085).
            const Corner& c = order[t][k];
            const Vector3f expected =
                p + Vector3f(float(c.sx) * ringA[c.ring], ringY[c.ring], float(c.sz) * ringB[c.ring]);
            ExpectNear(model.GetPositions()[3 * t + k], expected);
            // The closing edge of each triangle is hidden.
            EXPECT_EQ(model.GetEdgeFlags()[3 * t + k], k < 2);
        }
    }
}

TEST(LightingFixtureAccessoryBodyTest, TrianglesCarryTheirFlatNormals)
{
    // Mixed depths and a turn of 20 degrees tilt the leaves, so the normals are not simply axis
    // directions.
    auto body = Make(nullptr, Fields{Accessory::Barndoors, {}, {0, -0.25f, 0}, 0.2f, 0.2f, {0.3f, 0, 1, 0.5f}, 20});
    const auto& model = ModelOf(body->BodyModel.Get());
    ASSERT_EQ(model.TriangleCount(), 8u);
    for (std::uint32_t t = 0; t < model.TriangleCount(); ++t)
    {
        const Vector3f& a = model.GetPositions()[3 * t];
        const Vector3f& b = model.GetPositions()[3 * t + 1];
        const Vector3f& c = model.GetPositions()[3 * t + 2];
        // The cross product depends on the corner order, so this also ties the winding to the
        // stored normal: a triangle listed the other way round would give the opposite direction.
        const Vector3f face = (b - a).Cross(c - a).GetNormalized();
        for (std::uint32_t k = 0; k < 3; ++k)
            ExpectNear(model.GetNormals()[3 * t + k], face, 1e-4f);
    }
}

struct LeafCase
{
    const char* name;
    // In the order of the body's field, which is not the order of the leaves: entries two and
    // three belong to leaves 3 and 2.
    std::array<float, 4> depths;
    // The far corner of each leaf's first triangle (leaves 1 to 4), relative to the attachment point.
    std::array<Vector3f, 4> farCorners;
};

TEST(LightingFixtureAccessoryBodyTest, BarnDoorLeavesOpenAtDepthZeroAndCloseAtOne)
{
    // w = h = 0.2: leaves 0.16 long. Open: 40 degrees outwards (0.16 sin 40 = 0.102846, 0.16 cos 40 =
    // 0.122567); closed: 30 degrees inwards (0.16 sin 30 = 0.08, 0.16 cos 30 = 0.138564). Wide leaves end at
    // x = 0.65 w = 0.13, narrow ones at z = 0.35 h = 0.07.
    const float os = 0.102846f, oc = 0.122567f, cs = 0.08f, cc = 0.138564f;
    // For leaf 1 the far edge is at z = -0.1 - 0.102846 = -0.202846 when open and at -0.1 + 0.08 =
    // -0.02 when closed. Its opposite number closes to +0.02, so a gap of 0.04 remains between
    // them. Closing one leaf at a time shows which depth drives which leaf.
    const LeafCase cases[] = {
        {"open",
         {0, 0, 0, 0},
         {Vector3f(0.13f, -oc, -0.1f - os), Vector3f(0.13f, -oc, 0.1f + os), Vector3f(-0.1f - os, -oc, 0.07f),
          Vector3f(0.1f + os, -oc, 0.07f)}},
        {"closed",
         {1, 1, 1, 1},
         {Vector3f(0.13f, -cc, -0.1f + cs), Vector3f(0.13f, -cc, 0.1f - cs), Vector3f(-0.1f + cs, -cc, 0.07f),
          Vector3f(0.1f - cs, -cc, 0.07f)}},
        // The first depth closes leaf 1, the second leaf 3, the third leaf 2, the fourth leaf 4.
        {"first closed",
         {1, 0, 0, 0},
         {Vector3f(0.13f, -cc, -0.1f + cs), Vector3f(0.13f, -oc, 0.1f + os), Vector3f(-0.1f - os, -oc, 0.07f),
          Vector3f(0.1f + os, -oc, 0.07f)}},
        {"second closed",
         {0, 1, 0, 0},
         {Vector3f(0.13f, -oc, -0.1f - os), Vector3f(0.13f, -oc, 0.1f + os), Vector3f(-0.1f + cs, -cc, 0.07f),
          Vector3f(0.1f + os, -oc, 0.07f)}},
        {"third closed",
         {0, 0, 1, 0},
         {Vector3f(0.13f, -oc, -0.1f - os), Vector3f(0.13f, -cc, 0.1f - cs), Vector3f(-0.1f - os, -oc, 0.07f),
          Vector3f(0.1f + os, -oc, 0.07f)}},
        {"fourth closed",
         {0, 0, 0, 1},
         {Vector3f(0.13f, -oc, -0.1f - os), Vector3f(0.13f, -oc, 0.1f + os), Vector3f(-0.1f - os, -oc, 0.07f),
          Vector3f(0.1f - cs, -cc, 0.07f)}},
    };
    const Vector3f p(0.0f, -0.25f, 0.0f);
    for (const LeafCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto body = Make(nullptr, Fields{Accessory::Barndoors, {}, p, 0.2f, 0.2f, c.depths, 0});
        const auto& model = ModelOf(body->BodyModel.Get());
        ASSERT_EQ(model.TriangleCount(), 8u);
        // Six corners belong to each leaf, so leaf 3 begins at corner 12 in this zero-based count
        // of 6 * (3 - 1).
        for (std::uint32_t leaf = 0; leaf < 4; ++leaf)
        {
            SCOPED_TRACE(leaf + 1);
            // Two triangles a leaf; corner 2 of the first is on the far edge.
            ExpectNear(model.GetPositions()[6 * leaf + 2], p + c.farCorners[leaf]);
            // The hinge edge stays on the opening.
            const Vector3f hinge = model.GetPositions()[6 * leaf];
            EXPECT_NEAR(hinge.y, p.y, 1e-6f);
        }
    }
}

TEST(LightingFixtureAccessoryBodyTest, RotationSwingsTheLeavesAboutTheBodysVerticalAxis)
{
    // An attachment point off the y axis: the whole assembly turns about y through the body's origin, a turn by
    // -90 degrees taking (x, y, z) to (-z, y, x).
    const Fields straight{Accessory::Barndoors, {}, {0.1f, -0.25f, 0.05f}, 0.2f, 0.15f, {0.2f, 0.4f, 0.6f, 0.8f}, 0};
    Fields turned = straight;
    turned.rotation = 90;
    auto a = Make(nullptr, straight);
    auto b = Make(nullptr, turned);
    const auto& before = ModelOf(a->BodyModel.Get());
    const auto& after = ModelOf(b->BodyModel.Get());
    // The comparison relies on corner i being the same corner in both meshes; rotation may move
    // corners but not reorder or drop them.
    ASSERT_EQ(before.GetPositions().Count(), after.GetPositions().Count());
    for (std::uint32_t i = 0; i < before.GetPositions().Count(); ++i)
    {
        const Vector3f& v = before.GetPositions()[i];
        ExpectNear(after.GetPositions()[i], Vector3f(-v.z, v.y, v.x));
    }
}

TEST(LightingFixtureAccessoryBodyTest, EqualAccessoriesShareAMeshAndADepthChangeMakesAnother)
{
    auto project = Project::Create(nullptr);
    const Fields doors{Accessory::Barndoors, Color(48, 48, 48, 0), {0, -0.25f, 0}, 0.2f, 0.2f, {0, 0, 0, 0}, 0};
    auto first = Make(project.get(), doors);
    auto second = Make(project.get(), doors);
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 1u);
    EXPECT_EQ(first->BodyModel.Get()->GetModel(), second->BodyModel.Get()->GetModel());

    // A plain pointer is enough to recognise the mesh later, because the first body goes on using
    // it and keeps it alive.
    const auto* model = second->BodyModel.Get()->GetModel().Get();
    second->LeafDepths[2] = 0.5f;
    second->BuildGeometry();
    // Two entries, since the first body still holds the old mesh while the second has moved to a
    // new key.
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 2u);
    EXPECT_NE(second->BodyModel.Get()->GetModel().Get(), model);

    // Back to equal fields: the first mesh again, and the second one goes with its last user.
    second->LeafDepths[2] = 0.0f;
    second->BuildGeometry();
    EXPECT_EQ(second->BodyModel.Get()->GetModel().Get(), model);
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 1u);
    EXPECT_EQ(project->GetBodyModelStore().GetUseCount(static_cast<std::int32_t>(first->ComputeKey())), 2);
}

TEST(LightingFixtureAccessoryBodyTest, ABodyThatGoesGivesItsMeshBack)
{
    auto project = Project::Create(nullptr);
    auto body = Make(project.get(), Fields{Accessory::TopHat, {}, {0, -0.25f, 0}, 0.2f, 0.2f});
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 1u);
    // Nobody else shares this mesh, so destroying the body removes the last use, and the entry
    // must go without any further call.
    body.reset();
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 0u);
}

} // namespace
