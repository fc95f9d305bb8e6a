// The source, filtered, times multiply plus add.
// sampler 5 linear

layout(std140, binding = 5) uniform MultiplyAndAddParameters
{
    vec4 multiply;
    vec4 add;
};
layout(binding = 5) uniform sampler2D source;

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = texture(source, uv) * multiply + add;
}
