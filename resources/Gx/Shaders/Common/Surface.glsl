// The inputs of a body's vertex shader and what it hands on: the world position, the world normal and the
// texture coordinate.

#include "Common/ViewData.glsl"

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 textureCoordinate;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out vec2 uv;

void EmitSurface(mat4 toWorld)
{
    vec4 world = toWorld * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalize(mat3(toWorld) * normal);
    uv = textureCoordinate;
    gl_Position = projection * view * world;
}
