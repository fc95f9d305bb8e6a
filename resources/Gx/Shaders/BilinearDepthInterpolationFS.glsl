// A depth texture at the target position times the scaling, written as depth.
// sampler 5 point

layout(std140, binding = 5) uniform BilinearDepthInterpolationFSParameters
{
    vec2 Scaling;
};
layout(binding = 5) uniform sampler2D source;

layout(location = 0) in vec2 uv;

void main()
{
    gl_FragDepth = texture(source, uv * Scaling).r;
}
