// The source, filtered, at the target position times the scaling.
// sampler 5 linear

layout(std140, binding = 5) uniform BilinearScalingFSParameters
{
    vec2 Scaling;
};
layout(binding = 5) uniform sampler2D source;

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = texture(source, uv * Scaling);
}
