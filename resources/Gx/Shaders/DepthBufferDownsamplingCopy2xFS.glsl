// Depth downsampling by two, with a colour copy.
// sampler 5 point

layout(binding = 5) uniform sampler2D depthBuffer;
#include "Common/ScreenPlaceholder.glsl"
