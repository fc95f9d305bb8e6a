// The surface colour of a body in the working space: the material's base colour, times its texture when it has
// one (sampled through the material sampler at unit 10).
// sampler 10 material

layout(binding = 10) uniform sampler2D materialTexture;

vec3 SurfaceColor(vec2 coordinate)
{
    vec3 colour = baseColor.rgb;
    if (useTexture != 0u)
        colour *= TextureToWorkingSpace(texture(materialTexture, coordinate).rgb);
    return colour;
}
