#pragma once

// The records of stored body models, written from their formats: triangle records of the block-tree form (the
// current 100-byte form and the older 44-, 76- and 124-byte forms), 28-byte lines, polygon-block nodes, and the
// stream form of a whole model.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// The content of a small model: its triangles in one default block, and its lines.
struct BodyModelContent
{
    std::vector<TriangleRecord> triangles;
    std::vector<Bytes> lines = {};
    // Damage: the triangle count stated in the tree form ("VNTEPolygonCount") instead of the real one.
    std::optional<std::uint32_t> statedTriangleCount = std::nullopt;
    // The polygon blocks, each taking the next Count triangles (the tree form keeps only their colours and
    // counts); none: one default block of all the triangles.
    std::vector<StreamBlock> blocks = {};
};
// A body-model node of the current form named `name`: its "PB" blocks (by default one grey block of all),
// "VNTEPolygonCount" and "VNTEPolygons", and, when there are lines, "LineCount" and "Lines".
TreeNode BodyModelTree(const BodyModelContent& content, const std::string& name = "BodyModel");
// The stream model of the content: its blocks (by default one of all), every corner's edge flag from its
// triangle's bits.
StreamModel BodyModelStreamOf(const BodyModelContent& content);

// A reference to a stored body model as an object writes it: by key (when a hash is given) or in full.
struct BodyModelReferenceRecord
{
    std::optional<std::int32_t> hash;
    std::optional<BodyModelContent> model;
};
// In an object's element: the hash key child (4 bytes, little-endian int32) when there is a hash, and the model
// node named by the body key when there is a model.
void AddBodyModelReference(TreeNode& element, const std::string& bodyKey, const std::string& hashKey,
                           const BodyModelReferenceRecord& reference);
// In a stream: flag 1 and the int32 key when there is a hash, else flag 0 and the model's stream form.
Bytes BodyModelReferenceStream(const BodyModelReferenceRecord& reference);

// One shared model of a "BodyModelStore" node: "BodyModelHash" and the model as "BodyModel", each left out when
// empty.
struct BodyModelStoreEntry
{
    std::optional<std::int32_t> hash;
    std::optional<BodyModelContent> model;
    // The name of the entry's node (damage: another name is not an entry).
    std::string name = "BodyModelReference";
};
// Element "BodyModelStore" with one child per entry.
TreeNode BodyModelStoreTree(const std::vector<BodyModelStoreEntry>& entries);

} // namespace TestFiles
