// Emissive pass after lighting: emissive materials.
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
layout(std140, binding = 1) uniform InstanceConstantBuffer
{
    mat4 model;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 textureCoordinate;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out vec2 uv;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalize(mat3(model) * normal);
    uv = textureCoordinate;
    gl_Position = projection * view * world;
}
