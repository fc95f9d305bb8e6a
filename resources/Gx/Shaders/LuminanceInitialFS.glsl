// Luminance adaptation: the first level.
// Placeholder: magenta until the pass that draws with it is built.
// sampler 5 linear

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
layout(binding = 5) uniform sampler2D source;

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(1.0, 0.0, 1.0, 1.0);
}
