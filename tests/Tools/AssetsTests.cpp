// The built-in assets that showdeck-assets makes: the embedded files are what the designs make now, they read
// back through the program's own readers, and every actor part lies in the frame the actor places it in.

#include "ActorParts.h"
#include "TestCard.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Wizards/Assets/BodyResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Wizards::BodyResource;
using TestFiles::TriangleRecord;

class EmbeddedAssets : public ::testing::Test
{
protected:
    void SetUp() override { Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable()); }
    void TearDown() override { Core::EmbeddedFiles::SetTable(nullptr); }
};

Ref<BodyResource> Load(const std::string& file)
{
    return BodyResource::Load(String::FromUtf8(file));
}

// The triangles of a read model as the records the tool writes.
std::vector<TriangleRecord> Records(const Model::Base::BodyModel& model)
{
    std::vector<TriangleRecord> records(model.TriangleCount());
    for (std::uint32_t corner = 0; corner < 3 * model.TriangleCount(); ++corner)
    {
        TriangleRecord& t = records[corner / 3];
        const std::uint32_t k = corner % 3;
        const Vector3f& p = model.GetPositions()[corner];
        const Vector3f& n = model.GetNormals()[corner];
        t.Positions[k] = {p.x, p.y, p.z};
        t.Normals[k] = {n.x, n.y, n.z};
        t.Coordinates[k] = {model.GetTextureCoordinates()[corner].x, model.GetTextureCoordinates()[corner].y};
        if (model.GetEdgeFlags()[corner])
            t.EdgeBits |= std::uint8_t(1u << k);
    }
    return records;
}

std::array<float, 6> BoundsOf(const std::vector<TriangleRecord>& triangles)
{
    std::array<float, 6> b = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    for (const TriangleRecord& t : triangles)
        for (const auto& p : t.Positions)
            for (int a = 0; a < 3; ++a)
            {
                b[a] = std::min(b[a], p[a]);
                b[a + 3] = std::max(b[a + 3], p[a]);
            }
    return b;
}

TEST_F(EmbeddedAssets, EveryActorPartReadsBackAsTheDesignsMakeIt)
{
    const std::vector<Assets::ActorPart> parts = Assets::ActorParts();
    ASSERT_EQ(parts.size(), 14u);
    for (const Assets::ActorPart& part : parts)
    {
        SCOPED_TRACE(part.File + " (after a change to the designs: showdeck-assets resources resources)");
        const Ref<BodyResource> resource = Load(part.File);
        ASSERT_TRUE(resource);
        const Model::Base::BodyModel& model = resource->GetModel();
        ASSERT_GT(part.Triangles.size(), 50u);
        EXPECT_EQ(model.TriangleCount(), part.Triangles.size());
        ASSERT_EQ(model.GetPolygonBlocks().Count(), 1u);
        EXPECT_EQ(model.GetPolygonBlocks()[0].PolygonCount, part.Triangles.size());
        const std::vector<TriangleRecord> read = Records(model);
        EXPECT_EQ(BoundsOf(read), BoundsOf(part.Triangles));
        EXPECT_EQ(Assets::TriangleHash(read), Assets::TriangleHash(part.Triangles));
    }
}

TEST_F(EmbeddedAssets, TheVideoTestCardIsTheDesignedPicture)
{
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find("Images/VideoTestCard.png");
    ASSERT_NE(file, nullptr);
    const Ref<Core::Imaging::Image> image(
        Core::Imaging::Image::Decode(static_cast<const std::uint8_t*>(file->data), std::uint32_t(file->size)));
    ASSERT_TRUE(image);
    const Assets::Picture card = Assets::VideoTestCard();
    ASSERT_EQ(image->GetWidth(), 1280u);
    ASSERT_EQ(image->GetHeight(), 720u);
    std::uint32_t differing = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
        {
            const Assets::Rgb want = card.Get(x, y);
            const std::uint32_t got = image->GetPixels()[std::size_t(y) * 1280 + x];
            if (got != (0xFF000000u | std::uint32_t(want.r) << 16 | std::uint32_t(want.g) << 8 | want.b))
                ++differing;
        }
    EXPECT_EQ(differing, 0u);
    // Orientation at a glance: red top left, yellow bottom right, the centre circle white.
    EXPECT_EQ(image->GetPixels()[50 * 1280 + 50] & 0xFFFFFF, 0xDC1E1Eu);
    EXPECT_EQ(image->GetPixels()[670 * 1280 + 1230] & 0xFFFFFF, 0xEBD71Eu);
    EXPECT_EQ(image->GetPixels()[360 * 1280 + 940] & 0xFFFFFF, 0xEBEBEBu);
}

std::vector<Vector3f> Points(const Model::Base::BodyModel& model, const Matrix4f& placement = Matrix4f::Identity)
{
    std::vector<Vector3f> points;
    for (const Vector3f& p : model.GetPositions())
        points.push_back(Matrix4f::TransformPoint(placement, p));
    return points;
}

float Degrees(float d)
{
    return d * std::numbers::pi_v<float> / 180.0f;
}

Matrix4f About(const Vector3f& pivot, const Matrix4f& rotation)
{
    return Matrix4f::Translation(pivot) * rotation * Matrix4f::Translation(-pivot.x, -pivot.y, -pivot.z);
}

// The actor's right-foot placement for a 1.75 m figure, into metres: root, thigh and shin of the legs pose,
// then the foot's own frame.
Matrix4f RightFoot(float hip, float knee, float ankle, bool highHeels)
{
    const float lift = highHeels ? 0.042f : 0.0f;
    const Matrix4f root = Matrix4f::Scaling(1.75f, 1.75f, 1.75f) * Matrix4f::Translation(0, lift / 1.75f, 0);
    const Vector3f x(1, 0, 0);
    const Matrix4f thigh = About(Vector3f(-0.053f, 0.476f, 0), Matrix4f::Rotation(x, Degrees(hip)));
    const Matrix4f shin = thigh * About(Vector3f(-0.059f, 0.258f, 0), Matrix4f::Rotation(x, Degrees(knee)));
    const Matrix4f foot = shin * About(Vector3f(0, 0.06f, 0), Matrix4f::RotationX(Degrees(-ankle))) *
                          Matrix4f::Translation(-0.06f, 0.077f, 0);
    return root * foot;
}

struct ShoeCase
{
    const char* file;
    bool highHeels;
    bool standsOnTheFloor; // a sole or a heel
};

const ShoeCase Shoes[] = {
    {"Models/ActorShoePlainRight.k4r", false, true},        {"Models/ActorShoePlainRightFoot.k4r", false, false},
    {"Models/ActorShoePlainRightHeel.k4r", false, true},    {"Models/ActorShoeHighHeelRight.k4r", true, true},
    {"Models/ActorShoeHighHeelRightFoot.k4r", true, false},
};

TEST_F(EmbeddedAssets, ShoesAndFeetLieBetweenTheFloorAndTheAnkle)
{
    for (const ShoeCase& shoe : Shoes)
    {
        SCOPED_TRACE(shoe.file);
        const Ref<BodyResource> resource = Load(shoe.file);
        ASSERT_TRUE(resource);
        // The default actor's legs pose (3): the right leg back, its heel lifted. The hem of the leg may rise
        // above the ankle by a centimetre as the foot bends.
        const Matrix4f placed = RightFoot(-25, -5, 10, shoe.highHeels);
        const float ankle = Matrix4f::TransformPoint(placed, Vector3f()).y;
        for (const Vector3f& p : Points(resource->GetModel(), placed))
        {
            ASSERT_GE(p.y, -0.001f);
            ASSERT_LE(p.y, ankle + 0.01f);
        }
        // Standing straight (legs pose 0), soles and heels are on the floor.
        if (shoe.standsOnTheFloor)
        {
            float lowest = 1e9f;
            for (const Vector3f& p : Points(resource->GetModel(), RightFoot(0, 0, 0, shoe.highHeels)))
                lowest = std::min(lowest, p.y);
            EXPECT_NEAR(lowest, 0.0f, 0.001f);
        }
    }
}

TEST_F(EmbeddedAssets, RightShoesPointTheirBigToeInwards)
{
    // The inner side of a right foot is +x, towards the body's middle: the tip of the toe lies there.
    for (const char* file : {"Models/ActorShoePlainRight.k4r", "Models/ActorShoeHighHeelRight.k4r"})
    {
        SCOPED_TRACE(file);
        const Ref<BodyResource> resource = Load(file);
        ASSERT_TRUE(resource);
        Vector3f tip(0, 0, -1e9f);
        for (const Vector3f& p : Points(resource->GetModel()))
            if (p.z > tip.z)
                tip = p;
        EXPECT_GT(tip.x, 0.003f);
        EXPECT_GT(tip.z, 0.1f);
    }
}

TEST_F(EmbeddedAssets, HeadPartsLieAroundTheHeadOrigin)
{
    for (const char* file : {"Models/ActorHeadBase.k4r", "Models/ActorHeadEyes.k4r", "Models/ActorHeadLips.k4r",
                             "Models/ActorHeadHairShort.k4r", "Models/ActorHeadHairLong.k4r",
                             "Models/ActorHeadMoustache.k4r", "Models/ActorHeadBeard.k4r"})
    {
        SCOPED_TRACE(file);
        const Ref<BodyResource> resource = Load(file);
        ASSERT_TRUE(resource);
        for (const Vector3f& p : Points(resource->GetModel()))
            ASSERT_LE(p.Length(), 0.25f);
    }
    // The head of a 1.75 m figure, its origin 1.53 m up: the crown at the figure's height, the chin at the origin.
    const Ref<BodyResource> head = Load("Models/ActorHeadBase.k4r");
    ASSERT_TRUE(head);
    float top = -1, bottom = 1;
    for (const Vector3f& p : Points(head->GetModel()))
    {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
    }
    EXPECT_NEAR(1.53f + top, 1.75f, 0.01f);
    EXPECT_NEAR(bottom, 0.0f, 0.01f);
}

TEST_F(EmbeddedAssets, HandsHangFromTheWristWithThePalmTowardsTheBody)
{
    // A right hand turns its palm, fingers and thumb towards +x (the body); the closed left hand, mirrored by the
    // actor for the right side, towards -x.
    const struct
    {
        const char* file;
        float palmSide;
        float reach; // how far below the wrist the hand ends at least
    } hands[] = {{"Models/ActorHandOpenRight.k4r", 1, 0.095f}, {"Models/ActorHandClosedLeft.k4r", -1, 0.055f}};
    for (const auto& hand : hands)
    {
        SCOPED_TRACE(hand.file);
        const Ref<BodyResource> resource = Load(hand.file);
        ASSERT_TRUE(resource);
        float lowest = 0, sideSum = 0;
        int below = 0;
        for (const Vector3f& p : Points(resource->GetModel()))
        {
            ASSERT_LE(p.Length(), 0.12f);
            lowest = std::min(lowest, p.y);
            if (p.y < -0.03f)
            {
                sideSum += p.x;
                ++below;
            }
        }
        EXPECT_LT(lowest, -hand.reach);
        ASSERT_GT(below, 0);
        EXPECT_GT(hand.palmSide * sideSum / float(below), 0.002f);
    }
}

// How often the closed surfaces of the model wind round the point (solid angle over 4 pi): about 1 inside one
// surface, 0 outside.
double Winding(const Model::Base::BodyModel& model, const Vector3f& point)
{
    double total = 0;
    const auto& positions = model.GetPositions();
    for (std::uint32_t t = 0; t < model.TriangleCount(); ++t)
    {
        double v[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const Vector3f d = positions[3 * t + k] - point;
            v[k][0] = d.x;
            v[k][1] = d.y;
            v[k][2] = d.z;
        }
        const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        const double la = std::sqrt(dot(v[0], v[0])), lb = std::sqrt(dot(v[1], v[1])), lc = std::sqrt(dot(v[2], v[2]));
        const double cross[3] = {v[1][1] * v[2][2] - v[1][2] * v[2][1], v[1][2] * v[2][0] - v[1][0] * v[2][2],
                                 v[1][0] * v[2][1] - v[1][1] * v[2][0]};
        const double triple = dot(v[0], cross);
        const double below = la * lb * lc + dot(v[0], v[1]) * lc + dot(v[0], v[2]) * lb + dot(v[1], v[2]) * la;
        total += 2 * std::atan2(triple, below);
    }
    return total / (4 * std::numbers::pi);
}

TEST_F(EmbeddedAssets, OpenEndsOfTheBodyAreClosedByTheParts)
{
    // The neck tube ends open 0.9 units up (0.071 wide, 15 % flatter front to back) inside the head; the trouser
    // leg ends open at the ankle end, 0.009 below the foot's origin and 0.063 wide, where the plain shoe's foot
    // or the high heel's foot closes it. Points across each opening lie inside the part.
    const struct
    {
        const char* file;
        Vector3f centre;
        float radiusX, radiusZ;
    } openings[] = {
        {"Models/ActorHeadBase.k4r", Vector3f(0, 0.9f * 1.75f - 1.53f, -0.02f), 0.071f * 1.75f / 2,
         0.85f * 0.071f * 1.75f / 2},
        {"Models/ActorShoePlainRightFoot.k4r", Vector3f(0.001f, -0.009f, 0), 0.0315f, 0.0315f},
        {"Models/ActorShoeHighHeelRightFoot.k4r", Vector3f(0.001f, -0.009f, 0), 0.0315f, 0.0315f},
    };
    for (const auto& opening : openings)
    {
        SCOPED_TRACE(opening.file);
        const Ref<BodyResource> resource = Load(opening.file);
        ASSERT_TRUE(resource);
        for (float f : {0.0f, 0.5f, 0.95f})
            for (int k = 0; k < 16; ++k)
            {
                const float a = 2 * std::numbers::pi_v<float> * float(k) / 16;
                const Vector3f p =
                    opening.centre + Vector3f(f * opening.radiusX * std::cos(a), 0, f * opening.radiusZ * std::sin(a));
                EXPECT_GT(Winding(resource->GetModel(), p), 0.5) << "at " << f << " of the way out, angle " << k;
            }
    }
}

} // namespace
