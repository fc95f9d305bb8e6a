// Shadow maps: merged draws, the model matrix per instance.
// Placeholder: the surface's world position, normal and texture coordinate, for the drawing code to come.

layout(std140, binding = 0) uniform ViewDataConstantBuffer
{
    mat4 view;
    mat4 projection;
    mat4 viewProjectionInverse;
    mat4 projectionInverse;
    vec4 cameraPosition;
    vec2 viewportSize;
    vec2 viewportScale;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 textureCoordinate;
layout(location = 4) in mat4 transform; // per instance

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out vec2 uv;

void main()
{
    vec4 world = transform * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalize(mat3(transform) * normal);
    uv = textureCoordinate;
    gl_Position = projection * view * world;
}
