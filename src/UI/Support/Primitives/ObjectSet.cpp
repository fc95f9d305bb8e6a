/*
 * Keeps document nodes in an array sorted by address, without duplicates. Find's binary search
 * gives Insert both the duplicate check and the slot to open. Both need address order, so after a
 * sort by key they work again only once the array is sorted with CompareNodes or emptied.
 */
#include "UI/Support/Primitives/ObjectSet.h"

#include <cmath>
#include <cstring>

namespace UI::Support
{
namespace
{
inline std::uintptr_t Address(const Model::Base::DocumentNode* node)
{
    // Relational operators on pointers into different objects give no guaranteed order; integers
    // do.
    return reinterpret_cast<std::uintptr_t>(node);
}
} // namespace

bool ObjectSet::Find(const Model::Base::DocumentNode* node, std::uint32_t& index) const
{
    // The first entry not below the node, in [low, high).
    std::uint32_t low = 0;
    std::uint32_t high = Count;
    const std::uintptr_t key = Address(node);
    while (low < high)
    {
        const std::uint32_t middle = low + (high - low) / 2;
        if (Address(Entries[middle].Node) < key)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return low < Count && Address(Entries[low].Node) == key;
}

void ObjectSet::Insert(Model::Base::DocumentNode* node)
{
    if (Count >= limit)
        return;
    std::uint32_t index = 0;
    if (Find(node, index))
        return;
    std::memmove(static_cast<void*>(Entries + index + 1), Entries + index, std::size_t(Count - index) * sizeof(Entry));
    Entries[index] = Entry{node, 0.0f};
    ++Count;
}

int ObjectSet::CompareNodes(const Entry& a, const Entry& b)
{
    const std::uintptr_t x = Address(a.Node);
    const std::uintptr_t y = Address(b.Node);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int ObjectSet::CompareKeys(const Entry& a, const Entry& b)
{
    const bool aNumber = !std::isnan(a.Key);
    const bool bNumber = !std::isnan(b.Key);
    // Plain comparisons would make NaN equal to both 1 and 2, which is no consistent order.
    if (!aNumber || !bNumber)
        return aNumber == bNumber ? 0 : (aNumber ? -1 : 1);
    return a.Key < b.Key ? -1 : (a.Key > b.Key ? 1 : 0);
}

} // namespace UI::Support
