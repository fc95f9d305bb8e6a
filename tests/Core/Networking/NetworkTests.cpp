#include "Core/Networking/Network.h"

#include "Platform/Net/Adapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Core::Networking::Network;
using Platform::Net::InterfaceAddress;

std::vector<std::string> Describe(const Core::Types::Collections::PtrList<Network::HostIPAddress>& list)
{
    std::vector<std::string> result;
    for (Network::HostIPAddress* item : list)
    {
        char mask[16];
        std::snprintf(mask, sizeof mask, "%08X", item->netmask);
        result.push_back(item->name.ToUtf8String() + " " + mask);
    }
    return result;
}

TEST(Network, HostAddressesKeepUpAdaptersAndSkipTheUnusable)
{
    const InterfaceAddress adapters[] = {
        {"lo", 0x7F000001u, 8, true, true},      // 127.0.0.1: skipped
        {"lo", 0x7F000002u, 8, true, true},      // another loopback address is listed
        {"eth0", 0xC0A80105u, 24, true, false},  // 192.168.1.5/24
        {"eth0", 0x0A000001u, 16, true, false},  // a second address on the same adapter
        {"eth1", 0xC0A80205u, 24, false, false}, // down: nothing
        {"wlan0", 0x00000000u, 0, true, false},  // 0.0.0.0: skipped
        {"tun0", 0x0A080001u, 32, true, false},  // host route
        {"dummy", 0x0B000001u, 0, true, false},  // prefix 0
    };
    Core::Types::Collections::PtrList<Network::HostIPAddress> list;
    Network::AppendHostIPAddresses(list, adapters, std::size(adapters));
    EXPECT_EQ(Describe(list), (std::vector<std::string>{
                                  "lo (127.0.0.2) FF000000",
                                  "eth0 (192.168.1.5) FFFFFF00",
                                  "eth0 (10.0.0.1) FFFF0000",
                                  "tun0 (10.8.0.1) FFFFFFFF",
                                  "dummy (11.0.0.1) 00000000",
                              }));
    EXPECT_EQ(list.Head()->Item()->address, 0x7F000002u);

    // The list is appended to, never cleared first.
    Network::AppendHostIPAddresses(list, adapters + 2, 1);
    EXPECT_EQ(list.Count(), 6u);
}

TEST(Network, NetmaskAndPrefixLengthAreInverse)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0}, {1, 0x80000000u}, {8, 0xFF000000u}, {24, 0xFFFFFF00u}, {31, 0xFFFFFFFEu}, {32, 0xFFFFFFFFu}};
    for (auto [length, mask] : cases)
    {
        EXPECT_EQ(Network::NetmaskOf(length), mask) << length;
        EXPECT_EQ(Platform::Net::PrefixLengthOf(mask), length) << length;
    }
    EXPECT_EQ(Network::NetmaskOf(40), 0xFFFFFFFFu);
}

TEST(Network, TheMachinesOwnListHasNoLoopbackHostAddress)
{
    // This machine's adapters vary; whatever they are, the rules hold for the real list.
    Core::Types::Collections::PtrList<Network::HostIPAddress> list;
    Network::GetHostIPAddresses(list);
    const std::vector<InterfaceAddress> raw = Platform::Net::GetInterfaceAddresses();
    std::size_t usable = 0;
    for (const InterfaceAddress& entry : raw)
        usable += entry.up && entry.address != 0 && entry.address != 0x7F000001u;
    EXPECT_EQ(list.Count(), usable);
    for (Network::HostIPAddress* item : list)
    {
        EXPECT_NE(item->address, 0x7F000001u);
        EXPECT_NE(item->address, 0u);
        const std::string name = item->name.ToUtf8String();
        EXPECT_NE(name.find(" (" + Core::Types::String::FormatIPv4Address(item->address).ToUtf8String() + ")"),
                  std::string::npos);
    }
}

} // namespace
