// Transparent bodies lit by lasers.
// Placeholder: magenta until the pass that draws with it is built.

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
layout(std140, binding = 2) uniform MaterialBuffer
{
    vec4 baseColor;
    float roughness;
    float metallic;
    float emissivity;
    uint generateTextureCoordinates;
    uint useTexture;
    float tint;
    float frost;
    uint zero;
    mat4 textureMatrix;
};

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(1.0, 0.0, 1.0, 1.0);
}
