#include "Core/Types/Composite/Mesh.h"
#include "Core/Types/Ref.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

using Core::Types::Ref;
using Core::Types::Collections::ValBuffer;
using Core::Types::Composite::Mesh;
using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Vector3f;

namespace
{

// Appends a float as four little-endian bytes, whatever the byte order of this machine.
void PutFloat(std::vector<std::uint8_t>& bytes, float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

} // namespace

TEST(MeshTest, TriangleBlockHoldsWholeTrianglesOnly)
{
    // Two triangles (2 x 72 bytes) and six stray bytes: 150 bytes load as 2 triangles.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 36; ++i)
    {
        PutFloat(bytes, 0.5f * float(i) - 3.0f);
    }
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(bytes.size(), 150u);

    Ref<Mesh> mesh(new Mesh);
    mesh->Polygons.Add(Polygon3f{});
    ASSERT_TRUE(mesh->Polygons.LoadBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(mesh->Polygons.Count(), 2u);
    EXPECT_EQ(mesh->Polygons[0].Vertices[0], Vector3f(-3.0f, -2.5f, -2.0f));
    EXPECT_EQ(mesh->Polygons[0].Normals[2], Vector3f(4.5f, 5.0f, 5.5f));
    EXPECT_EQ(mesh->Polygons[1].Vertices[0], Vector3f(6.0f, 6.5f, 7.0f));
    EXPECT_EQ(mesh->Polygons[1].Normals[2], Vector3f(13.5f, 14.0f, 14.5f));

    // Stored back, the block is the 144 bytes of the two triangles exactly as they were read.
    ASSERT_EQ(mesh->Polygons.ByteCount(), 144u);
    EXPECT_EQ(std::memcmp(&mesh->Polygons[0], bytes.data(), 144), 0);

    // Fewer than 72 bytes hold no triangle.
    ASSERT_TRUE(mesh->Polygons.LoadBytes(bytes.data(), 71));
    EXPECT_EQ(mesh->Polygons.Count(), 0u);
}

TEST(MeshTest, SharedMeshLivesUntilTheLastReference)
{
    Ref<Mesh> first(new Mesh);
    first->Polygons.Add(Polygon3f{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}});
    Ref<Mesh> second = first;
    EXPECT_EQ(first->ReferenceCount(), 2u);
    first.Reset();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ReferenceCount(), 1u);
    EXPECT_EQ(second->Polygons[0].Vertices[2], Vector3f(7, 8, 9));
}
