// The CAD drawing style: bodies in one colour, shaded by a light at the eye.

#include "Common/ViewData.glsl"
#include "Common/InstanceData.glsl"

layout(location = 0) in vec3 position;

layout(location = 0) out vec3 viewPosition;

void main()
{
    vec4 inView = view * (model * vec4(position, 1.0));
    viewPosition = inView.xyz;
    gl_Position = projection * inView;
}
