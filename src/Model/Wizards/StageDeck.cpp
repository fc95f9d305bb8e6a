/*
 * Builds the two bodies of a platform on legs and moves its materials in and out of trees and
 * streams. The constructor registers parts and values; Build then gives ObtainBody one geometry
 * callback per part, under a key made from the same dimensions. Values marked afterMaterials are
 * stored behind the materials, so the four material methods finish by reading or writing them. A
 * stream has no keys, so its reader and writer must keep the same order and the same version test.
 */
#include "Model/Wizards/StageDeck.h"

#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Wizards
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using Model::Base::BodyModelBuilder;

StageDeck::StageDeck(Model::Base::Document* document) : MixedWizard(document, TypeId, StageDeckKind)
{
    AddPart(Deck, DeckPart, 0xF);
    AddPart(Support, SupportPart, 0x7);
    AddValue(u"DeckShape", Shape);
    AddValue(u"DeckWidth", DeckWidth);
    AddValue(u"DeckDepth", DeckDepth);
    AddValue(u"DeckThickness", DeckThickness);
    AddValue(u"TotalHeight", TotalHeight, {.afterMaterials = true});
    AddValue(u"Weight", Weight,
             {.afterMaterials = true, .inTree = false, .sinceVersion = VersionWeight, .rebuilds = false});
}

StageDeck::~StageDeck() = default;

void StageDeck::Build()
{
    const DeckShape shape = Shape.Get();
    const float w = DeckWidth.Get(), d = DeckDepth.Get(), t = DeckThickness.Get(), h = TotalHeight.Get();
    const auto hash = [&](std::int32_t part) {
        // Both parts hash the same dimensions; the part identifier keeps the support from finding
        // the deck's body under an equal key.
        return BodyHash(TypeId).Add(std::int32_t(shape)).Add(w).Add(d).Add(t).Add(h).Add(part);
    };
    const bool shaped = shape == Rectangular;
    if (WizardPart* deck = Deck.Get())
        ObtainBody(*deck, hash(DeckPart), true, [&](BodyModelBuilder& builder) {
            if (!shaped)
                return;
            // The box is placed by its centre: at a TotalHeight of 1 the skin lies from 0.99 to 1.
            builder.Transformation = Matrix4f::Translation(0, h - 0.005f, 0);
            builder.AddBox({w, 0.01f, d});
        });
    if (WizardPart* support = Support.Get())
        ObtainBody(*support, hash(SupportPart), true, [&](BodyModelBuilder& builder) {
            if (!shaped)
                return;
            // The slab takes what the skin leaves of the thickness. With h = 1 and t = 0.1 it is
            // 0.09 thick, centred at 0.945, and reaches from 0.9 to 0.99.
            builder.Transformation = Matrix4f::Translation(0, h - 0.01f - (t - 0.01f) / 2, 0);
            builder.AddBox({w, t - 0.01f, d});
            // The legs are given in the part's own coordinates; with the slab's translation still
            // set they would be raised by it.
            builder.Transformation = Matrix4f::Identity;
            // 0.04 is the leg's radius of 0.03 plus the inset of 0.01, so the default 2 by 1 deck
            // puts the leg axes at 0.96 and 0.46.
            const float a = w / 2 - 0.04f, c = d / 2 - 0.04f;
            BodyModelBuilder::PipeOptions leg;
            leg.NoStartCap = true;
            leg.Segments = 10;
            leg.CloseCut = true;
            for (const auto& [x, z] : {std::pair{-a, c}, std::pair{-a, -c}, std::pair{a, -c}, std::pair{a, c}})
                builder.AddPipe({x, h - 0.01f, z}, {x, 0, z}, 0.06f, 0.06f, leg);
        });
}

bool StageDeck::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitStageDeck);
}

void StageDeck::ReadTreeMaterials(StreamingContext& context, const BlockTree* element)
{
    WizardPart* deck = Deck.Get();
    WizardPart* support = Support.Get();
    if (!deck || !support)
        return;
    Model::Base::Document* document = GetDocument();
    element->GetObject(context, u"DeckMaterial", deck->Material);
    Color supportColour = WizardPart::DefaultFixedColor;
    element->GetColor(context, u"SupportColor", supportColour);
    if (context.HasFailed())
        return;
    support->Material.SetMaterial(ConvertMaterial(context, document, nullptr, supportColour, 0.0f), false);
    // Comes before the version check: newer trees leave there, and TotalHeight would stay unread.
    ReadTreeValuesAt(true, context, element);
    if (context.HasFailed() || context.GetFileVersion() >= VersionMaterialKeys)
        return;
    Color deckColour(127, 127, 127, 255);
    float transparency = 0.0f;
    element->GetColor(context, u"DeckColor", deckColour);
    element->GetDword(context, u"Transparency", transparency);
    if (context.HasFailed())
        return;
    // The material read from DeckMaterial goes into the conversion, so that key has to be read
    // first.
    deck->Material.SetMaterial(ConvertMaterial(context, document, deck->GetMaterial(), deckColour, transparency),
                               false);
}

bool StageDeck::WriteTreeMaterials(StreamingContext& context, BlockTree* element) const
{
    WizardPart* deck = Deck.Get();
    const WizardPart* support = Support.Get();
    if (!deck || !support)
        return false;
    // The support is reduced to its colour here; the chain stops at the first write that fails.
    return element->AddObject(context, u"DeckMaterial", deck->Material) &&
           element->AddColor(context, u"SupportColor", support->GetStoredColor()) &&
           WriteTreeValuesAt(true, context, element) && !context.HasFailed();
}

void StageDeck::ReadStreamMaterials(StreamingContext& context, StreamReader& reader)
{
    WizardPart* deck = Deck.Get();
    WizardPart* support = Support.Get();
    if (!deck || !support)
        return;
    if (!deck->Material.ReadStream(context, reader) || reader.HasFailed())
        return;
    if (context.GetFileVersion() < VersionColourMaterials)
    {
        const std::uint32_t word = reader.ReadUInt32();
        if (reader.HasFailed())
            return;
        support->Material.SetMaterial(ConvertMaterial(context, GetDocument(), nullptr, ColourOfWord(word), 0.0f),
                                      false);
    }
    else if (!support->Material.ReadStream(context, reader) || reader.HasFailed())
        return;
    ReadStreamValuesAt(true, context, reader);
}

void StageDeck::WriteStreamMaterials(StreamingContext& context, StreamWriter& writer) const
{
    WizardPart* deck = Deck.Get();
    WizardPart* support = Support.Get();
    if (!deck || !support)
    {
        // There is no return value to report a missing part with, so the context carries the
        // failure and nothing is written.
        context.SetFailed();
        return;
    }
    deck->Material.WriteStream(context, writer);
    if (context.GetFileVersion() < VersionColourMaterials)
        writer.WriteUInt32(WordOfColour(support->GetStoredColor()));
    else
        support->Material.WriteStream(context, writer);
    WriteStreamValuesAt(true, context, writer);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitStageDeck(Model::Wizards::StageDeck* stageDeck)
{
    VisitWizard(stageDeck);
}
