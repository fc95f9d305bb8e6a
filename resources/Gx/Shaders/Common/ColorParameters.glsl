// One colour in fragment block 1.

layout(std140, binding = 5) uniform ColorFSParameters
{
    vec4 color;
};
