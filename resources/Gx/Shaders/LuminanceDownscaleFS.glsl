// Luminance adaptation: one level down.
// sampler 5 linear

layout(binding = 5) uniform sampler2D source;
#include "Common/ScreenPlaceholder.glsl"
