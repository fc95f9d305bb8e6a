#include "UI/Support/ViewOverlayPainter.h"

#include "Core/Imaging/Image.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Project/Project.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UI::Support
{

using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;

void ViewOverlayPainter::FitLogo(std::uint32_t width, std::uint32_t height, std::uint32_t limit,
                                 std::uint32_t& fittedWidth, std::uint32_t& fittedHeight)
{
    fittedWidth = width;
    fittedHeight = height;
    if (limit == 0)
    {
        fittedWidth = fittedHeight = 0;
        return;
    }
    if (width <= limit && height <= limit)
        return;
    // The factor is limit / longer side; in whole numbers the longer side comes out as the limit exactly, where a
    // product with a rounded factor could truncate one pixel short.
    const std::uint64_t longer = std::max(width, height);
    fittedWidth = static_cast<std::uint32_t>(std::uint64_t(width) * limit / longer);
    fittedHeight = static_cast<std::uint32_t>(std::uint64_t(height) * limit / longer);
}

void ViewOverlayPainter::Paint(UI::Gx::RenderResources& resources, PrimitiveBuffer& buffer,
                               const UI::Gx::RenderingContext& context, bool alwaysShow) const
{
    if (!project)
        return;
    if (!(context.projectInformation || alwaysShow) || context.modelSpace != UI::Gx::ModelSpaceLive ||
        !context.solidFaces)
        return;
    const std::int32_t viewWidth = context.unscaledViewport[2];
    const std::int32_t viewHeight = context.unscaledViewport[3];
    const float s = context.overlayScale;
    if (viewWidth <= 0 || viewHeight <= 0 || !std::isfinite(s) || s <= 0.0f)
        return;
    const float w = float(viewWidth);
    const float h = float(viewHeight);

    // View pixels, y down, to clip space; no depth, white, nothing else.
    PrimitiveBuffer::State plain;
    plain.ViewTransform = Matrix4f();
    plain.ViewTransform(0, 0) = 2.0f / w;
    plain.ViewTransform(0, 3) = -1.0f;
    plain.ViewTransform(1, 1) = -2.0f / h;
    plain.ViewTransform(1, 3) = 1.0f;
    plain.DepthWrite = 0;
    plain.DepthTest = 0;
    plain.Color = Core::Types::Color::White;

    float x = LeftMargin * s;
    const Core::Types::Ref<Model::Base::ImageStoredImage>& stored = project->DrawingLogo.Get();
    if (Core::Imaging::Image* logo = stored ? stored->GetImage().Get() : nullptr)
    {
        const std::uint32_t limit = static_cast<std::uint32_t>(std::max(0.0f, LogoLimit * s));
        std::uint32_t fittedWidth = 0, fittedHeight = 0;
        FitLogo(logo->GetWidth(), logo->GetHeight(), limit, fittedWidth, fittedHeight);
        const float lw = float(fittedWidth);
        const float lh = float(fittedHeight);
        // Where the logo's centre would be standing on the bottom margin, and the centre of the two lines of text:
        // the logo rises to the text's centre when it is the shorter one.
        const float standing = h - BottomMargin * s - lh / 2.0f;
        const float textCentre = h - BottomMargin * s - (SubtitleSize + LineGap + TitleSize) * s / 2.0f;
        const float y = h - BottomMargin * s - lh - (standing - std::min(standing, textCentre));
        PrimitiveBuffer::State picture = plain;
        picture.Texture = logo;
        picture.BlendMode = 1;
        buffer.AddRectangle(picture, x, y, lw, lh);
        x += lw + LogoGap * s;
    }

    PrimitiveFont* font = resources.labelFont.Get();
    const String& name = project->ProjectName.Get();
    const String& date = project->ProjectDate.Get();
    const String& location = project->ProjectLocation.Get();
    if (!font || (name.IsEmpty() && date.IsEmpty() && location.IsEmpty()))
        return;
    // A limit of -1 would mean none to the font: a view too narrow for any text gets 0.
    const float limit = std::max(0.0f, w - x - RightReserve * s);
    const float pixelHeight = float(font->GetPixelHeight());

    const float titleScale = TitleSize * s / pixelHeight;
    const float titleWidth = font->MeasureText(name, titleScale, limit);
    font->DrawText(buffer, plain, name, Vector2f(x, h - (LineGap + TitleSize + SubtitleSize) * s - BottomMargin * s),
                   titleScale, limit);

    // Joined rather than formatted, so that a date or location with braces in it shows as it was typed.
    String subtitle(u"");
    subtitle += date;
    if (!date.IsEmpty() && !location.IsEmpty())
        subtitle += u" ";
    subtitle += location;
    const float subtitleScale = SubtitleSize * s / pixelHeight;
    const float subtitleWidth = font->MeasureText(subtitle, subtitleScale, limit);
    font->DrawText(buffer, plain, subtitle, Vector2f(x, h - SubtitleSize * s - BottomMargin * s), subtitleScale, limit);

    const float ruleWidth = std::min(limit, 1.35f * std::max(titleWidth, subtitleWidth));
    if (ruleWidth > 0.0f)
        buffer.AddRectangle(plain, x, h - SubtitleSize * s - 3.0f * s - BottomMargin * s - s, ruleWidth,
                            RuleThickness * s);
}

} // namespace UI::Support
