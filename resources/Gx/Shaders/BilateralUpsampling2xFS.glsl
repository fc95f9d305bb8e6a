// Depth-aware upsampling by two.
// sampler 5 linear
// sampler 6 point
// sampler 7 point

layout(binding = 5) uniform sampler2D lowResolution;
layout(binding = 6) uniform sampler2D lowResolutionDepth;
layout(binding = 7) uniform sampler2D highResolutionDepth;
#include "Common/ScreenPlaceholder.glsl"
