/*
 * Converts filter colours between sRGB, xyY, XYZ and linear ACES, and stores them. XYZ is the hub:
 * input from sRGB passes through it to xyY, and each output starts from ToXYZ, is adapted to
 * another white where needed, and ends as bytes or lamp components. Colours that cannot be divided
 * or that overflow become black on the way. The node form and the stream form share one order of
 * four floats: x, y, Y, reference temperature.
 */
#include "Model/Base/Library/FilterColor.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Types/Colorimetry.h"

#include <cmath>
#include <cstring>

namespace Model::Base
{

using Core::Types::Colorimetry;
using Core::Types::Composite::Matrix3f;
using Core::Types::Composite::Vector3f;

namespace
{

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Bradford from one white to another; none when both are the same white.
Vector3f Adapt(const Vector3f& xyz, const Vector3f& from, const Vector3f& to)
{
    // The exact comparison returns equal whites' input untouched, without the rounding of a matrix
    // product.
    if (from.x == to.x && from.y == to.y && from.z == to.z)
        return xyz;
    return Colorimetry::BradfordAdaptation(from, to) * xyz;
}

std::uint8_t ToByte(float component)
{
    // The clamp of the conversion keeps components in 0-1; a value that is not a number becomes 0.
    const float scaled = component * 255.0f + 0.5f;
    // The negated test also catches a value that is not a number, whose cast to an integer would
    // be undefined. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
    // 255.5, which is held at 255.
    if (!(scaled >= 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

} // namespace

FilterColor FilterColor::FromSRGB(float red, float green, float blue, float referenceTemperature)
{
    const Vector3f xyz = Colorimetry::SRGBToXYZ(Vector3f(red, green, blue));
    const float sum = xyz.x + xyz.y + xyz.z;
    // Black has the sum 0 and no chromaticity to divide out; the negated test sends a sum that is
    // not a number the same way. White has the sum of about 3.0393, giving x = 0.3127 and y =
    // 0.3290.
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return FilterColor(DefaultX, DefaultY, 0.0f, referenceTemperature);
    return FilterColor(xyz.x / sum, xyz.y / sum, xyz.y, referenceTemperature);
}

FilterColor FilterColor::FromSRGBBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                       float referenceTemperature)
{
    return FromSRGB(red / 255.0f, green / 255.0f, blue / 255.0f, referenceTemperature);
}

std::uint32_t FilterColor::ToPackedSRGB() const
{
    // The reference temperature plays no part, so colours that differ only in it pack to the same
    // value.
    const Vector3f srgb = Colorimetry::XYZToSRGB(ToXYZ());
    return std::uint32_t(ToByte(srgb.x)) | std::uint32_t(ToByte(srgb.y)) << 8 | std::uint32_t(ToByte(srgb.z)) << 16 |
           0xFF000000u;
}

Vector3f FilterColor::ToXYZ() const
{
    if (y == 0.0f || Y == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // With x = 0.3127, y = 0.329 and Y = 0.5 this gives about 0.475, 0.5, 0.545. A tiny y can
    // still overflow the quotients, which the next line turns into black.
    const Vector3f xyz(x * Y / y, Y, (1.0f - x - y) * Y / y);
    return Finite(xyz) ? xyz : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f FilterColor::WhiteOf(float kelvin)
{
    const Core::Types::XyyColor white = Colorimetry::ColorTemperatureToChromaticity(kelvin);
    // This is ToXYZ with Y = 1; y stays well above zero on the Planckian curve in the clamped
    // range, so the division needs no test.
    return Vector3f(white.x / white.y, 1.0f, (1.0f - white.x - white.y) / white.y);
}

Core::Types::Color FilterColor::ToDisplayColor() const
{
    // The Planckian white of 6504 K lies slightly off D65, so even a filter with the default
    // temperature goes through the Bradford matrix.
    const Vector3f adapted = Adapt(ToXYZ(), WhiteOf(ReferenceTemperature), Colorimetry::D65);
    const Vector3f srgb = Colorimetry::XYZToSRGB(adapted);
    return Core::Types::Color(ToByte(srgb.x), ToByte(srgb.y), ToByte(srgb.z), 255);
}

Core::Types::AcesCgColor FilterColor::ToAcesColor(float lampKelvin) const
{
    return ToAcesColorUnder(WhiteOf(lampKelvin));
}

Core::Types::AcesCgColor FilterColor::ToAcesColorUnder(const Vector3f& whiteXyz) const
{
    const Vector3f adapted = Adapt(ToXYZ(), WhiteOf(ReferenceTemperature), whiteXyz);
    const Core::Types::AcesCgColor ap1 = Colorimetry::XYZToAcesCg(adapted);
    // Colours outside AP1 have negative components; they are cut before the mix so that they
    // cannot darken the other two.
    const float r = ap1.red > 0.0f ? ap1.red : 0.0f;
    const float g = ap1.green > 0.0f ? ap1.green : 0.0f;
    const float b = ap1.blue > 0.0f ? ap1.blue : 0.0f;
    const Vector3f mixed(0.97088915f * r + 0.010889155f * g + 0.010889155f * b,
                         0.026963284f * r + 0.9869633f * g + 0.026963284f * b,
                         0.002147582f * r + 0.002147582f * g + 0.96214753f * b);
    // A luminance near the float range overflows on the way: black, like a colour without XYZ.
    if (!Finite(mixed))
        return Core::Types::AcesCgColor{0.0f, 0.0f, 0.0f};
    return Core::Types::AcesCgColor{mixed.x, mixed.y, mixed.z};
}

bool FilterColor::Save(Core::IO::StreamingContext&, Core::IO::BlockTree* node)
{
    const float values[4] = {x, y, Y, ReferenceTemperature};
    return node->SetData(values, sizeof values);
}

bool FilterColor::Load(Core::IO::StreamingContext&, Core::IO::BlockTree* node)
{
    float values[4];
    // Tested before the copy, so memcpy stays within the node's data and a refused node changes no
    // member.
    if (node->GetSize() != sizeof values)
        return false;
    std::memcpy(values, node->GetData(), sizeof values);
    x = values[0];
    y = values[1];
    Y = values[2];
    ReferenceTemperature = values[3];
    return true;
}

void FilterColor::WriteStream(Core::IO::StreamWriter& writer) const
{
    writer.WriteFloat(x);
    writer.WriteFloat(y);
    writer.WriteFloat(Y);
    writer.WriteFloat(ReferenceTemperature);
}

void FilterColor::ReadStream(Core::IO::StreamReader& reader)
{
    // Nothing here reports a failed read: the caller has to ask the reader before using the
    // colour.
    x = reader.ReadFloat();
    y = reader.ReadFloat();
    Y = reader.ReadFloat();
    ReferenceTemperature = reader.ReadFloat();
}

} // namespace Model::Base
