/*
 * Renders square 8-bit images of relative light intensity, from built-in aperture tables or from a
 * photometric table, and caches them by key. Both creators derive a key, allocate, compute one
 * intensity for each pixel and pass it to Put, which stores the byte and adds to the sum behind
 * the mean. The cache computes the same key first and builds an image only when its list has none
 * with that key. An input that changes the pixels must therefore also enter the key functions.
 */
#include "Model/Base/Library/PhotometricDataImage.h"

#include "Core/SuperFastHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::Uuid;

namespace
{

#include "Model/Base/Library/PhotometricProfiles.inc"

constexpr std::uint32_t KeySeed = 0x5E81C8ED;
const Uuid ApertureNamespace(0xE508B0A9, 0x18B4, 0x4320, 0x9B, 0xCF, 0xD9, 0xE1, 0x72, 0x5A, 0x04, 0x76);
const Uuid IesNamespace(0xEC74A3CE, 0xDBA0, 0x4FBE, 0x9D, 0x3C, 0x90, 0x4C, 0x85, 0x60, 0x14, 0x32);

constexpr std::uint32_t FootprintSide = PhotometricDataImage::FootprintSide;
// The sampling code indexes the tables by these constants alone, so a size that differs must stop
// the build.
static_assert(sizeof(Footprint5) == FootprintSide * FootprintSide * sizeof(float));
static_assert(sizeof(Profile0) == PhotometricDataImage::ProfileLength * sizeof(float));
// Must stay the reciprocal of ProfileLength - 1, because InterpolateProfile uses both to find a
// sample and its weight.
constexpr float ProfileStep = 0.012658228f; // 1 / 79
constexpr double Pi = 3.14159265358979323846;

// The value limited to [0, 1]; NaN counts as 0.
template <typename T> T Clamp01(T value)
{
    // Comparisons with NaN are false, so the negated test catches it where value <= 0 would let it
    // through.
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

void HashWord(std::uint32_t& state, std::uint32_t value)
{
    // The bytes are laid out lowest first by shifting, so the hash input does not depend on the
    // machine's byte order.
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    Core::SuperFastHash(state, bytes, sizeof(bytes));
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    static_assert(sizeof(bits) == sizeof(value));
    // Copies the exact bits, so 0.0 and -0.0 hash differently although they compare equal.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The radial profile of an aperture type, with the edge of its field form (R1) and the radius and tail of its
// outer form (R0, K1, K2). K1 is the profile's last value, so the tail starts where the profile ends.
struct ProfileForm
{
    const float* profile;
    // Whether the aspect ratio squeezes the pattern along one axis before the radius is taken.
    bool aspect;
    float r1;
    float r0;
    float k1;
    float k2;
};

// Null for types without a radial form here: 0, 1, 5 and 6, which ApertureIntensity handles
// itself, and unknown ones. Types 7 and 8 share their numbers with 9 and 12 and differ only in
// following the aspect ratio.
const ProfileForm* FindProfileForm(std::int32_t type)
{
    static const ProfileForm p2{Profile2, false, 0.941242993f, 0.832549393f, 0.00642500212f, 0.00142500224f};
    static const ProfileForm p3{Profile3, false, 0.75f, 0.565891445f, 0.0202796906f, 0.0152796907f};
    static const ProfileForm p4{Profile4, true, 0.857142866f, 0.4375f, 0.0349263102f, 0.0149263106f};
    static const ProfileForm p7Aspect{Profile7, true, 0.868852377f, 0.717647076f, 0.0241999291f, 0.0191999301f};
    static const ProfileForm p7{Profile7, false, 0.868852377f, 0.717647076f, 0.0241999291f, 0.0191999301f};
    static const ProfileForm p11{Profile11, false, 0.837837815f, 0.902439058f, 0.00894100405f, 0.00394100416f};
    switch (type)
    {
    case 2:
        return &p2;
    case 3:
    case 10:
        return &p3;
    case 4:
        return &p4;
    case 7:
    case 8:
        return &p7Aspect;
    case 9:
    case 12:
        return &p7;
    case 11:
        return &p11;
    default:
        return nullptr;
    }
}

// The footprint sampled bilinearly at (u, v) in [0, 1] over its columns and rows.
float SampleFootprint(const float* footprint, float u, float v)
{
    const float last = static_cast<float>(FootprintSide - 1);
    const float x = std::clamp(last * u, 0.0f, last);
    const float y = std::clamp(last * v, 0.0f, last);
    const auto c0 = static_cast<std::uint32_t>(std::floor(x));
    const auto r0 = static_cast<std::uint32_t>(std::floor(y));
    // On a whole coordinate ceil equals floor, so the last column and row are blended with
    // themselves and nothing beyond the table is read.
    const auto c1 = static_cast<std::uint32_t>(std::ceil(x));
    const auto r1 = static_cast<std::uint32_t>(std::ceil(y));
    const float fx = x - static_cast<float>(c0);
    const float fy = y - static_cast<float>(r0);
    const float top = footprint[r0 * FootprintSide + c0] * (1 - fx) + footprint[r0 * FootprintSide + c1] * fx;
    const float bottom = footprint[r1 * FootprintSide + c0] * (1 - fx) + footprint[r1 * FootprintSide + c1] * fx;
    return top * (1 - fy) + bottom * fy;
}

// The relative intensity of the synthetic image of type at (u, v), both in [0, 1] from the top left.
float ApertureIntensity(std::int32_t type, float aspect, bool outer, float u, float v)
{
    if (type == 1)
        return 1.0f;
    if (type == 5 || type == 6)
    {
        const float c = SampleFootprint(type == 5 ? Footprint5 : Footprint6, u, v);
        // The window is flat in the middle and falls linearly to 0 at the border: vertically from
        // 0.6 of the half height, horizontally from 0.9 of the half width. A vertical distance of
        // 0.8 gives a factor of 0.5.
        return c * Clamp01(1 - (std::fabs(2 * v - 1) - 0.6f) / 0.4f) *
               Clamp01(1 - (std::fabs(2 * u - 1) - 0.9f) / 0.1f);
    }
    const ProfileForm* form = FindProfileForm(type);
    // Unknown types give a black image. Past this point form is null only for type 0, which
    // returns before form is used.
    if (type != 0 && !form)
        return 0.0f;
    if (form && form->aspect)
    {
        // Only one axis is scaled, and always so that the pattern shrinks inside the image. At
        // aspect 0.5, u = 0.75 becomes 1, so the rim is reached at half the width; at aspect 2 the
        // same happens to v.
        if (aspect < 1)
            u = (u - 0.5f) / aspect + 0.5f;
        else if (aspect > 1)
            v = (v - 0.5f) * aspect + 0.5f;
    }
    // The radius is 0 in the centre and 1 at the middle of each edge. The corners, at about 1.41,
    // are limited to 1, where the formulas below all give 0.
    const float r = Clamp01(2 * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)));
    if (type == 0)
        return PhotometricDataImage::InterpolateProfile(Profile0, r) * Clamp01(1 - (r - 0.98f) / 0.01999998f);
    // The field form keeps the profile's scale and fades it linearly from R1 to the rim: for type
    // 3, r = 0.875 lies halfway between 0.75 and 1 and is halved.
    if (!outer)
        return PhotometricDataImage::InterpolateProfile(form->profile, r) *
               Clamp01(1 - (r - form->r1) / (1 - form->r1));
    // The outer form squeezes the whole profile into the radius R0 and leaves the rest to the
    // tail.
    if (r <= form->r0)
        return PhotometricDataImage::InterpolateProfile(form->profile, r / form->r0);
    // w runs from 0 at R0 to 1 at the rim, so the tail starts at K1 and ends at 0. For type 4, r =
    // 0.71875 gives w = 0.5 and 0.25 * (0.0349 - 0.0075), about 0.0069.
    const float w = (r - form->r0) / (1 - form->r0);
    return (1 - w) * (1 - w) * (form->k1 - w * form->k2);
}

} // namespace

PhotometricDataImage::PhotometricDataImage(const Uuid& key, std::unique_ptr<std::uint8_t[]> pixels)
    : key(key), pixels(std::move(pixels))
{
}

PhotometricDataImage::~PhotometricDataImage() = default;

Ref<PhotometricDataImage> PhotometricDataImage::Allocate(const Uuid& key)
{
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[PixelCount]);
    if (!pixels)
        return nullptr;
    // If this allocation fails the constructor does not run, so the local still owns the pixels
    // and frees them on return.
    return Ref<PhotometricDataImage>(new (std::nothrow) PhotometricDataImage(key, std::move(pixels)));
}

void PhotometricDataImage::Put(std::uint32_t index, double c, double& sum)
{
    // Only a falloff that rises again beyond the image angle goes above 1; a byte holds no more than 255.
    c = Clamp01(c);
    // The byte holds the square root, which leaves more steps for dim values, while the sum takes
    // the linear value. An intensity of 0.25 is stored as 127 (127.5 cut off) and adds 0.25; a
    // reader has to square the byte's fraction to get the intensity back.
    pixels[index] = static_cast<std::uint8_t>(255 * std::sqrt(c));
    sum += c;
}

const float* PhotometricDataImage::GetApertureProfile(std::int32_t apertureType)
{
    if (apertureType == 0)
        return Profile0;
    const ProfileForm* form = FindProfileForm(apertureType);
    return form ? form->profile : nullptr;
}

const float* PhotometricDataImage::GetApertureFootprint(std::int32_t apertureType)
{
    if (apertureType == 5)
        return Footprint5;
    return apertureType == 6 ? Footprint6 : nullptr;
}

float PhotometricDataImage::InterpolateProfile(const float* profile, float x)
{
    const float last = static_cast<float>(ProfileLength - 1);
    x = Clamp01(x);
    const auto k = std::min(static_cast<std::uint32_t>(last * x), ProfileLength - 1);
    // Each of the two neighbouring samples is weighted by its closeness to x. With a step of 1 /
    // 79, x = 0.5 falls at 39.5, so samples 39 and 40 count half each.
    const float offset = x - static_cast<float>(k) * ProfileStep;
    float value = (1 - offset / ProfileStep) * profile[k];
    // At x = 1 the last sample stands alone, as there is no following one to read.
    if (k + 1 < ProfileLength)
        value += (1 - (static_cast<float>(k + 1) * ProfileStep - x) / ProfileStep) * profile[k + 1];
    return value;
}

// Aspect and the outer flag enter the key for every type, even where the pixels ignore them: type
// 1 at aspects 1 and 2 has two keys for equal images.
Uuid PhotometricDataImage::MakeApertureKey(std::int32_t apertureType, float aspect, bool outer)
{
    std::uint32_t state = KeySeed;
    HashWord(state, static_cast<std::uint32_t>(apertureType));
    HashWord(state, ImageSize);
    HashWord(state, FloatBits(aspect));
    const std::uint8_t flag = outer ? 1 : 0;
    Core::SuperFastHash(state, &flag, 1);
    return Uuid::FromName(ApertureNamespace, state);
}

Uuid PhotometricDataImage::MakeIesKey(const IesData& table, float a, float b, std::int32_t kind)
{
    std::uint32_t state = KeySeed;
    HashWord(state, table.GetHash());
    HashWord(state, FloatBits(a));
    HashWord(state, FloatBits(b));
    HashWord(state, ImageSize);
    HashWord(state, static_cast<std::uint32_t>(kind));
    // The separate namespace keeps a table image apart from an aperture image whose hash state
    // happens to be the same.
    return Uuid::FromName(IesNamespace, state);
}

Ref<PhotometricDataImage> PhotometricDataImage::CreateForAperture(std::int32_t apertureType, float aspect, bool outer)
{
    Ref<PhotometricDataImage> image = Allocate(MakeApertureKey(apertureType, aspect, outer));
    if (!image)
        return nullptr;
    double sum = 0;
    // Dividing by ImageSize - 1 puts the first and last pixels exactly on the image's edges, at 0
    // and 1.
    const float last = static_cast<float>(ImageSize - 1);
    for (std::uint32_t j = 0; j < ImageSize; ++j)
    {
        for (std::uint32_t i = 0; i < ImageSize; ++i)
        {
            const float c = ApertureIntensity(apertureType, aspect, outer, static_cast<float>(i) / last,
                                              static_cast<float>(j) / last);
            image->Put(j * ImageSize + i, c, sum);
        }
    }
    image->meanIntensity = static_cast<float>(sum / PixelCount);
    return image;
}

Ref<PhotometricDataImage> PhotometricDataImage::CreateForIesData(const IesData& table, float a, float b,
                                                                 std::int32_t kind)
{
    Ref<PhotometricDataImage> image = Allocate(MakeIesKey(table, a, b, kind));
    if (!image)
        return nullptr;
    const double peak = table.GetMaxSample();
    // The image is a flat plane seen from the light, with its edge at b / 2 degrees. For b = 90, T
    // is 1: radius 1 lies at 45 degrees, radius 0.5 at about 26.6, and the corners at about 54.7,
    // beyond b / 2.
    const double T = std::tan(double(b / 2) * Pi / 180);
    const IesData::Floats& horizontal = table.GetHorizontalAngles();
    // The range of horizontal angles tells the table's symmetry: 0 to 90 is one quadrant, 0 to 180
    // one half, and a single angle of 0 is the same all round. Otherwise the sampling uses the
    // full circle.
    const bool fromZero = horizontal.Count() != 0 && horizontal[0] == 0.0f;
    const bool quadrant = fromZero && horizontal[horizontal.Count() - 1] == 90.0f;
    const bool half = fromZero && !quadrant && horizontal[horizontal.Count() - 1] == 180.0f;
    const bool round = fromZero && horizontal.Count() == 1;
    const double halfField = double(a) / 2;
    const double halfImage = double(b) / 2;
    double sum = 0;
    for (std::uint32_t j = 0; j < ImageSize; ++j)
    {
        for (std::uint32_t i = 0; i < ImageSize; ++i)
        {
            // The centre lies between pixels 63 and 64, so columns 0 and 127 map to -1 and 1. Rows
            // are negated to make y point up.
            double x = (double(i) - 63.5) / 63.5;
            double y = (double(j) - 63.5) / -63.5;
            if (quadrant)
            {
                // Mirrors the pixel into the upper left quarter, where the angle computed below
                // stays within the 0 to 90 degrees that the table covers. The half case mirrors x
                // only, which gives 0 to 180.
                y = std::fabs(y);
                x = -std::fabs(x);
            }
            else if (half)
                x = -std::fabs(x);
            const double r = std::sqrt(x * x + y * y);
            double C = 0;
            if (!round)
            {
                // Turns the angle so that 0 is at the top and it grows counterclockwise: left is
                // 90, and right comes out as -90 and is wrapped to 270.
                C = std::atan2(y, x) * 180 / Pi - 90;
                while (C < 0)
                    C += 360;
                while (C > 360)
                    C -= 360;
            }
            const double theta = std::atan(T * r) * 180 / Pi;
            double A = 0;
            // A table without a positive peak gives a black image instead of a division by zero.
            if (peak > 0)
                A = std::min(double(table.Sample(C, theta)), peak) / peak;
            switch (kind)
            {
            case SoftEdge:
                // Fades over the last 2 percent of the half angle: for b = 40 the factor is 1 up
                // to 19.6 degrees, 0.5 at 19.8 and 0 from 20 on.
                A *= Clamp01(1 - (theta - 0.98 * halfImage) / ((double(b) - 0.98 * double(b)) / 2));
                break;
            case WideSoftEdge:
                // The same fade starting at 70 percent: for b = 40 it runs from 14 to 20 degrees.
                A *= Clamp01(1 - (theta - 0.7 * halfImage) / ((double(b) - 0.7 * double(b)) / 2));
                break;
            case FieldFalloff:
                if (theta > halfField)
                {
                    // Falls from 1 at a / 2 to 0 at b / 2, squared. With a = 20 and b = 40, 15
                    // degrees gives 0.5 and a factor of 0.25; in the corners, past 20 degrees,
                    // fall is negative and its square grows again.
                    const double fall = 1 - (theta - halfField) / ((double(b) - double(a)) / 2);
                    A *= fall * fall;
                }
                break;
            default:
                // Other kinds keep the table's relative intensity without an edge.
                break;
            }
            image->Put(j * ImageSize + i, A, sum);
        }
    }
    image->meanIntensity = static_cast<float>(sum / PixelCount);
    return image;
}

PhotometricDataImageCache::PhotometricDataImageCache() = default;

PhotometricDataImageCache::~PhotometricDataImageCache() = default;

Ref<PhotometricDataImage> PhotometricDataImageCache::Find(const Uuid& key) const
{
    for (Core::Types::Collections::RefList<PhotometricDataImage>::Iterator entry(images); !entry.IsEnded();
         entry.Next())
    {
        if (entry.Item()->GetKey() == key)
            return Ref<PhotometricDataImage>(entry.Item());
    }
    return nullptr;
}

Ref<PhotometricDataImage> PhotometricDataImageCache::Keep(Ref<PhotometricDataImage> image)
{
    // A failed creation is not stored, so the next request for the same key tries again.
    if (image)
        images.Append(image);
    return image;
}

Ref<PhotometricDataImage> PhotometricDataImageCache::GetApertureImage(std::int32_t apertureType, float aspect,
                                                                      bool outer)
{
    if (Ref<PhotometricDataImage> found = Find(PhotometricDataImage::MakeApertureKey(apertureType, aspect, outer)))
        return found;
    return Keep(PhotometricDataImage::CreateForAperture(apertureType, aspect, outer));
}

Ref<PhotometricDataImage> PhotometricDataImageCache::GetIesImage(const IesData* table, float a, float b,
                                                                 std::int32_t kind)
{
    if (!table)
        return nullptr;
    // The key comes from the table's hash and not its address, so the cache does not need the
    // table to stay alive.
    if (Ref<PhotometricDataImage> found = Find(PhotometricDataImage::MakeIesKey(*table, a, b, kind)))
        return found;
    return Keep(PhotometricDataImage::CreateForIesData(*table, a, b, kind));
}

} // namespace Model::Base
