// LED panel screens: the surface, and the coordinate in the pixel mask, which repeats once per panel cell: the
// mask transform (diag(1 / cell width, -1 / cell height)) applied to the model-space position in the screen's
// plane.

#include "Common/Surface.glsl"
#include "Common/InstanceData.glsl"

layout(std140, binding = 3) uniform PanelParameters
{
    mat4 maskTextureTransform;
    float emissivity;
} panel;

layout(location = 3) out vec2 maskCoordinate;

void main()
{
    EmitSurface(model);
    maskCoordinate = (panel.maskTextureTransform * vec4(position.xy, 0.0, 1.0)).xy;
}
