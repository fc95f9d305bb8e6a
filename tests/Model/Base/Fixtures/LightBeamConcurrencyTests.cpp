#include "Model/Base/Fixtures/LightBeam.h"

#include "Communication/Base/LaserImage.h"
#include "Core/Imaging/Image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace
{

using Communication::Base::LaserImage;
using Core::Imaging::Image;
using Core::Types::Ref;
using Model::Base::LightBeam;
using Model::Base::LightBeamRealTimeParameters;
using SlotContent = LightBeamRealTimeParameters::SlotContent;

constexpr std::uint32_t Publications = 4000;

// What the mechanical thread publishes at step k: every value it sets tells k, the cells in use change count, and
// each step brings its own gobo picture, so that the block's images come and go while the renderer copies.
void Fill(LightBeamRealTimeParameters& block, std::uint32_t k)
{
    const float value = float(k);
    block.Zoom = value;
    block.ShutterRotation = value;
    block.CellColorCount = 1 + k % LightBeamRealTimeParameters::MaxCells;
    for (std::uint32_t i = 0; i < block.CellColorCount; ++i)
        block.CellColors[i] = {value, value, value};
    Ref<Image> picture(Image::Create(1, 1, false));
    picture->GetPixels()[0] = k;
    block.SlotFrames[k % LightBeamRealTimeParameters::SlotFrameCount] = SlotContent();
    block.SlotFrames[(k + 1) % LightBeamRealTimeParameters::SlotFrameCount].Kind = SlotContent::GoboContent;
    block.SlotFrames[(k + 1) % LightBeamRealTimeParameters::SlotFrameCount].GoboType = std::int32_t(k);
    block.SlotFrames[(k + 1) % LightBeamRealTimeParameters::SlotFrameCount].GoboImage = picture;
}

// A copy is one whole publication: every field tells the same step, and every picture it names is alive and
// belongs to that step.
::testing::AssertionResult Consistent(const LightBeam::State& state)
{
    const LightBeamRealTimeParameters& block = state.RealTimeParameters;
    const float k = block.Zoom;
    if (block.ShutterRotation != k)
        return ::testing::AssertionFailure() << "zoom " << k << " beside shutter rotation " << block.ShutterRotation;
    for (std::uint32_t i = 0; i < block.CellColorCount; ++i)
    {
        if (block.CellColors[i].red != k)
            return ::testing::AssertionFailure()
                   << "cell " << i << " of step " << block.CellColors[i].red << " in step " << k;
    }
    for (const SlotContent& content : block.SlotFrames)
    {
        if (content.GoboImage && content.GoboImage->GetPixels()[0] != std::uint32_t(content.GoboType))
            return ::testing::AssertionFailure() << "a gobo picture of another step";
    }
    if (state.VideoFrame && state.VideoFrame->GetPixels()[0] != state.VideoFrameRevision)
        return ::testing::AssertionFailure() << "video frame and revision of two different calls";
    if (state.LaserFrame && state.LaserFrame->GetVersion() != state.LaserFrameRevision)
        return ::testing::AssertionFailure() << "laser frame and revision of two different calls";
    return ::testing::AssertionSuccess();
}

TEST(LightBeamConcurrencyTest, TheRendererCopiesWholeStatesWhileTheMechanicsPublish)
{
    const LightBeam::ApertureConfiguration aperture{{0, 0}, 0.1f, 0, 0, 0, 1};
    LightBeam beam(0, &aperture, 1, {}, LightBeam::LightKind, 1.0f, true);
    std::atomic<bool> done{false};
    std::uint32_t copies = 0;
    std::uint32_t faults = 0;
    ::testing::AssertionResult firstFault = ::testing::AssertionSuccess();

    std::thread renderer([&] {
        LightBeam::State copy(false);
        while (!done.load(std::memory_order_acquire) || copies < Publications / 4)
        {
            beam.CopyState(copy);
            ++copies;
            if (::testing::AssertionResult result = Consistent(copy); !result && faults++ == 0)
                firstFault = result;
        }
    });

    // The mechanical thread: its working copy in from the beam, changed, and back out; the render side's frame
    // sources between.
    std::thread mechanics([&] {
        LightBeamRealTimeParameters working;
        for (std::uint32_t k = 1; k <= Publications; ++k)
        {
            beam.CopyParameters(working);
            Fill(working, k);
            beam.PublishParameters(working);

            Ref<Image> video(Image::Create(1, 1, false));
            video->GetPixels()[0] = k % 3;
            for (std::uint32_t r = 0; r < k % 3; ++r)
                video->IncrementRevision();
            Ref<LaserImage> laser = LaserImage::Create(1);
            const LaserImage::RawVertex vertex{0.5f, 0.5f, 255, 255, 255};
            for (std::uint32_t r = 0; r < k % 2; ++r)
                laser->SetVertices(&vertex, 1);
            beam.SetImageSources(k % 5 ? video : nullptr, k % 7 ? laser : nullptr);
        }
        done.store(true, std::memory_order_release);
    });

    mechanics.join();
    renderer.join();
    EXPECT_EQ(faults, 0u);
    EXPECT_TRUE(firstFault);
    EXPECT_GE(copies, Publications / 4);

    // The last publication is what stays.
    LightBeam::State last(false);
    beam.CopyState(last);
    EXPECT_EQ(last.RealTimeParameters.Zoom, float(Publications));
    EXPECT_TRUE(Consistent(last));
}

} // namespace
