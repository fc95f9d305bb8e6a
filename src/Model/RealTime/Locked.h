#pragma once

#include "Core/Concurrency/CriticalSection.h"

namespace Model::RealTime
{

// A field read or written whole under the lock that guards it.
template <typename T> T ReadLocked(Core::Concurrency::CriticalSection& lock, const T& field)
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    return field;
}

template <typename T> void WriteLocked(Core::Concurrency::CriticalSection& lock, T& field, const T& value)
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    field = value;
}

} // namespace Model::RealTime
