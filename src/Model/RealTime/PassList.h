#pragma once

#include "Core/Concurrency/CriticalSection.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace Model::RealTime
{

// A work flag goes from 0 to 1 by compare-exchange; one that is raised already stays as it is.
inline void RaiseFlag(std::atomic<std::int32_t>& flag)
{
    std::int32_t expected = 0;
    flag.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

// The list a thread of the real-time manager walks once a tick (the particle systems, the video streams), with
// the lock that guards it and the work flag that asks for the next pass. A pass holds the lock from its first element to its last, so an element that leaves
// the list from another thread waits for the pass and is not touched by any later one. The thread of the pass may
// itself add or remove elements from inside it (the lock is recursive): a removed element leaves a gap, an added
// one waits, and both are settled when the pass ends.
template <typename T> class PassList
{
public:
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }
    std::atomic<std::int32_t>& GetWorkFlag() { return work; }
    void RaiseWork() { RaiseFlag(work); }
    // Lowers the flag; whether it was raised.
    bool TakeWork() { return work.exchange(0, std::memory_order_acq_rel) != 0; }

    // Raises the work flag when the element was added. False for null, for an element already listed, or when
    // memory runs out.
    bool Add(T* element)
    {
        if (!element)
            return false;
        Core::Concurrency::ScopedCriticalSection guard(lock);
        if (Contains(element))
            return false;
        try
        {
            // Room for the elements waiting, so that settling them after the pass cannot fail. The pass walks by
            // index, so the list may move meanwhile.
            if (passing)
                elements.reserve(elements.size() + added.size() + 1);
            (passing ? added : elements).push_back(element);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        RaiseWork();
        return true;
    }

    // Nothing when the element is not listed.
    void Remove(T* element)
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        auto waiting = std::find(added.begin(), added.end(), element);
        if (waiting != added.end())
        {
            added.erase(waiting);
            return;
        }
        auto it = std::find(elements.begin(), elements.end(), element);
        if (it == elements.end())
            return;
        if (passing)
        {
            *it = nullptr;
            gaps = true;
        }
        else
        {
            elements.erase(it);
        }
    }

    std::size_t Count() const
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        return added.size() + static_cast<std::size_t>(std::count_if(elements.begin(), elements.end(),
                                                                     [](const T* element) { return element; }));
    }

    // Calls visit for each listed element in order, under the lock.
    template <typename Visit> void Pass(Visit visit)
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        const bool outer = !passing;
        passing = true;
        for (std::size_t index = 0; index < elements.size(); ++index)
        {
            if (T* element = elements[index])
                visit(element);
        }
        if (!outer)
            return;
        passing = false;
        if (gaps)
        {
            elements.erase(std::remove(elements.begin(), elements.end(), nullptr), elements.end());
            gaps = false;
        }
        elements.insert(elements.end(), added.begin(), added.end());
        added.clear();
    }

    // Empties the list; the elements are only forgotten.
    void Clear()
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        elements.clear();
        added.clear();
    }

    bool Contains(const T* element) const
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        return std::find(elements.begin(), elements.end(), element) != elements.end() ||
               std::find(added.begin(), added.end(), element) != added.end();
    }

private:
    mutable Core::Concurrency::CriticalSection lock;
    std::atomic<std::int32_t> work{0};
    std::vector<T*> elements;
    std::vector<T*> added;
    bool passing = false;
    bool gaps = false;
};

} // namespace Model::RealTime
