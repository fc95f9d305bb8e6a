#pragma once

#include "Communication/Base/MediaConduit.h"
#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Communication::Base
{

class MediaServer;
class MediaStream;

// A user of a media stream's frames. Its category picks which of the stream's two consumer counts it is counted
// in: 0 for the first, any other value for the second.
class MediaStreamConsumer
{
public:
    explicit MediaStreamConsumer(std::uint8_t category = 0) : category(category) {}
    virtual ~MediaStreamConsumer() = default;
    // The stream left the manager's list (it is withdrawn or being destroyed) and forgot this consumer; the
    // consumer must not use it after returning (its conduit stays valid). Called with the manager's lock and the
    // stream's lock held: it must not call the manager.
    virtual void HandleMediaStreamRemoved(MediaStream& stream) = 0;
    std::uint8_t GetConsumerCategory() const { return category; }

private:
    std::uint8_t category;
};

// One video or laser feed of a media server, with the conduit its consumers read frames from. A server announces
// its streams to the manager and withdraws them before deleting them.
class MediaStream : public Core::Destructable
{
public:
    MediaStream(MediaServer& server, const Core::Types::Uuid& identifier);
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;
    // Withdraws the stream if its server has not (which tells its consumers), then tells any consumer still
    // registered that it goes.
    ~MediaStream() override;

    // The stream's own name and the path that finds it again (for example "VideoPlayers/Intro"); called under
    // the manager's lock.
    virtual Core::Types::String GetName() const = 0;
    virtual Core::Types::String GetPath() const = 0;
    // "{0} - {1}" with the server's name and the stream's name.
    Core::Types::String GetDisplayName() const;

    const Core::Types::Uuid& GetIdentifier() const { return identifier; }
    MediaServer& GetServer() const { return server; }
    const Core::Types::Ref<MediaConduit>& GetConduit() const { return conduit; }
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // Adds the stream to the end of the manager's stream list, or takes it out; each tells the manager's handlers.
    // Taking it out also tells its consumers and forgets them: a stream announced again starts without any.
    void Announce();
    void Withdraw();
    // Tells every consumer that the stream goes and forgets them; the manager calls it under its lock.
    void DropConsumers();

    // Registers a consumer and counts it by its category (false for null or one already there); removes one and
    // lowers its count.
    bool AddConsumer(MediaStreamConsumer* consumer);
    void RemoveConsumer(MediaStreamConsumer* consumer);
    // Consumers of category 0 (index 0) and of the other categories (index 1).
    std::uint32_t GetConsumerCount(int index) const;

private:
    static int CountIndex(const MediaStreamConsumer& consumer) { return consumer.GetConsumerCategory() != 0 ? 1 : 0; }

    MediaServer& server;
    const Core::Types::Uuid identifier;
    Core::Types::Ref<MediaConduit> conduit;
    mutable Core::Concurrency::CriticalSection lock;
    Core::Types::Collections::PtrList<MediaStreamConsumer> consumers;
    std::uint32_t consumerCounts[2] = {0, 0};
};

} // namespace Communication::Base
