#pragma once

#include "Core/Types/Ref.h"
#include "UI/Support/ViewOverlayPainter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Model::Base
{
class Project;
class SimulatorView;
} // namespace Model::Base

namespace UI::Gx
{
class RenderResources;
class Renderer;
class RenderingContext;
struct Texture;
} // namespace UI::Gx

namespace UI::Support
{

class PrimitiveBuffer;
class ViewDrawing;

// Renders one view node off screen at a preset resolution into memory its caller provides: 8-bit pixels for JPEG
// and PNG stills (blue, green, red, alpha bytes, the order of Core::Imaging::Image), or four 16-bit floats a pixel
// (red, green, blue, alpha) for EXR. It draws through the drawing of an existing simulator view (the viewport
// renderer), always in the live render mode whatever the node's type, as an off-screen image (no selection
// marks, no camera objects, no frame statistics), with the title block on top scaled to the output height
// (height / 1080). Rows come top first.
//
// A producer owns two textures of its size, "Render producer" (the target) and "Render producer CPU" (the
// read-back), and a primitive buffer; they are made once, when it is made. The drawing, renderer, resources,
// project and node are borrowed and must outlive it.
//
// Threads: used on the thread of its owner (the view's thread). A render takes the render lock, then the document's
// read lock, for the whole frame, copy and read, so a still never overlaps a view's frame on the device; the
// title block's shared font is used under the same render lock.
class RenderProducer
{
public:
    static constexpr std::int32_t PresetCount = 6;

    // The size of a preset: 0 640 x 360, 1 960 x 540, 2 1280 x 720, 3 1920 x 1080, 4 2560 x 1440, 5 3840 x 2160;
    // 0 x 0 for any other.
    static void GetPresetResolution(std::int32_t preset, std::uint32_t& width, std::uint32_t& height);

    struct Sources
    {
        ViewDrawing* drawing = nullptr;
        UI::Gx::Renderer* renderer = nullptr;
        UI::Gx::RenderResources* resources = nullptr;
        Model::Base::Project* project = nullptr;
        Model::Base::SimulatorView* node = nullptr;
    };

    // A producer for the preset; floatOutput renders to four 16-bit floats a pixel. Null when a source is
    // missing. A preset outside 0 to 5 gives a producer of 0 x 0 pixels, whose renders fail.
    static std::unique_ptr<RenderProducer> Create(const Sources& sources, std::int32_t preset, bool floatOutput);
    virtual ~RenderProducer();
    RenderProducer(const RenderProducer&) = delete;
    RenderProducer& operator=(const RenderProducer&) = delete;

    // Renders one frame and copies it into destination, which holds GetDestinationSize() bytes. The time stamp is
    // the frame's start time (the haze clock of the still). False, with the destination in an unknown state, when
    // the device is not usable before or after the frame, the producer has no pixels or no textures, the node has
    // no camera, or the read-back fails.
    bool Render(std::uint32_t timeStamp, void* destination);

    std::int32_t GetPreset() const { return preset; }
    bool IsFloatOutput() const { return floatOutput; }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }
    // Bytes a render writes: width x height x 4, or x 8 for float output.
    std::size_t GetDestinationSize() const;
    UI::Gx::Texture* GetTarget() const { return target; }
    UI::Gx::Texture* GetReadBack() const { return readBack; }

    // The context of a still of the node: the node's view setup over (0, 0, width, height), then the values that
    // make it a still (live model space, off-screen output mode, HDR display for float output, target colour
    // space 0, no camera objects, no frame statistics or warnings, overlay scale height / 1080, the time stamp as
    // start time). The caller holds the document's read lock.
    static void FillContext(UI::Gx::RenderingContext& context, const Model::Base::SimulatorView& node,
                            const Model::Base::Project& project, std::uint32_t height, bool floatOutput,
                            std::uint32_t timeStamp);

private:
    RenderProducer(const Sources& sources, std::int32_t preset, bool floatOutput);
    bool IsDeviceUsable() const;

    Sources sources;
    std::int32_t preset;
    bool floatOutput;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Core::Types::Ref<PrimitiveBuffer> primitives;
    ViewOverlayPainter overlayPainter;
    UI::Gx::Texture* target = nullptr;
    UI::Gx::Texture* readBack = nullptr;
};

} // namespace UI::Support
