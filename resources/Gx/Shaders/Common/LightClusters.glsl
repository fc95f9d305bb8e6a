// The light clusters of a light list (storage blocks 1 and 2) and how a pixel finds its cluster.
//
// The grid holds 3,200 clusters of {offset into the index list, count}: cluster (slice x 8 + row) x 16 + column
// for the 24 depth slices, then from word 6144 (byte 24,576) the list of each whole tile over all depths. The index
// list holds positions in the light list's records (LightSources). UI::Gx::GetPixelCluster finds the same cluster
// on the CPU.

layout(std430, binding = 1) readonly buffer ClusteredLightingData
{
    uint clusteredLightingData[];
};

layout(std430, binding = 2) readonly buffer ClusteredLightIndexList
{
    uint clusteredLightIndexList[];
};

const uint ClusterColumns = 16u;
const uint ClusterRows = 8u;
const uint ClusterSlices = 24u;
const uint TileListsWord = 6144u;

// The tile (column, row) of a fragment position in a viewport of that size: the position rounded down to even
// numbers and y flipped (row 0 at the bottom of the screen).
uvec2 PixelTile(vec2 fragmentPosition, vec2 viewportSize)
{
    uvec2 size = uvec2(viewportSize);
    uvec2 even = uvec2(fragmentPosition) & ~1u;
    uint flipped = even.y < size.y ? size.y - 1u - even.y : 0u;
    return uvec2(min(ClusterColumns * even.x / size.x, ClusterColumns - 1u),
                 min(ClusterRows * flipped / size.y, ClusterRows - 1u));
}

// The depth slice of a fragment depth z (0 to 1): from the view distance d = 200 / (2000 - 1999.9 z), the slice
// trunc(log2(10 d) x 1.67976511), kept within 0 to 24 (24, at the far plane, is the whole-tile list).
uint PixelSlice(float z)
{
    float d = 200.0 / (2000.0 - 1999.9 * z);
    float s = trunc(log2(10.0 * d) * 1.67976511);
    return s >= 0.0 ? uint(min(s, float(ClusterSlices))) : 0u;
}

uint PixelCluster(vec2 fragmentPosition, vec2 viewportSize, float z)
{
    uvec2 tile = PixelTile(fragmentPosition, viewportSize);
    return (PixelSlice(z) * ClusterRows + tile.y) * ClusterColumns + tile.x;
}

// {offset, count} of a cluster's lights in the index list.
uvec2 ClusterLights(uint cluster)
{
    return uvec2(clusteredLightingData[2u * cluster], clusteredLightingData[2u * cluster + 1u]);
}

// {offset, count} of the lights of a whole tile, over all depths.
uvec2 TileLights(uvec2 tile)
{
    uint word = TileListsWord + 2u * (tile.y * ClusterColumns + tile.x);
    return uvec2(clusteredLightingData[word], clusteredLightingData[word + 1u]);
}

// Light i of a cluster's list: its position in the records.
uint ClusterLight(uvec2 lights, uint i)
{
    return clusteredLightIndexList[lights.x + i];
}
