#pragma once

// Fixtures for the video stream and video player tests: a communication manager without providers, a real-time
// manager with the media server "Video Players", short clips of one colour encoded with FFmpeg into a temporary
// folder, a consumer that records its stream's end, and passes of the video thread run by the test until what it
// waits for shows in a conduit.

#include "Communication/Base/Manager.h"
#include "Communication/Base/MediaConduit.h"
#include "Communication/Base/MediaStream.h"
#include "Core/Imaging/Image.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/VideoMediaServer.h"
#include "Support/TemporaryFolder.h"
#include "Support/VideoClip.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace VideoTesting
{

constexpr std::uint32_t Red = 0xFFFF0000u;
constexpr std::uint32_t Blue = 0xFF0000FFu;
constexpr std::uint32_t Green = 0xFF00FF00u;

class RecordingConsumer : public Communication::Base::MediaStreamConsumer
{
public:
    void HandleMediaStreamRemoved(Communication::Base::MediaStream&) override { ++removed; }
    int removed = 0;
};

// The colour of the frame's first pixel, read under the conduit's lock as a renderer does; 0 without a frame.
inline std::uint32_t FrameColour(const Communication::Base::MediaConduit& conduit)
{
    Core::Concurrency::ScopedCriticalSection guard(conduit.GetLock());
    Core::Types::Ref<Core::Imaging::Image> frame = conduit.GetVideoFrame();
    return frame ? frame->GetPixels()[0] : 0u;
}

struct VideoFixture
{
    VideoFixture()
        // A provider mode no provider has: a manager without providers.
        : communication(Communication::Base::Manager::Create(nullptr, 0x7FFF))
    {
        if (communication)
            manager.SetVideoMediaServer(std::make_unique<Model::RealTime::VideoMediaServer>(*communication));
    }
    ~VideoFixture()
    {
        // The streams go before the manager and its server, the server before the communication manager.
        manager.Stop();
    }

    // A clip of frames of one colour (8 x 4 pixels, 25 frames a second); its path.
    std::string WriteClip(const std::string& name, std::uint32_t colour, int frames = 3)
    {
        const std::string path = folder / name;
        return TestSupport::WriteColourClip(path, colour, frames) ? path : std::string();
    }

    // A file of the given bytes; its path.
    std::string WriteBytes(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs video passes, as the video thread does at each tick, until the condition holds; false when it did not
    // within the time.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            manager.ProcessVideos();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Runs video passes for the time.
    void Pump(std::chrono::milliseconds time)
    {
        PumpUntil([] { return false; }, time);
    }

    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Communication::Base::Manager> communication;
    Model::RealTime::Manager manager;
};

} // namespace VideoTesting
