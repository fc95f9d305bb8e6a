// In-view textured primitives: glyphs, widgets and images.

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
layout(location = 2) in vec2 textureCoordinate;

layout(location = 0) out vec2 uv;

void main()
{
    uv = textureCoordinate;
    gl_Position = projection * view * model * vec4(position, 1.0);
}
