// The sRGB ICC profile that every saved JPEG carries, made here from the published definition of sRGB
// (IEC 61966-2-1) rather than copied from a file:
//  - primaries red (0.64, 0.33), green (0.30, 0.60), blue (0.15, 0.06) and white D65 (0.3127, 0.3290) give the
//    RGB-to-XYZ matrix (Colorimetry::PrimariesToXYZMatrix);
//  - the Bradford transform from that white to the D50 illuminant of the profile connection space is the
//    chromatic adaptation tag, and the adapted matrix columns are the red, green and blue colorants;
//  - the tone curve is a parametric curve of type 3, Y = (aX + b)^g for X >= d and Y = cX below, with the sRGB
//    values g = 2.4, a = 1/1.055, b = 0.055/1.055, c = 1/12.92, d = 0.04045, shared by the three channels;
//  - the chromaticity tag repeats the primaries (colorant type ITU-R BT.709, which sRGB shares).
// The profile is ICC 4.3, display class, RGB data, XYZ connection space, 1,256 bytes with 12 tags: description,
// notice, media white point (D50, as version 4 wants of display profiles), chromatic adaptation, three colorants,
// three tone-curve tags sharing one curve, chromaticity and manufacturer description. Numbers are big-endian,
// s15Fixed16 values rounded to the nearest 1/65536. The profile identifier is left zero (not computed), which the
// format allows.

#include "Core/Imaging/ImageCodecs.h"
#include "Core/Types/Colorimetry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Core::Imaging
{

namespace
{

using Core::Types::Colorimetry;
using Core::Types::XyColor;
using Core::Types::Composite::Matrix3f;
using Core::Types::Composite::Vector3f;

constexpr std::u16string_view Description = u"sRGB IEC61966-2.1 display profile (ICC v4.3, parametric tone curves)";
constexpr std::u16string_view Notice =
    u"No copyright, use freely. Made from the sRGB primaries, the D65 white point and the tone curve of "
    u"IEC 61966-2-1:1999, adapted to the D50 profile connection space with the Bradford transform.";
constexpr std::u16string_view Manufacturer =
    u"International Electrotechnical Commission (IEC), IEC 61966-2-1, sRGB, default RGB colour space";

constexpr std::uint32_t Align4(std::uint32_t size)
{
    return (size + 3) & ~3u;
}
// multiLocalizedUnicodeType with one en-US record.
constexpr std::uint32_t MlucSize(std::u16string_view text)
{
    return 16 + 12 + 2 * std::uint32_t(text.size());
}

constexpr std::uint32_t HeaderSize = 128;
constexpr std::uint32_t TagCount = 12;
constexpr std::uint32_t TagTableSize = 4 + 12 * TagCount;
constexpr std::uint32_t XyzSize = 20;
constexpr std::uint32_t ChadSize = 8 + 9 * 4;
constexpr std::uint32_t ParaSize = 12 + 5 * 4;
constexpr std::uint32_t ChrmSize = 12 + 3 * 8;
constexpr std::uint32_t ProfileSize = HeaderSize + TagTableSize + Align4(MlucSize(Description)) +
                                      Align4(MlucSize(Notice)) + XyzSize + ChadSize + 3 * XyzSize + ParaSize +
                                      ChrmSize + Align4(MlucSize(Manufacturer));
static_assert(ProfileSize == 1256, "the sRGB profile is 1,256 bytes");

constexpr char MarkerName[12] = "ICC_PROFILE";
constexpr std::uint32_t MarkerSize = sizeof(MarkerName) + 2 + ProfileSize;
static_assert(MarkerSize == 1270, "the ICC marker payload is 1,270 bytes");

// The D50 illuminant of the profile connection space, as the format defines it.
constexpr Vector3f D50{0.9642f, 1.0f, 0.8249f};

class ProfileWriter
{
public:
    explicit ProfileWriter(std::uint8_t* block) : block(block) { std::memset(block, 0, ProfileSize); }
    std::uint32_t Position() const { return position; }
    void Seek(std::uint32_t offset) { position = offset; }
    void U16(std::uint16_t value)
    {
        block[position++] = std::uint8_t(value >> 8);
        block[position++] = std::uint8_t(value);
    }
    void U32(std::uint32_t value)
    {
        U16(std::uint16_t(value >> 16));
        U16(std::uint16_t(value));
    }
    void Signature(const char (&text)[5])
    {
        for (int i = 0; i < 4; ++i)
            block[position++] = std::uint8_t(text[i]);
    }
    void S15Fixed16(double value) { U32(std::uint32_t(std::int32_t(std::lround(value * 65536.0)))); }
    void U16Fixed16(double value) { U32(std::uint32_t(std::lround(value * 65536.0))); }
    void Xyz(const Vector3f& xyz)
    {
        Signature("XYZ ");
        U32(0);
        S15Fixed16(xyz.x);
        S15Fixed16(xyz.y);
        S15Fixed16(xyz.z);
    }
    void Mluc(std::u16string_view text)
    {
        Signature("mluc");
        U32(0);
        U32(1);  // records
        U32(12); // record size
        Signature("enUS");
        U32(2 * std::uint32_t(text.size()));
        U32(28); // offset of the text from the start of the element
        for (char16_t unit : text)
            U16(std::uint16_t(unit));
        position = Align4(position);
    }

private:
    std::uint8_t* block;
    std::uint32_t position = 0;
};

struct Tag
{
    const char signature[5];
    std::uint32_t offset;
    std::uint32_t size;
};

void WriteProfile(std::uint8_t* block)
{
    const XyColor red{0.64f, 0.33f}, green{0.30f, 0.60f}, blue{0.15f, 0.06f};
    const XyColor white{0.3127f, 0.3290f};
    const Vector3f whiteXyz{white.x / white.y, 1.0f, (1.0f - white.x - white.y) / white.y};
    Matrix3f rgbToXyz, xyzToRgb;
    Colorimetry::PrimariesToXYZMatrix(red, green, blue, whiteXyz, rgbToXyz, xyzToRgb);
    const Matrix3f adaptation = Colorimetry::BradfordAdaptation(whiteXyz, D50);
    const Matrix3f colorants = adaptation * rgbToXyz;

    ProfileWriter writer(block);
    // Header.
    writer.U32(ProfileSize);
    writer.U32(0);          // preferred colour management module: none
    writer.U32(0x04300000); // version 4.3
    writer.Signature("mntr");
    writer.Signature("RGB ");
    writer.Signature("XYZ ");
    const std::uint16_t created[6] = {2026, 1, 1, 0, 0, 0};
    for (std::uint16_t part : created)
        writer.U16(part);
    writer.Signature("acsp");
    writer.Seek(64);
    writer.U32(0); // perceptual rendering intent
    writer.S15Fixed16(D50.x);
    writer.S15Fixed16(D50.y);
    writer.S15Fixed16(D50.z);

    // Tag data, in the order of the tag table; the three tone-curve tags share one element.
    std::uint32_t offset = HeaderSize + TagTableSize;
    auto next = [&offset](std::uint32_t size) {
        const std::uint32_t at = offset;
        offset += Align4(size);
        return at;
    };
    const std::uint32_t desc = next(MlucSize(Description));
    const std::uint32_t cprt = next(MlucSize(Notice));
    const std::uint32_t wtpt = next(XyzSize);
    const std::uint32_t chad = next(ChadSize);
    const std::uint32_t rXyz = next(XyzSize);
    const std::uint32_t gXyz = next(XyzSize);
    const std::uint32_t bXyz = next(XyzSize);
    const std::uint32_t trc = next(ParaSize);
    const std::uint32_t chrm = next(ChrmSize);
    const std::uint32_t dmnd = next(MlucSize(Manufacturer));
    const Tag tags[TagCount] = {
        {"desc", desc, MlucSize(Description)},
        {"cprt", cprt, MlucSize(Notice)},
        {"wtpt", wtpt, XyzSize},
        {"chad", chad, ChadSize},
        {"rXYZ", rXyz, XyzSize},
        {"gXYZ", gXyz, XyzSize},
        {"bXYZ", bXyz, XyzSize},
        {"rTRC", trc, ParaSize},
        {"gTRC", trc, ParaSize},
        {"bTRC", trc, ParaSize},
        {"chrm", chrm, ChrmSize},
        {"dmnd", dmnd, MlucSize(Manufacturer)},
    };
    writer.Seek(HeaderSize);
    writer.U32(TagCount);
    for (const Tag& tag : tags)
    {
        writer.Signature(tag.signature);
        writer.U32(tag.offset);
        writer.U32(tag.size);
    }

    writer.Seek(desc);
    writer.Mluc(Description);
    writer.Seek(cprt);
    writer.Mluc(Notice);
    writer.Seek(wtpt);
    writer.Xyz(D50);
    writer.Seek(chad);
    writer.Signature("sf32");
    writer.U32(0);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            writer.S15Fixed16(adaptation.At(row, column));
    }
    const std::uint32_t colorantOffsets[3] = {rXyz, gXyz, bXyz};
    for (int column = 0; column < 3; ++column)
    {
        writer.Seek(colorantOffsets[column]);
        writer.Xyz(Vector3f{colorants.At(0, column), colorants.At(1, column), colorants.At(2, column)});
    }
    writer.Seek(trc);
    writer.Signature("para");
    writer.U32(0);
    writer.U16(3); // function type 3: (aX + b)^g above d, cX below
    writer.U16(0);
    writer.S15Fixed16(2.4);
    writer.S15Fixed16(1.0 / 1.055);
    writer.S15Fixed16(0.055 / 1.055);
    writer.S15Fixed16(1.0 / 12.92);
    writer.S15Fixed16(0.04045);
    writer.Seek(chrm);
    writer.Signature("chrm");
    writer.U32(0);
    writer.U16(3);
    writer.U16(1); // ITU-R BT.709 primaries
    for (const XyColor& primary : {red, green, blue})
    {
        writer.U16Fixed16(primary.x);
        writer.U16Fixed16(primary.y);
    }
    writer.Seek(dmnd);
    writer.Mluc(Manufacturer);
}

} // namespace

std::uint8_t* GetSrgbIccProfile(std::uint32_t& size)
{
    size = 0;
    auto* block = static_cast<std::uint8_t*>(std::malloc(ProfileSize));
    if (!block)
        return nullptr;
    WriteProfile(block);
    size = ProfileSize;
    return block;
}

std::uint8_t* GetIccProfileMarker(std::uint32_t& size)
{
    size = 0;
    auto* block = static_cast<std::uint8_t*>(std::malloc(MarkerSize));
    if (!block)
        return nullptr;
    std::memcpy(block, MarkerName, sizeof(MarkerName));
    block[sizeof(MarkerName)] = 1;     // sequence number
    block[sizeof(MarkerName) + 1] = 1; // number of markers
    WriteProfile(block + sizeof(MarkerName) + 2);
    size = MarkerSize;
    return block;
}

} // namespace Core::Imaging
