// LED panel screens: the emitted light, the surface colour times the pixel mask times the emissivity.
// sampler 5 repeating
// sampler 10 material

#include "Common/ViewData.glsl"
#include "Common/Material.glsl"
#include "Common/SurfaceInputs.glsl"
#include "Common/SurfaceColor.glsl"

layout(std140, binding = 5) uniform PanelFSParameters
{
    mat4 maskTextureTransform;
    float emissivity;
} panel;
layout(binding = 5) uniform sampler2D pixelMask;

layout(location = 3) in vec2 maskCoordinate;

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(SurfaceColor(uv) * texture(pixelMask, maskCoordinate).rgb * panel.emissivity, 1.0);
}
