#pragma once

#include "Communication/Base/HandlerList.h"
#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Communication::Base
{

class Manager;
class Universe;

// Listener of a universe. Both operations run on the thread that wrote the levels (or removed the universe)
// while the universe holds its lock; a handler may read the universe's levels from inside them. The manager takes
// its own lock before a universe's, so a handler must not call the manager's universe operations from inside them.
class UniverseHandler
{
public:
    virtual ~UniverseHandler() = default;
    // The universe is being destroyed; the handler must not use it after returning.
    virtual void HandleUniverseRemoved(Universe& universe) = 0;
    // Levels arrived; flags say which (Universe::PrimaryChanged and the other bits).
    virtual void HandleUniverseChanged(Universe& universe, std::uint8_t flags) = 0;
};

// A provider's 512-channel universe: primary levels (the live output of a console), secondary levels (its blind
// or preview output) with the millisecond time stamp of their last arrival, and the handlers that follow it.
// One lock guards the levels and the handler list: writers compare and copy under it and call the handlers
// under it, and every copy a reader takes is a whole frame, never a mix of two.
//
// A provider makes its universe, then announces it (Announce), and withdraws it (Withdraw) before deleting it,
// so that lookups of the manager never reach the overridden names of an object that is being torn down.
class Universe : public Core::Destructable
{
public:
    static constexpr std::uint32_t ChannelCount = 512;

    // Bits of the flags handed to UniverseHandler::HandleUniverseChanged.
    static constexpr std::uint8_t PrimaryChanged = 1;
    static constexpr std::uint8_t PrimaryReceived = 2;
    static constexpr std::uint8_t SecondaryChanged = 4;
    static constexpr std::uint8_t SecondaryReceived = 8;
    static constexpr std::uint8_t AllChanges = 15;

    // What a list of universes shows of one universe, taken while the manager's lock is held.
    class Entry : public Core::Destructable
    {
    public:
        Core::Types::Uuid identifier;
        Core::Types::String displayName;
        Core::Types::String shortName;
        Core::Types::String path;
    };

    Universe(Manager& manager, const Core::Types::Uuid& identifier);
    Universe(const Universe&) = delete;
    Universe& operator=(const Universe&) = delete;
    // Withdraws the universe if the provider has not, then tells every handler that it goes.
    ~Universe() override;

    // The name the user sees, a short form of it, and the path that finds the universe again after a restart
    // (for example "Art-Net/0.0.1"). Called under the manager's lock.
    virtual Core::Types::String GetDisplayName() const = 0;
    virtual Core::Types::String GetShortName() const = 0;
    virtual Core::Types::String GetPath() const = 0;

    // A new entry with the identifier and the three names.
    Entry* CreateEntry() const;

    const Core::Types::Uuid& GetIdentifier() const { return identifier; }
    Manager& GetManager() const { return manager; }
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // Adds the universe to the end of the manager's universe list, or takes it out; each tells the manager's
    // handlers that the universes changed. Doing either twice changes nothing more.
    void Announce();
    void Withdraw();

    // Registers a handler after those already registered (false for null or one already there); removes one.
    bool AddHandler(UniverseHandler* handler);
    void RemoveHandler(UniverseHandler* handler);
    std::uint32_t GetHandlerCount() const;

    // The first count channels (at most 512) of either level set arrive; a null set did not arrive. Each set that
    // arrived is compared with the levels held and copied when it differs; a secondary set also stamps its time.
    // Then every handler hears, in the order of registration, one HandleUniverseChanged with the received and
    // changed bits of both sets. Nothing arrives when both are null or count is 0.
    void WriteLevels(const std::uint8_t* primary, const std::uint8_t* secondary, std::uint32_t count);
    void WritePrimaryLevels(const std::uint8_t* levels, std::uint32_t count) { WriteLevels(levels, nullptr, count); }
    void WriteSecondaryLevels(const std::uint8_t* levels, std::uint32_t count) { WriteLevels(nullptr, levels, count); }

    // Whole-frame copies of the levels held, and the millisecond time (Platform::System::GetMilliseconds) of the
    // last secondary levels (0 before any).
    void CopyPrimaryLevels(std::uint8_t (&levels)[ChannelCount]) const;
    void CopySecondaryLevels(std::uint8_t (&levels)[ChannelCount]) const;
    std::uint32_t GetSecondaryTime() const;

private:
    Manager& manager;
    const Core::Types::Uuid identifier;
    mutable Core::Concurrency::CriticalSection lock;
    HandlerList<UniverseHandler> handlers{lock};
    std::uint8_t primaryLevels[ChannelCount] = {};
    std::uint8_t secondaryLevels[ChannelCount] = {};
    std::uint32_t secondaryTime = 0;
};

} // namespace Communication::Base
