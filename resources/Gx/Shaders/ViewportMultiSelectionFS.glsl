// Rectangle picking: marks, per id, whether a pixel of it lies inside the rectangle (row id2DInsideY of the marks)
// or outside (row id2DOutsideY), and writes the id into the id buffer. A pixel's centre is inside when it lies
// within minView to maxView on both axes.

layout(std140, binding = 5) uniform IdBufferFSParameters
{
    uint id2DX;
    uint id2DInsideY;
    uint id2DOutsideY;
    uint id;
};
layout(std140, binding = 7) uniform IdBufferViewFSParameters
{
    vec2 minView;
    vec2 maxView;
};
layout(binding = 1, r8ui) uniform writeonly uimage2D activeIdsTexture;

layout(location = 0) out uint result;

void main()
{
    vec2 centre = gl_FragCoord.xy;
    bool inside = all(greaterThanEqual(centre, minView)) && all(lessThanEqual(centre, maxView));
    imageStore(activeIdsTexture, ivec2(id2DX, inside ? id2DInsideY : id2DOutsideY), uvec4(1u));
    result = id;
}
