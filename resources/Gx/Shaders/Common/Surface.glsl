// The inputs of a body's vertex shader and what it hands on: the world position, the world normal and the
// material's texture coordinate.
//
// With generateTextureCoordinates on, the coordinate is the texture matrix applied to the model-space position
// scaled by the length of the model matrix's first row (so scaling the body enlarges it, not the texture's
// repeats); with it off, the texture matrix applied to the vertex's own coordinate; without a texture, (0, 0).

#include "Common/ViewData.glsl"
#include "Common/Material.glsl"

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 textureCoordinate;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out vec2 uv;

vec2 MaterialCoordinate(mat4 toWorld)
{
    if (useTexture == 0u)
        return vec2(0.0);
    if (generateTextureCoordinates != 0u)
    {
        // The stored matrix's first row, all four components: the GLSL matrix's first column.
        float s = length(toWorld[0]);
        return (textureMatrix * vec4(s * position, 1.0)).xy;
    }
    return (textureMatrix * vec4(textureCoordinate, 0.0, 1.0)).xy;
}

void EmitSurface(mat4 toWorld)
{
    vec4 world = toWorld * vec4(position, 1.0);
    worldPosition = world.xyz;
    // The model matrix's rotation and scale, no inverse transpose.
    worldNormal = normalize(mat3(toWorld) * normal);
    uv = MaterialCoordinate(toWorld);
    gl_Position = projection * view * world;
}
