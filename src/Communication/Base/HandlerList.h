#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Types/Collections/PtrList.h"

#include <cstdint>

namespace Communication::Base
{

// The handlers (not owned) that follow one object, in the order they came, each held once. The object's lock,
// which also guards the state the handlers hear about, guards the list: adding, removing and counting take it;
// walking the list (begin, end) and clearing it are for callers that already hold it.
template <typename Handler> class HandlerList
{
public:
    explicit HandlerList(Core::Concurrency::CriticalSection& lock) : lock(lock) {}
    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;

    // Appends the handler; false for null or one already held.
    bool Add(Handler* handler)
    {
        if (handler == nullptr)
            return false;
        Core::Concurrency::ScopedCriticalSection guard(lock);
        if (handlers.FindNode(handler) != nullptr)
            return false;
        handlers.Append(handler);
        return true;
    }

    void Remove(Handler* handler)
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        handlers.Remove(handler);
    }

    std::uint32_t Count() const
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        return handlers.Count();
    }

    void RemoveAll() { handlers.RemoveAll(); }
    auto begin() const noexcept { return handlers.begin(); }
    auto end() const noexcept { return handlers.end(); }

private:
    Core::Concurrency::CriticalSection& lock;
    Core::Types::Collections::PtrList<Handler> handlers;
};

} // namespace Communication::Base
