/*
 * Turns a patch, meaning a universe and a channel index, into text, element keys and stream
 * records and back, and tells universes when nodes are patched to them. Storage carries the
 * universe's identifier instead of a pointer, and the readers look it up in the universe list
 * through ResolveUniverse. Channels are counted from 0 in memory and in storage but from 1 in
 * address texts, so the formatting and parsing code shifts by one. SetUniverse stands apart from
 * the conversions and keeps only the universe last notified.
 */
#include "Model/Base/Settings/UniversePatchProperty.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <vector>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{

bool IsSeparator(char16_t unit)
{
    // The loop ends at the literal's terminating null, so a null unit in a text does not count as
    // a separator.
    for (const char16_t* s = UniversePatchProperty::Separators; *s; ++s)
    {
        if (*s == unit)
            return true;
    }
    return false;
}

// The decimal value of the leading digits (reading stops at the first other unit); false without a digit.
// Values beyond 32 bits stay at the largest one instead of wrapping.
bool ReadDecimal(const std::u16string& text, std::uint64_t& value)
{
    value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
        // The cap lies one above the 32-bit range, so a caller can still tell an overflow from
        // 4294967295. Applying it at each digit keeps the multiplication by 10 inside 64 bits
        // however long the text is.
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull + 1;
    }
    return i != 0;
}

} // namespace

UniversePatchProperty::UniversePatchProperty(DocumentNode* owner, std::uint32_t propertyId,
                                             const UniverseList* universes)
    : universe(owner, propertyId), channel(owner, propertyId, 0), universes(universes)
{
}

String UniversePatchProperty::GetAddressText(const String& unpatchedText) const
{
    const Universe* target = universe.Get();
    if (!target)
        return unpatchedText;
    if (target->PatchStyle.Get() == Universe::Contiguous)
    {
        String text(u"{0}");
        // Patch base 1 starts at address 1: base 2 with channel index 4 gives 2 * 512 + 4 - 511 =
        // 517.
        text.Format(static_cast<int>(target->PatchBase.Get() * 512 + channel.Get() - 511));
        return text;
    }
    String text(u"{0}.{1}");
    text.Format(target->Name.Get()).Format(static_cast<int>(channel.Get()) + 1);
    return text;
}

// Apart from the empty text, which resets it, out is written only on a match, so a failed parse
// leaves the caller's value alone.
bool UniversePatchProperty::ParseAddressText(const String& text, const UniverseList* universes, ParsedAddress& out)
{
    if (text.IsEmpty())
    {
        out = ParsedAddress{};
        return true;
    }
    const std::u16string whole(text.Text(), static_cast<std::size_t>(text.Length()));
    std::vector<std::u16string> tokens;
    for (std::size_t i = 0; i < whole.size();)
    {
        if (IsSeparator(whole[i]))
        {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < whole.size() && !IsSeparator(whole[end]))
            ++end;
        tokens.push_back(whole.substr(i, end - i));
        i = end;
    }
    if (!universes)
        return false;

    // "Main.12" gives the universe named Main and channel index 11. Runs of separators count as
    // one, so "Main - 12" still splits at the dash, but the spaces stay in the tokens.
    if (tokens.size() == 2)
    {
        std::uint64_t number = 0;
        if (!ReadDecimal(tokens[1], number) || number < 1 || number > 512)
            return false;
        const String name(tokens[0].c_str(), static_cast<int>(tokens[0].size()));
        Universe* found = nullptr;
        for (Universe* candidate : *universes)
        {
            if (candidate->Name.Get() == name)
            {
                found = candidate;
                break;
            }
        }
        std::uint64_t base = 0;
        // The number is tried only when no name matches, so a universe named "2" wins over one
        // whose patch base is 2. Among equals the first in list order is taken.
        if (!found && ReadDecimal(tokens[0], base))
        {
            for (Universe* candidate : *universes)
            {
                if (static_cast<std::uint64_t>(candidate->PatchBase.Get()) == base && candidate->PatchBase.Get() >= 0)
                {
                    found = candidate;
                    break;
                }
            }
        }
        if (!found)
            return false;
        out.universe = found;
        out.channel = static_cast<std::uint16_t>(number - 1);
        return true;
    }

    std::uint64_t address = 0;
    // Zero has to be refused here because address - 1 below would wrap around.
    if (!ReadDecimal(whole, address) || address == 0 || address > 0xFFFFFFFFull)
        return false;
    // Each universe spans 512 addresses: 512 gives base 1 and channel index 511, while 513 gives
    // base 2 and index 0. The patch style is not looked at, so an indexed universe with that base
    // matches too.
    const std::uint16_t base = static_cast<std::uint16_t>(((address - 1) >> 9) + 1);
    for (Universe* candidate : *universes)
    {
        if (static_cast<std::uint16_t>(candidate->PatchBase.Get()) == base && candidate->PatchBase.Get() > 0)
        {
            out.universe = candidate;
            out.channel = static_cast<std::uint16_t>((address - 1) & 0x1FF);
            return true;
        }
    }
    return false;
}

// A nil or unknown identifier, or a null list, leaves the current reference as it is; nothing here
// clears it.
bool UniversePatchProperty::ResolveUniverse(const Uuid& identifier)
{
    if (identifier.IsNil() || !universes)
        return false;
    Universe* found = universes->FindByIdentifier(identifier);
    if (!found)
        return false;
    universe.Set(found, false);
    return true;
}

bool UniversePatchProperty::WritePatchKeys(Core::IO::StreamingContext& context, BlockTree* element) const
{
    const Universe* target = universe.Get();
    return element && element->AddGuid(context, u"DMXPatchUniverse", target ? target->GetIdentifier() : Uuid()) &&
           element->AddUInt16(context, u"DMXPatchChannel", channel.Get());
}

// A nil identifier succeeds without applying the stored channel. An unknown one fails before
// anything is changed.
bool UniversePatchProperty::ReadPatchKeys(Core::IO::StreamingContext& context, const BlockTree* element)
{
    if (!element)
        return false;
    std::uint16_t storedChannel = 0;
    const bool hasChannel = element->GetUInt16(context, u"DMXPatchChannel", storedChannel);
    Uuid identifier;
    element->GetGuid(context, u"DMXPatchUniverse", identifier);
    if (context.HasFailed())
        return false;
    if (identifier.IsNil())
        return true;
    if (!universes || !universes->FindByIdentifier(identifier))
        return false;
    // The channel is put in place before the universe is set, so the new universe is never paired
    // with the old channel. Without a stored channel the present one stays.
    if (hasChannel)
        *channel.GetValuePointer() = storedChannel;
    return ResolveUniverse(identifier);
}

bool UniversePatchProperty::Save(Core::IO::StreamingContext& context, BlockTree* element)
{
    const Universe* target = universe.Get();
    return element && element->AddGuid(context, u"Universe", target ? target->GetIdentifier() : Uuid()) &&
           element->AddUInt16(context, u"Channel", channel.Get());
}

bool UniversePatchProperty::Load(Core::IO::StreamingContext& context, BlockTree* element)
{
    if (!element)
        return false;
    element->GetUInt16(context, u"Channel", *channel.GetValuePointer());
    Uuid identifier;
    element->GetGuid(context, u"Universe", identifier);
    if (context.HasFailed())
        return false;
    // Unlike ReadPatchKeys, an identifier that the list does not know is no failure here: the
    // channel is kept and the reference stays unchanged.
    ResolveUniverse(identifier);
    return true;
}

bool UniversePatchProperty::WriteStream(Core::IO::StreamWriter& writer) const
{
    const Universe* target = universe.Get();
    writer.WriteUInt16(channel.Get());
    writer.WriteGuid(target ? target->GetIdentifier() : Uuid());
    return !writer.HasFailed();
}

bool UniversePatchProperty::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader)
{
    // Both fields are read into locals in the order WriteStream puts them, and the patch is
    // touched only once the reader reports no failure.
    const std::uint16_t storedChannel = reader.ReadUInt16();
    const Uuid identifier = reader.ReadGuid();
    if (reader.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    *channel.GetValuePointer() = storedChannel;
    // The result is ignored on purpose of the format's nil identifier: an unpatched record must
    // load as a success.
    ResolveUniverse(identifier);
    return !context.HasFailed();
}

void UniversePatchable::SetUniverse(Universe* target, Change::Origin origin)
{
    // An unchanged target skips this branch and is simply notified again, which is how a channel
    // change within one universe is told. A null target notifies only the old universe.
    if (announced && announced != target)
    {
        Universe* old = announced;
        // Cleared before the call, so code reached from the old universe's notification no longer
        // finds it as the announced one.
        announced = nullptr;
        old->Notify(Change{Universe::PatchChangedCode, origin});
    }
    if (target)
    {
        target->Notify(Change{Universe::PatchChangedCode, origin});
        announced = target;
    }
}

} // namespace Model::Base
