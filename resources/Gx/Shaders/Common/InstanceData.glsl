// The model matrix of a single draw: vertex slot 1.

layout(std140, binding = 1) uniform InstanceConstantBuffer
{
    mat4 model;
};
