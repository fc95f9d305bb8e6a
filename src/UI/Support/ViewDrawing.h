#pragma once

#include "UI/Gx/ViewportRenderer.h"

#include <cstdint>
#include <memory>

namespace Model::Base
{
class Project;
}

namespace UI::Gx
{
class RenderCommandEncoder;
class RenderResources;
class Renderer;
class RenderingContext;
struct CameraView;
struct Texture;
} // namespace UI::Gx

namespace UI::Support
{

class PrimitiveBuffer;

// What draws and picks the project for a simulator view and for the stills made of it: the viewport renderer, or a
// stand-in in tests and benchmarks. Every call runs on the view's thread under the render lock.
class ViewDrawing
{
public:
    virtual ~ViewDrawing() = default;
    virtual void SetLiveView(bool live) = 0;
    virtual void Render(UI::Gx::Texture* output, UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                        std::int32_t quality, UI::Gx::ViewportRenderer::Overlay overlay) = 0;
    virtual void PickAt(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera, const float point[2],
                        UI::Gx::ViewportRenderer::PickResult& result) = 0;
    virtual void PickInRectangle(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                                 const float corners[4], UI::Gx::ViewportRenderer::PickResult& result) = 0;
    // The world point of the scene under the pixel (window pixels); false over the background or when the read
    // fails. Drawings that hold no depth answer false.
    virtual bool ReadDepthAt(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                             const std::int32_t pixel[2], float point[3])
    {
        (void)context, (void)camera, (void)pixel, (void)point;
        return false;
    }
    // Draws the primitive buffer and empties it (an encoder may be null for stand-ins, which only empty it).
    virtual void DrawPrimitives(UI::Gx::RenderCommandEncoder* encoder, PrimitiveBuffer& buffer) = 0;

    // The viewport renderer of the project with a primitive renderer of its own; null when the viewport renderer
    // cannot be made.
    static std::unique_ptr<ViewDrawing> CreateViewport(Model::Base::Project& project, UI::Gx::Renderer* renderer,
                                                       UI::Gx::RenderResources* resources);
};

} // namespace UI::Support
