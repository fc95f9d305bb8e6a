/*
 * Holds a construct's transform and tells the registered handlers when it changes or when the
 * construct goes. Announcing and withdrawing are passed on to the manager.
 */
#include "Communication/Base/MotionConstruct.h"

#include "Communication/Base/Manager.h"

namespace Communication::Base
{

using Core::Concurrency::ScopedCriticalSection;

MotionConstruct::MotionConstruct(Manager& manager, const Core::Types::Uuid& identifier, bool absolutePlacement)
    : manager(manager), identifier(identifier), absolutePlacement(absolutePlacement)
{
}

MotionConstruct::~MotionConstruct()
{
    // The manager must outlive the construct, since Withdraw calls it even during destruction.
    Withdraw();
    DropHandlers();
}

void MotionConstruct::DropHandlers()
{
    ScopedCriticalSection guard(lock);
    for (MotionConstructHandler* handler : handlers)
        handler->HandleMotionConstructRemoved(*this);
    handlers.RemoveAll();
}

void MotionConstruct::Announce()
{
    manager.AddMotionConstruct(this);
}

void MotionConstruct::Withdraw()
{
    manager.RemoveMotionConstruct(this);
}

bool MotionConstruct::AddHandler(MotionConstructHandler* handler)
{
    return handlers.Add(handler);
}

void MotionConstruct::RemoveHandler(MotionConstructHandler* handler)
{
    handlers.Remove(handler);
}

std::uint32_t MotionConstruct::GetHandlerCount() const
{
    return handlers.Count();
}

void MotionConstruct::SetTransform(const Core::Types::Composite::Matrix4f& value)
{
    ScopedCriticalSection guard(lock);
    // A repeated transform reaches no handler: starting from the identity, setting A, A, B (all
    // different from it and each other) calls the handlers twice.
    if (transform == value)
        return;
    transform = value;
    // The lock stays held through these calls, so a SetTransform on another thread waits until
    // every handler has been told of this value.
    for (MotionConstructHandler* handler : handlers)
        handler->HandleMotionConstructChanged(*this);
}

Core::Types::Composite::Matrix4f MotionConstruct::GetTransform() const
{
    ScopedCriticalSection guard(lock);
    return transform;
}

} // namespace Communication::Base
