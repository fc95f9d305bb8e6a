/*
 * Registers one consumer with the manager for a bound stream path and hands out its newest frames,
 * snapshot frames before live ones. SetStream, Connect and Disconnect run one at a time under
 * serial, while the conduit and the snapshots are guarded by lock. Where both mutexes are needed,
 * serial is taken first. A removal reported through HandleMediaStreamRemoved takes lock alone, so
 * it can fall between the steps of a disconnect.
 */
#include "Model/Base/MediaStreamBroker.h"

#include "Communication/Base/Manager.h"

#include <utility>

namespace Model::Base
{

using Communication::Base::LaserImage;
using Communication::Base::MediaConduit;
using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;

MediaStreamBroker::MediaStreamBroker(Communication::Base::Manager* manager) : MediaStreamConsumer(0), manager(manager)
{
}

MediaStreamBroker::~MediaStreamBroker()
{
    // The manager was handed this as the consumer, so the registration is withdrawn while the
    // members still exist.
    Disconnect();
}

void MediaStreamBroker::SetStream(const MediaStreamBinding& next)
{
    std::lock_guard<std::mutex> serialised(serial);
    // The exact units of both paths: a path bound already keeps its connection.
    if (BindsSamePath(next))
        return;
    DisconnectSerialised();
    TakeBinding(next);
    ConnectSerialised();
}

void MediaStreamBroker::Connect()
{
    std::lock_guard<std::mutex> serialised(serial);
    ConnectSerialised();
}

void MediaStreamBroker::ConnectSerialised()
{
    if (!manager)
        return;
    Ref<MediaConduit> stream;
    ConnectWith(
        [&](const Uuid& identifier, const String& path, Uuid& found, String& displayName) {
            // The conduit waits in a local until the second function moves it into the member; an
            // empty one reports failure.
            stream = manager->ConnectMediaStream(identifier, path, this, found, displayName);
            return !stream.IsNull();
        },
        [&] { conduit = std::move(stream); });
}

void MediaStreamBroker::Disconnect()
{
    std::lock_guard<std::mutex> serialised(serial);
    DisconnectSerialised();
}

void MediaStreamBroker::DisconnectSerialised()
{
    const Uuid identifier = GetConnectedIdentifier();
    if (identifier.IsNil())
        return;
    // Called with lock free, since HandleMediaStreamRemoved takes that non-recursive mutex itself.
    if (manager)
        manager->DisconnectMediaStream(identifier, this);
    // Declared before the guard and so destroyed after it: the conduit is let go once lock is
    // free.
    Ref<MediaConduit> released;
    std::lock_guard<std::mutex> guard(lock);
    // A removal may have ended this connection during the manager call, and then nothing is left
    // to clear.
    if (connectedIdentifier == identifier)
    {
        connectedIdentifier = Uuid::Nil();
        released = std::move(conduit);
    }
}

void MediaStreamBroker::HandleMediaStreamRemoved(Communication::Base::MediaStream& stream)
{
    Ref<MediaConduit> released;
    std::lock_guard<std::mutex> guard(lock);
    if (EndConnectionTo(stream.GetIdentifier()))
        released = std::move(conduit);
}

void MediaStreamBroker::SetSnapshotFrames(const Ref<Image>& video, const Ref<LaserImage>& laser)
{
    Ref<Image> oldVideo = video;
    Ref<LaserImage> oldLaser = laser;
    {
        std::lock_guard<std::mutex> guard(lock);
        std::swap(snapshotVideo, oldVideo);
        std::swap(snapshotLaser, oldLaser);
    }
    // The frames replaced are released outside the lock.
}

void MediaStreamBroker::ClearSnapshotFrames()
{
    SetSnapshotFrames(nullptr, nullptr);
}

Ref<Image> MediaStreamBroker::GetVideoFrame() const
{
    // The conduit's lock is taken inside the broker's: nothing takes them the other way round, and the conduit
    // cannot go between the two.
    std::lock_guard<std::mutex> guard(lock);
    // Each kind is decided by itself: with a video snapshot and no laser snapshot, video is frozen
    // while laser stays live.
    if (snapshotVideo)
        return snapshotVideo;
    return conduit ? conduit->GetVideoFrame() : Ref<Image>();
}

Ref<LaserImage> MediaStreamBroker::GetLaserFrame() const
{
    std::lock_guard<std::mutex> guard(lock);
    if (snapshotLaser)
        return snapshotLaser;
    return conduit ? conduit->GetLaserFrame() : Ref<LaserImage>();
}

} // namespace Model::Base
