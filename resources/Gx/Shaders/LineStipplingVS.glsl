// Dashed lines: 0 at the first end of each segment, 1 at the other.

#include "Common/ViewData.glsl"
#include "Common/InstanceData.glsl"

layout(location = 0) in vec3 position;

layout(location = 0) out float along;

void main()
{
    along = float(gl_VertexID & 1);
    gl_Position = projection * view * model * vec4(position, 1.0);
}
