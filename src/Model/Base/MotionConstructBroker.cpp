/*
 * Ties a binding, found by its path, to a motion construct and passes the construct's transforms
 * and its loss on to the owner. SetBinding, Connect and Disconnect are serialised by connecting,
 * which is taken before lock; lock guards the binding, the connected identifier and the removal
 * count. Manager calls are made with lock free, because the handlers take it. The owner is called
 * with lock held, so its handlers must not call back into GetBinding, IsConnected or anything else
 * here that locks.
 */
#include "Model/Base/MotionConstructBroker.h"

#include "Communication/Base/Manager.h"

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Uuid;

MotionConstructBroker::MotionConstructBroker(Communication::Base::Manager* manager, MotionConstructBrokerHandler& owner)
    : manager(manager), owner(owner)
{
}

MotionConstructBroker::~MotionConstructBroker()
{
    // This may still call HandleConstructLost, so the owner has to be usable until the broker is
    // gone.
    Disconnect();
}

void MotionConstructBroker::SetBinding(const MotionConstructBinding& next)
{
    std::lock_guard<std::mutex> serial(connecting);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Only the path decides: a binding that differs just in identifier or display name changes
        // nothing.
        const bool bothEmpty = next.path.IsEmpty() && binding.path.IsEmpty();
        if (bothEmpty || next.path == binding.path)
            return;
    }
    DisconnectSerialised();
    {
        std::lock_guard<std::mutex> guard(lock);
        binding.identifier = next.identifier;
        // A null path or display name is stored as an empty string.
        binding.path = next.path.IsNotNull() ? next.path : String(u"");
        binding.displayName = next.displayName.IsNotNull() ? next.displayName : String(u"");
    }
    ConnectSerialised();
}

void MotionConstructBroker::Connect()
{
    std::lock_guard<std::mutex> serial(connecting);
    ConnectSerialised();
}

void MotionConstructBroker::ConnectSerialised()
{
    Uuid identifier;
    String path;
    std::uint32_t removalsBefore;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!connectedIdentifier.IsNil() || binding.path.IsEmpty())
            return;
        identifier = binding.identifier;
        path = binding.path;
        // Remembered so that a removal during the unlocked manager call can be noticed. If 4 is
        // read here and the count is 5 afterwards, the connection is not recorded.
        removalsBefore = removals;
    }
    Uuid found;
    String displayName;
    if (!manager || !manager->ConnectMotionConstruct(identifier, path, this, found, displayName))
        return;
    std::lock_guard<std::mutex> guard(lock);
    // The construct left the list between the registration and now: it has forgotten this handler already.
    if (removals != removalsBefore)
        return;
    // The binding takes over the identifier and name the manager found; the path stays as it was
    // asked for.
    binding.identifier = found;
    binding.displayName = displayName;
    connectedIdentifier = found;
}

void MotionConstructBroker::Disconnect()
{
    std::lock_guard<std::mutex> serial(connecting);
    DisconnectSerialised();
}

void MotionConstructBroker::DisconnectSerialised()
{
    Uuid identifier;
    {
        // The owner hears of the loss first; under the lock no transform can follow it.
        std::lock_guard<std::mutex> guard(lock);
        identifier = connectedIdentifier;
        if (identifier.IsNil())
            return;
        // Cleared before the manager is told, so a change still under way finds no match and is
        // dropped.
        connectedIdentifier = Uuid::Nil();
        owner.HandleConstructLost(*this);
    }
    if (manager)
        manager->DisconnectMotionConstruct(identifier, this);
}

MotionConstructBinding MotionConstructBroker::GetBinding() const
{
    std::lock_guard<std::mutex> guard(lock);
    return binding;
}

bool MotionConstructBroker::IsConnected() const
{
    std::lock_guard<std::mutex> guard(lock);
    return !connectedIdentifier.IsNil();
}

Uuid MotionConstructBroker::GetConnectedIdentifier() const
{
    std::lock_guard<std::mutex> guard(lock);
    return connectedIdentifier;
}

void MotionConstructBroker::HandleMotionConstructRemoved(Communication::Base::MotionConstruct& construct)
{
    std::lock_guard<std::mutex> guard(lock);
    // Counted before the identifier test, because during a registration connectedIdentifier is
    // still nil and the test would return without a trace.
    ++removals;
    if (connectedIdentifier.IsNil() || !(connectedIdentifier == construct.GetIdentifier()))
        return;
    connectedIdentifier = Uuid::Nil();
    owner.HandleConstructLost(*this);
}

void MotionConstructBroker::HandleMotionConstructChanged(Communication::Base::MotionConstruct& construct)
{
    // The construct's lock is held (it is recursive): its transform is the one that just changed.
    const Core::Types::Composite::Matrix4f transform = construct.GetTransform();
    const bool absolute = construct.IsAbsolutePlacement();
    // The order is the construct's lock, then the broker's; waiting for a construct with lock held
    // would turn it round.
    std::lock_guard<std::mutex> guard(lock);
    if (!connectedIdentifier.IsNil() && connectedIdentifier == construct.GetIdentifier())
        owner.HandleConstructTransform(*this, transform, absolute);
}

} // namespace Model::Base
