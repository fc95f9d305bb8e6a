#pragma once

#include "Model/Base/Document/DocumentNodeList.h"

#include <cstddef>
#include <type_traits>

namespace Model::Base
{

// Calls visit (node) for each node of the list in order, tolerating changes that the visit makes. The walk
// stands at a position i and takes the current node and the one after it before the visit; afterwards it goes
// on at i + 1 when the list still holds the current node at i, stays at i when the list now holds the next node
// there (the visited node, or a single node before it, was removed), and ends otherwise. So a visit that removes
// its own node keeps the walk complete, nodes added after the position are visited, and any other change at or
// before the position ends the walk of the list. A visit that takes a second argument is also given the
// node's position.
template <typename T, typename Visit> void WalkNodeList(const DocumentNodeList<T>& list, Visit&& visit)
{
    std::size_t index = 0;
    while (index < list.GetCount())
    {
        T* current = list.Get(index);
        T* next = list.Get(index + 1);
        if constexpr (std::is_invocable_v<Visit&, T*, std::size_t>)
            visit(current, index);
        else
            visit(current);
        T* now = list.Get(index);
        if (now == current)
            ++index;
        else if (now == nullptr || now != next)
            break;
    }
}

} // namespace Model::Base
