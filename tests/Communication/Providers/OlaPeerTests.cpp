// Levels sent by a real peer, the Open Lighting Architecture daemon, reach the Art-Net and sACN providers' universes.

#include "OlaPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace ProviderTests;

namespace
{

bool Starts(const LevelRecorder::Frame& frame, std::initializer_list<int> levels)
{
    int channel = 0;
    for (int level : levels)
        if (frame.primary[static_cast<std::size_t>(channel++)] != level)
            return false;
    return frame.primary[static_cast<std::size_t>(channel)] == 0;
}

} // namespace

TEST_F(OlaPeer, ArtNetAndE131LevelsReachTheProviderUniverses)
{
    int artNetDevice = 0;
    int e131Device = 0;
    ASSERT_TRUE(FindDevices(artNetDevice, e131Device)) << "olad did not list its Art-Net and E1.31 devices";
    // Loopback has no broadcast address, so olad sends its Art-Net to 0.0.0.0, which the system delivers as
    // unicast to just one of the sockets on port 6454: the one bound last. The provider therefore binds after olad.
    ASSERT_TRUE(artNet->Initialize());
    ASSERT_EQ(Run({"ola_patch", "-d", std::to_string(artNetDevice), "-p", "0", "-u", "1"}), 0);
    ASSERT_EQ(Run({"ola_patch", "-d", std::to_string(e131Device), "-p", "0", "-u", "2"}), 0);
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "10,20,30"}), 0);
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "2", "-d", "40,50,60"}), 0);

    // OLA's Art-Net universe 1 is port address 0:0:1; its E1.31 universe 2 arrives on 239.255.0.2.
    ASSERT_TRUE(
        waiting.WaitFor([&] { return artNet->FindUniverse(1) && sacn->FindUniverse(2); }, std::chrono::seconds(5)))
        << "Art-Net frames " << artNet->GetFrameCount() << ", polls " << artNet->GetPollCount() << ", others "
        << artNet->GetOtherCount() << ", dropped " << artNet->GetDroppedCount() << "; sACN frames "
        << sacn->GetFrameCount();
    ASSERT_TRUE(Follow(artNet->FindUniverse(1)->GetIdentifier(), artNetLevels));
    ASSERT_TRUE(Follow(sacn->FindUniverse(2)->GetIdentifier(), sacnLevels));
    EXPECT_TRUE(waiting.WaitFor(
        [&] {
            return !artNetLevels.frames.empty() && Starts(artNetLevels.frames.back(), {10, 20, 30});
        },
        std::chrono::seconds(3)));
    EXPECT_TRUE(waiting.WaitFor(
        [&] {
            return !sacnLevels.frames.empty() && Starts(sacnLevels.frames.back(), {40, 50, 60});
        },
        std::chrono::seconds(3)));
    EXPECT_EQ(manager->FindUniverseByPath(Core::Types::String(u"ArtNet/0/0/1")),
              artNet->FindUniverse(1)->GetIdentifier());
    EXPECT_EQ(manager->FindUniverseByPath(Core::Types::String(u"sACN/2")), sacn->FindUniverse(2)->GetIdentifier());
    EXPECT_EQ(artNet->GetDroppedCount(), 0u);
    EXPECT_EQ(sacn->GetDroppedCount(), 0u);
    // olad polls for Art-Net nodes when it starts; the provider answered.
    EXPECT_GE(artNet->GetPollCount(), 1u);
    EXPECT_GE(artNet->GetReplyCount(), 1u);
}
