#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Model::Base
{
class DocumentNode;
}

namespace UI::Support
{

// The document nodes found under the mouse or inside a selection rectangle of a view: a sorted array without
// duplicates in storage that the owner provides, so that picking never allocates. Picking inserts every node
// whose identifier it reads back, the view's handler filters the set and the selection orders it and selects
// from it. Owners empty it by setting Count to 0.
//
// While only Insert changes the set, its entries are in increasing order of the node pointer taken as an
// unsigned number, and no node occurs twice. A full set keeps the first Capacity distinct nodes inserted and
// ignores the rest. The set belongs to one view and is used on the view's thread only.
class ObjectSet
{
public:
    static constexpr std::uint32_t Capacity = 65536;

    struct Entry
    {
        Model::Base::DocumentNode* Node = nullptr;
        // Written by the code that orders the set by distance; insertion does not set it.
        float Key = 0.0f;
    };

    // The owner's storage for `capacity` entries (at most Capacity are used); it must outlive the set.
    explicit ObjectSet(Entry* storage, std::uint32_t capacity = Capacity)
        : Entries(storage), limit(storage ? (capacity < Capacity ? capacity : Capacity) : 0)
    {
    }

    Entry* Entries;
    std::uint32_t Count = 0;

    std::uint32_t Limit() const { return limit; }

    // Binary search: true with the node's index, or false with the index where it would be inserted (the index
    // of the first entry above it).
    bool Find(const Model::Base::DocumentNode* node, std::uint32_t& index) const;
    // Adds the node in order; nothing when it is already there or the set is full.
    void Insert(Model::Base::DocumentNode* node);
    // Keeps, in their order, exactly the entries for which keep(node) is true.
    template <typename Predicate>
    requires std::is_invocable_r_v<bool, Predicate, Model::Base::DocumentNode*>
    void RemoveIf(Predicate&& keep)
    {
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < Count; ++i)
        {
            if (keep(Entries[i].Node))
                Entries[kept++] = Entries[i];
        }
        Count = kept;
    }

    // -1, 0 or 1 by node pointer (unsigned): for sorting again after entries were replaced.
    static int CompareNodes(const Entry& a, const Entry& b);
    // -1, 0 or 1 by Key ascending, for sorting by distance. A key that is not a number orders after every number
    // and equal to another such key, so that sorting stays well defined.
    static int CompareKeys(const Entry& a, const Entry& b);

private:
    std::uint32_t limit;
};

static_assert(sizeof(ObjectSet::Entry) == 16);

} // namespace UI::Support
