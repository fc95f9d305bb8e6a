// Depth downsampling by two.
// sampler 5 point

layout(binding = 5) uniform sampler2D depthBuffer;
#include "Common/ScreenPlaceholder.glsl"
