#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Color.h"
#include "Model/Base/Library/CatalogueItem.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/FilterColor.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// A colour filter: a gel or glass of a filter maker's catalogue that a lighting fixture carries in a frame. It
// holds its catalogue identity and texts, its colour (CIE xyY under the white of a reference temperature) and how
// much it diffuses the beam horizontally and vertically (0: clear). The project keeps a list of filters, and every
// frame owns a copy of its own; a filter never follows changes of other filters.
//
// The scheme revision of a library filter decides how the tree form holds its colour: below 2 as the 8-bit sRGB
// "Color", from 2 as "XyyColor" with "XyyColorRefTemp". The stream form packs the colour into 32 bits in files
// before version 230000006 and holds the four floats of the colour from then on.
class Filter : public CatalogueItem
{
public:
    static constexpr std::int32_t TypeId = 0x100000;
    static constexpr std::uint32_t MakeId = TypeId + 1;
    static constexpr std::uint32_t CodeId = TypeId + 2;
    static constexpr std::uint32_t NameId = TypeId + 3;
    static constexpr std::uint32_t PartNoId = TypeId + 4;
    static constexpr std::uint32_t OriginId = TypeId + 6;
    static constexpr std::uint32_t ColorId = TypeId + 7;
    static constexpr std::uint32_t HorizontalFrostId = TypeId + 8;
    static constexpr std::uint32_t VerticalFrostId = TypeId + 9;

    // The newest scheme revision of filters this program knows; the writers store it.
    static constexpr std::uint32_t RecognizedSchemeRevision = 2;
    // The first scheme revision whose tree form holds the colour as xyY.
    static constexpr std::uint32_t XyySchemeRevision = 2;
    // The first stream version with the colour as four floats.
    static constexpr std::uint32_t VersionXyyColor = 230000006;
    // The temperature old 8-bit colours are taken to be measured under.
    static constexpr float SRGBReferenceTemperature = 6504.0f;
    // The lamp temperature the mechanics and the beams work with.
    static constexpr float LampTemperature = 6003.0f;

    // A clear filter (the D65 white) with empty texts and a new identifier, detached.
    explicit Filter(Document* document);
    ~Filter() override;

    // Moves the beam content revision (BeamContentRevision) before passing the notification on.
    void Notify(const Change& change) override;

    // A copy in the target document with its own new identifier, the same library identity, and the texts,
    // colour and frost values set without undo steps. Not in any list: the caller appends it.
    Filter* Clone(Document* target) const;
    // Same texts, x, y and Y, and frost values; the reference temperature, the identifier and the library
    // identity are not compared. Floats compare exactly, so a value that is not a number is never equal.
    bool Equals(const Filter& other) const;
    // The colour as opaque 8-bit sRGB for the user interface (FilterColor::ToDisplayColor).
    Core::Types::Color GetDisplayColor() const;
    // The linear ACES colour of the filter under a lamp of that temperature (FilterColor::ToAcesColor).
    Core::Types::AcesCgColor GetAcesColor(float lampKelvin) const;

    // A "Filter" element. Null without touching the context for an element of another name; null with the
    // context failed when a child does not fit its field (or the context had failed before).
    static Filter* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                            Document* document);
    // The stream record of the context's file version; null with the context failed when it cannot be read.
    static Filter* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);
    // The "Filter" element added to the parent: "Color" holds the display colour, and a filter of scheme
    // revision 2 or more also gets "XyyColor" and "XyyColorRefTemp", which is where its readers take the colour
    // from. Null (and no element left) when the context failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record of the context's file version. The packed colour of old versions is the colour's sRGB
    // without chromatic adaptation.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // Set without undo steps (DocumentProperty::Set with record false), inside a change.
    DocumentProperty<FilterColor> Color{this, ColorId};
    DocumentProperty<float> HorizontalFrost{this, HorizontalFrostId, 0.0f};
    DocumentProperty<float> VerticalFrost{this, VerticalFrostId, 0.0f};
};

} // namespace Model::Base
