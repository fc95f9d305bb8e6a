#include "Platform/System/Event.h"

#include <chrono>

namespace Platform::System
{

Event::Event(Reset reset, bool signalled) : manual(reset == Reset::Manual), signalled(signalled) {}

void Event::Set()
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        signalled = true;
    }
    if (manual)
        condition.notify_all();
    else
        condition.notify_one();
}

void Event::Clear()
{
    std::lock_guard<std::mutex> guard(mutex);
    signalled = false;
}

bool Event::Wait(std::uint32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(mutex);
    if (milliseconds == Infinite)
        condition.wait(guard, [this] { return signalled; });
    else if (!condition.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return signalled; }))
        return false;
    if (!manual)
        signalled = false;
    return true;
}

} // namespace Platform::System
