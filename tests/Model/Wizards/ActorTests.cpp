// The actor: its parts and their meshes with the built-in body resources (counts read from the embedded
// resources), the skeleton and its poses, high heels, hair, the closed and mirrored hand, what a missing resource
// leaves out, what rebuilds it, and both stored forms with colours or materials.

#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/Wizards/Actor.h"
#include "Support/EmbeddedTable.h"
#include "WizardFileTesting.h"
#include "WizardTesting.h"
#include "testfiles/ScreenRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;
using namespace WizardTesting;
using namespace WizardFileTesting;
using Core::Types::Color;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Wizards::Actor;

// The program's own body resources, installed for the actors of each test.
class ActorTest : public ::testing::Test
{
protected:
    // The test owns the resources; Install gets a plain pointer to them. Build takes its meshes
    // from whatever is installed, so this has to come before any actor is built.
    void SetUp() override
    {
        Interoperability::WaveFront::ResourceImporter importer;
        resources.reset(Resources::Create(importer));
        ASSERT_TRUE(resources);
        Resources::Install(resources.get());
    }
    // Withdraws the pointer while the resources are still alive: the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override { Resources::Install(nullptr); }

    // A missing resource counts as 0 triangles, so the expected sums can be written the same way
    // whether or not a test has removed a piece.
    std::uint32_t Count(const Core::Types::Ref<Model::Wizards::BodyResource>& resource) const
    {
        return resource ? resource->GetModel().TriangleCount() : 0;
    }

    // Declared before the resources, so it exists when SetUp creates them and is still there when
    // they are destroyed.
    TestSupport::EmbeddedTable table{true};
    std::unique_ptr<Resources> resources;
};

// Builds an actor with the change applied beforehand, so that one Build sees all the values. The
// change is a plain function pointer, so the lambdas passed in cannot capture anything.
std::unique_ptr<Actor> Built(Project* project, void (*change)(Actor&) = nullptr)
{
    auto actor = std::make_unique<Actor>(project);
    if (change)
        change(*actor);
    actor->Build();
    return actor;
}

TEST_F(ActorTest, TheDefaultActorHasItsSevenPartsWithTheirMeshes)
{
    auto project = Project::Create(nullptr);
    const std::unique_ptr<Actor> actor = Built(project.get());
    const Resources& r = *resources;
    struct Row
    {
        std::int32_t part, flags;
        Color colour;
        std::uint32_t triangles;
    };
    // In the order of GetParts, and the other tests use the same indices: 0 hair, 1 skin, 2 eyes,
    // 3 lips, 4 shirt, 5 pants, 6 shoes. The fixed numbers are triangles of tubes, 40 in the skin,
    // 860 in the shirt and 680 in the pants; the rest comes from the resources and changes with
    // them.
    const Row rows[] = {
        {0x1F0001, 4, Color(200, 200, 200, 255), Count(r.ActorHeadHairShort)},
        {0x1F0002, 4, Color(200, 200, 200, 255), 40 + Count(r.ActorHeadBase) + 2 * Count(r.ActorHandOpenRight)},
        {0x1F0003, 0, Color(233, 226, 226, 255), Count(r.ActorHeadEyes)},
        {0x1F0004, 0, Color(213, 123, 111, 255), Count(r.ActorHeadLips)},
        // The torso 220 (a capped tube and four open ones), each arm 320 (four capped tubes and two open ones).
        {0x1F0005, 4, Color(200, 200, 200, 255), 220 + 2 * 320},
        {0x1F0006, 4, Color(200, 200, 200, 255), 680 + 2 * Count(r.ActorShoePlainRightFoot)},
        {0x1F0007, 4, Color(200, 200, 200, 255), 2 * (Count(r.ActorShoePlainRight) + Count(r.ActorShoePlainRightHeel))},
    };
    // Stops the test on a mismatch, because the loop indexes the parts by the rows.
    ASSERT_EQ(actor->GetParts().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const Model::Wizards::WizardPart& part = *actor->GetParts()[i];
        EXPECT_EQ(part.GetPartIdentifier(), rows[i].part) << i;
        EXPECT_EQ(part.GetFlags(), rows[i].flags) << i;
        EXPECT_EQ(part.GetFixedColor(), rows[i].colour) << i;
        // Guards the expectation itself: if a resource had failed to load, both sides could be 0
        // and agree.
        EXPECT_GT(rows[i].triangles, 0u) << i;
        EXPECT_EQ(TriangleCount(ModelOf(*actor, i)), rows[i].triangles) << i;
        EXPECT_TRUE(AllFinite(ModelOf(*actor, i))) << i;
    }
    EXPECT_FLOAT_EQ(actor->Eyes.Get()->GetFixedSmoothness(), 0.85f);
    EXPECT_FLOAT_EQ(actor->Lips.Get()->GetFixedSmoothness(), 0.6f);
    // Standing straight (legs pose 0) the figure stands on the floor, about its height tall.
    const std::unique_ptr<Actor> straight =
        Built(project.get(), [](Actor& a) { a.LegsPose.Set(Actor::LegPoses(0), false); });
    // Collects the bounds of all the parts, as no single one reaches from the floor to the top of
    // the head.
    Extent whole;
    for (std::size_t i = 0; i < straight->GetParts().size(); ++i)
        whole.Include(BoundsOf(ModelOf(*straight, i)));
    EXPECT_NEAR(whole.Min.y, 0.0f, 0.01f);
    EXPECT_NEAR(whole.Max.y, 1.75f, 0.03f);
}

TEST_F(ActorTest, TheSkeletonPutsShouldersAndHeadWhereTheFigureHasThem)
{
    Actor actor(nullptr);
    const Actor::Skeleton k = actor.GetSkeleton();
    // Side 0 is the right one, at -x, and side 1 the left; the arrays of the skeleton and the
    // argument of JointsOf have to agree on this.
    for (int side = 0; side < 2; ++side)
    {
        const Actor::Joints j = Actor::JointsOf(side == 0);
        // The upper arm turns about the shoulder, so the joint itself has to stay at its rest
        // place whatever the pose. Joints are given as fractions of the height and the root scales
        // them: 0.82 * 1.75 = 1.435 up and 0.11 * 1.75 = 0.1925 to the side.
        const Vector3f shoulder = Matrix4f::TransformPoint(k.root * k.upperArm[side], j.shoulder);
        EXPECT_NEAR(shoulder.y, 0.82f * 1.75f, 1e-5f) << side;
        EXPECT_NEAR(shoulder.x, (side == 0 ? -0.11f : 0.11f) * 1.75f, 1e-5f) << side;
        // The hip does not move under its own turn either.
        EXPECT_NEAR(Matrix4f::TransformPoint(k.root * k.thigh[side], j.hip).y, 0.476f * 1.75f, 1e-5f);
    }
    // Unlike the limbs, the head's matrix is used without the root: it already holds the final
    // position, height included.
    const Vector3f head = Matrix4f::TransformPoint(k.head, {0, 0, 0});
    EXPECT_NEAR(head.y, 1.53f, 1e-6f);
    EXPECT_NEAR(head.z, 0.02f, 1e-6f);
    // The default pose (arms 4) turns the right upper arm forward and out: the elbow leaves its rest place.
    const Vector3f elbow = Matrix4f::TransformPoint(k.upperArm[0], Actor::JointsOf(true).elbow);
    EXPECT_GT(std::hypot(elbow.x + 0.144f, elbow.z), 0.01f);
    // A taller actor scales the body and the head alike.
    actor.Height.Set(2.1f, false);
    // The head's height grows in proportion: 1.53 * 2.1 / 1.75 = 1.836.
    EXPECT_NEAR(Matrix4f::TransformPoint(actor.GetSkeleton().head, {0, 0, 0}).y, 1.53f * 2.1f / 1.75f, 1e-5f);
}

TEST_F(ActorTest, HighHeelsLiftTheFigureAndTakeTheFeetOutOfThePants)
{
    auto project = Project::Create(nullptr);
    const std::unique_ptr<Actor> plain = Built(project.get());
    const std::unique_ptr<Actor> heels =
        Built(project.get(), [](Actor& a) { a.ShoeType.Set(Actor::HighHeels, false); });
    const Resources& r = *resources;
    // With plain shoes the feet belong to the pants' mesh. High heels bring feet of their own
    // shape in the shoes' mesh, so the pants are left with the tubes of the two legs, 340
    // triangles each.
    EXPECT_EQ(TriangleCount(ModelOf(*heels, 5)), 680u) << "no feet in the pants";
    EXPECT_EQ(TriangleCount(ModelOf(*heels, 6)),
              2 * (Count(r.ActorShoeHighHeelRightFoot) + Count(r.ActorShoeHighHeelRight)));
    // Everything tubes are made of moves up by 0.042 x 1.75 / 1.75: the shirt's and the neck's top.
    EXPECT_NEAR(BoundsOf(ModelOf(*heels, 4)).Max.y - BoundsOf(ModelOf(*plain, 4)).Max.y, 0.042f, 1e-5f);
    EXPECT_NEAR(BoundsOf(ModelOf(*heels, 0)).Max.y - BoundsOf(ModelOf(*plain, 0)).Max.y, 0.042f, 1e-5f);
    // A tall actor lifts by its own share.
    const std::unique_ptr<Actor> tall = Built(project.get(), [](Actor& a) {
        a.Height.Set(3.5f, false);
        a.ShoeType.Set(Actor::HighHeels, false);
    });
    const std::unique_ptr<Actor> tallPlain = Built(project.get(), [](Actor& a) { a.Height.Set(3.5f, false); });
    // The lift scales with the height: at 3.5, twice the default 1.75, it is 2 * 0.042 = 0.084.
    // The comparison is with an actor equally tall.
    EXPECT_NEAR(BoundsOf(ModelOf(*tall, 4)).Max.y - BoundsOf(ModelOf(*tallPlain, 4)).Max.y, 0.084f, 1e-5f);
    // Another shoe type: no shoes and no feet.
    const std::unique_ptr<Actor> barefoot =
        Built(project.get(), [](Actor& a) { a.ShoeType.Set(Actor::ShoeStyles(2), false); });
    EXPECT_EQ(TriangleCount(ModelOf(*barefoot, 6)), 0u);
    EXPECT_EQ(TriangleCount(ModelOf(*barefoot, 5)), 680u);
}

TEST_F(ActorTest, HairTakesTheStyleAndTheFacialHair)
{
    const Resources& r = *resources;
    struct Row
    {
        std::int32_t style;
        bool moustache, beard;
        std::uint32_t triangles;
    };
    // Style 0 is bald, 1 short and 2 long; 7 has no mesh and adds nothing. Moustache and beard do
    // not depend on the style, so a bald actor can have either.
    const Row rows[] = {
        {0, false, false, 0},
        {0, true, false, Count(r.ActorHeadMoustache)},
        {2, false, true, Count(r.ActorHeadHairLong) + Count(r.ActorHeadBeard)},
        {1, true, true, Count(r.ActorHeadHairShort) + Count(r.ActorHeadMoustache) + Count(r.ActorHeadBeard)},
        {7, false, false, 0},
    };
    auto project = Project::Create(nullptr);
    for (const Row& row : rows)
    {
        Actor actor(project.get());
        actor.HairStyle.Set(Actor::HairStyles(row.style), false);
        actor.Moustache.Set(row.moustache, false);
        actor.Beard.Set(row.beard, false);
        actor.Build();
        // With no hair and no beard the part still has a model, an empty one. The check keeps a
        // null model from passing as 0 triangles.
        ASSERT_NE(ModelOf(actor, 0), nullptr);
        EXPECT_EQ(TriangleCount(ModelOf(actor, 0)), row.triangles) << row.style << row.moustache << row.beard;
    }
}

// Whether each triangle's corners turn about its stored normal as those of the resource do.
double AgreeingWinding(const BodyModel& model, std::uint32_t first, std::uint32_t count)
{
    std::uint32_t agree = 0;
    for (std::uint32_t t = first; t < first + count; ++t)
    {
        const Vector3f& a = model.GetPositions()[3 * t];
        // The cross product points to the side from which the corners run counter-clockwise. The
        // sum of the three corner normals stands for the direction the surface should face.
        const Vector3f face = (model.GetPositions()[3 * t + 1] - a).Cross(model.GetPositions()[3 * t + 2] - a);
        const Vector3f n = model.GetNormals()[3 * t] + model.GetNormals()[3 * t + 1] + model.GetNormals()[3 * t + 2];
        // Only the sign matters, so neither vector is normalised. A triangle without area gives 0
        // and counts as not agreeing.
        agree += face.Dot(n) > 0 ? 1 : 0;
    }
    return count ? double(agree) / count : 0.0;
}

TEST_F(ActorTest, ArmsPoseFiveClosesTheRightHandMirrored)
{
    auto project = Project::Create(nullptr);
    const std::unique_ptr<Actor> actor =
        Built(project.get(), [](Actor& a) { a.ArmsPose.Set(Actor::ArmPoses(5), false); });
    const Resources& r = *resources;
    // The skin's mesh is laid out in this order: 40 triangles of tubes, the head, the right hand,
    // the left hand. The ranges below are computed from these counts and depend on that order.
    const std::uint32_t head = Count(r.ActorHeadBase), closed = Count(r.ActorHandClosedLeft),
                        open = Count(r.ActorHandOpenRight);
    const BodyModel* skin = ModelOf(*actor, 1);
    ASSERT_EQ(TriangleCount(skin), 40 + head + closed + open);
    // The closed left hand mirrored becomes a right hand: at the right side, its winding turned with it.
    Extent hand;
    // Covers the right hand's triangles only; the factor 3 turns triangle numbers into corner
    // numbers.
    for (std::uint32_t i = 3 * (40 + head); i < 3 * (40 + head + closed); ++i)
        hand.Include(skin->GetPositions()[i]);
    EXPECT_LT(hand.Max.x, 0.0f) << "the right hand is at -x";
    // The resource's own share is the yardstick, not 1, as a mesh may hold triangles that disagree
    // from the start. Mirroring reverses the turn of the corners, so if they were not swapped
    // along with it, agreeing triangles would become disagreeing ones and the share would change.
    const double resource = AgreeingWinding(r.ActorHandClosedLeft->GetModel(), 0, closed);
    EXPECT_NEAR(AgreeingWinding(*skin, 40 + head, closed), resource, 1e-9);
    EXPECT_NEAR(AgreeingWinding(*skin, 40 + head + closed, open),
                AgreeingWinding(r.ActorHandOpenRight->GetModel(), 0, open), 1e-9)
        << "the left hand, mirrored too";
    // The left foot is mirrored as well.
    const BodyModel* pants = ModelOf(*actor, 5);
    const std::uint32_t foot = Count(r.ActorShoePlainRightFoot);
    // The pants' mesh holds leg, foot, leg, foot, with 340 triangles in each leg. The left foot
    // therefore starts after 340 + foot + 340.
    EXPECT_NEAR(AgreeingWinding(*pants, 340 + foot + 340, foot),
                AgreeingWinding(r.ActorShoePlainRightFoot->GetModel(), 0, foot), 1e-9);
}

TEST_F(ActorTest, PosesOutsideTheTablesPutTheirJointsAtZero)
{
    auto project = Project::Create(nullptr);
    // Legs pose 6 lies outside the table and has to give the same figure as pose 0, down to the
    // exact coordinates.
    const std::unique_ptr<Actor> legs6 =
        Built(project.get(), [](Actor& a) { a.LegsPose.Set(Actor::LegPoses(6), false); });
    const std::unique_ptr<Actor> legs0 =
        Built(project.get(), [](Actor& a) { a.LegsPose.Set(Actor::LegPoses(0), false); });
    const BodyModel* six = ModelOf(*legs6, 5);
    const BodyModel* zero = ModelOf(*legs0, 5);
    // The loop reads both models with one index, so their sizes have to match first.
    ASSERT_EQ(six->GetPositions().Count(), zero->GetPositions().Count());
    for (std::uint32_t i = 0; i < six->GetPositions().Count(); ++i)
        ASSERT_EQ(six->GetPositions()[i], zero->GetPositions()[i]) << i;
    // The key is made from the values set, not from the resulting shape: two actors that look the
    // same still have different keys here.
    EXPECT_NE(legs6->Pants.Get()->GetBody()->BodyModel.Get()->GetHash(),
              legs0->Pants.Get()->GetBody()->BodyModel.Get()->GetHash())
        << "the value itself is in the key";
    // Arms pose 9: the upper arms hang straight down from the shoulders.
    Actor arms9(nullptr);
    arms9.ArmsPose.Set(Actor::ArmPoses(9), false);
    const Actor::Skeleton k = arms9.GetSkeleton();
    // Without a turn the arm's matrix is exactly the identity, so exact comparison is possible.
    EXPECT_EQ(k.upperArm[0], Matrix4f::Identity);
    EXPECT_EQ(k.upperArm[1], Matrix4f::Identity);
    // A negative value has to be caught like one that is too large, before it is used to pick a
    // row of the table.
    const std::unique_ptr<Actor> built =
        Built(project.get(), [](Actor& a) { a.ArmsPose.Set(Actor::ArmPoses(-3), false); });
    EXPECT_EQ(TriangleCount(ModelOf(*built, 4)), 860u);
}

TEST_F(ActorTest, AMissingResourceLeavesItsPieceOut)
{
    auto project = Project::Create(nullptr);
    // The resources are changed before Build, which is when the pieces are collected. Count then
    // returns 0 for them, but the sums below leave them out openly.
    resources->ActorHeadBase = nullptr;
    resources->ActorShoePlainRightHeel = nullptr;
    const std::unique_ptr<Actor> partial = Built(project.get());
    EXPECT_EQ(TriangleCount(ModelOf(*partial, 1)), 40 + 2 * Count(resources->ActorHandOpenRight));
    // The heel is a piece apart from the shoe, so losing it leaves both shoes in place.
    EXPECT_EQ(TriangleCount(ModelOf(*partial, 6)), 2 * Count(resources->ActorShoePlainRight));
    // No resources at all: the tubes only.
    Resources::Install(nullptr);
    Actor bare(nullptr);
    bare.Build();
    // By part: 40 in the skin, 860 in the shirt and 680 in the pants come from tubes. Hair, eyes,
    // lips and shoes consist of resources alone and stay empty, but keep a model.
    const std::uint32_t expected[] = {0, 40, 0, 0, 860, 680, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        ASSERT_NE(ModelOf(bare, i), nullptr) << i;
        EXPECT_EQ(TriangleCount(ModelOf(bare, i)), expected[i]) << i;
    }
}

TEST_F(ActorTest, ValuesRebuildWhenAttachedAndMaterialsDoNot)
{
    auto project = Project::Create(nullptr);
    // Created with plain new because it is handed to the project's object list below and not
    // deleted here.
    auto* actor = new Actor(project.get());
    actor->Build();
    project->Objects.AddWithoutUndo(actor);
    // One key for each part, in part order. Equal keys mean the same body, so comparing these
    // lists shows whether anything was rebuilt.
    auto keys = [&] {
        std::vector<std::int32_t> k;
        for (const auto* part : actor->GetParts())
            k.push_back(part->GetBody()->BodyModel.Get()->GetHash());
        return k;
    };
    const std::vector<std::int32_t> before = keys();
    // Kept as a pointer on purpose: the later comparisons ask for the very same model, not for an
    // equal one.
    const BodyModel* shirt = ModelOf(*actor, 4);
    auto* material = new Material(project.get());
    material->BaseColor.Set(MaterialColor::FromRgb8(0, 0, 255), false);
    actor->Shirt.Get()->Material.SetMaterial(material, true);
    // A material only colours the part. Neither the keys nor the model may change, or each change
    // of colour would cost a rebuild of the meshes.
    EXPECT_EQ(keys(), before);
    EXPECT_EQ(ModelOf(*actor, 4), shirt);
    struct Row
    {
        const char* what;
        void (*change)(Actor&);
    };
    // Each value differs from the default, otherwise nothing would change: the arms go from pose 4
    // to 1, the hair from short to long, the shoes from plain to high heels.
    const Row rows[] = {
        {"height", [](Actor& a) { a.Height.Set(1.6f, true); }},
        {"hair", [](Actor& a) { a.HairStyle.Set(Actor::LongHair, true); }},
        {"moustache", [](Actor& a) { a.Moustache.Set(true, true); }},
        {"beard", [](Actor& a) { a.Beard.Set(true, true); }},
        {"arms", [](Actor& a) { a.ArmsPose.Set(Actor::ArmPoses(1), true); }},
        {"legs", [](Actor& a) { a.LegsPose.Set(Actor::LegPoses(2), true); }},
        {"shoes", [](Actor& a) { a.ShoeType.Set(Actor::HighHeels, true); }},
    };
    for (const Row& row : rows)
    {
        row.change(*actor);
        const std::vector<std::int32_t> now = keys();
        // Every part gets a new key, even one whose shape the value does not touch: a new hair
        // style changes the shoes' key too, because the key covers all the actor's values.
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_NE(now[i], before[i]) << row.what << " part " << i;
        // Undoing the change finds the earlier bodies in the store.
        project->GetUndo().Undo();
        EXPECT_EQ(keys(), before) << row.what;
        EXPECT_EQ(ModelOf(*actor, 4), shirt) << row.what;
    }
}

TEST_F(ActorTest, StreamsKeepMaterialsFromTheirGateAndColourWordsBefore)
{
    auto project = Project::Create(nullptr);
    Actor fresh(project.get());
    // The identifier is part of what is written, so it has to be the one the set piece uses before
    // the bytes can be compared.
    fresh.SetIdentifier(Core::Types::Uuid());
    // One version just before materials are stored, the first one with them, and a much later one.
    for (const std::uint32_t version : {240000017u, 240000018u, 2020000021u})
        EXPECT_EQ(Written(fresh, version), TestFiles::ActorStream(TestFiles::ActorSetPiece(), version)) << version;

    TestFiles::ActorRecord record = TestFiles::ActorSetPiece();
    record.height = 1.9f;
    record.hairStyle = 2;
    record.moustache = 1;
    record.armsPose = 7;
    record.legsPose = 1;
    record.shoeType = 1;
    // In the order in which parts are stored: hair, skin, shirt, pants, shoes. The eyes and lips
    // have no entry.
    record.colours = {TestFiles::Rgba{1, 2, 3, 255}, TestFiles::Rgba{4, 5, 6, 255}, TestFiles::Rgba{7, 8, 9, 255},
                      TestFiles::Rgba{10, 11, 12, 255}, TestFiles::Rgba{13, 14, 15, 255}};
    TestFiles::MaterialRecord pants;
    pants.colour.packed = {90, 60, 30, 255};
    pants.colour.components = {90, 60, 30};
    // Only the pants, entry 3, get a material. Its colour differs from the pants' colour word, so
    // the result shows which of the two was read.
    record.materials[3].material = pants;
    for (const std::uint32_t version : {240000017u, 240000018u})
    {
        const bool materials = version >= 240000018;
        ProjectDeserializationContext context;
        // Starts at 1, so the 0 expected below has to come from the reader having used up the
        // whole stream.
        std::uint32_t left = 1;
        std::unique_ptr<Wizard> read =
            ReadStream(TestFiles::ActorStream(record, version), version, project.get(), context, &left);
        // The cast gives null both for a failed read and for a wizard of another kind, so the one
        // assertion covers both.
        auto* actor = dynamic_cast<Actor*>(read.get());
        ASSERT_NE(actor, nullptr) << version;
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(actor->Height.Get(), 1.9f);
        EXPECT_EQ(actor->HairStyle.Get(), Actor::LongHair);
        EXPECT_TRUE(actor->Moustache.Get());
        EXPECT_FALSE(actor->Beard.Get());
        EXPECT_EQ(actor->ArmsPose.Get(), 7);
        EXPECT_EQ(actor->LegsPose.Get(), 1);
        EXPECT_EQ(actor->ShoeType.Get(), Actor::HighHeels);
        const Model::Wizards::WizardPart* stored[] = {actor->Hair.Get(), actor->Skin.Get(), actor->Shirt.Get(),
                                                      actor->Pants.Get(), actor->Shoes.Get()};
        for (std::size_t i = 0; i < 5; ++i)
        {
            const Material* m = stored[i]->GetMaterial();
            // From the gate on the colour words no longer count: a part without a stored material
            // stays without one.
            if (materials && i != 3)
            {
                EXPECT_EQ(m, nullptr) << i;
                continue;
            }
            ASSERT_NE(m, nullptr) << version << " " << i;
            // For the pants this is (10, 11, 12) in version 240000017, from the colour word, and
            // (90, 60, 30) in 240000018, from the material.
            const auto& c = materials ? TestFiles::Rgba{90, 60, 30, 255} : *record.colours[i];
            EXPECT_EQ(m->BaseColor.Get().ToRgba8(), Color(c[0], c[1], c[2])) << version << " " << i;
        }
        EXPECT_EQ(actor->Eyes.Get()->GetMaterial(), nullptr);
        EXPECT_GT(TriangleCount(ModelOf(*actor, 6)), 0u) << "an actor read is built";
    }
    ExpectEveryCutFails(TestFiles::ActorStream(record, 2020000021), 2020000021, project.get());
}

TEST_F(ActorTest, TreesKeepColoursAndMissingOnesTakeTheActorsOwn)
{
    auto project = Project::Create(nullptr);
    TestFiles::ActorRecord record = TestFiles::ActorSetPiece();
    record.beard = 1;
    // Only the skin has a colour in the tree. The other four have to take the actor's own
    // defaults, which are the remaining entries of the expected list.
    record.colours = {std::nullopt, TestFiles::Rgba{1, 2, 3, 255}, std::nullopt, std::nullopt, std::nullopt};
    ProjectDeserializationContext context;
    std::unique_ptr<Wizard> read = ReadTree(TestFiles::ActorTree(record), 1090000, project.get(), context);
    auto* actor = dynamic_cast<Actor*>(read.get());
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->Beard.Get());
    const Color expected[] = {Color(31, 19, 16), Color(1, 2, 3), Color(255, 255, 255), Color(32, 32, 32),
                              Color(40, 40, 40)};
    const Model::Wizards::WizardPart* stored[] = {actor->Hair.Get(), actor->Skin.Get(), actor->Shirt.Get(),
                                                  actor->Pants.Get(), actor->Shoes.Get()};
    for (std::size_t i = 0; i < 5; ++i)
    {
        // Unlike in the newer streams, a missing colour does not mean a missing material here:
        // each of the five parts gets one.
        ASSERT_NE(stored[i]->GetMaterial(), nullptr) << i;
        EXPECT_EQ(stored[i]->GetMaterial()->BaseColor.Get().ToRgba8(), expected[i]) << i;
    }
    // Written back: the colours of the materials, read again the same; our element is the writer's.
    Core::IO::StreamingContext writing(1090000);
    ProjectTesting::Tree selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
    ASSERT_TRUE(actor->WriteTreeContent(writing, selectable.get()));
    ProjectDeserializationContext again;
    // The version has to match the one the tree was written with, because it decides which form
    // the reader expects.
    again.SetFileVersion(1090000);
    // Reads through the base class, so the actor's type has to be recognised from the tree itself.
    std::unique_ptr<Selectable> reread(Selectable::ReadTree(again, selectable.get(), project.get()));
    auto* copy = dynamic_cast<Actor*>(reread.get());
    ASSERT_NE(copy, nullptr);
    // The default hair colour was missing from the first tree but is written out now, so it comes
    // back as a stored colour.
    EXPECT_EQ(copy->Hair.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Color(31, 19, 16));
    EXPECT_EQ(copy->Skin.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Color(1, 2, 3));
    Actor plain(project.get());
    plain.SetIdentifier(Core::Types::Uuid());
    ProjectTesting::Tree ours(Core::IO::BlockTree::Create(u"Selectable", nullptr));
    // An untouched actor against the set piece: the defaults of both have to agree, or the bytes
    // below differ.
    ASSERT_TRUE(plain.WriteTreeContent(writing, ours.get()));
    TestFiles::TreeNode theirs("Selectable");
    theirs.Adopt(TestFiles::ActorTree(TestFiles::ActorSetPiece()));
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter out(&bytes);
    ASSERT_TRUE(ours->Write(out));
    // The whole serialised element is compared, so the order and the names of its entries count as
    // well as the values.
    EXPECT_EQ(TestFiles::Bytes(bytes.Data(), bytes.Data() + bytes.Count()), theirs.Serialise());
}

TEST_F(ActorTest, ClonesCopyTheValuesAndBuild)
{
    auto project = Project::Create(nullptr);
    Actor actor(project.get());
    // The values are set but the original is not built. The mesh found in the clone at the end
    // therefore comes from cloning.
    actor.LegsPose.Set(Actor::LegPoses(5), false);
    actor.Beard.Set(true, false);
    std::unique_ptr<Selectable> copy(actor.Clone(project.get()));
    auto* clone = dynamic_cast<Actor*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->LegsPose.Get(), 5);
    EXPECT_TRUE(clone->Beard.Get());
    EXPECT_EQ(TriangleCount(ModelOf(*clone, 4)), 860u);
}

TEST_F(ActorTest, ProjectsOfBothFormsReadTheirActorsSharingBodies)
{
    for (const auto& [version, tree] :
         {ProjectForm{1090000u, true}, ProjectForm{240000017u, false}, ProjectForm{2020000021u, false}})
    {
        // The pointer to member selects the list of the project record that gets the two equal
        // actors.
        ProjectTesting::ReadResult result =
            ReadProjectOfTwo(version, tree, &TestFiles::ProjectFileRecord::actors, TestFiles::ActorSetPiece());
        ASSERT_TRUE(result.project) << version << " " << result.error;
        auto* first = dynamic_cast<Actor*>(result.project->Objects.Get(0));
        auto* second = dynamic_cast<Actor*>(result.project->Objects.Get(1));
        ASSERT_TRUE(first && second) << version;
        // Compares pointers: two actors with the same values have to use the same models, not
        // equal copies. That follows from bodies being found by their key.
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(ModelOf(*first, i), ModelOf(*second, i)) << version << " " << i;
        // Shows that what the two share is a full shirt mesh and not an empty model.
        EXPECT_EQ(TriangleCount(ModelOf(*first, 4)), 860u);
    }
}

} // namespace
