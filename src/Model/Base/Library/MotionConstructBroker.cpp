/*
 * Passes a construct's transforms to one owner while a connection lasts. The manager registers the
 * broker, and the construct's events then come back through the two Handle functions, which check
 * the identifier under the lock and drop events of a construct already left. Whichever path clears
 * the identifier, the broker's own disconnect or the construct's removal, reports the loss, so a
 * connection is reported lost only once.
 */
#include "Model/Base/Library/MotionConstructBroker.h"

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
    Disconnect();
}

void MotionConstructBroker::SetBinding(const MotionConstructBinding& next)
{
    std::lock_guard<std::mutex> serialised(serial);
    // An empty path after a bound one gets past this test, so it ends the connection.
    if (BothPathsEmpty(next) || BindsSamePath(next))
        return;
    DisconnectSerialised();
    TakeBinding(next);
    ConnectSerialised();
}

void MotionConstructBroker::Connect()
{
    std::lock_guard<std::mutex> serialised(serial);
    ConnectSerialised();
}

void MotionConstructBroker::ConnectSerialised()
{
    if (!manager)
        return;
    ConnectWith(
        [&](const Uuid& identifier, const String& path, Uuid& found, String& displayName) {
            return manager->ConnectMotionConstruct(identifier, path, this, found, displayName);
        },
        [] {});
}

void MotionConstructBroker::Disconnect()
{
    std::lock_guard<std::mutex> serialised(serial);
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
        connectedIdentifier = Uuid::Nil();
        owner.HandleConstructLost(*this);
    }
    // Called with the broker's lock left: the construct's callbacks hold the manager's locks when
    // they take it, so calling from inside it could deadlock.
    if (manager)
        manager->DisconnectMotionConstruct(identifier, this);
}

void MotionConstructBroker::HandleMotionConstructRemoved(Communication::Base::MotionConstruct& construct)
{
    std::lock_guard<std::mutex> guard(lock);
    if (EndConnectionTo(construct.GetIdentifier()))
        owner.HandleConstructLost(*this);
}

void MotionConstructBroker::HandleMotionConstructChanged(Communication::Base::MotionConstruct& construct)
{
    // The construct's lock is held (it is recursive): its transform is the one that just changed.
    const Core::Types::Composite::Matrix4f transform = construct.GetTransform();
    const bool absolute = construct.IsAbsolutePlacement();
    std::lock_guard<std::mutex> guard(lock);
    // The nil test keeps a construct with a nil identifier from matching a broker that is not
    // connected.
    if (!connectedIdentifier.IsNil() && connectedIdentifier == construct.GetIdentifier())
        owner.HandleConstructTransform(*this, transform, absolute);
}

} // namespace Model::Base
