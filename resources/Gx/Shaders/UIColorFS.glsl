// In-view primitives of one colour.

layout(std140, binding = 5) uniform UIColorFSParameters
{
    vec4 Color;
};

layout(location = 0) out vec4 result;

void main()
{
    result = Color;
}
