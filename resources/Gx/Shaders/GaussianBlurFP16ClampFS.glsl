// Gaussian blur, one direction, clamped to the half-float range.
// sampler 5 linear

layout(binding = 5) uniform sampler2D source;
#include "Common/ScreenPlaceholder.glsl"
