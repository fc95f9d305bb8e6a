// In-view textured primitives: the texel times the colour; fully transparent texels leave the target alone.
// sampler 5 linear

#include "Common/UIColorParameters.glsl"
layout(binding = 5) uniform sampler2D image;

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    vec4 colour = texture(image, uv) * Color;
    if (colour.a < 0.000001)
        discard;
    result = colour;
}
