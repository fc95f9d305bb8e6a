/*
 * Gathers what a selection uses into lists and then writes them out as labelled text. The Add
 * methods search their list from the front and append only what is not there yet, so no entry
 * needs to be merged later; for a filter, a repeat raises the count of the entry found. ToText
 * sorts the lists in place before it reads them, because channel runs can be seen only when
 * neighbouring numbers stand side by side, and then writes its lines in a fixed order.
 */
#include "Model/Base/Project/InformationReport.h"

#include "Core/Types/Expression.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Settings/Layer.h"

#include <new>

namespace Model::Base
{

using Core::Types::String;

namespace
{

// Compares rather than subtracts: with unsigned values 1 - 2 would wrap to 4294967295 and look
// like "greater".
int Order(std::uint32_t a, std::uint32_t b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Display names compared exactly; a null name is the empty one.
bool SameName(const String& a, const String& b)
{
    const bool aEmpty = a.IsEmpty();
    const bool bEmpty = b.IsEmpty();
    // When either name is empty the answer rests on emptiness alone, so a null and an empty name
    // match and == is reached only with two real texts.
    return aEmpty || bEmpty ? aEmpty == bEmpty : a == b;
}

// A list of a line: the separator goes before an item when the line so far is not empty.
void AppendItem(String& line, const String& item)
{
    if (!line.IsEmpty())
        line += u", ";
    if (item.IsNotNull())
        line += item;
}

String Number(std::uint32_t value)
{
    return String(u"{0}", String::Constant).Format(value);
}

// "label: value" and, unless it is the last line, a line feed. The texts are joined as they are: a label or value
// holding "{0}" stays as it is.
void AppendLine(String& text, const String& label, const String& value, bool lineFeed = true)
{
    if (label.IsNotNull())
        text += label;
    text += u": ";
    if (value.IsNotNull())
        text += value;
    if (lineFeed)
        text += u"\n";
}

} // namespace

int Information::ChannelInfoComparer::Compare(const ChannelInfo& a, const ChannelInfo& b) const
{
    return Order(a.channel, b.channel);
}

int Information::PatchInfoComparer::Compare(const PatchInfo& a, const PatchInfo& b) const
{
    // The cast puts a negative universe last: -1 becomes 4294967295. The channel decides only when
    // the universes are equal.
    if (const int universe = Order(static_cast<std::uint32_t>(a.universe), static_cast<std::uint32_t>(b.universe)))
        return universe;
    return Order(a.channel, b.channel);
}

int Information::FilterInfoComparer::Compare(const FilterInfo& a, const FilterInfo& b) const
{
    // Only the sign of the natural comparison is used, so the result stays within -1, 0 and 1.
    const int order = String::CompareNatural(a.filter->GetDisplayName(), b.filter->GetDisplayName());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool Information::AddChannel(std::uint16_t channel)
{
    for (const ChannelInfo* listed : Channels)
    {
        if (listed->channel == channel)
            return true;
    }
    // The nothrow form gives a null pointer instead of an exception when memory runs out, which
    // suits a method that reports failure through its result.
    return Channels.AppendOwned(new (std::nothrow) ChannelInfo(channel)) != nullptr;
}

bool Information::AddPatch(std::int32_t universe, std::uint16_t channel)
{
    for (const PatchInfo* listed : Patches)
    {
        if (listed->universe == universe && listed->channel == channel)
            return true;
    }
    return Patches.AppendOwned(new (std::nothrow) PatchInfo(universe, channel)) != nullptr;
}

bool Information::AddLayer(Layer* layer)
{
    // A null layer counts as success, so false keeps its one meaning, a failed append.
    if (!layer || Layers.FindNode(layer))
        return true;
    return Layers.Append(layer) != nullptr;
}

bool Information::AddFilter(const Filter* filter)
{
    if (!filter)
        return true;
    const String name = filter->GetDisplayName();
    for (FilterInfo* listed : Filters)
    {
        if (SameName(listed->filter->GetDisplayName(), name))
        {
            ++listed->count;
            return true;
        }
    }
    return Filters.AppendOwned(new (std::nothrow) FilterInfo(filter, 1)) != nullptr;
}

String Information::ToText(const Translate& translate)
{
    // Calling an empty std::function would throw, so translate is tested first. Only a null text
    // falls back to the key; an empty text that is not null is kept as the translation.
    const auto Translate = [&translate](const char16_t* section, const char16_t* phrase) {
        String text = translate ? translate(section, phrase) : String();
        return text.IsNotNull() ? text : String(phrase);
    };
    String text(u"");
    if (FixtureCount != 0)
        AppendLine(text, Translate(u"Selection", u"Fixtures"), Number(FixtureCount));
    if (!Channels.IsEmpty())
    {
        // The loop below compares a channel only with the end of the current run, so it needs
        // ascending order.
        Channels.Sort(ChannelInfoComparer());
        String runs(u"");
        for (auto* node = Channels.Head(); node;)
        {
            const std::uint32_t first = node->Item()->channel;
            std::uint32_t last = first;
            node = node->Next();
            // Channels 1, 2, 3 and 7 give "1-3, 7": last moves from 1 to 3, and 7 is not 4, so the
            // run ends there. The sum is made in 32 bits, so after channel 65535 it is 65536 and
            // does not wrap to 0.
            while (node && node->Item()->channel == last + 1)
            {
                last = node->Item()->channel;
                node = node->Next();
            }
            AppendItem(runs, first == last ? Number(first)
                                           : String(u"{0}-{1}", String::Constant).Format(first).Format(last));
        }
        AppendLine(text, Translate(u"Selection", u"ChannelsUsed"), runs);
    }
    if (!Patches.IsEmpty())
    {
        Patches.Sort(PatchInfoComparer());
        String patches(u"");
        for (const PatchInfo* patch : Patches)
        {
            const auto universe = static_cast<std::uint32_t>(patch->universe);
            // Universe 2 with stored channel 0 gives "2.1", while universe 0 with stored channel 5
            // gives "5".
            AppendItem(patches, universe == 0 ? Number(patch->channel)
                                              : String(u"{0}.{1}", String::Constant)
                                                    .Format(universe)
                                                    .Format(static_cast<std::uint32_t>(patch->channel) + 1));
        }
        AppendLine(text, Translate(u"Selection", u"PatchUsed"), patches);
    }
    if (!Layers.IsEmpty())
    {
        Layers.Sort(Layer::NameComparer());
        String names(u"");
        for (const Layer* layer : Layers)
            AppendItem(names, layer->Name.Get());
        AppendLine(text, Translate(u"Selection", u"LayersUsed"), names);
    }
    else
    {
        AppendLine(text, Translate(u"Selection", u"LayersUsed"), Translate(u"Common", u"No"));
    }
    if (!Filters.IsEmpty())
    {
        Filters.Sort(FilterInfoComparer());
        String filters(u"");
        for (const FilterInfo* info : Filters)
        {
            String item = info->filter->GetDisplayName();
            // A null name becomes an empty text first, so that the count has something to be
            // appended to: a nameless filter met three times reads " x 3".
            if (!item.IsNotNull())
                item = String(u"");
            if (info->count > 1)
                item += String(u" x {0}", String::Constant).Format(info->count);
            AppendItem(filters, item);
        }
        AppendLine(text, Translate(u"Selection", u"FiltersUsed"), filters);
    }
    using Core::Types::Expression;
    // The test is for exactly zero, so a very small total is still formatted as a value.
    AppendLine(text, Translate(u"Selection", u"TotalWeight"),
               TotalWeight != 0.0f ? Expression::FormatValue(TotalWeight, Expression::Mass, false, false)
                                   : Translate(u"Common", u"No"));
    AppendLine(text, Translate(u"Selection", u"TotalRating"),
               TotalRating != 0.0f ? Expression::FormatValue(TotalRating, Expression::Power, false, false)
                                   : Translate(u"Common", u"No"),
               false);
    return text;
}

} // namespace Model::Base
