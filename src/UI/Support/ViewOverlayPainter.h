#pragma once

#include "UI/Support/Primitives/PrimitiveBuffer.h"

namespace Model::Base
{
class Project;
}

namespace UI::Gx
{
class RenderResources;
class RenderingContext;
} // namespace UI::Gx

namespace UI::Support
{

// The title block of a live view: the project's drawing logo in the bottom-left corner, beside it the project
// name in large type and under it the date and location in small type, a thin rule between the two lines. The
// simulator view paints it in every frame while its fixture control pane is hidden, and the off-screen renders
// paint it on every still.
//
// Sizes are pixels at overlay scale 1 (a view) and grow with the context's overlay scale s (output height / 1080
// off screen): margins 15 left and 5 bottom, a gap of 25 between logo and text, type of 32 and 16 with 6 between
// the lines, 100 kept free on the right, a rule 2 thick, and a logo of at most 96 either way (shrunk to fit,
// its ratio kept, sizes truncated). A logo at least as tall as the text stands on the bottom margin; a smaller one
// is centred on the text.
//
// The painter holds nothing but the project: every paint reads the project's name, date, location and logo afresh,
// so a change shows in the next frame. It only fills the buffer; the caller draws it.
class ViewOverlayPainter
{
public:
    // Sizes at overlay scale 1.
    static constexpr float LeftMargin = 15.0f;
    static constexpr float BottomMargin = 5.0f;
    static constexpr float LogoGap = 25.0f;
    static constexpr float TitleSize = 32.0f;
    static constexpr float SubtitleSize = 16.0f;
    static constexpr float LineGap = 6.0f;
    static constexpr float RightReserve = 100.0f;
    static constexpr float RuleThickness = 2.0f;
    static constexpr float LogoLimit = 96.0f;

    // The project is not owned and must outlive the painter; a painter without one paints nothing.
    explicit ViewOverlayPainter(const Model::Base::Project* project) : project(project) {}

    // Appends the title block for the context's viewport (its unscaled width and height in pixels) to the buffer,
    // text in the render resources' shared font. Nothing unless the view renders live with solid faces and shows
    // project information (its switch, or alwaysShow); nothing for a viewport without pixels.
    //
    // Runs inside the caller's frame: under the render lock (the shared font has no lock of its own) and the
    // frame's read lock of the document, which must still be held when the buffer is drawn, since the buffer
    // points at the project's logo without holding it.
    void Paint(UI::Gx::RenderResources& resources, PrimitiveBuffer& buffer, const UI::Gx::RenderingContext& context,
               bool alwaysShow) const;

    // The logo's drawn size for a limit of whole pixels: unchanged when it fits, else shrunk by one factor until
    // its longer side is the limit, both sides truncated; 0 x 0 for a limit of 0.
    static void FitLogo(std::uint32_t width, std::uint32_t height, std::uint32_t limit, std::uint32_t& fittedWidth,
                        std::uint32_t& fittedHeight);

private:
    const Model::Base::Project* project;
};

} // namespace UI::Support
