#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

namespace Communication::Base
{

class Manager;

// A source of media streams: a media server on the network or the in-process video players. It keeps a link to
// the manager it offers its streams to and a new identity of its own; the manager's media-server list holds it.
class MediaServer : public Core::Destructable
{
public:
    explicit MediaServer(Manager& manager);
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    // The name the user sees; the first half of its streams' display names.
    virtual Core::Types::String GetName() const = 0;

    Manager& GetManager() const { return manager; }
    const Core::Types::Uuid& GetIdentifier() const { return identifier; }
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

private:
    Manager& manager;
    const Core::Types::Uuid identifier;
    mutable Core::Concurrency::CriticalSection lock;
};

} // namespace Communication::Base
