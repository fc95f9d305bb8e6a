/*
 * Builds a posed human figure out of seven parts and stores its settings in two file forms. Build
 * turns the height, pose and shoe settings into one Skeleton of matrices, and BuildPart uses it
 * for each part, mixing generated tubes (neck, shirt, trousers) with ready-made meshes (head,
 * hands, hair, feet, shoes). The stream and tree methods carry the settings and the colours or
 * materials of five parts, all driven by the list from GetStoredParts; eyes and lips keep the look
 * the constructor gives them. Stream reading and writing must go through the values in the same
 * order.
 */
#include "Model/Wizards/Actor.h"

#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Resources/Resources.h"

#include <numbers>

namespace Model::Wizards
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModelBuilder;

namespace
{

// Degrees of the arm joints: right arm a1 to a6, left arm b1 to b6.
constexpr float ArmPoseTable[Actor::ArmsPoseCount][12] = {
    {5, 0, 5, 0, 0, 0, 5, 0, 5, 0, 0, 0},
    {90, 0, 0, 0, 0, -90, 90, 0, 0, 0, 0, -90},
    {90, 30, 5, 0, 0, 0, 90, -30, 5, 0, 0, 0},
    {70, 30, 50, 110, -30, -10, 70, 30, 50, 110, -30, -10},
    {15, 5, 65, 0, 0, 0, 30, -40, 40, -30, 10, 0},
    {65, 45, 125, 55, 0, 30, 15, 0, 85, 50, 0, 0},
    {35, 20, 80, -10, 20, 30, 25, -20, 110, 50, 60, -20},
    {125, 15, 30, 70, -20, 5, 110, 10, 30, 70, -18, 10},
    {25, 30, 70, 30, -40, 80, 35, 30, 70, 30, -30, 110},
};

// Degrees of the leg joints: right hip, knee, ankle, then the left ones.
constexpr float LegPoseTable[Actor::LegsPoseCount][6] = {
    {0, 0, 0, 0, 0, 0},         {-85, 5, -45, 85, 5, -45},    {85, -80, 0, 85, -85, 0},
    {-25, -5, 10, 30, -25, 20}, {-20, -10, -10, 55, -45, 20}, {0, 0, 0, 10, -30, 11},
};

// The arms pose whose right hand is the closed one.
constexpr std::int32_t ClosedHandPose = 5;

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

const Vector3f ZDown(0, 0, -1), YUp(0, 1, 0), XAxis(1, 0, 0);

// A turn about a point: translate by -point, the turn, translate back.
Matrix4f About(const Vector3f& point, const Matrix4f& turn)
{
    // Products act from right to left, so the point is first moved to the origin. The point itself
    // stays where it is, which is what keeps two limbs joined at a shared joint whatever the turn.
    return Matrix4f::Translation(point) * turn * Matrix4f::Translation(-point);
}

// The pipe every tube of the figure is: 20 segments, whole, closing walls set; each end capped with its ring
// edges shown, or open with them hidden.
void Tube(BodyModelBuilder& builder, const Vector3f& from, const Vector3f& to, float startDiameter, float endDiameter,
          float ovality, bool startCapped, bool endCapped, bool endRingShown = false)
{
    // An open end hides its ring because the next tube normally goes on from there with the same
    // diameter, and a visible ring would draw a line across a smooth limb. endRingShown is for an
    // open end where nothing follows.
    BodyModelBuilder::PipeOptions options;
    options.Flattening = ovality;
    options.NoStartCap = !startCapped;
    options.NoEndCap = !endCapped;
    options.HideStartRim = !startCapped;
    options.HideEndRim = !endCapped && !endRingShown;
    options.Segments = 20;
    options.CloseCut = true;
    builder.AddPipe(from, to, startDiameter, endDiameter, options);
}

// A resource's triangles under the matrix; nothing for a resource that is missing.
void AddResource(BodyModelBuilder& builder, const Matrix4f& matrix, const Core::Types::Ref<BodyResource>& resource)
{
    if (!resource)
        return;
    // The matrix stays set on the builder afterwards, so code that adds tubes after a mesh has to
    // set its own transformation again.
    builder.Transformation = matrix;
    builder.AddModel(resource->GetModel());
}

} // namespace

// Joint positions of the unposed figure as fractions of the body height, with the right side at
// negative x. The root matrix scales them: a shoulder at 0.82 comes to 1.435 for a height of 1.75.
Actor::Joints Actor::JointsOf(bool right)
{
    const float side = right ? -1.0f : 1.0f;
    return Joints{{side * 0.11f, 0.82f, 0},   {side * 0.144f, 0.64f, 0},  {side * 0.144f, 0.46f, 0},
                  {side * 0.053f, 0.476f, 0}, {side * 0.059f, 0.258f, 0}, {side * 0.059f, 0.068f, 0}};
}

// Eyes and lips get a fixed colour and are not material-assignable, which matches their absence
// from GetStoredParts. Each part's identifier is what BuildPart later switches on. Height is the
// one setting registered as a parameter; the tree and copy methods below name the others
// themselves, after the Wizard call.
Actor::Actor(Model::Base::Document* document) : Wizard(document, TypeId, ActorKind)
{
    const std::int32_t assignable = WizardPart::MaterialAssignable;
    Hair.Set(new WizardPart(document, HairPart, assignable), false);
    Skin.Set(new WizardPart(document, SkinPart, assignable), false);
    Eyes.Set(new WizardPart(document, EyesPart, 0, Color(233, 226, 226, 255), 0.85f, 0.0f), false);
    Lips.Set(new WizardPart(document, LipsPart, 0, Color(213, 123, 111, 255), 0.6f, 0.0f), false);
    Shirt.Set(new WizardPart(document, ShirtPart, assignable), false);
    Pants.Set(new WizardPart(document, PantsPart, assignable), false);
    Shoes.Set(new WizardPart(document, ShoesPart, assignable), false);
    for (auto* part : {&Hair, &Skin, &Eyes, &Lips, &Shirt, &Pants, &Shoes})
        AddPart(part->Get());
    AddParameter(u"Height", Height);
}

Actor::~Actor() = default;

// Computes the matrices that carry the unposed figure into its pose. Each limb's matrix is its
// parent's times a turn about the joint between them, both given in unposed coordinates, so a
// shoulder turn also moves forearm and hand. Limb matrices leave out the root, which the caller
// applies; the head matrix already contains its scale and lift.
Actor::Skeleton Actor::GetSkeleton() const
{
    // Stream reading casts any stored integer to a pose, so the index is checked before it reaches
    // a table. An unknown pose uses zero for every table angle.
    const std::int32_t arms = ArmsPose.Get(), legs = LegsPose.Get();
    static constexpr float Still[12] = {};
    const float* a = arms >= 0 && arms < ArmsPoseCount ? ArmPoseTable[arms] : Still;
    const float* g = legs >= 0 && legs < LegsPoseCount ? LegPoseTable[legs] : Still;
    const float s = ShoeType.Get() == HighHeels ? HeelLift : 0.0f;
    const float height = Height.Get();

    Skeleton k;
    // The heel lift is divided by 1.75 because the root scales it by the height afterwards. Body
    // and head thus rise by the same amount, height · s / 1.75, and the neck stays joined to the
    // head.
    k.root = Matrix4f::Scale(height, height, height) * Matrix4f::Translation(0, s / 1.75f, 0);
    const float head = height / 1.75f;
    // The head meshes are sized for a figure 1.75 high, so they scale by height / 1.75 and not by
    // the height: at 1.75 the factor is 1 and the head's origin lies at 1.53.
    k.head = Matrix4f::Scale(head, head, head) * Matrix4f::Translation(0, 1.53f + s, 0.02f);
    for (int side = 0; side < 2; ++side)
    {
        const bool right = side == 0;
        const Joints j = JointsOf(right);
        // The left side turns the other way round: its angles enter with the signs of the table's rules.
        const float* p = right ? a : a + 6;
        const float* q = right ? g : g + 3;
        const float mirror = right ? -1.0f : 1.0f;
        // Mirroring left and right reverses turns about the y and z axes but not those about x.
        // These two angles therefore change sign with the side (a table value of 5 gives -5
        // degrees on the right and 5 on the left), while the elbow bend p[2] and the leg angles
        // are used alike on both.
        const float upperTurn = Radians(mirror * p[0]), upperSwing = Radians(mirror * p[1]);
        // A table value of 0 still swings the forearm by 45 degrees. For 110 the right side gets
        // 110 - 45 = 65 and the left 45 - 110 = -65, the mirror image.
        const float forearmSwing = right ? Radians(p[3] - 45) : Radians(45 - p[3]);
        // The turn about ZDown acts first and the swing about the vertical second; exchanging them
        // would give another pose whenever both are non-zero.
        k.upperArm[side] =
            About(j.shoulder, Matrix4f::Rotation(YUp, upperSwing) * Matrix4f::Rotation(ZDown, upperTurn));
        // The elbow is the fixed point of the inner turn, so upper arm and forearm matrices send
        // it to the same place and the sleeve tubes meet there.
        k.forearm[side] = k.upperArm[side] * About(j.elbow, Matrix4f::Rotation(YUp, forearmSwing) *
                                                                Matrix4f::Rotation(XAxis, Radians(p[2])));
        // BuildPart puts a different mesh on the right arm in this pose, one shaped for the other
        // side, so it is mirrored in x. This test and the one that picks the mesh must stay in
        // step.
        const float k0 = right && arms == ClosedHandPose ? -1.0f : 1.0f;
        const Matrix4f wrist = right ? Matrix4f::RotationY(Radians(p[5] - 45)) * Matrix4f::RotationZ(Radians(p[4]))
                                     : Matrix4f::RotationY(Radians(45 - p[5])) * Matrix4f::RotationZ(Radians(-p[4]));
        // The division by 1.75 cancels against the root's scale, leaving the hand at height / 1.75
        // like the head. The left hand is the right-hand mesh mirrored in x, and the offset sets
        // it close to the wrist joint.
        const Matrix4f local =
            right ? Matrix4f::Translation(-0.145f, 0.468f, 0.005f) * Matrix4f::Scale(k0 / 1.75f, 1 / 1.75f, 1 / 1.75f)
                  : Matrix4f::Translation(0.145f, 0.468f, 0.005f) * Matrix4f::Scale(1 / 1.75f, 1 / 1.75f, 1 / 1.75f) *
                        Matrix4f::Scale(-1, 1, 1);
        // Read from the right: the mesh is sized and placed at the unposed wrist, turned about the
        // wrist, then carried along by the forearm.
        k.hand[side] = k.forearm[side] * About(j.wrist, wrist) * local;
        k.thigh[side] = About(j.hip, Matrix4f::Rotation(XAxis, Radians(q[0])));
        k.shin[side] = k.thigh[side] * About(j.knee, Matrix4f::Rotation(XAxis, Radians(q[1])));
        // The turn is about an axis along x, so the pivot's x does not matter and one pivot serves
        // both feet. The table angle is negated: an entry of -45 turns the foot by 45 degrees.
        const Matrix4f ankle = About(Vector3f(0, 0.06f, 0), Matrix4f::RotationX(Radians(-q[2])));
        // Both feet use the same right-foot meshes; the left one is mirrored before it is moved to
        // its side. Unlike the hands there is no 1/1.75 here, so the foot and shoe meshes scale
        // with the full height.
        k.foot[side] = right
                           ? k.shin[side] * ankle * Matrix4f::Translation(-0.06f, 0.077f, 0)
                           : k.shin[side] * ankle * Matrix4f::Translation(0.06f, 0.077f, 0) * Matrix4f::Scale(-1, 1, 1);
    }
    return k;
}

// The skeleton is computed once and shared, so all parts are built from the same pose. No
// installed resources is allowed: BuildPart then leaves out the meshes and still makes the tubes.
void Actor::Build()
{
    const Model::Base::Resources* resources = Model::Base::Resources::GetInstalled();
    const Skeleton skeleton = GetSkeleton();
    for (WizardPart* part : GetParts())
        BuildPart(*part, resources, skeleton);
}

// Makes the body of one part, chosen by its identifier. Tube ends are computed in unposed
// coordinates, carried through the limb matrix and then scaled by the root set on the builder.
void Actor::BuildPart(WizardPart& part, const Model::Base::Resources* r, const Skeleton& k) const
{
    const std::int32_t id = part.GetPartIdentifier();
    // Takes in every setting the geometry below depends on, directly or through the skeleton, and
    // the part's identifier, which tells the parts of one figure apart. A new setting that changes
    // any shape must be added here as well. Colours are left out because they do not affect the
    // shape.
    const BodyHash hash = BodyHash(TypeId)
                              .Add(Height.Get())
                              .Add(std::int32_t(HairStyle.Get()))
                              .Add(Moustache.Get())
                              .Add(Beard.Get())
                              .Add(std::int32_t(ArmsPose.Get()))
                              .Add(std::int32_t(LegsPose.Get()))
                              .Add(std::int32_t(ShoeType.Get()))
                              .Add(id);
    const std::int32_t shoes = ShoeType.Get();
    // The callback captures the skeleton and local values by reference, so it is valid only during
    // this call.
    ObtainBody(part, hash, true, [&](BodyModelBuilder& builder) {
        const auto resource = [&](const Matrix4f& placement,
                                  Core::Types::Ref<BodyResource> Model::Base::Resources::*member) {
            if (r)
                AddResource(builder, placement, r->*member);
        };
        // For meshes on a limb, whose matrices lack the root. Head meshes use k.head directly;
        // passing them through here would scale them by the height twice.
        const auto body = [&](const Matrix4f& placement) { return k.root * placement; };
        using Model::Base::Resources;
        switch (id)
        {
        case SkinPart:
            // The neck begins at 0.841, below the top of the shirt at 0.86, so the two overlap and
            // no gap shows at the collar.
            builder.Transformation = k.root;
            Tube(builder, {0, 0.841f, 0}, {0, 0.9f, 0}, 0.088f, 0.071f, 0.15f, false, false);
            resource(k.head, &Resources::ActorHeadBase);
            // The closed hand exists for the right arm only; the left one takes the open mesh in
            // every pose.
            resource(body(k.hand[0]), ArmsPose.Get() == ClosedHandPose ? &Resources::ActorHandClosedLeft
                                                                       : &Resources::ActorHandOpenRight);
            resource(body(k.hand[1]), &Resources::ActorHandOpenRight);
            break;
        case EyesPart:
            resource(k.head, &Resources::ActorHeadEyes);
            break;
        case LipsPart:
            resource(k.head, &Resources::ActorHeadLips);
            break;
        case HairPart:
            // A style that is neither short nor long adds no hair mesh. Moustache and beard are
            // independent of the style, and being in this part they share the hair's material.
            if (HairStyle.Get() == ShortHair)
                resource(k.head, &Resources::ActorHeadHairShort);
            else if (HairStyle.Get() == LongHair)
                resource(k.head, &Resources::ActorHeadHairLong);
            if (Moustache.Get())
                resource(k.head, &Resources::ActorHeadMoustache);
            if (Beard.Get())
                resource(k.head, &Resources::ActorHeadBeard);
            break;
        case ShirtPart: {
            builder.Transformation = k.root;
            // Pairs of height and diameter from the waist up. Six rings give five tubes, each
            // starting with the diameter the last one ended with; only the lowest is capped, at
            // the bottom, and the top stays open around the neck.
            const float torso[6][2] = {{0.45f, 0.13f},  {0.476f, 0.22f}, {0.651f, 0.22f},
                                       {0.826f, 0.27f}, {0.849f, 0.2f},  {0.86f, 0.06f}};
            for (int i = 0; i < 5; ++i)
                Tube(builder, {0, torso[i][0], 0}, {0, torso[i + 1][0], 0}, torso[i][1], torso[i + 1][1], 0.5f, i == 0,
                     false);
            for (int side = 0; side < 2; ++side)
            {
                const Joints j = JointsOf(side == 0);
                // The upper arm leans outwards (x from 0.11 to 0.144), so its end pieces are laid
                // along its own direction. The forearm hangs straight down in the unposed figure,
                // so a plain step in y does the same for it.
                const Vector3f dU = (j.elbow - j.shoulder).GetNormalized();
                const Vector3f up(0, 0.01f, 0);
                const auto upper = [&](const Vector3f& p) { return Matrix4f::TransformPoint(k.upperArm[side], p); };
                const auto lower = [&](const Vector3f& p) { return Matrix4f::TransformPoint(k.forearm[side], p); };
                // Upper arm and forearm are separate closed shapes. Each has a short tapered piece
                // reaching 0.01 past the elbow into the other, and both are 0.048 wide at the
                // joint, so a bent elbow shows no hole.
                Tube(builder, upper(j.shoulder - dU * 0.01f), upper(j.shoulder), side == 0 ? 0.035f : 0.031f, 0.062f, 0,
                     true, false);
                Tube(builder, upper(j.shoulder), upper(j.elbow), 0.062f, 0.048f, 0, false, false);
                Tube(builder, upper(j.elbow), upper(j.elbow + dU * 0.01f), 0.048f, 0.03f, 0, false, true);
                Tube(builder, lower(j.elbow + up), lower(j.elbow), 0.03f, 0.048f, 0, true, false);
                Tube(builder, lower(j.elbow), lower(j.wrist + up), 0.048f, 0.034f, 0, false, false);
                // The sleeve narrows to 0.017 and is closed at the wrist, where the hand mesh
                // takes over.
                Tube(builder, lower(j.wrist + up), lower(j.wrist), 0.034f, 0.017f, 0, false, true);
            }
            break;
        }
        case PantsPart:
            for (int side = 0; side < 2; ++side)
            {
                // Set again for each leg, because the foot mesh at the end of the right leg's pass
                // leaves its own matrix on the builder; the left leg's tubes would otherwise be
                // placed in that foot's frame.
                builder.Transformation = k.root;
                const Joints j = JointsOf(side == 0);
                // As with the arms, the thigh leans slightly and needs its own direction, while
                // the shin is vertical and uses steps in y.
                const Vector3f dT = (j.knee - j.hip).GetNormalized();
                const auto upper = [&](const Vector3f& p) { return Matrix4f::TransformPoint(k.thigh[side], p); };
                const auto lower = [&](const Vector3f& p) { return Matrix4f::TransformPoint(k.shin[side], p); };
                Tube(builder, upper(j.hip - dT * 0.01f), upper(j.hip), 0.07f, 0.102f, 0, true, false);
                Tube(builder, upper(j.hip), upper(j.knee), 0.102f, 0.09f, 0, false, false);
                // The knee is rounded in two tapers, 0.09 to 0.07 and then to 0.03, reaching 0.02
                // past the joint. The shin starts with the same shape the other way up, so the
                // overlapping ends fill the bend.
                Tube(builder, upper(j.knee), upper(j.knee + dT * 0.015f), 0.09f, 0.07f, 0, false, false);
                Tube(builder, upper(j.knee + dT * 0.015f), upper(j.knee + dT * 0.02f), 0.07f, 0.03f, 0, false, true);
                Tube(builder, lower(j.knee + Vector3f(0, 0.02f, 0)), lower(j.knee + Vector3f(0, 0.015f, 0)), 0.03f,
                     0.07f, 0, true, false);
                Tube(builder, lower(j.knee + Vector3f(0, 0.015f, 0)), lower(j.knee), 0.07f, 0.09f, 0, false, false);
                // The trouser leg ends open, and nothing continues it, so this is the one tube
                // that shows the ring at an open end, as the hem.
                Tube(builder, lower(j.knee), lower(j.ankle), 0.09f, 0.063f, 0, false, false, true);
                // With plain shoes the foot mesh belongs to the trousers and takes their material;
                // with high heels it is added to the shoes part instead. Moving either one would
                // change its colour.
                if (shoes == PlainShoes)
                    resource(body(k.foot[side]), &Resources::ActorShoePlainRightFoot);
            }
            break;
        case ShoesPart:
            for (int side = 0; side < 2; ++side)
            {
                if (shoes == PlainShoes)
                {
                    resource(body(k.foot[side]), &Resources::ActorShoePlainRight);
                    resource(body(k.foot[side]), &Resources::ActorShoePlainRightHeel);
                }
                else if (shoes == HighHeels)
                {
                    resource(body(k.foot[side]), &Resources::ActorShoeHighHeelRightFoot);
                    resource(body(k.foot[side]), &Resources::ActorShoeHighHeelRight);
                }
            }
            break;
        default:
            break;
        }
        // Clears the matrix of the last tube or mesh, so that nothing done with the builder after
        // the callback inherits it.
        builder.Transformation = Matrix4f::Identity;
    });
}

// VisitActor, defined at the end of the file, passes the actor on to VisitWizard, so a visitor
// with no handling of its own for actors treats it as a plain wizard.
bool Actor::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitActor);
}

// The parts whose colour or material is saved, with the tree key and the colour used when the tree
// gives none. The order is part of the stream format, since the stream holds no keys: reordering
// or inserting an entry would give existing files' colours to the wrong parts.
std::vector<Actor::StoredPart> Actor::GetStoredParts() const
{
    return {{Hair.Get(), u"HairColor", Color(31, 19, 16, 255)},
            {Skin.Get(), u"SkinColor", Color(255, 233, 202, 255)},
            {Shirt.Get(), u"ShirtColor", Color(255, 255, 255, 255)},
            {Pants.Get(), u"PantsColor", Color(32, 32, 32, 255)},
            {Shoes.Get(), u"ShoeColor", Color(40, 40, 40, 255)}};
}

void Actor::ReadStreamValues(StreamingContext& context, StreamReader& reader)
{
    *Height.GetValuePointer() = reader.ReadFloat();
    *HairStyle.GetValuePointer() = HairStyles(reader.ReadInt32());
    *Moustache.GetValuePointer() = reader.ReadUInt8() != 0;
    *Beard.GetValuePointer() = reader.ReadUInt8() != 0;
    *ArmsPose.GetValuePointer() = ArmPoses(reader.ReadInt32());
    *LegsPose.GetValuePointer() = LegPoses(reader.ReadInt32());
    *ShoeType.GetValuePointer() = ShoeStyles(reader.ReadInt32());
    const std::vector<StoredPart> stored = GetStoredParts();
    // From this version on each part stores a whole material; earlier streams hold one colour word
    // a part, which is converted to a material.
    if (context.GetFileVersion() >= VersionColourMaterials)
    {
        for (const StoredPart& s : stored)
            if (reader.HasFailed() || !s.part->Material.ReadStream(context, reader))
                return;
        return;
    }
    // All five words are read before any is used, so a stream that ends among them leaves every
    // material as it was. The array length has to match the number of stored parts, because the
    // loop below indexes it by part.
    std::uint32_t words[5] = {};
    for (std::uint32_t& word : words)
        word = reader.ReadUInt32();
    if (reader.HasFailed())
        return;
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i].part->Material.SetMaterial(
            ConvertMaterial(context, GetDocument(), nullptr, ColourOfWord(words[i]), 0.0f), false);
}

void Actor::WriteStreamValues(StreamingContext& context, StreamWriter& writer) const
{
    writer.WriteFloat(Height.Get());
    writer.WriteInt32(HairStyle.Get());
    writer.WriteUInt8(Moustache.Get() ? 1 : 0);
    writer.WriteUInt8(Beard.Get() ? 1 : 0);
    writer.WriteInt32(ArmsPose.Get());
    writer.WriteInt32(LegsPose.Get());
    writer.WriteInt32(ShoeType.Get());
    // When writing for an earlier version only the part's colour is kept, as one word; anything
    // else in its material is not written.
    const bool materials = context.GetFileVersion() >= VersionColourMaterials;
    for (const StoredPart& s : GetStoredParts())
    {
        if (materials)
            s.part->Material.WriteStream(context, writer);
        else
            writer.WriteUInt32(WordOfColour(s.part->GetStoredColor()));
    }
}

void Actor::ReadTreeValues(StreamingContext& context, const BlockTree* element)
{
    // The base class reads its values first. The tree form finds values by key, so unlike the
    // stream it does not depend on their order.
    Wizard::ReadTreeValues(context, element);
    element->GetDword(context, String(u"HairStyle", String::Constant), *HairStyle.GetValuePointer());
    element->GetBool(context, String(u"Moustache", String::Constant), *Moustache.GetValuePointer());
    element->GetBool(context, String(u"Beard", String::Constant), *Beard.GetValuePointer());
    element->GetDword(context, String(u"ArmsPose", String::Constant), *ArmsPose.GetValuePointer());
    element->GetDword(context, String(u"LegsPose", String::Constant), *LegsPose.GetValuePointer());
    element->GetDword(context, String(u"ShoeType", String::Constant), *ShoeType.GetValuePointer());
    for (const StoredPart& s : GetStoredParts())
    {
        // Starts from the part's fallback, so a lookup that leaves the value untouched yields that
        // colour: without a ShirtColor the shirt becomes opaque white.
        Color colour = s.absent;
        element->GetColor(context, String(s.key, String::Constant), colour);
        // Stops at the first failure; parts earlier in the list keep the colours already set.
        if (context.HasFailed())
            return;
        s.part->Material.SetMaterial(ConvertMaterial(context, GetDocument(), nullptr, colour, 0.0f), false);
    }
}

bool Actor::WriteTreeValues(StreamingContext& context, BlockTree* element) const
{
    // The chain stops at the first value that cannot be added, so on false the element may hold
    // only some of them.
    if (!Wizard::WriteTreeValues(context, element) ||
        !element->AddInt(context, String(u"HairStyle", String::Constant), HairStyle.Get()) ||
        !element->AddBool(context, String(u"Moustache", String::Constant), Moustache.Get()) ||
        !element->AddBool(context, String(u"Beard", String::Constant), Beard.Get()) ||
        !element->AddInt(context, String(u"ArmsPose", String::Constant), ArmsPose.Get()) ||
        !element->AddInt(context, String(u"LegsPose", String::Constant), LegsPose.Get()) ||
        !element->AddInt(context, String(u"ShoeType", String::Constant), ShoeType.Get()))
        return false;
    // The tree has no form for whole materials: a part's material is reduced to its colour
    // whatever the file version.
    for (const StoredPart& s : GetStoredParts())
        if (!element->AddColor(context, String(s.key, String::Constant), s.part->GetStoredColor()))
            return false;
    // Also reports a failure recorded in the context that no single call returned.
    return !context.HasFailed();
}

void Actor::CopyParameters(const Wizard& other)
{
    Wizard::CopyParameters(other);
    // A wizard of another kind shares only what the base class copies; the actor's own settings
    // then stay as they are. Part materials are not handled in this method.
    const auto* actor = dynamic_cast<const Actor*>(&other);
    if (!actor)
        return;
    HairStyle.Set(actor->HairStyle.Get(), false);
    Moustache.Set(actor->Moustache.Get(), false);
    Beard.Set(actor->Beard.Get(), false);
    ArmsPose.Set(actor->ArmsPose.Get(), false);
    LegsPose.Set(actor->LegsPose.Get(), false);
    ShoeType.Set(actor->ShoeType.Get(), false);
}

} // namespace Model::Wizards

// Defined here because passing the actor on as a wizard needs the complete Actor type, which this
// file includes.
void Model::Base::ProjectVisitor::VisitActor(Model::Wizards::Actor* actor)
{
    VisitWizard(actor);
}
