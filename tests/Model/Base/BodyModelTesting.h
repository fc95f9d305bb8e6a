/*
 * Carries test data in and out of the program's body-model code: byte buffers and node trees go in
 * through its readers, and models go back to bytes through its writer. The reading helpers make a
 * fresh context for each call and return the model together with a failed flag, so one read cannot
 * affect the next. The fixed triangle and line records at the end give the tests common input.
 */
#pragma once

// Shared by the body-model tests: parsing test-file trees and streams into the program's readers, and the
// triangles of the content-hash table (BodyModelHashes.py).

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/BodyModelRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace BodyModelTesting
{

using Core::Types::Ref;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModel;

// The parsed tree of a test-file node; null when it does not parse.
inline std::unique_ptr<Core::IO::BlockTree> Parse(const TestFiles::Bytes& bytes)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::unique_ptr<Core::IO::BlockTree>(Core::IO::BlockTree::Read(nullptr, 1, reader));
}
inline std::unique_ptr<Core::IO::BlockTree> Parse(const TestFiles::TreeNode& node)
{
    return Parse(node.Serialise());
}

// A tree that does not parse never reaches the model reader. It shows as a null result and not
// through failed, so callers should look at both.
inline Ref<BodyModel> ReadTree(const TestFiles::TreeNode& node, bool& failed)
{
    auto tree = Parse(node);
    Core::IO::StreamingContext context;
    Ref<BodyModel> model = tree ? BodyModel::ReadTree(context, tree.get(), nullptr) : nullptr;
    failed = context.HasFailed();
    return model;
}

// The version is given to the context, which lets a test read the bytes as an older stream. Either
// the context or the reader can record a failure, so both are asked.
inline Ref<BodyModel> ReadStream(const TestFiles::Bytes& bytes, std::uint32_t version, bool& failed)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Core::IO::StreamingContext context(version);
    Ref<BodyModel> model = BodyModel::ReadStream(context, reader, nullptr);
    failed = context.HasFailed() || reader.HasFailed();
    return model;
}

// The bytes are copied out of the program's own buffer into a standard vector, which outlives the
// writer.
inline std::vector<std::uint8_t> WriteStream(const BodyModel& model)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Core::IO::StreamingContext context;
    model.WriteStream(context, writer);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// All normals point along +z, which fits triangles lying at a constant z and wound
// counter-clockwise, like the three below.
inline TestFiles::TriangleRecord Triangle(const std::array<TestFiles::Point3, 3>& positions,
                                          const std::array<TestFiles::Point2, 3>& coordinates, std::uint8_t edgeBits)
{
    TestFiles::TriangleRecord t;
    t.Positions = positions;
    t.Normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    t.Coordinates = coordinates;
    t.EdgeBits = edgeBits;
    return t;
}

// TRI0, TRI1 and TRI2 of BodyModelHashes.py (edge flags as bits).
inline const TestFiles::TriangleRecord Tri0 =
    Triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0}, {1, 0}, {0, 1}}}, 0b101);
inline const TestFiles::TriangleRecord Tri1 =
    Triangle({{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, {{{1, 0}, {1, 1}, {0, 1}}}, 0b110);
// Lies at z = 2, apart from the other two, which share a diagonal at z = 0.
inline const TestFiles::TriangleRecord Tri2 =
    Triangle({{{0, 0, 2}, {2, 0, 2}, {0, 2, 2}}}, {{{0.5f, 0.25f}, {0, 0}, {2, 2}}}, 0b111);
inline const TestFiles::Bytes Line0 = TestFiles::LineRecord({-1, 0.5f, 0}, {3, 0.5f, 4}, 1, 2, 3, 4);

inline Vector3f V(const TestFiles::Point3& p)
{
    return Vector3f(p[0], p[1], p[2]);
}

} // namespace BodyModelTesting
