#pragma once

#include "Core/ReferenceCounted.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Core::Types
{

// Counted reference to a Core::ReferenceCounted object, or null. Taking an object adds one to its count;
// assigning releases the old object and takes the new one; destroying the reference releases its object.
template <typename T> class Ref
{
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* object) noexcept : object(object) { Take(); }
    Ref(const Ref& other) noexcept : object(other.object) { Take(); }
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
    noexcept : object(other.Get()) { Take(); }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& other)
    noexcept : object(other.Detach()) {}

    ~Ref() { Drop(object); }

    Ref& operator=(const Ref& other) noexcept
    {
        Assign(other.object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other)
        {
            T* old = std::exchange(object, std::exchange(other.object, nullptr));
            Drop(old);
        }
        return *this;
    }
    Ref& operator=(T* other) noexcept
    {
        Assign(other);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    // Releases the object (if any) and becomes null.
    void Reset() noexcept { Drop(std::exchange(object, nullptr)); }

    // Gives up this reference without releasing it: the caller now holds the count that this Ref held.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(object, nullptr); }

    T* Get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    bool IsNull() const noexcept { return object == nullptr; }
    explicit operator bool() const noexcept { return object != nullptr; }

    template <typename U> bool operator==(const Ref<U>& other) const noexcept { return object == other.Get(); }
    bool operator==(const T* other) const noexcept { return object == other; }
    bool operator==(std::nullptr_t) const noexcept { return object == nullptr; }

private:
    void Take() const noexcept
    {
        if (object)
            static_cast<const Core::ReferenceCounted*>(object)->AddReference();
    }
    static void Drop(T* old) noexcept
    {
        if (old)
            static_cast<const Core::ReferenceCounted*>(old)->Release();
    }
    // Takes the new object before releasing the old one, so that assigning an object to the reference that
    // holds its last count does not delete it.
    void Assign(T* other) noexcept
    {
        if (other)
            static_cast<const Core::ReferenceCounted*>(other)->AddReference();
        Drop(std::exchange(object, other));
    }

    T* object = nullptr;
};

} // namespace Core::Types
