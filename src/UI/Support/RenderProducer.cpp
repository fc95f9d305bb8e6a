/*
 * Draws a view node into an off-screen texture of a preset size and hands the pixels to the
 * caller's memory. Create checks the borrowed sources and makes a target texture plus a
 * CPU-readable twin of the same format and size. Render then follows one path: build a still's
 * context, let the view drawing fill the target with the title block on top, copy the target to
 * the twin, and read the twin into the destination. The textures and the primitive buffer are
 * reused from call to call, and Render keeps the render lock from the drawing to the end of the
 * read.
 */
#include "UI/Support/RenderProducer.h"

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/Renderer.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/ViewDrawing.h"

namespace UI::Support
{

namespace
{

struct PresetSize
{
    std::uint32_t width, height;
};
// The preset number is the index into this table, so the order of the entries is part of the
// interface. A list shorter than PresetCount would compile and leave 0 x 0 entries at the end.
constexpr PresetSize Presets[RenderProducer::PresetCount] = {{640, 360},   {960, 540},   {1280, 720},
                                                             {1920, 1080}, {2560, 1440}, {3840, 2160}};

// The quality level of stills: the haze clock follows the frame's start time and materials filter anisotropically.
constexpr std::int32_t StillQuality = 10;

} // namespace

void RenderProducer::GetPresetResolution(std::int32_t preset, std::uint32_t& width, std::uint32_t& height)
{
    // This keeps the table index in range: -1 and 6 both come out as 0 x 0, which Create takes as
    // the sign to make no textures.
    if (preset < 0 || preset >= PresetCount)
    {
        width = height = 0;
        return;
    }
    width = Presets[preset].width;
    height = Presets[preset].height;
}

// Makes no textures, so until Create adds them both pointers are null and the destructor has
// nothing to release.
RenderProducer::RenderProducer(const Sources& sources, std::int32_t preset, bool floatOutput)
    : sources(sources), preset(preset), floatOutput(floatOutput), primitives(new PrimitiveBuffer(false)),
      overlayPainter(sources.project)
{
    GetPresetResolution(preset, width, height);
}

std::unique_ptr<RenderProducer> RenderProducer::Create(const Sources& sources, std::int32_t preset, bool floatOutput)
{
    if (sources.drawing == nullptr || sources.renderer == nullptr || sources.resources == nullptr ||
        sources.project == nullptr || sources.node == nullptr)
        return nullptr;
    std::unique_ptr<RenderProducer> producer(new RenderProducer(sources, preset, floatOutput));
    if (producer->width == 0 || producer->height == 0)
        return producer;
    UI::Gx::TextureDescription description;
    // The format has to agree with GetDestinationSize: four 16-bit channels take 8 bytes a pixel,
    // four 8-bit ones take 4.
    description.format = floatOutput ? UI::Gx::TextureFormat::Rgba16F : UI::Gx::TextureFormat::Bgra8Srgb;
    description.width = producer->width;
    description.height = producer->height;
    description.flags = UI::Gx::TextureTarget;
    description.debugName = "Render producer";
    // A texture that cannot be made stays null, and every render then fails.
    UI::Gx::RenderLock lock(*sources.resources);
    producer->target = sources.renderer->CreateTexture(description, nullptr);
    // Only the flags and the name change for the second texture, so its format and size stay those
    // of the target, as the copy in Render needs.
    description.flags = UI::Gx::TextureCpuReadable;
    description.debugName = "Render producer CPU";
    producer->readBack = sources.renderer->CreateTexture(description, nullptr);
    return producer;
}

RenderProducer::~RenderProducer()
{
    // Releases may come without the render lock: the device frees them when its lock is next held.
    if (target != nullptr)
        sources.renderer->ReleaseTexture(target);
    if (readBack != nullptr)
        sources.renderer->ReleaseTexture(readBack);
}

// For 1920 x 1080 this gives 8,294,400 bytes, or 16,588,800 with float output; rows are counted
// without padding.
std::size_t RenderProducer::GetDestinationSize() const
{
    return std::size_t(width) * height * (floatOutput ? 8 : 4);
}

bool RenderProducer::IsDeviceUsable() const
{
    const Core::Windows::Direct3D11::Adapter* adapter = sources.renderer->GetAdapter();
    return adapter != nullptr && adapter->IsErrorReportPending();
}

void RenderProducer::FillContext(UI::Gx::RenderingContext& context, const Model::Base::SimulatorView& node,
                                 const Model::Base::Project& project, std::uint32_t height, bool floatOutput,
                                 std::uint32_t timeStamp)
{
    // The node's setup goes in first so that the still's own values below win wherever both set a
    // field.
    context.SetFromView(node, project);
    context.targetColorSpace = 0;
    context.modelSpace = UI::Gx::ModelSpaceLive;
    context.outputMode = 1;
    context.displayMode = floatOutput ? 1 : 0;
    context.cameraSwitch = 0;
    context.frameRateStatistics = 0;
    context.warnings = 0;
    // A height of 1080 gives 1.0, 2160 gives 2.0 and 720 about 0.67, so the overlay keeps its
    // share of the picture at each preset.
    context.overlayScale = float(height) / 1080.0f;
    context.startTime = timeStamp;
}

bool RenderProducer::Render(std::uint32_t timeStamp, void* destination)
{
    if (destination == nullptr || target == nullptr || readBack == nullptr || !IsDeviceUsable())
        return false;
    UI::Gx::RenderLock lock(*sources.resources);
    {
        // The node, its camera and the project's title block are read under the read lock, which the frame holds
        // until the overlay's buffer has been drawn.
        Model::Base::Document::ReadScope read(sources.project);
        const Model::Base::Camera* camera = sources.node->ViewCamera.Get();
        if (camera == nullptr)
            return false;
        UI::Gx::RenderingContext context(0, 0, std::int32_t(width), std::int32_t(height), 1.0f, 4.0f / 3.0f);
        FillContext(context, *sources.node, *sources.project, height, floatOutput, timeStamp);
        const UI::Gx::CameraView cameraView(*camera);
        // The callback holds the context by reference, so it has to run before the context goes
        // out of scope. Paint must fill the primitive buffer before DrawPrimitives hands it to the
        // encoder.
        sources.drawing->Render(target, context, cameraView, StillQuality,
                                [this, &context](UI::Gx::RenderCommandEncoder* encoder) {
                                    overlayPainter.Paint(*sources.resources, *primitives, context, false);
                                    sources.drawing->DrawPrimitives(encoder, *primitives);
                                });
    }
    if (!IsDeviceUsable())
        return false;
    // The document's read lock is already released here, so edits need not wait for the copy. The
    // render lock is still held, which keeps other work under that lock off the device until the
    // pixels are read.
    UI::Gx::CopyTextureAndWait(sources.renderer, target, readBack);
    return sources.renderer->ReadTexture(readBack, destination, 0, 0, width, height) && IsDeviceUsable();
}

} // namespace UI::Support
