// Depth-aware upsampling by a scaling.
// Placeholder: magenta until the pass that draws with it is built.
// sampler 5 linear
// sampler 6 point
// sampler 7 point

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
layout(binding = 5) uniform sampler2D lowResolution;
layout(binding = 6) uniform sampler2D lowResolutionDepth;
layout(binding = 7) uniform sampler2D highResolutionDepth;

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(1.0, 0.0, 1.0, 1.0);
}
