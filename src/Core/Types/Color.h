#pragma once
// Byte colours and the small float colour records of the colour science.
#include <cstdint>

namespace Core::Types
{

// Four bytes in memory order blue, green, red, alpha; as one 32-bit value 0xAARRGGBB.
struct Color
{
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t alpha = 0;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red_, std::uint8_t green_, std::uint8_t blue_, std::uint8_t alpha_ = 255)
        : blue(blue_), green(green_), red(red_), alpha(alpha_)
    {
    }

    static constexpr Color FromArgb(std::uint32_t argb)
    {
        return Color(std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24));
    }
    constexpr std::uint32_t ToArgb() const
    {
        return std::uint32_t(alpha) << 24 | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;

    static const Color White; // opaque
    static const Color Black; // opaque

    // Red, green and blue multiplied by the factor, clamped to 0-255 and rounded; alpha kept. A factor that is
    // not a number gives 0.
    static Color Scale(const Color& colour, float factor);
    // Red, green and blue become a × b ÷ 255, rounded; alpha taken from a.
    static Color Modulate(const Color& a, const Color& b);

    // Hue in degrees, saturation and lightness in 0-1, to red, green and blue in 0-1 by the standard HSL formulas.
    static void HSLToRGB(float hue, float saturation, float lightness, float& red, float& green, float& blue);
    // Hue in degrees, saturation and value in 0-1, to red, green and blue by the six-sector HSV formula.
    static void HSVToRGB(float hue, float saturation, float value, float& red, float& green, float& blue);
};

static_assert(sizeof(Color) == 4, "a colour is four bytes");

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

// Chromaticity coordinates.
struct XyColor
{
    float x = 0.0f;
    float y = 0.0f;
    friend constexpr bool operator==(const XyColor&, const XyColor&) = default;
};

// Chromaticity and luminance.
struct XyyColor
{
    float x = 0.0f;
    float y = 0.0f;
    float Y = 0.0f;
    friend constexpr bool operator==(const XyyColor&, const XyyColor&) = default;
};

// Linear red, green and blue in the ACEScg (AP1) primaries.
struct AcesCgColor
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    friend constexpr bool operator==(const AcesCgColor&, const AcesCgColor&) = default;
};

} // namespace Core::Types
