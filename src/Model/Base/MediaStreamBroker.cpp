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
    Disconnect();
}

void MediaStreamBroker::SetStream(const MediaStreamBinding& next)
{
    std::lock_guard<std::mutex> serial(connecting);
    {
        std::lock_guard<std::mutex> guard(lock);
        // The exact units of both paths: a path bound already keeps its connection.
        if (!next.path.IsEmpty() && !binding.path.IsEmpty() && next.path == binding.path)
            return;
    }
    DisconnectSerialised();
    {
        std::lock_guard<std::mutex> guard(lock);
        binding.identifier = next.identifier;
        binding.path = next.path.IsNotNull() ? next.path : String(u"");
        binding.displayName = next.displayName.IsNotNull() ? next.displayName : String(u"");
    }
    ConnectSerialised();
}

void MediaStreamBroker::Connect()
{
    std::lock_guard<std::mutex> serial(connecting);
    ConnectSerialised();
}

void MediaStreamBroker::ConnectSerialised()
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
        removalsBefore = removals;
    }
    if (!manager)
        return;
    Uuid found;
    String displayName;
    Ref<MediaConduit> stream = manager->ConnectMediaStream(identifier, path, this, found, displayName);
    if (!stream)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // The stream left the list between the registration and now: it has forgotten this consumer already.
    if (removals != removalsBefore)
        return;
    binding.identifier = found;
    binding.displayName = displayName;
    connectedIdentifier = found;
    conduit = std::move(stream);
}

void MediaStreamBroker::Disconnect()
{
    std::lock_guard<std::mutex> serial(connecting);
    DisconnectSerialised();
}

void MediaStreamBroker::DisconnectSerialised()
{
    Uuid identifier;
    {
        std::lock_guard<std::mutex> guard(lock);
        identifier = connectedIdentifier;
    }
    if (identifier.IsNil())
        return;
    if (manager)
        manager->DisconnectMediaStream(identifier, this);
    Ref<MediaConduit> released;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (connectedIdentifier == identifier)
        {
            connectedIdentifier = Uuid::Nil();
            released = std::move(conduit);
        }
    }
}

void MediaStreamBroker::HandleMediaStreamRemoved(Communication::Base::MediaStream& stream)
{
    Ref<MediaConduit> released;
    std::lock_guard<std::mutex> guard(lock);
    ++removals;
    if (!connectedIdentifier.IsNil() && connectedIdentifier == stream.GetIdentifier())
    {
        connectedIdentifier = Uuid::Nil();
        released = std::move(conduit);
    }
}

MediaStreamBinding MediaStreamBroker::GetBinding() const
{
    std::lock_guard<std::mutex> guard(lock);
    return binding;
}

bool MediaStreamBroker::IsConnected() const
{
    std::lock_guard<std::mutex> guard(lock);
    return !connectedIdentifier.IsNil();
}

Uuid MediaStreamBroker::GetConnectedIdentifier() const
{
    std::lock_guard<std::mutex> guard(lock);
    return connectedIdentifier;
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
