#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/RefList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Library/IesData.h"

#include <cstdint>
#include <memory>

namespace Model::Base
{

// A 128 × 128 picture of the relative intensity across a beam's cross-section, out to a given angle from the
// beam axis; the renderer draws beams with these images and uploads each one once, looked up by its key. An
// image is made synthetically for a light source's aperture type, from built-in radial profiles or footprints,
// or from a measured photometric table. Its key is a name-based identifier of what it was made from.
//
// Pixels are row-major with row 0 at the top (column i of row j is byte j × 128 + i) and hold the square root
// of the relative intensity c in [0, 1]: the integer part of 255 × √c, so 0.25 is stored as 127. An intensity
// above 1 (only the unclamped falloff gives one, in the corners) is stored, and counted in the mean, as 1. An
// image never changes once made, so any thread reads it through a counted reference without a lock.
class PhotometricDataImage : public Core::ReferenceCounted
{
public:
    static constexpr std::uint32_t ImageSize = 128;
    static constexpr std::uint32_t PixelCount = ImageSize * ImageSize;
    // Entries of a radial profile: radii 0, 1/79, ... 1.
    static constexpr std::uint32_t ProfileLength = 80;
    // Side of a footprint: 40 × 40 values.
    static constexpr std::uint32_t FootprintSide = 40;

    // Falloff kinds of the images of a table: none, a soft edge over the outer 2 % or 30 % of the image angle,
    // and a squared fall from the field angle to the image angle. The last is not clamped: beyond the image angle
    // (in the corners) it rises again.
    enum IesImageKind : std::int32_t
    {
        NoFalloff = 0,
        SoftEdge = 1,
        WideSoftEdge = 2,
        FieldFalloff = 3,
    };

    ~PhotometricDataImage() override;

    // The synthetic image of an aperture type (0 to 12; any other type is black). The aspect (horizontal to
    // vertical axis ratio) shapes types 4, 7 and 8 only; outer gives the outer form of the profile types, whose
    // profile is squeezed inside a radius R0 and followed by a tail that falls to 0 at the edge. Null when the
    // pixels cannot be allocated.
    static Core::Types::Ref<PhotometricDataImage> CreateForAperture(std::int32_t apertureType, float aspect,
                                                                    bool outer);
    // The image of a table for field angle a and image angle b (full angles in degrees): the image's edge is the
    // cone of full angle b; intensities are relative to the table's peak. A table with 0 to 90 horizontal angles
    // is folded into one quadrant, 0 to 180 into one half, a single plane 0 is the same all round. Kinds as
    // above (other kinds add no falloff). A table without a positive sample gives a black image with a mean of 0.
    static Core::Types::Ref<PhotometricDataImage> CreateForIesData(const IesData& table, float a, float b,
                                                                   std::int32_t kind);

    // SuperFastHash chains from 0x5E81C8ED over the little-endian values (synthetic: type, 128, the aspect's 4
    // bytes, the outer flag as 1 byte; table: its hash, a, b, 128, kind), the final state made a version 5
    // identifier in the namespace of the kind of image.
    static Core::Types::Uuid MakeApertureKey(std::int32_t apertureType, float aspect, bool outer);
    static Core::Types::Uuid MakeIesKey(const IesData& table, float a, float b, std::int32_t kind);

    // The built-in radial profile of an aperture type (ProfileLength values), null for types drawn without one.
    static const float* GetApertureProfile(std::int32_t apertureType);
    // The built-in 40 × 40 footprint (row 0 at the top) of aperture types 5 and 6, null for the others.
    static const float* GetApertureFootprint(std::int32_t apertureType);

    // How much wider than the declared field angle the built-in image of an aperture type draws its field (1 for
    // the types without a factor).
    static float GetApertureFieldFactor(std::int32_t apertureType);
    // The edge levels and outer angle of a built-in beam of an aperture type and full angle (degrees); the outer
    // angle factors are the reciprocals of the outer images' inner radii, so the two images agree in scale.
    struct OuterParameters
    {
        float EdgeLevel = 0.0f;
        float OuterAngle = 0.0f;
        float OuterEdgeLevel = 0.0f;
    };
    static OuterParameters GetApertureOuterParameters(std::int32_t apertureType, float angle);

    // Linear interpolation of an 80-entry profile at x in [0, 1] (values outside are taken at the nearer end).
    static float InterpolateProfile(const float* profile, float x);

    const Core::Types::Uuid& GetKey() const { return key; }
    std::uint32_t GetSize() const { return ImageSize; }
    const std::uint8_t* GetPixels() const { return pixels.get(); }
    std::uint8_t GetPixel(std::uint32_t column, std::uint32_t row) const { return pixels[row * ImageSize + column]; }
    // Mean of the linear relative intensity over all pixels (sum × 2⁻¹⁴).
    float GetMeanIntensity() const { return meanIntensity; }

private:
    PhotometricDataImage(const Core::Types::Uuid& key, std::unique_ptr<std::uint8_t[]> pixels);

    // A new image with the key and an uninitialised pixel buffer; null when memory runs out.
    static Core::Types::Ref<PhotometricDataImage> Allocate(const Core::Types::Uuid& key);
    // Stores the relative intensity c of a pixel and adds it to the sum; c is limited to [0, 1] (NaN as 0).
    void Put(std::uint32_t index, double c, double& sum);

    Core::Types::Uuid key;
    std::unique_ptr<std::uint8_t[]> pixels;
    float meanIntensity = 0.0f;
};

// The photometric images made for one project, so that equal requests from any fixture or light source share
// one image. Made by the project when it is created and held through a counted reference for the project's
// life; it only grows, and its images go with it.
//
// Only the mechanical processing thread asks the cache for images (while a fixture rebuilds its field
// profiles), so the cache takes no lock; images are immutable once made, so the renderer reads them on its own
// thread through counted references.
class PhotometricDataImageCache : public Core::ReferenceCounted
{
public:
    PhotometricDataImageCache();
    ~PhotometricDataImageCache() override;

    // The image of the request: the first image in the cache with the request's key, else a new one, which is
    // appended. Null when the image cannot be made (nothing is added then).
    Core::Types::Ref<PhotometricDataImage> GetApertureImage(std::int32_t apertureType, float aspect, bool outer);
    Core::Types::Ref<PhotometricDataImage> GetIesImage(const IesData* table, float a, float b, std::int32_t kind);

    std::uint32_t GetCount() const { return images.Count(); }

private:
    Core::Types::Ref<PhotometricDataImage> Find(const Core::Types::Uuid& key) const;
    Core::Types::Ref<PhotometricDataImage> Keep(Core::Types::Ref<PhotometricDataImage> image);

    Core::Types::Collections::RefList<PhotometricDataImage> images;
};

} // namespace Model::Base
