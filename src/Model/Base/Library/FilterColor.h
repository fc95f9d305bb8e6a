#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// The colour of a colour filter or of a fixture's colour-mixing flag: CIE 1931 chromaticity x, y and luminance
// factor Y (the transmission, 1 for a clear filter), valid under the white of a colour temperature
// (ReferenceTemperature, kelvin).
//
// A colour without luminance (Y = 0) or with y = 0 has no chromaticity to speak of: its XYZ is black, and so are
// its display and lamp colours, so that no division by zero reaches the renderer or the mechanics.
//
// Stored forms: as a block-tree object the node's data is exactly 16 bytes, x, y, Y and ReferenceTemperature as
// little-endian floats; in a stream the same four floats.
class FilterColor : public Core::Types::XyyColor, public Core::IO::BlockTree::Streamable
{
public:
    using Vector3f = Core::Types::Composite::Vector3f;

    // The D65 white point (XYZ 0.95047, 1, 1.08883) as chromaticity, and the temperature filters are measured
    // under by default.
    static constexpr float DefaultX = 0.95047f / (0.95047f + 1.0f + 1.08883f);
    static constexpr float DefaultY = 1.0f / (0.95047f + 1.0f + 1.08883f);
    static constexpr float DefaultTemperature = 6504.0f;

    // The D65 white of a clear filter.
    FilterColor() : Core::Types::XyyColor{DefaultX, DefaultY, 1.0f} {}
    FilterColor(float x, float y, float Y, float referenceTemperature)
        : Core::Types::XyyColor{x, y, Y}, ReferenceTemperature(referenceTemperature)
    {
    }
    FilterColor(const FilterColor&) = default;
    FilterColor& operator=(const FilterColor&) = default;
    virtual ~FilterColor() = default;

    float ReferenceTemperature = DefaultTemperature;

    // The colour of gamma-encoded sRGB components in 0-1: linearised, through the sRGB matrix to XYZ, then to
    // chromaticity with the luminance kept. Black keeps the default white's chromaticity with Y = 0.
    static FilterColor FromSRGB(float red, float green, float blue, float referenceTemperature);
    // FromSRGB of 8-bit components (each divided by 255), the colour form of old data.
    static FilterColor FromSRGBBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                     float referenceTemperature);
    // The colour's XYZ as gamma-encoded sRGB without chromatic adaptation, packed as red in bits 0-7, green in
    // 8-15, blue in 16-23 and 0xFF in 24-31 (the colour form of old streams).
    std::uint32_t ToPackedSRGB() const;

    // X = x Y / y, Y, Z = (1 - x - y) Y / y; black when Y or y is 0 or the result is not finite.
    Vector3f ToXYZ() const;
    // XYZ at Y = 1 of the Planckian white of a temperature (clamped to 1667-25000 K).
    static Vector3f WhiteOf(float kelvin);

    // The colour as the user interface shows it: adapted (Bradford) from the white of ReferenceTemperature to
    // D65, to gamma-encoded sRGB clamped to 0-1, each component rounded to a byte; alpha 255.
    Core::Types::Color ToDisplayColor() const;
    // The linear lamp colour under a lamp of the given temperature: adapted (Bradford) from the white of
    // ReferenceTemperature to the lamp's white, to ACES AP1, negatives set to 0, then the renderer's mix of the
    // three components. The mix rows do not sum to 1 (0.99266746, 1.04088987, 0.96644269) and are applied as
    // they stand: the mix changes the balance of the three components as well as blending them. A result that
    // is not finite (a luminance near the float range) is black.
    Core::Types::AcesCgColor ToAcesColor(float lampKelvin) const;
    // The same under a white given as XYZ (the colour-mixing flags of a lighting fixture have one of their own).
    Core::Types::AcesCgColor ToAcesColorUnder(const Vector3f& whiteXyz) const;

    // The 16-byte node form; Load fails (false) for any other size and leaves the colour as it was.
    bool Save(Core::IO::StreamingContext& context, Core::IO::BlockTree* node) override;
    bool Load(Core::IO::StreamingContext& context, Core::IO::BlockTree* node) override;
    void WriteStream(Core::IO::StreamWriter& writer) const;
    void ReadStream(Core::IO::StreamReader& reader);
};

} // namespace Model::Base
