#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Settings/Universe.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// Which project universe a DMX-listening node is patched to and at which start channel (an index from 0). Both
// halves are properties of the owner with the same property id, so one code announces any change of the patch.
// The universe list resolves stored universe identifiers and address texts; it may be null.
class UniversePatchProperty : public Core::IO::BlockTree::Streamable
{
public:
    using UniverseList = DocumentNodeList<Universe>;

    // Address texts are split into tokens at these characters.
    static constexpr char16_t Separators[] = u":.,/-";
    // Where the text of an unpatched node is looked up.
    static constexpr const char16_t* UnpatchedSection = u"Fixture";
    static constexpr const char16_t* UnpatchedPhrase = u"Unpatched";

    UniversePatchProperty(DocumentNode* owner, std::uint32_t propertyId, const UniverseList* universes);

    DocumentNodeReferenceProperty<Universe> universe;
    DocumentProperty<std::uint16_t> channel;

    const UniverseList* GetUniverses() const { return universes; }

    // "{0}" with the absolute address for a contiguous universe, "{0}.{1}" with the universe's name and the
    // channel number for an indexed one; unpatchedText (the translated "Unpatched") without a universe.
    Core::Types::String GetAddressText(const Core::Types::String& unpatchedText) const;

    struct ParsedAddress
    {
        Universe* universe = nullptr;
        std::uint16_t channel = 0;
    };
    // Reads an address text against a universe list: null or empty is success without a universe; two tokens
    // are a universe (by name first, then by number) and a channel 1..512; anything else is an absolute address.
    static bool ParseAddressText(const Core::Types::String& text, const UniverseList* universes, ParsedAddress& out);

    // The keys inside an owner's element: "DMXPatchUniverse" (identifier, nil when unpatched) and
    // "DMXPatchChannel" (16 bits). Reading reports false when the identifier names no universe of the list.
    bool WritePatchKeys(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const;
    bool ReadPatchKeys(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);

    // A patch element of its own: "Universe" (identifier) and "Channel" (16 bits).
    bool Save(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) override;
    bool Load(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) override;

    // Channel (16 bits), then the universe identifier (nil when unpatched).
    bool WriteStream(Core::IO::StreamWriter& writer) const;
    bool ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);

private:
    // The universe with that identifier, or null; sets it without undo when found.
    bool ResolveUniverse(const Core::Types::Uuid& identifier);

    const UniverseList* universes;
};

// The interface of every node that can be patched. It remembers the universe it last announced itself to, so
// that a move tells both the old and the new universe (code Universe::PatchChangedCode).
class UniversePatchable
{
public:
    virtual const Core::Types::Uuid& GetIdentifier() const = 0;
    virtual UniversePatchProperty& GetPatch() = 0;
    virtual Core::Types::String GetMake() const = 0;
    virtual Core::Types::String GetModel() const = 0;
    virtual std::uint32_t GetChannelCount() const = 0;
    virtual Core::Types::String GetChannelName(std::uint32_t index) const = 0;

    // Called when the node is attached (with its patch's universe), detached (null) and when its patch changes.
    void SetUniverse(Universe* universe, Change::Origin origin);
    Universe* GetAnnouncedUniverse() const { return announced; }

protected:
    ~UniversePatchable() = default;

private:
    Universe* announced = nullptr;
};

} // namespace Model::Base
