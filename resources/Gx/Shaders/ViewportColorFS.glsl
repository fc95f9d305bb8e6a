// One colour.

layout(std140, binding = 5) uniform ColorFSParameters
{
    vec4 color;
};

layout(location = 0) out vec4 result;

void main()
{
    result = color;
}
