/*
 * Keeps at most one media stream connection for the bound path and picks the frame to show. The
 * public operations take the serial lock and hand over to the Serialised functions, which lets
 * SetStream leave, rebind and connect as one step without locking twice. What a connection holds
 * goes out through Release, whether the broker leaves or the stream is removed. The frame getters
 * work from cached frames that they refresh when the conduit's change count moves.
 */
#include "Model/Base/Library/MediaStreamBroker.h"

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
    // The manager was given this object as a plain pointer, so the registration must end before
    // the members are destroyed.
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
    // The conduit waits in a local until the second callback stores it; returning false for a null
    // one reports that there was no stream to connect to.
    ConnectWith(
        [&](const Uuid& identifier, const String& path, Uuid& found, String& displayName) {
            stream = manager->ConnectMediaStream(identifier, path, this, found, displayName);
            return !stream.IsNull();
        },
        [&] {
            conduit = std::move(stream);
            // A new conduit may happen to have the change count of the previous one, so both
            // counts are reset to make the next getter call fetch.
            liveVideoChanges = liveLaserChanges = NotTaken;
        });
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
    if (manager)
        manager->DisconnectMediaStream(identifier, this);
    // Declared before the guard: locals are destroyed in reverse order, so the lock is left first
    // and the references are dropped after it.
    Held released;
    std::lock_guard<std::mutex> guard(lock);
    // The manager ran without the broker's lock, so the stream's removal may already have ended
    // this connection; nothing is left to release then.
    if (connectedIdentifier == identifier)
    {
        connectedIdentifier = Uuid::Nil();
        released = Release();
    }
}

MediaStreamBroker::Held MediaStreamBroker::Release()
{
    liveVideoChanges = liveLaserChanges = NotTaken;
    return {std::move(conduit), std::move(liveVideo), std::move(liveLaser)};
}

void MediaStreamBroker::HandleMediaStreamRemoved(Communication::Base::MediaStream& stream)
{
    // Stands before the guard so that the references outlive the lock, as in DisconnectSerialised.
    Held released;
    std::lock_guard<std::mutex> guard(lock);
    if (EndConnectionTo(stream.GetIdentifier()))
        released = Release();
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
    // Receives the cached frame that is replaced and, being declared before the guard, drops it
    // once the lock is left.
    Ref<Image> replaced;
    // The conduit's lock is taken inside the broker's: nothing takes them the other way round, and the conduit
    // cannot go between the two.
    std::lock_guard<std::mutex> guard(lock);
    if (snapshotVideo)
        return snapshotVideo;
    if (!conduit)
        return nullptr;
    // Frame and count are read together under the conduit's lock, so they belong to each other. If
    // the count moves from 7 to 8 just before the lock is taken, frame and count 8 are both stored
    // and the next call finds them current.
    if (conduit->GetChangeCount() != liveVideoChanges)
    {
        Core::Concurrency::ScopedCriticalSection frameGuard(conduit->GetLock());
        replaced = std::exchange(liveVideo, conduit->GetVideoFrame());
        liveVideoChanges = conduit->GetChangeCount();
    }
    return liveVideo;
}

Ref<LaserImage> MediaStreamBroker::GetLaserFrame() const
{
    Ref<LaserImage> replaced;
    std::lock_guard<std::mutex> guard(lock);
    if (snapshotLaser)
        return snapshotLaser;
    if (!conduit)
        return nullptr;
    // The laser frame has a count of its own, since a video fetch at the same change count says
    // nothing about the cached laser frame.
    if (conduit->GetChangeCount() != liveLaserChanges)
    {
        Core::Concurrency::ScopedCriticalSection frameGuard(conduit->GetLock());
        replaced = std::exchange(liveLaser, conduit->GetLaserFrame());
        liveLaserChanges = conduit->GetChangeCount();
    }
    return liveLaser;
}

} // namespace Model::Base
