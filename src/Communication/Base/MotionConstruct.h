#pragma once

#include "Communication/Base/HandlerList.h"
#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

namespace Communication::Base
{

class Manager;
class MotionConstruct;

// Listener of a motion construct; both operations run on the thread that changes or removes the construct while
// the construct holds its lock.
class MotionConstructHandler
{
public:
    virtual ~MotionConstructHandler() = default;
    // The construct left the manager's list (it is withdrawn or being destroyed) and forgot this handler; the
    // handler must not use it after returning. Called with the manager's lock and the construct's lock held: it
    // must not call the manager.
    virtual void HandleMotionConstructRemoved(MotionConstruct& construct) = 0;
    // The construct's transform changed.
    virtual void HandleMotionConstructChanged(MotionConstruct& construct) = 0;
};

// A tracked or moving object of a provider (a tracker's rigid body, a hoist construct) with its 4x4 transform.
// Absolute placement says whether the transform places the follower in the venue (trackers) or moves it from
// where it stands. Like universes, a provider announces its constructs and withdraws them before deleting them.
class MotionConstruct : public Core::Destructable
{
public:
    MotionConstruct(Manager& manager, const Core::Types::Uuid& identifier, bool absolutePlacement);
    MotionConstruct(const MotionConstruct&) = delete;
    MotionConstruct& operator=(const MotionConstruct&) = delete;
    // Withdraws the construct if the provider has not (which tells its handlers), then tells any handler still
    // registered that it goes.
    ~MotionConstruct() override;

    // Called under the manager's lock.
    virtual Core::Types::String GetDisplayName() const = 0;
    virtual Core::Types::String GetPath() const = 0;

    const Core::Types::Uuid& GetIdentifier() const { return identifier; }
    bool IsAbsolutePlacement() const { return absolutePlacement; }
    Manager& GetManager() const { return manager; }
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // Adds the construct to the end of the manager's list, or takes it out; each tells the manager's handlers.
    // Taking it out also tells its handlers and forgets them.
    void Announce();
    void Withdraw();
    // Tells every handler that the construct goes and forgets them; the manager calls it under its lock.
    void DropHandlers();

    // Registers a handler after the others (false for null or one already there); removes one.
    bool AddHandler(MotionConstructHandler* handler);
    void RemoveHandler(MotionConstructHandler* handler);
    std::uint32_t GetHandlerCount() const;

    // Stores a transform that differs from the current one and then tells every handler; an equal one changes
    // nothing. The transform is the identity until the first change.
    void SetTransform(const Core::Types::Composite::Matrix4f& transform);
    Core::Types::Composite::Matrix4f GetTransform() const;

private:
    Manager& manager;
    const Core::Types::Uuid identifier;
    const bool absolutePlacement;
    mutable Core::Concurrency::CriticalSection lock;
    HandlerList<MotionConstructHandler> handlers{lock};
    Core::Types::Composite::Matrix4f transform;
};

} // namespace Communication::Base
