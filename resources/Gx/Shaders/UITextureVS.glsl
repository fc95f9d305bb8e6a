// In-view textured primitives: glyphs, widgets and images.

#include "Common/ViewData.glsl"
#include "Common/InstanceData.glsl"

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 textureCoordinate;

layout(location = 0) out vec2 uv;

void main()
{
    uv = textureCoordinate;
    gl_Position = projection * view * model * vec4(position, 1.0);
}
