// The colour of in-view primitives in fragment block 1.

layout(std140, binding = 5) uniform UIColorFSParameters
{
    vec4 Color;
};
