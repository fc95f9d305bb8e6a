/*
 * Keeps a stream's consumer list and its two counts in step under the stream's lock, and passes
 * announcing and withdrawing on to the server's manager. Dropping the consumers tells each one
 * first and then empties the list and zeroes both counts.
 */
#include "Communication/Base/MediaStream.h"

#include "Communication/Base/Manager.h"
#include "Communication/Base/MediaServer.h"

namespace Communication::Base
{

using Core::Concurrency::ScopedCriticalSection;

MediaStream::MediaStream(MediaServer& server, const Core::Types::Uuid& identifier)
    : server(server), identifier(identifier), conduit(new MediaConduit)
{
}

MediaStream::~MediaStream()
{
    // The server must still exist here, because Withdraw reaches the manager through it.
    Withdraw();
    DropConsumers();
}

void MediaStream::DropConsumers()
{
    ScopedCriticalSection guard(lock);
    for (MediaStreamConsumer* consumer : consumers)
        consumer->HandleMediaStreamRemoved(*this);
    consumers.RemoveAll();
    // A later RemoveConsumer for a forgotten consumer finds nothing in the list, so it cannot
    // lower a count below 0.
    consumerCounts[0] = consumerCounts[1] = 0;
}

Core::Types::String MediaStream::GetDisplayName() const
{
    Core::Types::String text(u"{0} - {1}");
    text.Format(server.GetName()).Format(GetName());
    return text;
}

void MediaStream::Announce()
{
    server.GetManager().AddMediaStream(this);
}

void MediaStream::Withdraw()
{
    server.GetManager().RemoveMediaStream(this);
}

bool MediaStream::AddConsumer(MediaStreamConsumer* consumer)
{
    if (consumer == nullptr)
        return false;
    ScopedCriticalSection guard(lock);
    if (consumers.FindNode(consumer) != nullptr)
        return false;
    consumers.Append(consumer);
    ++consumerCounts[CountIndex(*consumer)];
    return true;
}

void MediaStream::RemoveConsumer(MediaStreamConsumer* consumer)
{
    ScopedCriticalSection guard(lock);
    if (consumer != nullptr && consumers.Remove(consumer))
        --consumerCounts[CountIndex(*consumer)];
}

std::uint32_t MediaStream::GetConsumerCount(int index) const
{
    ScopedCriticalSection guard(lock);
    // Any other index gives 0 instead of reading outside the array.
    return index == 0 || index == 1 ? consumerCounts[index] : 0;
}

} // namespace Communication::Base
