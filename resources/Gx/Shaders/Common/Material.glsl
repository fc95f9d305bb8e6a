// The material of a body: vertex slot 2, fragment slot 1.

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
