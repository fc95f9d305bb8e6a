/*
 * Converts a colour kept as three whole numbers, whose meaning depends on Model, into linear
 * ACEScg or 8-bit sRGB, and reads and writes its versioned stream form. sRGB and Lab components
 * are both stored in thousandths, and Lab goes through XYZ on its way to either result. Old
 * versions hold four packed bytes, so writing one of them passes through ToRgba8 and reading it
 * through FromRgb8.
 */
#include "Model/Base/Library/MaterialColor.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Colorimetry.h"

#include <algorithm>

namespace Model::Base
{

using Core::Types::Colorimetry;
using Core::Types::Composite::Vector3f;

namespace
{

// A Lab component of 53240 stands for 53.24.
constexpr float ThousandthsPerStep = 1000.0f;
// The largest channel value, 255, in thousandths; 200 is stored as 200000 and becomes about 0.784.
constexpr float FullScale = 255000.0f;

// A channel value of 0-255 scaled by 255 (plus the half for rounding), limited to the byte before it is cut to a
// whole number.
std::uint8_t ToByte(float scaled)
{
    // The order matters: converting a float outside the range of the byte is undefined in C++.
    // White arrives as 255.5 and becomes 255.
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

bool IsLab(std::int32_t model)
{
    return model == MaterialColor::Lab || model == MaterialColor::LabAlternative;
}

Vector3f LabToXYZ(const std::int32_t (&components)[3])
{
    return Colorimetry::LabToXYZ(Vector3f(static_cast<float>(components[0]) / ThousandthsPerStep,
                                          static_cast<float>(components[1]) / ThousandthsPerStep,
                                          static_cast<float>(components[2]) / ThousandthsPerStep));
}

} // namespace

MaterialColor MaterialColor::FromRgb8(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Model and Name keep their defaults; just the components are set.
    MaterialColor colour;
    colour.Components[0] = red * 1000;
    colour.Components[1] = green * 1000;
    colour.Components[2] = blue * 1000;
    return colour;
}

Core::Types::AcesCgColor MaterialColor::ToLinearAcesCg() const
{
    // Nothing is clamped on this path, unlike in ToRgba8.
    if (Model == SRgb)
    {
        const Vector3f srgb(static_cast<float>(Components[0]) / FullScale,
                            static_cast<float>(Components[1]) / FullScale,
                            static_cast<float>(Components[2]) / FullScale);
        return Colorimetry::XYZToAcesCg(Colorimetry::SRGBToXYZ(srgb));
    }
    if (IsLab(Model))
        return Colorimetry::XYZToAcesCg(LabToXYZ(Components));
    return Core::Types::AcesCgColor{};
}

Core::Types::Color MaterialColor::ToRgba8() const
{
    if (Model == SRgb)
    {
        std::uint8_t channels[3];
        for (int i = 0; i < 3; ++i)
            channels[i] = ToByte(static_cast<float>(Components[i]) / FullScale * 255.0f + 0.5f);
        return Core::Types::Color(channels[0], channels[1], channels[2], 255);
    }
    if (IsLab(Model))
    {
        const Vector3f srgb = Colorimetry::XYZToSRGB(LabToXYZ(Components));
        // Lab can describe colours outside sRGB, so a channel may leave 0 to 1 here; 1.1 gives 281
        // and is limited to 255.
        return Core::Types::Color(ToByte(srgb.x * 255.0f + 0.5f), ToByte(srgb.y * 255.0f + 0.5f),
                                  ToByte(srgb.z * 255.0f + 0.5f), 255);
    }
    // An unknown model gives opaque black instead of an error.
    return Core::Types::Color(0, 0, 0, 255);
}

MaterialColor MaterialColor::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader)
{
    const std::uint32_t version = context.GetFileVersion();
    MaterialColor colour;
    if (version <= VersionPackedUpTo)
    {
        std::uint8_t bytes[4] = {};
        // The fourth byte is read to keep the position in the stream, then dropped.
        reader.ReadExactly(bytes, 4);
        if (reader.HasFailed())
            return MaterialColor();
        return FromRgb8(bytes[0], bytes[1], bytes[2]);
    }
    colour.Model = reader.ReadInt32();
    if (version >= VersionName)
    {
        const Core::Types::String name = reader.ReadString();
        colour.Name = name.IsNotNull() ? name : Core::Types::String(u"");
    }
    for (std::int32_t& component : colour.Components)
        component = reader.ReadInt32();
    // A partly read colour is never returned. The failure stays in the reader, and the caller has
    // to check it there.
    return reader.HasFailed() ? MaterialColor() : colour;
}

void MaterialColor::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    if (version <= VersionPackedUpTo)
    {
        // The model, the name and the fractions are lost here: a component of 200400 is written as
        // 200 and comes back as 200000.
        const Core::Types::Color colour = ToRgba8();
        const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
        writer.Write(bytes, 4);
    }
    else
    {
        writer.WriteInt32(Model);
        if (version >= VersionName)
            writer.WriteString(Name);
        for (std::int32_t component : Components)
            writer.WriteInt32(component);
    }
    if (writer.HasFailed())
        context.SetFailed();
}

bool operator==(const MaterialColor& a, const MaterialColor& b)
{
    // Compares what is stored, not how it looks: an sRGB and a Lab colour of the same appearance
    // are unequal, as are two that differ in name alone.
    return a.Model == b.Model && a.Name == b.Name && std::equal(a.Components, a.Components + 3, b.Components);
}

} // namespace Model::Base
