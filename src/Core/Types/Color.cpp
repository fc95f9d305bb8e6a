/*
 * Does the colour arithmetic in floats. Scaling and multiplying treat red, green and blue
 * separately, pass each result through ToByte to return to 0-255, and copy alpha unchanged. The
 * HSL and HSV conversions write floats to their reference arguments without clamping them.
 */
#include "Core/Types/Color.h"

#include <cmath>

namespace Core::Types
{

namespace
{
// Clamps to 0-255 and rounds by adding 0.5 and truncating. Not-a-number gives 0, so the conversion to a byte is
// always defined.
std::uint8_t ToByte(float v)
{
    if (!(v > 0.0f))
    {
        return 0;
    }
    if (v >= 255.0f)
    {
        return 255;
    }
    return std::uint8_t(v + 0.5f);
}

// One channel of the HSL curve: it rises from p to q over the first sixth of a turn, stays at q
// until one half and is back at p by two thirds. t is folded by one turn only, so the hue must lie
// in 0-360.
float HueToChannel(float p, float q, float t)
{
    if (t < 0.0f)
    {
        t += 1.0f;
    }
    else if (t > 1.0f)
    {
        t -= 1.0f;
    }
    if (t < 1.0f / 6.0f)
    {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f)
    {
        return q;
    }
    if (t < 2.0f / 3.0f)
    {
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    }
    return p;
}
} // namespace

Color Color::Scale(const Color& colour, float factor)
{
    return Color(ToByte(colour.red * factor), ToByte(colour.green * factor), ToByte(colour.blue * factor),
                 colour.alpha);
}

Color Color::Modulate(const Color& a, const Color& b)
{
    // The product is an int of at most 65025, so it cannot overflow; 128 by 128 gives 16384 / 255
    // = 64.25, stored as 64.
    return Color(ToByte(a.red * b.red / 255.0f), ToByte(a.green * b.green / 255.0f), ToByte(a.blue * b.blue / 255.0f),
                 a.alpha);
}

void Color::HSLToRGB(float hue, float saturation, float lightness, float& red, float& green, float& blue)
{
    const float q =
        lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    const float h = hue / 360.0f;
    red = HueToChannel(p, q, h + 1.0f / 3.0f);
    green = HueToChannel(p, q, h);
    blue = HueToChannel(p, q, h - 1.0f / 3.0f);
}

void Color::HSVToRGB(float hue, float saturation, float value, float& red, float& green, float& blue)
{
    const float c = saturation * value;
    const float m = value - c;
    // The channel that ramps within a sector: at hue 90 the fmod gives 1.5, so x is c / 2 + m.
    const float x = c * (1.0f - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1.0f)) + m;
    const float top = c + m;
    if (hue < 60.0f)
    {
        red = top, green = x, blue = m;
    }
    else if (hue < 120.0f)
    {
        red = x, green = top, blue = m;
    }
    else if (hue < 180.0f)
    {
        red = m, green = top, blue = x;
    }
    else if (hue < 240.0f)
    {
        red = m, green = x, blue = top;
    }
    else if (hue < 300.0f)
    {
        red = x, green = m, blue = top;
    }
    else
    {
        red = top, green = m, blue = x;
    }
}

} // namespace Core::Types
