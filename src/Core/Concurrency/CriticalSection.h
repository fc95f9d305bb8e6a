#pragma once

#include "Platform/System/CriticalSection.h"

namespace Core::Concurrency
{

// The recursive critical section that guards shared state across the program: the thread that holds it may enter
// it again (later layers re-enter their locks from callbacks on the same thread).
using CriticalSection = Platform::System::CriticalSection;
using ScopedCriticalSection = Platform::System::ScopedCriticalSection;

} // namespace Core::Concurrency
