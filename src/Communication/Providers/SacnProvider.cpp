/*
 * Receives sACN over UDP and turns it into universes. Initialize builds a table with one slot for
 * each joined universe, then opens the sockets and starts a timer. A datagram is parsed, given to
 * the live or the preview arbiter of its universe, and Publish writes out whatever levels changed;
 * the timer takes the same last step after expiring silent sources. Slots and universe pointers
 * change under statesMutex because the lookups read them under that lock, while the data and timer
 * handlers read the table without it. Cleanup undoes everything and may run more than once.
 */
#include "Communication/Providers/SacnProvider.h"

#include "Communication/Base/Manager.h"
#include "Core/Log.h"

#include <algorithm>
#include <string>

namespace Communication::Providers
{

namespace
{

// The namespace of the identifiers of sACN universes.
constexpr Core::Types::Uuid UniverseNamespace(0x9a4e0d17, 0x62c3, 0x4f85, 0xb1, 0x0e, 0x7c, 0x58, 0x2d, 0x3f, 0xa4,
                                              0x61);

constexpr int ExpiryTimer = 1;

void LogFailure(const std::string& message)
{
    Core::Log(5, Core::Types::String(u"Communication::Providers::SacnProvider::Initialize"),
              Core::Types::String::FromUtf8(message));
}

} // namespace

SacnUniverse::SacnUniverse(Base::Manager& manager, std::uint16_t number)
    : Base::Universe(manager, IdentifierOf(number)), number(number)
{
}

Core::Types::String SacnUniverse::GetDisplayName() const
{
    return Core::Types::String::FromUtf8("sACN " + std::to_string(number));
}

Core::Types::String SacnUniverse::GetShortName() const
{
    return GetDisplayName();
}

Core::Types::String SacnUniverse::GetPath() const
{
    return Core::Types::String::FromUtf8("sACN/" + std::to_string(number));
}

Core::Types::Uuid SacnUniverse::IdentifierOf(std::uint16_t number)
{
    return Core::Types::Uuid::FromName(UniverseNamespace, number);
}

SacnProvider::SacnProvider(Base::Manager& manager)
    : NetworkProvider(manager, Core::Types::String(ProviderName), E131Packet::Port),
      firstUniverse(Core::Types::String(u"First universe"), 1, E131Packet::MinimumUniverse, E131Packet::MaximumUniverse,
                    nullptr),
      lastUniverse(Core::Types::String(u"Last universe"), 16, E131Packet::MinimumUniverse, E131Packet::MaximumUniverse,
                   nullptr)
{
    AddSetting(firstUniverse, Core::Types::String(u"FirstUniverse"));
    AddSetting(lastUniverse, Core::Types::String(u"LastUniverse"));
}

SacnProvider::~SacnProvider()
{
    // This has to happen here, since the base destructor deletes the event manager that the
    // sockets and the timer use.
    Cleanup();
}

Base::Provider* SacnProvider::Create(Base::Manager& manager)
{
    return new SacnProvider(manager);
}

bool SacnProvider::Initialize()
{
    // A disabled provider counts as started: it opens nothing, and its local port reads 0.
    if (!IsEnabled())
        return true;
    if (!StartEventManager(Core::Types::String(u"sACN")))
        return false;
    // A range given backwards is read from its lower end.
    const std::int32_t low = std::min(firstUniverse.GetValue(), lastUniverse.GetValue());
    const std::int32_t high = std::max(firstUniverse.GetValue(), lastUniverse.GetValue());
    // Both ends belong to the range, hence the 1: universes 1 to 16 make 16. A range that is too
    // long loses its upper end.
    const std::int32_t count = std::min(high - low + 1, MaximumUniverseCount);
    if (high - low + 1 > count)
        LogFailure("Only universes " + std::to_string(low) + " to " + std::to_string(low + count - 1) + " are joined");
    {
        // The table is sized before the first socket opens, so a packet that arrives at once finds
        // its place. The slots stay empty until a universe is first heard.
        std::lock_guard<std::mutex> guard(statesMutex);
        joinedFirst = static_cast<std::uint16_t>(low);
        joinedCount = static_cast<std::uint16_t>(count);
        states.clear();
        states.resize(static_cast<std::size_t>(count));
    }
    const std::uint32_t local = GetAdapterAddress();
    std::uint16_t port = listenPort;
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The groups are spread over several sockets. The test holds for i = 0, so sockets.back()
        // below always has a socket to return.
        if (static_cast<std::size_t>(i) % GroupsPerSocket == 0)
        {
            auto socket = std::make_unique<Core::Networking::UDPSocket>();
            if (!socket->Open(GetEventManager(), this, local, 0, port, E131Packet::Port))
            {
                LogFailure("Could not listen on UDP port " + std::to_string(port));
                // Also closes the sockets opened in earlier rounds, so a failed start leaves no
                // universe joined.
                Cleanup();
                return false;
            }
            socket->SetReceiveBufferSize(ReceiveBufferSize);
            // Every socket after the first shares the first one's port (it may have been chosen by the system).
            port = socket->GetLocalPort();
            sockets.push_back(std::move(socket));
        }
        const auto universe = static_cast<std::uint16_t>(low + i);
        // Without the group (no multicast route, for one) the universe still arrives by unicast.
        if (!sockets.back()->JoinMulticastGroup(local, E131Packet::MulticastGroup(universe)))
        {
            failedJoins.fetch_add(1, std::memory_order_relaxed);
            LogFailure("Could not join the multicast group of universe " + std::to_string(universe));
        }
    }
    // The result is kept so that Cleanup removes the timer only if it was added.
    timerAdded = GetEventManager()->AddTimer(this, ExpiryTimer, ExpiryIntervalMs);
    return true;
}

// The order matters: sockets and timer go first, so that they are off the event manager before it
// is deleted, and the universes go last because the handlers write to them.
void SacnProvider::Cleanup()
{
    for (auto& socket : sockets)
        socket->Close();
    sockets.clear();
    if (timerAdded && GetEventManager() != nullptr)
        GetEventManager()->RemoveTimer(this, ExpiryTimer);
    timerAdded = false;
    StopEventManager();
    std::vector<std::unique_ptr<State>> gone;
    {
        std::lock_guard<std::mutex> guard(statesMutex);
        // The table is emptied under the lock, but the universes are withdrawn and deleted outside
        // it, so a lookup made during Withdraw finds nothing instead of waiting for the lock.
        gone.swap(states);
        joinedFirst = 0;
        joinedCount = 0;
    }
    for (auto& state : gone)
    {
        if (state && state->universe != nullptr)
        {
            state->universe->Withdraw();
            delete state->universe;
        }
    }
}

std::uint16_t SacnProvider::GetLocalPort() const
{
    return sockets.empty() ? 0 : sockets.front()->GetLocalPort();
}

SacnUniverse* SacnProvider::FindUniverse(std::uint16_t number) const
{
    std::lock_guard<std::mutex> guard(statesMutex);
    // With universes 10 to 25 joined, 9 fails the first test and 26 the second, as 26 - 10 reaches
    // the 16 slots. A number in range still gives null until its first levels arrive, and a
    // pointer returned here is valid only until Cleanup.
    if (number < joinedFirst || number - joinedFirst >= static_cast<int>(states.size()))
        return nullptr;
    const auto& state = states[static_cast<std::size_t>(number - joinedFirst)];
    return state ? state->universe : nullptr;
}

std::size_t SacnProvider::GetUniverseCount() const
{
    std::lock_guard<std::mutex> guard(statesMutex);
    // Counts the universes that have received levels, not those joined.
    return static_cast<std::size_t>(
        std::count_if(states.begin(), states.end(), [](const auto& state) { return state && state->universe; }));
}

std::uint64_t SacnProvider::GetDroppedCount() const
{
    std::uint64_t total = 0;
    // The counters are read one after another, so the total may miss packets counted meanwhile.
    for (const auto& count : dropped)
        total += count.load(std::memory_order_relaxed);
    return total;
}

std::uint64_t SacnProvider::GetDroppedCount(E131Packet::Kind kind) const
{
    const auto index = static_cast<std::size_t>(kind);
    return index < dropped.size() ? dropped[index].load(std::memory_order_relaxed) : 0;
}

void SacnProvider::HandleDataReceived(Core::Networking::UDPSocket*, std::uint32_t, std::uint16_t,
                                      const std::uint8_t* data, std::uint32_t length)
{
    // The parsed name and levels point into data, so they are used only during this call; the
    // arbiter copies the levels it keeps.
    const E131Packet::Parsed parsed = E131Packet::Parse(data, length);
    if (parsed.kind == E131Packet::Kind::Other)
    {
        others.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (parsed.kind != E131Packet::Kind::Data)
    {
        // The kind itself is the index, so the array needs room for every enumerator that can get
        // here.
        dropped[static_cast<std::size_t>(parsed.kind)].fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const std::uint16_t number = parsed.data.universe;
    // Unicast can bring universes outside the joined range; they are counted and left alone.
    if (number < joinedFirst || number - joinedFirst >= static_cast<int>(states.size()))
    {
        ignored.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    auto& slot = states[static_cast<std::size_t>(number - joinedFirst)];
    if (!slot)
    {
        std::lock_guard<std::mutex> guard(statesMutex);
        slot = std::make_unique<State>();
    }
    State& state = *slot;
    // Preview and live packets are arbitrated apart, each with its own sources and sequence
    // numbers, so a preview source at priority 200 cannot displace a live one at 100.
    SacnArbiter& arbiter = (parsed.data.options & E131Packet::OptionPreview) ? state.preview : state.live;
    const SacnArbiter::Outcome outcome = arbiter.Receive(parsed.data, Now());
    CountOutcome(outcome);
    // Called whatever the outcome, because a packet that ended a stream or was outranked may have
    // made another source the winner.
    Publish(state, number);
}

void SacnProvider::CountOutcome(SacnArbiter::Outcome outcome)
{
    switch (outcome)
    {
    case SacnArbiter::Outcome::Applied:
        // Counts only packets whose own levels were applied; a change of winner through Reselect
        // adds nothing here.
        frames.fetch_add(1, std::memory_order_relaxed);
        break;
    case SacnArbiter::Outcome::Outranked:
        outranked.fetch_add(1, std::memory_order_relaxed);
        break;
    case SacnArbiter::Outcome::OutOfOrder:
        outOfOrder.fetch_add(1, std::memory_order_relaxed);
        break;
    case SacnArbiter::Outcome::Terminated:
        terminated.fetch_add(1, std::memory_order_relaxed);
        break;
    case SacnArbiter::Outcome::TooManySources:
        refusedSources.fetch_add(1, std::memory_order_relaxed);
        break;
    }
}

void SacnProvider::Publish(State& state, std::uint16_t number)
{
    // The stored revisions are those last written out. If the arbiter is at 5 and the stored one
    // is 4, there are new levels; if they are equal, that side has nothing to write.
    const bool live = state.live.GetRevision() != state.liveRevision;
    const bool preview = state.preview.GetRevision() != state.previewRevision;
    if (!live && !preview)
        return;
    if (state.universe == nullptr)
    {
        // The universe is made only once there are levels to show, so a source that merely ends
        // its stream creates none.
        auto* universe = new SacnUniverse(GetManager(), number);
        {
            std::lock_guard<std::mutex> guard(statesMutex);
            state.universe = universe;
        }
        // Announced after the pointer is stored and the lock released, so that a lookup made
        // during the call finds the universe and does not block.
        universe->Announce();
    }
    state.liveRevision = state.live.GetRevision();
    state.previewRevision = state.preview.GetRevision();
    // A side whose revision did not move is passed as null instead of its old levels.
    state.universe->WriteLevels(live ? state.live.GetLevels().data() : nullptr,
                                preview ? state.preview.GetLevels().data() : nullptr, Base::Universe::ChannelCount);
}

void SacnProvider::OnTimer(int id)
{
    if (id != ExpiryTimer)
        return;
    // One reading of the clock serves all universes, so they are judged against the same moment.
    const auto now = Now();
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        if (!states[i])
            continue;
        State& state = *states[i];
        // The results are not needed, since Publish compares revisions itself. When the last
        // source goes silent the revision stays put, and the universe keeps its last look.
        state.live.Expire(now);
        state.preview.Expire(now);
        Publish(state, static_cast<std::uint16_t>(joinedFirst + i));
    }
}

} // namespace Communication::Providers
