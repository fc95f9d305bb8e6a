// Beams in haze (variants: transparency, aperture use, mask map, aperture maximum, smoke boxes).
// sampler 5 point
// sampler 6 point
// sampler 7 point

layout(binding = 5) uniform sampler2D depthBuffer;
layout(binding = 6) uniform sampler2D gbuffer0;
layout(binding = 7) uniform sampler2D gbuffer1;
#include "Common/ScreenPlaceholder.glsl"
