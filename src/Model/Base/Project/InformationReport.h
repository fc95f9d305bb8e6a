#pragma once

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"

#include <cstdint>
#include <functional>

namespace Model::Base
{

class Filter;
class Layer;

// What a view tells about the current selection: how many fixtures, which channels and DMX addresses they use,
// which layers and colour filters occur, and the total weight and power. The selection-information operation
// fills a record made empty on the stack, ToText turns it into the text the view shows, and the record goes.
// The lists keep their items in the order they were first met until ToText sorts them.
class Information
{
public:
    struct ChannelInfo : Core::Destructable
    {
        explicit ChannelInfo(std::uint16_t channel) : channel(channel) {}
        std::uint16_t channel;
    };
    struct PatchInfo : Core::Destructable
    {
        PatchInfo(std::int32_t universe, std::uint16_t channel) : universe(universe), channel(channel) {}
        // The universe's number.
        std::int32_t universe;
        // The controller's start channel, from 0.
        std::uint16_t channel;
    };
    struct FilterInfo : Core::Destructable
    {
        FilterInfo(const Filter* filter, std::uint32_t count) : filter(filter), count(count) {}
        // The first filter met of its display name.
        const Filter* filter;
        std::uint32_t count;
    };

    // By channel, ascending.
    class ChannelInfoComparer : public Core::Comparer<ChannelInfo>
    {
    public:
        int Compare(const ChannelInfo& a, const ChannelInfo& b) const override;
    };
    // By universe number taken as unsigned, then by channel.
    class PatchInfoComparer : public Core::Comparer<PatchInfo>
    {
    public:
        int Compare(const PatchInfo& a, const PatchInfo& b) const override;
    };
    // The natural order of the filters' display names.
    class FilterInfoComparer : public Core::Comparer<FilterInfo>
    {
    public:
        int Compare(const FilterInfo& a, const FilterInfo& b) const override;
    };

    // The translation lookup of the application (section, phrase); a null result stands for a missing phrase.
    using Translate = std::function<Core::Types::String(const char16_t* section, const char16_t* phrase)>;

    Information() = default;
    Information(const Information&) = delete;
    Information& operator=(const Information&) = delete;

    // Adds the channel unless it is listed already; false only when memory runs out.
    bool AddChannel(std::uint16_t channel);
    // Adds the pair unless it is listed already; false only when memory runs out.
    bool AddPatch(std::int32_t universe, std::uint16_t channel);
    // Adds the layer unless it is listed already (not owned); false only when memory runs out.
    bool AddLayer(Layer* layer);
    // Counts one more occurrence of a colour filter: the first listed filter with exactly the same display name
    // (case-sensitive) counts it, else the filter is listed with count 1. Filters that share a display name thus
    // share one entry, which keeps the first filter met. False only when memory runs out.
    bool AddFilter(const Filter* filter);

    // The report, one line each, in this order and each only when there is something to say: fixtures, channels
    // (runs of consecutive channels as "first-last"), patches ("universe.address", the address counted from 1;
    // universe 0 writes the stored channel alone), layers (or the "No" phrase), filters ("name x count" for a
    // count above 1), weight and rating (each with its unit, or the "No" phrase when 0). Every line is
    // "label: value" and ends with a line feed, except the rating line, which always comes last. Phrases come
    // through translate ("Selection" and "Common"); a phrase it does not give is its key. Sorts the four lists.
    Core::Types::String ToText(const Translate& translate);

    std::uint32_t FixtureCount = 0;
    Core::Types::Collections::PtrList<ChannelInfo> Channels;
    Core::Types::Collections::PtrList<PatchInfo> Patches;
    // Kilograms.
    float TotalWeight = 0.0f;
    // Watts.
    float TotalRating = 0.0f;
    // Not owned: the layers belong to the project.
    Core::Types::Collections::PtrList<Layer> Layers;
    Core::Types::Collections::PtrList<FilterInfo> Filters;
};

} // namespace Model::Base
