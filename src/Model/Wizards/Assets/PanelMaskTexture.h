#pragma once

#include "Core/Imaging/Image.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/RefList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"

#include <cstdint>
#include <utility>

namespace Model::Wizards
{

// One mask image of a pixel cell of an LED panel's face, kept by the project's cache under its kind and its two
// fractions. The image is 128 x 128 pixels, each either 0 (dark and transparent) or 0xFFFFFFFF (lit and opaque);
// columns run along the panel's width, rows along its height.
//
// Kind 0, the pixel mask: the lit rectangle of a pixel of the given fractions of the cell, centred on the cell's
// middle (63.5): columns floor(63.5 - r) to ceil(63.5 + r) with r = fraction x 64, rows the same with fraction
// y. Nothing is lit when the rectangle would pass the cell's edge (a fraction above 0.9921875) or when it has no
// columns or rows (a negative fraction, one that is no number).
//
// Kind 1, the gap mask: dark where a column band and a row band cross. With s = fraction x 128 a column is in
// its band when s <= 0, or when it lies within s / 2 of either edge (x < s / 2 or x > 128 - s / 2); rows alike
// with fraction y. So with only the width gap set the cell has dark bands at its left and right edges, with only
// the height gap at its top and bottom. Any other kind is all dark.
//
// The identity of an image is the version-5 identifier, in its own namespace, of the body-hash chain over kind,
// both fractions and the size: equal requests give equal identities in every project and every run.
class PanelMaskTexture : public Core::ReferenceCounted
{
public:
    static constexpr std::int32_t PixelMask = 0;
    static constexpr std::int32_t GapMask = 1;
    static constexpr std::int32_t Size = 128;
    static constexpr std::uint32_t Lit = 0xFFFFFFFFu;

    PanelMaskTexture(std::int32_t kind, float fractionX, float fractionY, Core::Types::Ref<Core::Imaging::Image> image)
        : kind(kind), fractionX(fractionX), fractionY(fractionY), image(std::move(image))
    {
    }

    // The namespace of the mask identities.
    static const Core::Types::Uuid& IdentityNamespace();
    // The hash whose 4 bytes (least significant first) name the identity.
    static std::uint32_t IdentityHash(std::int32_t kind, float fractionX, float fractionY);
    // A new mask image; null when no image can be made.
    static Core::Types::Ref<Core::Imaging::Image> CreateImage(std::int32_t kind, float fractionX, float fractionY);

    // The kind and both fractions equal (as floats: a fraction that is no number matches nothing).
    bool Matches(std::int32_t otherKind, float otherX, float otherY) const
    {
        return kind == otherKind && fractionX == otherX && fractionY == otherY && size == Size;
    }

    std::int32_t GetKind() const { return kind; }
    float GetFractionX() const { return fractionX; }
    float GetFractionY() const { return fractionY; }
    const Core::Types::Ref<Core::Imaging::Image>& GetImage() const { return image; }

private:
    const std::int32_t kind;
    const float fractionX;
    const float fractionY;
    const std::int32_t size = Size;
    const Core::Types::Ref<Core::Imaging::Image> image;
};

// The masks a project has made, each once: panels of equal proportions share one image. Made empty with the
// project and destroyed with it; entries are never removed before that. It has no lock: only panel builds use it,
// on the thread that changes the project.
class PanelMaskTextureCache : public Core::ReferenceCounted
{
public:
    PanelMaskTextureCache() = default;
    ~PanelMaskTextureCache() override = default;
    PanelMaskTextureCache(const PanelMaskTextureCache&) = delete;
    PanelMaskTextureCache& operator=(const PanelMaskTextureCache&) = delete;

    // The image of the first entry that matches; without one a new image joins the cache as its last entry.
    // Null (nothing added) when no image can be made.
    Core::Types::Ref<Core::Imaging::Image> Get(std::int32_t kind, float fractionX, float fractionY);

    std::uint32_t GetCount() const { return entries.Count(); }
    const Core::Types::Collections::RefList<PanelMaskTexture>& GetEntries() const { return entries; }

private:
    Core::Types::Collections::RefList<PanelMaskTexture> entries;
};

} // namespace Model::Wizards
