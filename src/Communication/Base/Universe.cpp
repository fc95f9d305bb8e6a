/*
 * Holds a universe's primary and secondary levels and reports each accepted write to its handlers,
 * with flags that say what arrived and what changed. Writes, copies and the notifications run
 * under the universe's lock. Joining and leaving the manager's list is passed on to the manager.
 */
#include "Communication/Base/Universe.h"

#include "Communication/Base/Manager.h"
#include "Platform/System/Time.h"

#include <algorithm>
#include <cstring>

namespace Communication::Base
{

using Core::Concurrency::ScopedCriticalSection;

namespace
{
// Copies the first count levels when they differ from those held; true when they differed.
bool Take(std::uint8_t* held, const std::uint8_t* arrived, std::uint32_t count)
{
    // Levels from count onwards are neither compared nor written, so a short write leaves the rest
    // as they were.
    if (std::memcmp(held, arrived, count) == 0)
        return false;
    std::memcpy(held, arrived, count);
    return true;
}
} // namespace

Universe::Universe(Manager& manager, const Core::Types::Uuid& identifier) : manager(manager), identifier(identifier) {}

Universe::~Universe()
{
    // Runs before the lock is taken, so the destructor does not enter the manager while holding
    // it.
    Withdraw();
    ScopedCriticalSection guard(lock);
    for (UniverseHandler* handler : handlers)
        handler->HandleUniverseRemoved(*this);
    handlers.RemoveAll();
}

Universe::Entry* Universe::CreateEntry() const
{
    // No pointer to the entry is kept here; the caller takes it over.
    auto* entry = new Entry;
    entry->identifier = identifier;
    entry->displayName = GetDisplayName();
    entry->shortName = GetShortName();
    entry->path = GetPath();
    return entry;
}

void Universe::Announce()
{
    manager.AddUniverse(this);
}

void Universe::Withdraw()
{
    manager.RemoveUniverse(this);
}

bool Universe::AddHandler(UniverseHandler* handler)
{
    return handlers.Add(handler);
}

void Universe::RemoveHandler(UniverseHandler* handler)
{
    handlers.Remove(handler);
}

std::uint32_t Universe::GetHandlerCount() const
{
    return handlers.Count();
}

void Universe::WriteLevels(const std::uint8_t* primary, const std::uint8_t* secondary, std::uint32_t count)
{
    // Levels beyond ChannelCount are dropped; a write with no levels or no source at all returns
    // without telling the handlers.
    count = std::min(count, ChannelCount);
    if (count == 0 || (primary == nullptr && secondary == nullptr))
        return;
    ScopedCriticalSection guard(lock);
    std::uint8_t flags = 0;
    // The received flag is set whenever the source is given, the changed flag only when its levels
    // differ. Writing the same primary levels twice with no secondary gives PrimaryReceived alone
    // the second time.
    if (primary != nullptr)
        flags |= PrimaryReceived | (Take(primaryLevels, primary, count) ? PrimaryChanged : 0);
    if (secondary != nullptr)
    {
        flags |= SecondaryReceived | (Take(secondaryLevels, secondary, count) ? SecondaryChanged : 0);
        // Stamped even when the secondary levels are the same as before, so the time shows the
        // last arrival and not the last change.
        secondaryTime = Platform::System::GetMilliseconds();
    }
    // Handlers are called for unchanged levels as well and must look at the flags; the lock is
    // held meanwhile, so a slow handler delays other writers and readers.
    for (UniverseHandler* handler : handlers)
        handler->HandleUniverseChanged(*this, flags);
}

void Universe::CopyPrimaryLevels(std::uint8_t (&levels)[ChannelCount]) const
{
    ScopedCriticalSection guard(lock);
    std::memcpy(levels, primaryLevels, ChannelCount);
}

void Universe::CopySecondaryLevels(std::uint8_t (&levels)[ChannelCount]) const
{
    ScopedCriticalSection guard(lock);
    std::memcpy(levels, secondaryLevels, ChannelCount);
}

std::uint32_t Universe::GetSecondaryTime() const
{
    ScopedCriticalSection guard(lock);
    return secondaryTime;
}

} // namespace Communication::Base
