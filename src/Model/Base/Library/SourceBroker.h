#pragma once

#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>
#include <mutex>

namespace Model::Base
{

// What a document object stores to name a live source of the communication manager (a media stream, a motion
// construct): the source's identifier from the last connection (nil in files), its path (the source's GetPath
// text, which finds it again in every run) and the text the user sees. Set when the path has text.
struct SourceBinding
{
    Core::Types::Uuid identifier;
    Core::Types::String path{u""};
    Core::Types::String displayName{u""};

    bool IsSet() const { return !path.IsEmpty(); }
    friend bool operator==(const SourceBinding& a, const SourceBinding& b)
    {
        return a.identifier == b.identifier && Core::Types::String::Compare(a.path, b.path, true) == 0 &&
               Core::Types::String::Compare(a.displayName, b.displayName, true) == 0;
    }
};

// The part the media stream broker and the motion construct broker share: the binding and the connection under
// the broker's lock, and a second lock (serial) that serialises the binding changes and connections around their
// manager calls, which run outside the broker's lock. Removals heard are counted, so that a connection whose
// source went while it was being registered with is not kept. Lock order: serial, then the manager's locks, then
// the broker's lock.
template <typename Binding> class SourceBroker
{
public:
    Binding GetBinding() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return binding;
    }
    bool IsConnected() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return !connectedIdentifier.IsNil();
    }
    // Nil while not connected.
    Core::Types::Uuid GetConnectedIdentifier() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return connectedIdentifier;
    }

protected:
    SourceBroker() = default;
    ~SourceBroker() = default;
    SourceBroker(const SourceBroker&) = delete;
    SourceBroker& operator=(const SourceBroker&) = delete;

    // Whether the next binding's path is the one bound: both have text, equal to the unit.
    bool BindsSamePath(const Binding& next) const
    {
        std::lock_guard<std::mutex> guard(lock);
        return !next.path.IsEmpty() && !binding.path.IsEmpty() && next.path == binding.path;
    }
    bool BothPathsEmpty(const Binding& next) const
    {
        std::lock_guard<std::mutex> guard(lock);
        return next.path.IsEmpty() && binding.path.IsEmpty();
    }

    // Holding serial, while not connected: the binding's fields, null texts stored as empty ones.
    void TakeBinding(const Binding& next)
    {
        std::lock_guard<std::mutex> guard(lock);
        binding.identifier = next.identifier;
        binding.path = next.path.IsNotNull() ? next.path : Core::Types::String(u"");
        binding.displayName = next.displayName.IsNotNull() ? next.displayName : Core::Types::String(u"");
    }

    // Holding serial: when bound and not connected, ask (identifier, path, found identifier, found name) -> bool
    // registers with the source outside the lock. A registration that no removal overtook stores the identifier
    // and name it found and connects; keep () then runs under the lock to hold what else it brought.
    template <typename Ask, typename Keep> void ConnectWith(Ask&& ask, Keep&& keep)
    {
        Core::Types::Uuid identifier;
        Core::Types::String path;
        std::uint32_t removalsBefore;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!connectedIdentifier.IsNil() || binding.path.IsEmpty())
                return;
            identifier = binding.identifier;
            path = binding.path;
            removalsBefore = removals;
        }
        Core::Types::Uuid found;
        Core::Types::String displayName;
        if (!ask(identifier, path, found, displayName))
            return;
        std::lock_guard<std::mutex> guard(lock);
        // The source left the list between the registration and now: it has forgotten this broker already.
        if (removals != removalsBefore)
            return;
        binding.identifier = found;
        binding.displayName = displayName;
        connectedIdentifier = found;
        keep();
    }

    // Under the lock, from a source's removal: counts it; true (and the connection ended) when it is the source
    // connected to.
    bool EndConnectionTo(const Core::Types::Uuid& removed)
    {
        ++removals;
        if (connectedIdentifier.IsNil() || !(connectedIdentifier == removed))
            return false;
        connectedIdentifier = Core::Types::Uuid::Nil();
        return true;
    }

    std::mutex serial;
    mutable std::mutex lock;
    // Under lock.
    Binding binding;
    Core::Types::Uuid connectedIdentifier;

private:
    std::uint32_t removals = 0;
};

} // namespace Model::Base
