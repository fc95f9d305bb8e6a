// Exposure, white balance and tone mapping.
// sampler 5 linear
// sampler 6 point

layout(binding = 5) uniform sampler2D liveOutput;
layout(binding = 6) uniform sampler2D adaptation;
#include "Common/ScreenPlaceholder.glsl"
