#pragma once

// Helpers of the photometric tests: tables made from the test-file writer's records, the bytes a writer produced
// and the tree that the program's block tree serialises to.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Library/IesData.h"
#include "testfiles/PhotometricRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace PhotometricTesting
{

using Model::Base::IesData;

inline IesData::Floats Floats(const std::vector<float>& values)
{
    IesData::Floats out;
    out.Append(values.data(), static_cast<std::uint32_t>(values.size()));
    return out;
}

inline Core::Types::Ref<IesData> Table(const TestFiles::IesTableRecord& r)
{
    return Core::Types::Ref<IesData>(
        new IesData(r.photometricType, Floats(r.vertical), Floats(r.horizontal), Floats(r.samples)));
}

inline std::vector<float> Values(const IesData::Floats& values)
{
    return std::vector<float>(values.begin(), values.end());
}

inline void ExpectSameTable(const IesData& table, const TestFiles::IesTableRecord& r)
{
    EXPECT_EQ(table.GetPhotometricType(), r.photometricType);
    EXPECT_EQ(Values(table.GetVerticalAngles()), r.vertical);
    EXPECT_EQ(Values(table.GetHorizontalAngles()), r.horizontal);
    EXPECT_EQ(Values(table.GetSamples()), r.samples);
}

// A memory writer and the bytes it collected.
class ByteSink
{
public:
    Core::IO::MemoryStreamWriter& Writer() { return writer; }
    TestFiles::Bytes Bytes() const { return TestFiles::Bytes(bytes.begin(), bytes.end()); }

private:
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer{&bytes};
};

// The serialised form of a node of the program's block tree.
inline TestFiles::Bytes Serialised(const Core::IO::BlockTree& node)
{
    ByteSink sink;
    EXPECT_TRUE(node.Write(sink.Writer()));
    return sink.Bytes();
}

inline Core::IO::MemoryStreamReader Reader(const TestFiles::Bytes& bytes)
{
    return Core::IO::MemoryStreamReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

} // namespace PhotometricTesting
