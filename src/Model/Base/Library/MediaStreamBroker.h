#pragma once

#include "Communication/Base/LaserImage.h"
#include "Communication/Base/MediaConduit.h"
#include "Communication/Base/MediaStream.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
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

// What a document object stores to name a media stream: its path is "VideoPlayers/{name}" or
// "CITP/{server}/{stream}".
struct MediaStreamBinding : SourceBinding
{
};

// The live side of a MediaStreamBinding, owned by the object that shows the stream (a lighting fixture's light
// source, a material's video surface). It registers as a consumer of the stream with the communication manager,
// outlives the stream (a stream that goes leaves it bound but not connected, and the project's re-resolution
// connects it again when a stream of its path appears), and hands out the frame to show: a frame played back
// from a snapshot while one is set, else the stream's current one.
//
// States: unbound (empty path); bound (a path, not connected); connected (registered with the stream whose
// identifier GetConnectedIdentifier gives, holding its conduit). SetStream moves between bindings, Connect from
// bound to connected when the stream exists, Disconnect and the stream's removal back to bound.
//
// Threads and locks:
// - The binding, the connection and the snapshot frames are guarded by the broker's lock, a small lock that is
//   never held while the manager is called. GetVideoFrame and GetLaserFrame may run on any thread (the renderer's,
//   the snapshot player's) at any time; the frame they return is a counted reference taken under the locks, so it
//   stays whole while the caller holds it, whatever the stream does meanwhile. The broker keeps the frames it
//   last took from the conduit and takes the conduit's lock (inside its own) only when the conduit's change count
//   says they were replaced; so a frame the stream replaced may live on until the broker is asked again.
// - SetStream, Connect and Disconnect run on the thread that changes the document or, for Connect, on the
//   manager's thread during the re-resolution (under the document's read lock). They are serialised by a second
//   lock of the broker, held around the manager calls; lock order: that lock, then the manager's locks, then the
//   broker's lock.
// - HandleMediaStreamRemoved arrives from inside the stream's removal with the manager's and the stream's locks
//   held: the broker only clears its connection under its own lock and calls no manager operation, so nothing
//   inverts against a Disconnect of the document thread. Once Disconnect (or the destructor) returns, the stream
//   calls the broker no more.
// - The owner destroys the broker only while no other thread calls SetStream, Connect or Disconnect on it (the
//   document lock sees to it: the re-resolution visits only attached objects under the read lock).
class MediaStreamBroker final : public Communication::Base::MediaStreamConsumer,
                                public SourceBroker<MediaStreamBinding>
{
public:
    // Connects through the manager (null: never connects; ProjectServices::CommunicationManagerOf gives the one
    // of an owner's project).
    explicit MediaStreamBroker(Communication::Base::Manager* manager);
    // Disconnects.
    ~MediaStreamBroker() override;
    MediaStreamBroker(const MediaStreamBroker&) = delete;
    MediaStreamBroker& operator=(const MediaStreamBroker&) = delete;

    // A binding of the path already bound changes nothing, even with another identifier or name. Any other one
    // leaves the stream, takes the binding and connects (an empty binding leaves the broker unbound).
    void SetStream(const MediaStreamBinding& binding);
    // When bound and not connected: finds the stream by identifier, else by path, registers with it and takes its
    // identifier and its display name "{server} - {stream}". No stream: stays bound, no error.
    void Connect();
    // Leaves the stream; the binding stays, so a later Connect finds the stream again.
    void Disconnect();

    // GetBinding, IsConnected and GetConnectedIdentifier: SourceBroker.

    // Frames played back from a snapshot (either may be null); while one is set it is shown instead of the
    // stream's.
    void SetSnapshotFrames(const Core::Types::Ref<Core::Imaging::Image>& video,
                           const Core::Types::Ref<Communication::Base::LaserImage>& laser);
    void ClearSnapshotFrames();

    // The snapshot frame, else the connected stream's current frame; null when there is neither.
    Core::Types::Ref<Core::Imaging::Image> GetVideoFrame() const;
    Core::Types::Ref<Communication::Base::LaserImage> GetLaserFrame() const;

    // The stream left the manager's list: the connection to it ends, the binding stays.
    void HandleMediaStreamRemoved(Communication::Base::MediaStream& stream) override;

private:
    void ConnectSerialised();
    void DisconnectSerialised();

    // What a connection held, released by its caller once the broker's lock is left.
    struct Held
    {
        Core::Types::Ref<Communication::Base::MediaConduit> conduit;
        Core::Types::Ref<Core::Imaging::Image> video;
        Core::Types::Ref<Communication::Base::LaserImage> laser;
    };
    // Under the lock: ends the hold on the conduit and the frames taken from it.
    Held Release();

    Communication::Base::Manager* const manager;
    // Under the broker's lock.
    Core::Types::Ref<Communication::Base::MediaConduit> conduit;
    Core::Types::Ref<Core::Imaging::Image> snapshotVideo;
    Core::Types::Ref<Communication::Base::LaserImage> snapshotLaser;
    // The conduit's frames as last taken, with its change count of that moment: while the count stays, they are
    // the conduit's still, and a getter returns them without taking the conduit's lock.
    mutable Core::Types::Ref<Core::Imaging::Image> liveVideo;
    mutable Core::Types::Ref<Communication::Base::LaserImage> liveLaser;
    static constexpr std::uint64_t NotTaken = ~std::uint64_t(0);
    mutable std::uint64_t liveVideoChanges = NotTaken;
    mutable std::uint64_t liveLaserChanges = NotTaken;
};

} // namespace Model::Base
