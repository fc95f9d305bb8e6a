// In-view primitives of one colour: triangles and plain lines.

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

void main()
{
    gl_Position = projection * view * model * vec4(position, 1.0);
}
