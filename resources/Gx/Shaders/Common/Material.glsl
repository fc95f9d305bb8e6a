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

// A texture sample from linear sRGB primaries to the working space (linear ACEScg), before it is multiplied by
// baseColor. The third row stays as the renderer has always had it, not the product of the sRGB-to-XYZ and
// XYZ-to-ACEScg matrices (0.022149, 0.116083, 0.940987); UI::Gx::MaterialCache::TextureToWorkingSpace holds the
// same rows.
vec3 TextureToWorkingSpace(vec3 linearSrgb)
{
    return vec3(dot(vec3(0.603142, 0.326349, 0.048032), linearSrgb),
                dot(vec3(0.070048, 0.919957, 0.012763), linearSrgb),
                dot(vec3(0.025671, 0.127933, 0.942183), linearSrgb));
}
