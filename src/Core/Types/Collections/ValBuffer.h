#pragma once

#include "Core/Comparer.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamingContext.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/Growth.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Core::Types::Collections
{

// Growable contiguous array of values. Appending grows the capacity to the smallest power of two that holds
// the new count; the capacity never shrinks until Clear frees the storage. Slots beyond the count are
// value-initialised (zero for plain data), except after Forget (plain data refilled every frame), whose old values
// only Extend shows. A failed allocation adds nothing and leaves the contents as they were. In a block tree, a
// buffer of plain data is the node's data: its elements exactly as held in memory.
// Storage is charged to the read budget of the calling thread, if any (Core::IO::ReadBudget); storage the
// budget refuses counts as storage that could not be had.
template <typename T> class ValBuffer : public Core::ReferenceCounted, public Core::IO::BlockTree::Streamable
{
public:
    ValBuffer() noexcept = default;
    ValBuffer(const ValBuffer& other) : Core::ReferenceCounted(), Core::IO::BlockTree::Streamable()
    {
        Append(other.elements.get(), other.count);
    }
    ValBuffer(ValBuffer&& other) noexcept
        : Core::ReferenceCounted(), Core::IO::BlockTree::Streamable(), elements(std::move(other.elements)),
          capacity(std::exchange(other.capacity, 0)), count(std::exchange(other.count, 0)),
          stale(std::exchange(other.stale, 0))
    {
    }
    ValBuffer& operator=(const ValBuffer& other)
    {
        if (this != &other)
            Assign(other.elements.get(), other.count);
        return *this;
    }
    ~ValBuffer() override { ReleaseStorage(); }
    ValBuffer& operator=(ValBuffer&& other) noexcept
    {
        if (this != &other)
        {
            ReleaseStorage();
            elements = std::move(other.elements);
            capacity = std::exchange(other.capacity, 0);
            count = std::exchange(other.count, 0);
            stale = std::exchange(other.stale, 0);
        }
        return *this;
    }

    std::uint32_t Count() const noexcept { return count; }
    std::uint32_t Capacity() const noexcept { return capacity; }
    bool IsEmpty() const noexcept { return count == 0; }
    T* Data() noexcept { return elements.get(); }
    const T* Data() const noexcept { return elements.get(); }
    T& operator[](std::uint32_t index) noexcept { return elements[index]; }
    const T& operator[](std::uint32_t index) const noexcept { return elements[index]; }
    T* begin() noexcept { return elements.get(); }
    T* end() noexcept { return elements.get() + count; }
    const T* begin() const noexcept { return elements.get(); }
    const T* end() const noexcept { return elements.get() + count; }

    // Appends one value; false when the storage could not grow.
    // Appends one value (which may be an element of this buffer); false when the storage could not grow.
    bool Add(const T& value)
    {
        if (count == capacity && Holds(&value))
        {
            T copy = value; // growing frees the block the value lives in
            return Add(std::move(copy));
        }
        if (!GrowFor(std::uint64_t(count) + 1))
            return false;
        elements[count++] = value;
        return true;
    }
    bool Add(T&& value)
    {
        if (count == capacity && Holds(&value))
        {
            T moved = std::move(value);
            return Add(std::move(moved));
        }
        if (!GrowFor(std::uint64_t(count) + 1))
            return false;
        elements[count++] = std::move(value);
        return true;
    }

    // Appends n values and returns how many were added: n, or 0 when the storage could not grow. The values
    // may lie in this buffer.
    std::uint32_t Append(const T* values, std::uint32_t n)
    {
        if (n == 0 || !values)
            return 0;
        if (std::uint64_t(count) + n > capacity && Holds(values))
        {
            ValBuffer copy;
            if (copy.Append(values, n) != n)
                return 0;
            return Append(copy.Data(), n);
        }
        if (!GrowFor(std::uint64_t(count) + n))
            return 0;
        std::copy(values, values + n, elements.get() + count);
        count += n;
        return n;
    }
    std::uint32_t Append(const ValBuffer& other) { return Append(other.Data(), other.Count()); }

    // Replaces the contents with n values (which may lie in this buffer); on failure the contents stay as
    // they were. The capacity grows as needed and never shrinks.
    bool Assign(const T* values, std::uint32_t n)
    {
        if (n == 0)
        {
            RemoveAll();
            return true;
        }
        if (!values)
            return false;
        if (n <= capacity)
        {
            // The target is the start of the block, never after the values, so a forward copy is safe.
            if (values != elements.get())
                std::copy(values, values + n, elements.get());
            std::fill(elements.get() + std::min(n, count), elements.get() + count, T());
            count = n;
            return true;
        }
        ValBuffer replacement;
        if (replacement.Append(values, n) != n)
            return false;
        *this = std::move(replacement);
        return true;
    }

    // Raises the capacity to exactly `requested`; a request not above the capacity changes nothing.
    bool Reserve(std::uint32_t requested)
    {
        if (requested <= capacity)
            return true;
        const std::uint64_t bytes = std::uint64_t(requested) * sizeof(T);
        if (!Core::IO::ReadBudget::Charge(bytes))
            return false;
        std::unique_ptr<T[]> grown(new (std::nothrow) T[requested]());
        if (!grown)
        {
            Core::IO::ReadBudget::Refund(bytes);
            return false;
        }
        std::move(elements.get(), elements.get() + count, grown.get());
        ReleaseStorage();
        elements = std::move(grown);
        capacity = requested;
        stale = 0;
        return true;
    }

    // Sets the count; new elements are value-initialised, dropped ones are reset so that they hold nothing.
    bool SetCount(std::uint32_t n)
    {
        if (n > count && !GrowFor(n))
            return false;
        if (n > count && stale > count)
        {
            std::fill(elements.get() + count, elements.get() + std::min(n, stale), T());
            stale = n >= stale ? 0 : stale;
        }
        if (n < count)
            std::fill(elements.get() + n, elements.get() + count, T());
        count = n;
        return true;
    }

    // Inserts value before index (at the end when index is the count or beyond).
    bool InsertAt(std::uint32_t index, const T& value)
    {
        if (index >= count)
            return Add(value);
        T copy = value; // value may live in this buffer
        if (!GrowFor(std::uint64_t(count) + 1))
            return false;
        std::move_backward(elements.get() + index, elements.get() + count, elements.get() + count + 1);
        elements[index] = std::move(copy);
        ++count;
        return true;
    }

    // Removes the element at index and moves the later ones down; an index beyond the count changes nothing.
    void RemoveAt(std::uint32_t index)
    {
        if (index >= count)
            return;
        std::move(elements.get() + index + 1, elements.get() + count, elements.get() + index);
        elements[--count] = T();
    }

    // Appends n elements for the caller to write and returns the first of them; null (nothing changed) when the
    // storage cannot grow. The elements hold what their slots held: zeros, or what Forget left there.
    T* Extend(std::uint32_t n) requires std::is_trivially_copyable_v<T>
    {
        if (!GrowFor(std::uint64_t(count) + n))
            return nullptr;
        T* first = elements.get() + count;
        count += n;
        return first;
    }

    // Sets the count to 0 and keeps the storage without clearing it, for plain data that is refilled every frame
    // and written before it is read (with Extend). Other ways of growing still give value-initialised elements.
    void Forget() noexcept requires std::is_trivially_copyable_v<T>
    {
        stale = std::max(stale, count);
        count = 0;
    }

    // Removes every element but keeps the storage.
    void RemoveAll()
    {
        std::fill(elements.get(), elements.get() + count, T());
        count = 0;
    }

    // Frees the storage: count and capacity become 0.
    void Clear() noexcept
    {
        ReleaseStorage();
        elements.reset();
        capacity = 0;
        count = 0;
        stale = 0;
    }

    // Index of the first element equal to value, or NoIndex.
    std::uint32_t IndexOf(const T& value) const
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (elements[i] == value)
                return i;
        }
        return NoIndex;
    }
    bool Contains(const T& value) const { return IndexOf(value) != NoIndex; }

    // Orders the elements (not stable).
    void Sort(const Core::Comparer<T>& comparer)
    {
        Sort([&comparer](const T& a, const T& b) { return comparer.Compare(a, b); });
    }
    template <typename Function>
    requires std::is_invocable_r_v<int, Function, const T&, const T&>
    void Sort(Function compare)
    {
        if (count < 2)
            return;
        std::sort(elements.get(), elements.get() + count,
                  [&compare](const T& a, const T& b) { return compare(a, b) < 0; });
    }

    bool operator==(const ValBuffer& other) const
    {
        return count == other.count && std::equal(begin(), end(), other.begin());
    }

    // Size in bytes of the elements as held in memory (the block-tree data of the buffer).
    std::size_t ByteCount() const noexcept requires std::is_trivially_copyable_v<T>
    {
        return std::size_t(count) * sizeof(T);
    }

    // Replaces the contents with the elements held in a block of bytes: size / sizeof(T) of them, a remainder
    // is ignored. The capacity becomes the smallest power of two that holds them; no bytes leave the buffer
    // empty. False (and an empty buffer) when the storage cannot be allocated.
    bool LoadBytes(const void* data, std::size_t size) requires std::is_trivially_copyable_v<T>
    {
        Clear();
        const std::size_t n = data ? size / sizeof(T) : 0;
        if (n == 0)
            return true;
        if (n > MaximumCapacity || !Reserve(PowerOfTwoCapacity(n)))
            return false;
        std::memcpy(static_cast<void*>(elements.get()), data, n * sizeof(T));
        count = static_cast<std::uint32_t>(n);
        return true;
    }

    // Sets the node's data to the elements' bytes. False for a null node, for element types that are not plain
    // data, or when the data cannot be stored.
    bool Save(Core::IO::StreamingContext&, Core::IO::BlockTree* node) override
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            const std::size_t bytes = ByteCount();
            if (!node || bytes > 0xFFFFFFFFu)
                return false;
            return node->SetData(elements.get(), static_cast<std::uint32_t>(bytes));
        }
        else
            return false;
    }

    // Replaces the contents with the node's data (LoadBytes). A node without data leaves the buffer empty and
    // succeeds; false for a null node or element types that are not plain data.
    bool Load(Core::IO::StreamingContext&, Core::IO::BlockTree* node) override
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (!node)
                return false;
            return LoadBytes(node->GetData(), node->GetSize());
        }
        else
            return false;
    }

private:
    // Gives the storage's bytes back to the read budget; the storage itself goes with `elements`.
    void ReleaseStorage() noexcept
    {
        if (elements)
            Core::IO::ReadBudget::Refund(std::uint64_t(capacity) * sizeof(T));
    }

    bool Holds(const T* values) const noexcept
    {
        const std::less_equal<const T*> notAfter;
        return elements && notAfter(elements.get(), values) && std::less<const T*>()(values, elements.get() + capacity);
    }

    // Makes room for `needed` elements, growing to the smallest power of two that holds them.
    bool GrowFor(std::uint64_t needed)
    {
        if (needed <= capacity)
            return true;
        const std::uint32_t grown = PowerOfTwoCapacity(needed);
        return grown != 0 && Reserve(grown);
    }

    std::unique_ptr<T[]> elements;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
    // Slots from the count up to this one may hold values that Forget left; above it they are value-initialised.
    std::uint32_t stale = 0;
};

} // namespace Core::Types::Collections
