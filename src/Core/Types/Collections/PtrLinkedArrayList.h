#pragma once

#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/Growth.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Core::Types::Collections
{

// Items in an array of slots chained by indexes: a used chain in insertion order and a free chain. A slot
// index stays valid for the life of its item, so listeners can keep it. Items are not owned; each slot may
// own an extra object. Freed slots queue behind the never-used ones and are reused in the order they were
// freed.
template <typename T> class PtrLinkedArrayList : public Core::ReferenceCounted
{
public:
    struct Slot
    {
        std::uint32_t previous = NoIndex;
        std::uint32_t next = NoIndex;
        T* item = nullptr;
        Core::Destructable* owned = nullptr;
    };

    // Follows the used chain. The next index is read before the caller acts, so the current item may be
    // removed during the walk.
    class Iterator
    {
    public:
        Iterator(const PtrLinkedArrayList* list, std::uint32_t index) noexcept
            : list(list), index(index), following(index != NoIndex ? list->slots[index].next : NoIndex)
        {
        }
        T* operator*() const noexcept { return list->slots[index].item; }
        std::uint32_t Index() const noexcept { return index; }
        Iterator& operator++() noexcept
        {
            index = following;
            following = index != NoIndex ? list->slots[index].next : NoIndex;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return index == other.index; }

    private:
        const PtrLinkedArrayList* list;
        std::uint32_t index;
        std::uint32_t following;
    };

    PtrLinkedArrayList() noexcept = default;
    PtrLinkedArrayList(const PtrLinkedArrayList&) = delete;
    PtrLinkedArrayList& operator=(const PtrLinkedArrayList&) = delete;
    ~PtrLinkedArrayList() override
    {
        for (std::uint32_t i = 0; i < capacity; ++i)
            delete std::exchange(slots[i].owned, nullptr);
    }

    std::uint32_t Count() const noexcept { return count; }
    std::uint32_t Capacity() const noexcept { return capacity; }
    bool IsEmpty() const noexcept { return count == 0; }
    std::uint32_t First() const noexcept { return first; }
    std::uint32_t Last() const noexcept { return last; }
    std::uint32_t HighestIndex() const noexcept { return highest; }
    // The used slot after index along the used chain, or NoIndex.
    std::uint32_t Next(std::uint32_t index) const noexcept { return index < capacity ? slots[index].next : NoIndex; }
    // The item in slot index; null for a free slot or an index beyond the array.
    T* Get(std::uint32_t index) const noexcept { return index < capacity ? slots[index].item : nullptr; }
    Core::Destructable* GetOwned(std::uint32_t index) const noexcept
    {
        return index < capacity ? slots[index].owned : nullptr;
    }

    // Puts item into the first free slot, at the end of the used chain, and returns that slot's index; the
    // slot owns `owned` (may be null). Duplicates are not checked. NoIndex for a null item or when the array
    // cannot grow; `owned` is then deleted.
    std::uint32_t Add(T* item, Core::Destructable* owned = nullptr)
    {
        if (!item || (count + 1 > capacity && !Grow()))
        {
            delete owned;
            return NoIndex;
        }
        const std::uint32_t index = freeFirst;
        Slot& slot = slots[index];
        freeFirst = slot.next;
        if (freeFirst == NoIndex)
            freeLast = NoIndex;
        else
            slots[freeFirst].previous = NoIndex;

        slot.item = item;
        slot.owned = owned;
        slot.previous = last;
        slot.next = NoIndex;
        if (last != NoIndex)
            slots[last].next = index;
        else
            first = index;
        last = index;
        if (highest == NoIndex || index > highest)
            highest = index;
        ++count;
        return index;
    }

    // Index of the first slot along the used chain holding item, or NoIndex.
    std::uint32_t IndexOf(const T* item) const noexcept
    {
        for (std::uint32_t index = first; index != NoIndex; index = slots[index].next)
        {
            if (slots[index].item == item)
                return index;
        }
        return NoIndex;
    }
    bool Contains(const T* item) const noexcept { return IndexOf(item) != NoIndex; }

    // Frees the first slot holding item; false (nothing changed) when there is none.
    bool Remove(const T* item) { return RemoveSlot(IndexOf(item)); }

    // Frees a used slot: it leaves the used chain, its item is cleared, its owned extra deleted and the slot
    // queued at the end of the free chain. False for a free slot or an index beyond the array.
    bool RemoveSlot(std::uint32_t index)
    {
        if (index >= capacity || !slots[index].item)
            return false;
        Slot& slot = slots[index];
        if (slot.previous != NoIndex)
            slots[slot.previous].next = slot.next;
        else
            first = slot.next;
        if (slot.next != NoIndex)
            slots[slot.next].previous = slot.previous;
        else
            last = slot.previous;
        if (index == highest)
        {
            highest = NoIndex;
            for (std::uint32_t lower = index; lower-- > 0;)
            {
                if (slots[lower].item)
                {
                    highest = lower;
                    break;
                }
            }
        }
        --count;
        slot.item = nullptr;
        Core::Destructable* owned = std::exchange(slot.owned, nullptr);
        AppendFree(index);
        delete owned;
        return true;
    }

    Iterator begin() const noexcept { return Iterator(this, first); }
    Iterator end() const noexcept { return Iterator(this, NoIndex); }

private:
    void AppendFree(std::uint32_t index) noexcept
    {
        slots[index].previous = freeLast;
        slots[index].next = NoIndex;
        if (freeLast != NoIndex)
            slots[freeLast].next = index;
        else
            freeFirst = index;
        freeLast = index;
    }

    // Doubles the slot array (16 slots the first time) and chains the new slots, in index order, onto the
    // end of the free chain.
    bool Grow()
    {
        if (capacity >= MaximumCapacity)
            return false;
        const std::uint32_t grown = capacity ? capacity * 2 : 16;
        std::unique_ptr<Slot[]> larger(new (std::nothrow) Slot[grown]);
        if (!larger)
            return false;
        for (std::uint32_t i = 0; i < capacity; ++i)
            larger[i] = slots[i];
        const std::uint32_t oldCapacity = capacity;
        slots = std::move(larger);
        capacity = grown;
        for (std::uint32_t i = oldCapacity; i < grown; ++i)
            AppendFree(i);
        return true;
    }

    std::unique_ptr<Slot[]> slots;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
    std::uint32_t first = NoIndex;
    std::uint32_t last = NoIndex;
    std::uint32_t highest = NoIndex;
    std::uint32_t freeFirst = NoIndex;
    std::uint32_t freeLast = NoIndex;
};

} // namespace Core::Types::Collections
