#pragma once

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace Core::Types::Collections
{

// Array of item pointers in insertion order. Each entry may own an object (usually the item itself seen as a
// Core::Destructable), which goes when the entry is removed, the list is cleared or the list is destroyed.
// The entry array grows to the smallest power of two that holds the new count and never shrinks on removal.
template <typename T> class PtrArrayList : public Core::ReferenceCounted
{
public:
    struct Entry
    {
        T* item = nullptr;
        Core::Destructable* owned = nullptr;

        bool operator==(const Entry&) const = default;
    };

    // Compares two entries by their items; entries without an item sort after the others.
    class EntryComparer : public Core::Comparer<Entry>
    {
    public:
        explicit EntryComparer(const Core::Comparer<T>& comparer) noexcept : comparer(comparer) {}
        int Compare(const Entry& a, const Entry& b) const override
        {
            if (!a.item || !b.item)
                return (a.item == nullptr) - (b.item == nullptr);
            return comparer.Compare(*a.item, *b.item);
        }

    private:
        const Core::Comparer<T>& comparer;
    };

    // The same over a function object (a, b) -> negative, 0 or positive.
    class EntryLambdaComparer : public Core::Comparer<Entry>
    {
    public:
        explicit EntryLambdaComparer(std::function<int(const T&, const T&)> function) : function(std::move(function)) {}
        int Compare(const Entry& a, const Entry& b) const override
        {
            if (!a.item || !b.item)
                return (a.item == nullptr) - (b.item == nullptr);
            return function(*a.item, *b.item);
        }

    private:
        std::function<int(const T&, const T&)> function;
    };

    class Iterator
    {
    public:
        explicit Iterator(const Entry* entry) noexcept : entry(entry) {}
        T* operator*() const noexcept { return entry->item; }
        Iterator& operator++() noexcept
        {
            ++entry;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return entry == other.entry; }

    private:
        const Entry* entry;
    };

    PtrArrayList() noexcept = default;
    PtrArrayList(const PtrArrayList&) = delete;
    PtrArrayList& operator=(const PtrArrayList&) = delete;
    PtrArrayList(PtrArrayList&& other) noexcept : Core::ReferenceCounted(), entries(std::move(other.entries)) {}
    PtrArrayList& operator=(PtrArrayList&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            entries = std::move(other.entries);
        }
        return *this;
    }
    ~PtrArrayList() override { Clear(); }

    std::uint32_t Count() const noexcept { return entries.Count(); }
    std::uint32_t Capacity() const noexcept { return entries.Capacity(); }
    bool IsEmpty() const noexcept { return entries.IsEmpty(); }
    T* operator[](std::uint32_t index) const noexcept { return entries[index].item; }
    // The item at index, or null beyond the count.
    T* Get(std::uint32_t index) const noexcept { return index < entries.Count() ? entries[index].item : nullptr; }
    const Entry& GetEntry(std::uint32_t index) const noexcept { return entries[index]; }

    // Appends an entry for item that owns `owned` (null: not owning). When the storage cannot grow, `owned`
    // is deleted at once and the result is false.
    bool AddEntry(T* item, Core::Destructable* owned)
    {
        if (entries.Add(Entry{item, owned}))
            return true;
        delete owned;
        return false;
    }
    bool Add(T* item) { return AddEntry(item, nullptr); }
    bool AddOwned(T* item) requires std::is_convertible_v<T*, Core::Destructable*> { return AddEntry(item, item); }

    // Stores a new entry at index, shifting the entries from there up by one (index beyond the count:
    // appended). When the storage cannot grow, `owned` is deleted at once and the result is false.
    bool InsertAt(T* item, Core::Destructable* owned, std::uint32_t index)
    {
        if (entries.InsertAt(index, Entry{item, owned}))
            return true;
        delete owned;
        return false;
    }

    // Removes the entry at index (later entries move down) and then deletes its owned object.
    void RemoveAt(std::uint32_t index)
    {
        if (index >= entries.Count())
            return;
        Core::Destructable* owned = entries[index].owned;
        entries.RemoveAt(index);
        delete owned;
    }

    // Removes the entry at index without deleting anything: its item survives and is returned.
    T* DetachAt(std::uint32_t index)
    {
        if (index >= entries.Count())
            return nullptr;
        T* item = entries[index].item;
        entries[index].owned = nullptr;
        entries.RemoveAt(index);
        return item;
    }

    // Index of the first entry holding item, or NoIndex.
    std::uint32_t IndexOf(const T* item) const noexcept
    {
        for (std::uint32_t i = 0; i < entries.Count(); ++i)
        {
            if (entries[i].item == item)
                return i;
        }
        return NoIndex;
    }

    // Removes the first entry holding item (deleting what it owns); false when there is none.
    bool Remove(const T* item)
    {
        const std::uint32_t index = IndexOf(item);
        RemoveAt(index);
        return index != NoIndex;
    }

    // The first item for which predicate holds, or null.
    template <typename Predicate> T* FindFirst(Predicate predicate) const
    {
        for (const Entry& entry : entries)
        {
            if (entry.item && predicate(entry.item))
                return entry.item;
        }
        return nullptr;
    }

    // Removes every entry whose item satisfies predicate, keeping the order of the others; returns how many.
    template <typename Predicate> std::uint32_t RemoveIf(Predicate predicate)
    {
        std::uint32_t removed = 0;
        for (std::uint32_t i = 0; i < entries.Count();)
        {
            if (entries[i].item && predicate(entries[i].item))
            {
                RemoveAt(i);
                ++removed;
            }
            else
                ++i;
        }
        return removed;
    }

    // Deletes every owned object, in order, and empties the list.
    void Clear()
    {
        // Take the entries first: an owned object's destructor then finds the list already empty.
        ValBuffer<Entry> old(std::move(entries));
        for (const Entry& entry : old)
            delete entry.owned;
    }

    // Orders the entries by their items (not stable); owned objects move with their entries.
    void Sort(const Core::Comparer<T>& comparer) { entries.Sort(EntryComparer(comparer)); }
    template <typename Function>
    requires std::is_invocable_r_v<int, Function, const T&, const T&>
    void Sort(Function function) { entries.Sort(EntryLambdaComparer(std::move(function))); }

    Iterator begin() const noexcept { return Iterator(entries.begin()); }
    Iterator end() const noexcept { return Iterator(entries.end()); }

private:
    ValBuffer<Entry> entries;
};

} // namespace Core::Types::Collections
