/*
 * Implements the view drawing on top of a viewport renderer and a primitive renderer. Rendering,
 * picking and depth reads are forwarded to the first, and buffered primitives go to the second.
 * The factory makes both from the same renderer and resources, and hands them over to the drawing.
 */
#include "UI/Support/ViewDrawing.h"

#include "Core/Types/Ref.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

namespace UI::Support
{

namespace
{

class ViewportDrawing : public ViewDrawing
{
public:
    ViewportDrawing(std::unique_ptr<UI::Gx::ViewportRenderer> viewport,
                    Core::Types::Ref<UI::Gx::PrimitiveRenderer> primitives)
        : viewport(std::move(viewport)), primitives(std::move(primitives))
    {
    }
    void SetLiveView(bool live) override { viewport->SetLiveView(live); }
    void Render(UI::Gx::Texture* output, UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                std::int32_t quality, UI::Gx::ViewportRenderer::Overlay overlay) override
    {
        viewport->Render(output, context, camera, quality, std::move(overlay));
    }
    void PickAt(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera, const float point[2],
                UI::Gx::ViewportRenderer::PickResult& result) override
    {
        // The fourth argument is fixed at 0 here and in PickInRectangle, as the interface gives
        // callers no way to choose it.
        viewport->PickAt(context, camera, point, 0, result);
    }
    void PickInRectangle(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera, const float corners[4],
                         UI::Gx::ViewportRenderer::PickResult& result) override
    {
        viewport->PickInRectangle(context, camera, corners, 0, result);
    }
    bool ReadDepthAt(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera, const std::int32_t pixel[2],
                     float point[3]) override
    {
        return viewport->ReadDepthAt(context, camera, pixel, point);
    }
    // The buffer must not carry its primitives over into a later draw, so without an encoder they
    // are dropped here undrawn.
    void DrawPrimitives(UI::Gx::RenderCommandEncoder* encoder, PrimitiveBuffer& buffer) override
    {
        if (encoder != nullptr)
            primitives->Draw(*encoder, buffer);
        else
            buffer.Empty();
    }

private:
    std::unique_ptr<UI::Gx::ViewportRenderer> viewport;
    Core::Types::Ref<UI::Gx::PrimitiveRenderer> primitives;
};

} // namespace

std::unique_ptr<ViewDrawing> ViewDrawing::CreateViewport(Model::Base::Project& project, UI::Gx::Renderer* renderer,
                                                         UI::Gx::RenderResources* resources)
{
    // Owned from the start, so the viewport renderer is freed if a later step throws.
    std::unique_ptr<UI::Gx::ViewportRenderer> viewport(UI::Gx::ViewportRenderer::Create(project, renderer, resources));
    if (!viewport)
        return nullptr;
    // Made only once the viewport renderer exists, so a ViewportDrawing built here has both parts
    // and its methods use them without null checks.
    Core::Types::Ref<UI::Gx::PrimitiveRenderer> primitives(
        new UI::Gx::PrimitiveRenderer(renderer, resources, UI::Gx::PrimitiveRenderer::ModeModel));
    return std::make_unique<ViewportDrawing>(std::move(viewport), std::move(primitives));
}

} // namespace UI::Support
