// Dashed lines: the distance along the segment in pixels (the value over its change per pixel) makes dashes of a
// period of 15 pixels, half drawn, half left out.

#include "Common/ColorParameters.glsl"

layout(location = 0) in float along;

layout(location = 0) out vec4 result;

void main()
{
    float perPixel = length(vec2(dFdx(along), dFdy(along)));
    if (perPixel > 0.0 && fract(along / (15.0 * perPixel)) > 0.5)
        discard;
    result = color;
}
