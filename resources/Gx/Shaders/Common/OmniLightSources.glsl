// The records of a sphere light list (storage block 0, one per active sphere, in the order the clusters name them).
// UI::Gx::OmniLightSource is the same record on the CPU.

struct OmniLightSource
{
    vec4 Color;
    vec4 Position;
    vec4 ShadowPosition;
    float LightRadius;
    float MaxDistance;
    float CutoffFadeStart;
    float CutoffFadeRange;
    uint ImageIndex;
};

layout(std430, binding = 0) readonly buffer OmniLightSources
{
    OmniLightSource lightSources[128];
};
