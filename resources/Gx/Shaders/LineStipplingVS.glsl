// Dashed lines: 0 at the first end of each segment, 1 at the other.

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

layout(location = 0) out float along;

void main()
{
    along = float(gl_VertexID & 1);
    gl_Position = projection * view * model * vec4(position, 1.0);
}
