#pragma once

#include "Communication/Base/MotionConstruct.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Library/SourceBroker.h"

#include <cstdint>
#include <mutex>

namespace Communication::Base
{
class Manager;
}

namespace Model::Base
{

class MotionConstructBroker;

// What a motion fixture stores to name the construct it follows (files keep only the path).
struct MotionConstructBinding : SourceBinding
{
};

// The owner of a motion construct broker (the motion fixture): what the construct reports reaches it here.
//
// Both operations run with communication locks held: on the provider's thread that changes or removes the
// construct (the manager's lock and the construct's lock), or on the document thread from inside the broker's
// Disconnect, and always under the broker's lock. They must neither take the document lock nor begin a change,
// nor call the broker or the manager: they store what they are given under a lock of the owner's own (which
// the owner does not hold while it calls the broker) and post any work on the document to a thread of its own.
class MotionConstructBrokerHandler
{
public:
    // The construct's transform changed; absolute is its AbsolutePlacement flag.
    virtual void HandleConstructTransform(MotionConstructBroker& broker, const Core::Types::Composite::Matrix4f& transform,
                                          bool absolute) = 0;
    // The connection ended: the construct went, or the broker left it. Once per connection.
    virtual void HandleConstructLost(MotionConstructBroker& broker) = 0;

protected:
    ~MotionConstructBrokerHandler() = default;
};

// The live side of a MotionConstructBinding, owned by a motion fixture: it registers as a handler of the construct
// with the communication manager and forwards the construct's transforms to its owner. A construct that goes
// leaves it bound but not connected (its owner hears HandleConstructLost once); it connects again only when its
// owner hands it a binding (attach or a binding change): the project does not re-resolve constructs.
//
// Threads and locks: the binding and the connection are guarded by the broker's lock, under which the owner's
// callbacks run, so a transform never reaches the owner after its HandleConstructLost. SetBinding, Connect and
// Disconnect run on the document thread and are serialised by a second lock of the broker held around the
// manager calls (lock order: that lock, then the manager's locks, then the broker's lock). The construct's
// callbacks arrive with the manager's and the construct's locks held: the broker calls no manager operation
// from them. Once Disconnect (or the destructor) returns, the construct calls the broker no more.
class MotionConstructBroker final : public Communication::Base::MotionConstructHandler,
                                    public SourceBroker<MotionConstructBinding>
{
public:
    // Connects through the manager (null: never connects) and reports to the owner.
    MotionConstructBroker(Communication::Base::Manager* manager, MotionConstructBrokerHandler& owner);
    // Disconnects (the owner hears HandleConstructLost when it was connected).
    ~MotionConstructBroker() override;
    MotionConstructBroker(const MotionConstructBroker&) = delete;
    MotionConstructBroker& operator=(const MotionConstructBroker&) = delete;

    // Nothing when both paths are empty or both are the same text; otherwise leaves the construct, takes the
    // binding and connects.
    void SetBinding(const MotionConstructBinding& binding);
    // When bound and not connected: finds the construct by identifier, else by path, registers with it and takes
    // its identifier and display name. Its transform arrives with its next change.
    void Connect();
    // When connected: the owner's HandleConstructLost, then the broker leaves the construct. The binding stays.
    void Disconnect();

    // GetBinding, IsConnected and GetConnectedIdentifier: SourceBroker.

    void HandleMotionConstructRemoved(Communication::Base::MotionConstruct& construct) override;
    void HandleMotionConstructChanged(Communication::Base::MotionConstruct& construct) override;

private:
    void ConnectSerialised();
    void DisconnectSerialised();

    Communication::Base::Manager* const manager;
    MotionConstructBrokerHandler& owner;
};

} // namespace Model::Base
