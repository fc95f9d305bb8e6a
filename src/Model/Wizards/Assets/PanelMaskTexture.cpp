#include "Model/Wizards/Assets/PanelMaskTexture.h"

#include "Model/Wizards/Assets/BodyHash.h"


#include <algorithm>
#include <cmath>
#include <new>

namespace Model::Wizards
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::Uuid;

namespace
{

// The pixel mask: the lit rectangle around the cell's middle, or nothing.
void DrawPixel(std::uint32_t* pixels, float fractionX, float fractionY)
{
    constexpr float middle = (PanelMaskTexture::Size - 1) * 0.5f;
    const float r = fractionX * PanelMaskTexture::Size * 0.5f;
    const float u = fractionY * PanelMaskTexture::Size * 0.5f;
    const float x0 = std::floor(middle - r), x1 = std::ceil(middle + r);
    const float y0 = std::floor(middle - u), y1 = std::ceil(middle + u);
    // Written so that a fraction that is no number lights nothing either.
    if (!(x0 >= 0.0f && y0 >= 0.0f && x0 <= x1 && y0 <= y1))
        return;
    const int last = PanelMaskTexture::Size - 1;
    const int left = int(x0), right = std::min(int(x1), last);
    const int top = int(y0), bottom = std::min(int(y1), last);
    for (int y = top; y <= bottom; ++y)
        std::fill(pixels + y * PanelMaskTexture::Size + left, pixels + y * PanelMaskTexture::Size + right + 1,
                  PanelMaskTexture::Lit);
}

// Whether a column (or row) lies in the gap band of a gap of s texels.
bool InBand(int position, float s)
{
    if (s <= 0.0f)
        return true;
    const float p = float(position);
    return s > 0.0f && (p < s / 2 || p > PanelMaskTexture::Size - s / 2);
}

// The gap mask: dark where a column band and a row band cross.
void DrawGaps(std::uint32_t* pixels, float fractionX, float fractionY)
{
    const float s = fractionX * PanelMaskTexture::Size;
    const float t = fractionY * PanelMaskTexture::Size;
    for (int y = 0; y < PanelMaskTexture::Size; ++y)
    {
        const bool row = InBand(y, t);
        for (int x = 0; x < PanelMaskTexture::Size; ++x)
            pixels[y * PanelMaskTexture::Size + x] = row && InBand(x, s) ? 0u : PanelMaskTexture::Lit;
    }
}

} // namespace

const Uuid& PanelMaskTexture::IdentityNamespace()
{
    static const Uuid space = Uuid::FromText(u"671AC8E5-0EE6-49E2-B153-F6631FD01A4F", 36);
    return space;
}

std::uint32_t PanelMaskTexture::IdentityHash(std::int32_t kind, float fractionX, float fractionY)
{
    // The chain of the body keys, from the same seed: kind, both fractions by their bits, the size.
    return std::uint32_t(BodyHash(kind).Add(fractionX).Add(fractionY).Add(std::int32_t(Size)).Get());
}

Ref<Image> PanelMaskTexture::CreateImage(std::int32_t kind, float fractionX, float fractionY)
{
    const Uuid identity = Uuid::FromName(IdentityNamespace(), IdentityHash(kind, fractionX, fractionY));
    Ref<Image> image(Image::Create(identity, Size, Size, false));
    if (!image)
        return nullptr;
    if (kind == PixelMask)
        DrawPixel(image->GetPixels(), fractionX, fractionY);
    else if (kind == GapMask)
        DrawGaps(image->GetPixels(), fractionX, fractionY);
    return image;
}

Ref<Image> PanelMaskTextureCache::Get(std::int32_t kind, float fractionX, float fractionY)
{
    for (PanelMaskTexture* entry : entries)
        if (entry->Matches(kind, fractionX, fractionY))
            return entry->GetImage();
    Ref<Image> image = PanelMaskTexture::CreateImage(kind, fractionX, fractionY);
    if (!image)
        return nullptr;
    Ref<PanelMaskTexture> entry(new (std::nothrow) PanelMaskTexture(kind, fractionX, fractionY, image));
    if (entry)
        entries.Append(entry);
    return image;
}

} // namespace Model::Wizards
