// The records of a beam light list (storage block 0, one per active beam, in the order the clusters name them)
// and the beams' aperture entries and colours (storage blocks 3 and 4). UI::Gx::LightSource is the same record on
// the CPU.

struct LightSource
{
    uint BeamIndex;
    uint IntensityIndex;
    uint IsConeShape;
    float ConeHeight;
    vec4 Color;
    vec4 Position;
    vec4 ApertureCenter;
    vec4 Direction;
    float CosAngle;
    float FieldAngle;
    mat4 ImageTextureMatrixTranspose;
    mat4 ShadowTextureMatrixTranspose;
    uint ApertureCount;
    float ApertureModelSize;
    uint ApertureRound;
    uint CanUseSingleIntensity;
    uint ApertureDataStart;
    uint VolumetricSampleCount;
    uint VolumetricImageLod;
    uint UseMaskMap;
    vec4 FrustumPlanes[6];
};

layout(std430, binding = 0) readonly buffer LightSources
{
    LightSource lightSources[128];
};

// A light's entries start at its ApertureDataStart: {centre x, centre y, size x, size y}, normalised to the
// light's largest aperture extent.
layout(std430, binding = 3) readonly buffer ApertureData
{
    vec4 apertureData[];
};

// The colour of each aperture entry, and 0.
layout(std430, binding = 4) readonly buffer ApertureColorData
{
    vec4 apertureColorData[];
};

// A point through one of a record's texture matrices: the record stores the matrix transposed, so each of its
// stored rows (a column of the GLSL matrix) is dotted with (p, 1).
vec4 TransformByStoredRows(mat4 stored, vec3 p)
{
    vec4 q = vec4(p, 1.0);
    return vec4(dot(stored[0], q), dot(stored[1], q), dot(stored[2], q), dot(stored[3], q));
}
