#pragma once

// The records of stored body models, written from their formats: triangle records of the block-tree form (the
// current 100-byte form and the older 44-, 76- and 124-byte forms), 28-byte lines, polygon-block nodes, and the
// stream form of a whole model.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace TestFiles
{

using Point3 = std::array<float, 3>;
using Point2 = std::array<float, 2>;

// One triangle: corner positions, normals, texture coordinates and edge bits (bit k: edge from corner k to corner
// (k + 1) mod 3 visible).
struct TriangleRecord
{
    std::array<Point3, 3> Positions{};
    std::array<Point3, 3> Normals{};
    std::array<Point2, 3> Coordinates{};
    std::uint8_t EdgeBits = 0;
};

// 100 bytes: positions, normals, texture coordinates, edge bits, 3 zero bytes.
Bytes TexturedPolygonRecord(const TriangleRecord& triangle);
// 44 bytes: positions, 4 unused bytes, edge bits, 3 unused bytes.
Bytes PositionPolygonRecord(const TriangleRecord& triangle);
// 76 bytes: positions, normals, 4 unused bytes.
Bytes NormalPolygonRecord(const TriangleRecord& triangle);
// 124 bytes: positions, normals, texture coordinates, 4 unused bytes, image identity (canonical bytes; the nil
// identity for an empty text), 4 unused bytes, edge bits, 3 unused bytes.
Bytes ImagePolygonRecord(const TriangleRecord& triangle, std::string_view identity);
// 28 bytes: start, end, then the colour bytes blue, green, red, alpha.
Bytes LineRecord(const Point3& start, const Point3& end, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                 std::uint8_t alpha);

// The records one after another.
Bytes Concatenate(const std::vector<Bytes>& records);

// Appends a "PB" child with "C" (red, green, blue, alpha) and "P" (triangle count) to a body-model node.
TreeNode& PolygonBlockNode(TreeNode& model, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha,
                           std::uint32_t count);

// The stream form of a body model without images: blocks, then the arrays with their byte lengths (edge flags with
// their count).
struct StreamBlock
{
    std::uint8_t Red = 200, Green = 200, Blue = 200, Alpha = 255;
    float Smoothness = 0.2f;
    float Metallic = 0.0f;
    std::uint32_t Count = 0;
};
struct StreamModel
{
    std::vector<StreamBlock> Blocks;
    std::vector<Point3> Positions;
    std::vector<Point3> Normals;
    std::vector<Point2> Coordinates;
    std::vector<std::uint8_t> EdgeFlags;
    std::vector<Bytes> Lines;
};
Bytes BodyModelStream(const StreamModel& model);

} // namespace TestFiles
