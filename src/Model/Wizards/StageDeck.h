#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/MixedWizard.h"

namespace Model::Wizards
{

// A rectangular platform standing on the floor: a top skin 0.01 thick whose top is at TotalHeight, a slab under it
// (DeckThickness in all with the skin) and four legs of 0.06 diameter, 0.01 inside the corners, down to the floor.
// Two parts: the deck (the skin, which may move its mapping) and the support (slab and legs); both take a
// material. Only DeckShape 0 (rectangular) has geometry; any other shape gives both parts empty bodies.
//
// Stored forms. Tree: "DeckShape" (int32), "DeckWidth", "DeckDepth", "DeckThickness", "DeckMaterial" (the deck's
// material), "SupportColor" (the support's colour), "TotalHeight"; trees older than 200000000 also hold
// "DeckColor" (127, 127, 127, 255 when absent) and "Transparency" (0), converted with the deck's material. Stream:
// the shape, the three floats, the deck's material record, the support's colour word (before 240000018) or
// material record, TotalHeight, and from 230000003 on the Weight, which no geometry uses: it is neither hashed
// nor does it rebuild. Trees do not hold the weight.
class StageDeck : public MixedWizard
{
public:
    static constexpr std::int32_t TypeId = 0x2B0000;
    static constexpr std::uint32_t DeckId = TypeId + 1;
    static constexpr std::uint32_t SupportId = TypeId + 2;
    static constexpr std::uint32_t ShapeId = TypeId + 3;
    static constexpr std::uint32_t DeckWidthId = TypeId + 4;
    static constexpr std::uint32_t DeckDepthId = TypeId + 5;
    static constexpr std::uint32_t DeckThicknessId = TypeId + 6;
    static constexpr std::uint32_t TotalHeightId = TypeId + 7;
    static constexpr std::uint32_t WeightId = TypeId + 8;
    static constexpr std::int32_t DeckPart = 0x2B0001;
    static constexpr std::int32_t SupportPart = 0x2B0002;
    // Streams from this version on store the weight.
    static constexpr std::uint32_t VersionWeight = 230000003;

    enum DeckShape : std::int32_t
    {
        Rectangular = 0,
    };

    explicit StageDeck(Model::Base::Document* document);
    ~StageDeck() override;

    // Per part, the hash over the type id, the shape, width, depth, thickness, total height and the part
    // identifier: the skin (a box), or the slab (a box) and the four legs (pipes open at the top); both refined
    // at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Deck{this, DeckId};
    Model::Base::DocumentNodeProperty<WizardPart> Support{this, SupportId};
    Model::Base::DocumentProperty<DeckShape> Shape{this, ShapeId, Rectangular};
    Model::Base::DocumentProperty<float> DeckWidth{this, DeckWidthId, 2.0f};
    Model::Base::DocumentProperty<float> DeckDepth{this, DeckDepthId, 1.0f};
    Model::Base::DocumentProperty<float> DeckThickness{this, DeckThicknessId, 0.1f};
    Model::Base::DocumentProperty<float> TotalHeight{this, TotalHeightId, 1.0f};
    // Kilograms; the selection's information adds it up.
    Model::Base::DocumentProperty<float> Weight{this, WeightId, 30.0f};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new StageDeck(document); }
    // The deck's material, the support's colour (or material), then the values stored after them.
    void ReadTreeMaterials(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element) override;
    bool WriteTreeMaterials(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    void ReadStreamMaterials(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader) override;
    void WriteStreamMaterials(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
};

} // namespace Model::Wizards
