// G-buffer pass: the surface's albedo and roughness into GBuffer0, its normal and metallic into GBuffer1.
// Variants: USE_REFLECTION_PLANE_FILTER tests the reflection plane while it is enabled (reflected views),
// DONT_USE_REFLECTION_PLANE_FILTER tests nothing; without either the plane is tested whatever enabled says.
// sampler 10 material

#include "Common/ViewData.glsl"
#include "Common/Material.glsl"
#include "Common/SurfaceInputs.glsl"
#include "Common/SurfaceColor.glsl"
#include "Common/ReflectionFilter.glsl"

layout(location = 0) out vec4 gbuffer0;
layout(location = 1) out vec4 gbuffer1;

void main()
{
#if defined(USE_REFLECTION_PLANE_FILTER)
    if (enabled != 0u && IsFilteredByReflectionPlane(worldPosition))
        discard;
#elif !defined(DONT_USE_REFLECTION_PLANE_FILTER)
    if (IsFilteredByReflectionPlane(worldPosition))
        discard;
#endif
    // Front faces are the inner ones of a body drawn with the prologue's winding: turn their normal outward.
    vec3 N = normalize(worldNormal);
    if (gl_FrontFacing)
        N = -N;
    // Geometric roughness from how fast the normal turns across the pixel.
    vec3 dx = dFdx(N);
    vec3 dy = dFdy(N);
    float g = min(max(dot(dx, dx), dot(dy, dy)), 1.0);
    g *= g;
    gbuffer0 = vec4(SurfaceColor(uv), max(g, roughness));
    gbuffer1 = vec4(N, metallic);
}
