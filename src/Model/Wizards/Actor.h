#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Base
{
class Resources;
}

namespace Model::Wizards
{

// A standing human figure for scale and blocking, its feet on the origin, facing +z, its right side at -x. The
// torso, limbs and neck are tubes between the joints of a fixed skeleton that the arm and leg poses turn; the
// head, face, hair, hands, feet and shoes are the built-in body resources, placed by the same skeleton (the head
// does not follow the poses). Clothes and skin are parts of their own that take materials; eyes and lips keep
// fixed colours. A body resource that is missing leaves its piece of the figure out.
//
// The skeleton is laid out for a figure 1 unit tall and scaled by Height; high heels lift the whole figure by
// 0.042 x Height / 1.75. Poses outside the tables put every joint of those limbs at 0 degrees.
//
// Tree keys "Height", "HairStyle", "Moustache", "Beard", "ArmsPose", "LegsPose", "ShoeType", then the colours
// "HairColor", "SkinColor", "ShirtColor", "PantsColor", "ShoeColor", each read into a material of that colour
// (the tree keeps no materials). Stream: the seven values, then the hair, skin, shirt, pants and shoes
// materials (from 240000018 on) or their colour words.
class Actor : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x1F0000;
    static constexpr std::int32_t HairPart = 0x1F0001;
    static constexpr std::int32_t SkinPart = 0x1F0002;
    static constexpr std::int32_t EyesPart = 0x1F0003;
    static constexpr std::int32_t LipsPart = 0x1F0004;
    static constexpr std::int32_t ShirtPart = 0x1F0005;
    static constexpr std::int32_t PantsPart = 0x1F0006;
    static constexpr std::int32_t ShoesPart = 0x1F0007;
    static constexpr std::uint32_t HeightId = TypeId + 8;
    static constexpr std::uint32_t HairStyleId = TypeId + 9;
    static constexpr std::uint32_t MoustacheId = TypeId + 10;
    static constexpr std::uint32_t BeardId = TypeId + 11;
    static constexpr std::uint32_t ArmsPoseId = TypeId + 12;
    static constexpr std::uint32_t LegsPoseId = TypeId + 13;
    static constexpr std::uint32_t ShoeTypeId = TypeId + 14;
    // The lift of high heels in figure units of a 1.75 m figure.
    static constexpr float HeelLift = 0.042f;

    enum HairStyles : std::int32_t
    {
        NoHair = 0,
        ShortHair = 1,
        LongHair = 2,
    };
    // 0 to 8, see the pose table in Actor.cpp.
    enum ArmPoses : std::int32_t
    {
        ArmsPoseCount = 9,
    };
    // 0 to 5.
    enum LegPoses : std::int32_t
    {
        LegsPoseCount = 6,
    };
    // Other values give no shoes (and no feet).
    enum ShoeStyles : std::int32_t
    {
        PlainShoes = 0,
        HighHeels = 1,
    };

    // The joints of one side of the figure in body space (1 unit tall), the right side at -x.
    struct Joints
    {
        Core::Types::Composite::Vector3f shoulder, elbow, wrist, hip, knee, ankle;
    };
    static Joints JointsOf(bool right);

    // The transformations of the skeleton for the current parameters: the root and head frames (in metres) and
    // each limb, hand and foot (in body space, each one applied before the root).
    struct Skeleton
    {
        Core::Types::Composite::Matrix4f root, head;
        Core::Types::Composite::Matrix4f upperArm[2], forearm[2], hand[2], thigh[2], shin[2], foot[2];
    };
    // Index 0 is the right side, 1 the left.
    Skeleton GetSkeleton() const;

    explicit Actor(Model::Base::Document* document);
    ~Actor() override;

    // Per part, the hash over the type id, the seven values (the two switches as one byte each) and the part
    // identifier; each part refined at 0.1 degree. The resources are those the application installed.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Hair{this, HairPart};
    Model::Base::DocumentNodeProperty<WizardPart> Skin{this, SkinPart};
    Model::Base::DocumentNodeProperty<WizardPart> Eyes{this, EyesPart};
    Model::Base::DocumentNodeProperty<WizardPart> Lips{this, LipsPart};
    Model::Base::DocumentNodeProperty<WizardPart> Shirt{this, ShirtPart};
    Model::Base::DocumentNodeProperty<WizardPart> Pants{this, PantsPart};
    Model::Base::DocumentNodeProperty<WizardPart> Shoes{this, ShoesPart};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 1.75f};
    Model::Base::DocumentProperty<HairStyles> HairStyle{this, HairStyleId, ShortHair};
    Model::Base::DocumentProperty<bool> Moustache{this, MoustacheId, false};
    Model::Base::DocumentProperty<bool> Beard{this, BeardId, false};
    Model::Base::DocumentProperty<ArmPoses> ArmsPose{this, ArmsPoseId, ArmPoses(4)};
    Model::Base::DocumentProperty<LegPoses> LegsPose{this, LegsPoseId, LegPoses(3)};
    Model::Base::DocumentProperty<ShoeStyles> ShoeType{this, ShoeTypeId, PlainShoes};

protected:
    bool IsParameter(std::uint32_t code) const override { return code >= HeightId && code <= ShoeTypeId; }
    MaterialForm GetMaterialForm() const override { return MaterialForm::InValues; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Actor(document); }
    void ReadStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader) override;
    void WriteStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    void ReadTreeValues(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element) override;
    bool WriteTreeValues(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    void CopyParameters(const Wizard& other) override;

private:
    // The parts whose materials the files keep, in their stored order, with their tree keys and the colours of
    // absent keys.
    struct StoredPart
    {
        WizardPart* part;
        const char16_t* key;
        Core::Types::Color absent;
    };
    std::vector<StoredPart> GetStoredParts() const;

    void BuildPart(WizardPart& part, const Model::Base::Resources* resources, const Skeleton& skeleton) const;
};

} // namespace Model::Wizards
