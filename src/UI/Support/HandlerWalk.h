#pragma once

#include "Core/Types/Collections/PtrList.h"

#include <vector>

namespace UI::Support
{

// Tells the handlers of a list in order, for a caller that holds the list's lock: the walk goes over a copy, so a
// handler may remove itself (or another) while it is told, and one removed meanwhile is not told any more.
template <typename Handler, typename Call>
void TellHandlers(const Core::Types::Collections::PtrList<Handler>& handlers, const Call& call)
{
    std::vector<Handler*> walk;
    walk.reserve(handlers.Count());
    for (Handler* handler : handlers)
        walk.push_back(handler);
    for (Handler* handler : walk)
        if (handlers.FindNode(handler) != nullptr)
            call(*handler);
}

} // namespace UI::Support
