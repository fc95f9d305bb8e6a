/*
 * Checks how a capture device node is turned into a lasting link name, how the machine's real
 * devices are listed and opened, and that the device monitor can be stopped while idle. The link
 * test builds its own folder of nodes and symlinks, so it needs no hardware. The listing test uses
 * what the machine has and is skipped when there is nothing.
 */
#include "Platform/Media/CaptureDevices.h"
#include "Platform/Media/SourceReader.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Platform::Media;
namespace fs = std::filesystem;

TEST(CaptureDevices, StableLinkPrefersByIdThenByPathThenTheNode)
{
    TestSupport::TemporaryFolder folder;
    const fs::path root = folder.Path();
    // Plain files stand in for device nodes, since the lookup is handed the folder of links and
    // never needs a real device here.
    for (const char* node : {"video0", "video1", "video2", "video3"})
        std::ofstream(root / node) << "node";
    fs::create_directories(root / "v4l" / "by-id");
    fs::create_directories(root / "v4l" / "by-path");
    // video0: links of both kinds (by-id wins, the first by name); video1: by-path only; video2: a link that
    // only looks alike; video3: none.
    fs::create_symlink("../../video0", root / "v4l" / "by-id" / "usb-Maker_Camera_B-video-index0");
    // Made after the B link, so taking the first link created would give the wrong answer; the
    // first by name is expected.
    fs::create_symlink("../../video0", root / "v4l" / "by-id" / "usb-Maker_Camera_A-video-index0");
    fs::create_symlink("../../video0", root / "v4l" / "by-path" / "pci-0000:00:14.0-usb-0:1:1.0-video-index0");
    fs::create_symlink("../../video1", root / "v4l" / "by-path" / "pci-0000:00:14.0-usb-0:2:1.0-video-index0");
    // Its target does not exist, and its name begins with video2, so a comparison by prefix would
    // wrongly give this link to video2.
    fs::create_symlink("../../video22", root / "v4l" / "by-id" / "usb-Dangling-video-index0");
    const std::string links = (root / "v4l").string();
    const struct
    {
        fs::path node;
        std::string link;
    } cases[] = {
        {root / "video0", (root / "v4l" / "by-id" / "usb-Maker_Camera_A-video-index0").string()},
        {root / "video1", (root / "v4l" / "by-path" / "pci-0000:00:14.0-usb-0:2:1.0-video-index0").string()},
        {root / "video2", (root / "video2").string()},
        {root / "video3", (root / "video3").string()},
        {root / "missing", (root / "missing").string()},
    };
    // A node without a link, or one that does not exist, comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(StableDeviceLink(c.node.string(), links), c.link) << c.node;
}

TEST(CaptureDevices, ListedDevicesCaptureAndOpenAsReaders)
{
    const auto devices = ListCaptureDevices();
    if (devices.empty())
        GTEST_SKIP() << "no video capture device on this machine";
    struct Ignore : SourceReaderCallback
    {
        void OnReadSample(int, std::uint32_t, std::int64_t, const Sample*) override {}
        void OnFlush() override {}
    } ignore;
    for (const CaptureDevice& device : devices)
    {
        EXPECT_TRUE(fs::exists(device.node)) << device.node;
        // The link may be a symlink or the node itself, so both are resolved before they are
        // compared.
        EXPECT_EQ(fs::canonical(device.link), fs::canonical(device.node)) << device.link;
        // Starts positive, so a failed open that leaves it alone does not pass the check for a
        // negative code.
        int status = 1;
        auto reader = CreateSourceReaderFromDevice(device.node, device.inputFormat, ignore, status);
        if (reader)
        {
            MediaType type;
            EXPECT_EQ(reader->GetNativeMediaType(0, type), Status::Ok);
        }
        else
        {
            EXPECT_LT(status, 0) << "a device that cannot be opened says why";
        }
    }
}

TEST(DeviceMonitor, StartsAndStopsWithoutEvents)
{
    auto monitor = DeviceMonitor::Start([](DeviceMonitor::Change, const std::string&) {});
    ASSERT_NE(monitor, nullptr);
    monitor.reset(); // must return without waiting for an event that never comes
}
