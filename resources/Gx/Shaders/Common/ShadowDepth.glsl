// Shadow maps: the position in the light's view space handed on to the moments.

#include "Common/ViewData.glsl"

layout(location = 0) in vec3 position;

layout(location = 0) out vec3 viewPosition;

void EmitShadowDepth(mat4 toWorld)
{
    vec4 inView = view * (toWorld * vec4(position, 1.0));
    viewPosition = inView.xyz;
    gl_Position = projection * inView;
}
