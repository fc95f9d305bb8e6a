// Luminance adaptation over time.
// sampler 5 point
// sampler 6 point

layout(binding = 5) uniform sampler2D average;
layout(binding = 6) uniform sampler2D previous;
#include "Common/ScreenPlaceholder.glsl"
