// Emissive pass after lighting: the surface colour times the emissivity, opaque. Fragments on the far side of
// the reflection plane are left out as in the G-buffer (the plain test).
// sampler 10 material

#include "Common/ViewData.glsl"
#include "Common/Material.glsl"
#include "Common/SurfaceInputs.glsl"
#include "Common/SurfaceColor.glsl"
#include "Common/ReflectionFilter.glsl"

layout(location = 0) out vec4 result;

void main()
{
    if (IsFilteredByReflectionPlane(worldPosition))
        discard;
    result = vec4(SurfaceColor(uv) * emissivity, 1.0);
}
