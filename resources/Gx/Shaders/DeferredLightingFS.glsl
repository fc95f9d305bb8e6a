// Deferred lighting by beams (variants: aperture use, mask map, aperture maximum).
// sampler 5 point
// sampler 6 point
// sampler 7 point
// sampler 8 point
// sampler 9 point

layout(binding = 5) uniform sampler2D depthBuffer;
layout(binding = 6) uniform sampler2D gbuffer0;
layout(binding = 7) uniform sampler2D gbuffer1;
layout(binding = 8) uniform sampler2D ssaoBuffer;
layout(binding = 9) uniform sampler2D clusterTexture;
#include "Common/LightClusters.glsl"
#include "Common/BeamLightSources.glsl"
#include "Common/ScreenPlaceholder.glsl"
