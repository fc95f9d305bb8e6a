// The source, filtered, over the target.
// sampler 5 linear

layout(binding = 5) uniform sampler2D source;

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = texture(source, uv);
}
