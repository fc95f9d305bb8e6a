#pragma once

// What the provider tests share: a communication manager that makes no providers of its own, with its settings in
// a temporary folder; a recorder of the levels that reach a universe; and a peer socket on the loopback address.

#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"
#include "Core/RegistryKey.h"
#include "Core/Types/String.h"
#include "Platform/Net/UdpSocket.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <vector>

namespace ProviderTests
{

constexpr std::uint32_t Loopback = 0x7f000001;
// A provider mode nothing is registered with, so that the manager makes no providers.
constexpr std::uint32_t NoProviders = 0x7fff0001;

inline Core::RegistryKey TestKey(const Core::Types::String& providerName)
{
    Core::Types::String section(u"Provider {0}");
    section.Format(providerName);
    return Core::RegistryKey(Core::Types::String(u"Showdeck Tests"), Core::Types::String(u"Providers"), 1, section);
}

// Waits, bounded, for conditions that threads of the providers change.
using Waiting = TestSupport::Waiting;

// Follows one universe: every change it hears, with both level sets as they were then.
class LevelRecorder : public Communication::Base::UniverseHandler
{
public:
    struct Frame
    {
        std::uint8_t flags = 0;
        std::array<std::uint8_t, 512> primary{};
        std::array<std::uint8_t, 512> secondary{};
    };

    explicit LevelRecorder(Waiting& waiting) : waiting(waiting) {}

    void HandleUniverseChanged(Communication::Base::Universe& universe, std::uint8_t flags) override
    {
        Frame frame;
        frame.flags = flags;
        std::uint8_t primary[512];
        std::uint8_t secondary[512];
        universe.CopyPrimaryLevels(primary);
        universe.CopySecondaryLevels(secondary);
        std::copy(std::begin(primary), std::end(primary), frame.primary.begin());
        std::copy(std::begin(secondary), std::end(secondary), frame.secondary.begin());
        waiting.Update([&] { frames.push_back(frame); });
    }
    void HandleUniverseRemoved(Communication::Base::Universe&) override
    {
        waiting.Update([&] { ++removed; });
    }

    // Waits until a frame arrives whose primary channel 0 has the value.
    bool WaitForPrimary(std::uint8_t first)
    {
        return waiting.WaitFor([&] { return !frames.empty() && frames.back().primary[0] == first; });
    }
    Frame Last()
    {
        std::lock_guard lock(waiting.mutex);
        return frames.empty() ? Frame() : frames.back();
    }

    std::vector<Frame> frames;
    int removed = 0;

private:
    Waiting& waiting;
};

// Counts the manager's universe-list changes.
class UniverseListWatcher : public Communication::Base::Manager::Handler
{
public:
    explicit UniverseListWatcher(Waiting& waiting) : waiting(waiting) {}
    void HandleUniversesChanged() override
    {
        waiting.Update([&] { ++changes; });
    }
    int changes = 0;

private:
    Waiting& waiting;
};

// A socket on 127.0.0.1 that sends to a provider and takes its replies.
class Peer
{
public:
    Peer() { EXPECT_TRUE(socket.Open(Loopback, 0)); }
    void Send(std::uint16_t port, const std::vector<std::uint8_t>& bytes)
    {
        const auto result = socket.SendTo(Loopback, port, bytes.data(), bytes.size());
        EXPECT_EQ(result.status, Platform::Net::IoStatus::Done);
    }
    // The next datagram within the limit; empty when none came. Like the waits above, the limit only ends a wait
    // that would otherwise hang.
    std::vector<std::uint8_t> Receive(int limitMs = 10000)
    {
        pollfd entry{socket.Handle(), POLLIN, 0};
        std::vector<std::uint8_t> buffer(2048);
        while (::poll(&entry, 1, limitMs) == 1)
        {
            Platform::Net::DatagramInfo info;
            const auto result = socket.Receive(buffer.data(), buffer.size(), info);
            if (result.status == Platform::Net::IoStatus::Done)
            {
                buffer.resize(result.bytes);
                return buffer;
            }
        }
        return {};
    }
    std::uint16_t Port() const
    {
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        socket.LocalEndpoint(address, port);
        return port;
    }

    Platform::Net::UdpSocket socket;
};

// A manager without providers, its settings kept in a temporary folder.
class ManagerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        manager.reset(Communication::Base::Manager::Create(&TestKey, NoProviders));
        ASSERT_NE(manager, nullptr);
        manager->AddHandler(&watcher);
    }
    void TearDown() override
    {
        if (manager)
            manager->RemoveHandler(&watcher);
    }

    // Follows the universe with the identifier; false when the manager has none.
    bool Follow(const Core::Types::Uuid& identifier, LevelRecorder& recorder)
    {
        return manager->AddUniverseHandler(identifier, &recorder);
    }

    TestSupport::TemporaryFolder folder;
    Waiting waiting;
    UniverseListWatcher watcher{waiting};
    std::unique_ptr<Communication::Base::Manager> manager;
};

} // namespace ProviderTests
