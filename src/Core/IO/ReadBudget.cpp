/*
 * Counts charged bytes against a limit, while nested scopes swap a thread-local pointer that
 * selects the budget to charge.
 */
#include "Core/IO/ReadBudget.h"

#include "Platform/System/Process.h"

namespace Core::IO
{

constinit thread_local ReadBudget* ReadBudget::current = nullptr;

std::uint64_t ReadBudget::DefaultLimit()
{
    const std::uint64_t physical = Platform::System::GetPhysicalMemorySize();
    return physical != 0 ? physical / 4 : std::uint64_t(1) << 30;
}

bool ReadBudget::Take(std::uint64_t bytes) noexcept
{
    // used never passes limit, so the subtraction cannot wrap, whereas used + bytes could overflow
    // for a huge request and seem to fit.
    if (exceeded || bytes > limit - used)
    {
        exceeded = true;
        return false;
    }
    used += bytes;
    if (used > peak)
        peak = used;
    return true;
}

void ReadBudget::GiveBack(std::uint64_t bytes) noexcept
{
    used = bytes < used ? used - bytes : 0;
}

ReadBudget::Scope::Scope(ReadBudget& budget) noexcept : previous(current)
{
    current = &budget;
}

ReadBudget::Scope::~Scope()
{
    current = previous;
}

} // namespace Core::IO
