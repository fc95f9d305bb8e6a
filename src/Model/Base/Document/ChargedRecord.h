#pragma once

#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamingContext.h"

#include <new>
#include <utility>

namespace Model::Base
{

// A new record for a reader that is not a document node (document nodes charge themselves), charged to the read
// budget of the thread; null with the context failed when the budget refuses it or memory runs out. A forged
// count in a compressed body, which the bytes left cannot bound, is bounded by these charges.
template <typename T, typename... Arguments>
T* MakeChargedRecord(Core::IO::StreamingContext& context, Arguments&&... arguments)
{
    T* made = nullptr;
    if (Core::IO::ReadBudget::Charge(sizeof(T)))
    {
        made = new (std::nothrow) T(std::forward<Arguments>(arguments)...);
        if (!made)
            Core::IO::ReadBudget::Refund(sizeof(T));
    }
    if (!made)
        context.SetFailed();
    return made;
}

} // namespace Model::Base
