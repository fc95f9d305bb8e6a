// The vertex position through the model, view and projection matrices, and nothing else.

#include "Common/ViewData.glsl"
#include "Common/InstanceData.glsl"

layout(location = 0) in vec3 position;

void main()
{
    gl_Position = projection * view * model * vec4(position, 1.0);
}
