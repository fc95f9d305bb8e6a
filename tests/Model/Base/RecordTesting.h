#pragma once

// Stream records of placed objects in tests: one record read from bytes through the selectable reader (as a
// project's object list reads it), and a selectable's record as its writer writes it for a version.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Objects/Selectable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace RecordTesting
{

// The record read into a T (null when the read failed or gave another class); *remaining gets the bytes the read
// left.
template <typename T>
std::unique_ptr<T> ReadRecord(Core::IO::StreamingContext& context, const std::vector<std::uint8_t>& bytes,
                              Model::Base::Document* document, std::uint32_t* remaining = nullptr)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Model::Base::Selectable> read(Model::Base::Selectable::ReadStream(context, reader, document));
    if (remaining)
        *remaining = reader.GetRemaining();
    auto* typed = dynamic_cast<T*>(read.get());
    if (typed)
        read.release();
    return std::unique_ptr<T>(typed);
}

// What the writer writes for the version (the write must succeed).
inline std::vector<std::uint8_t> Written(const Model::Base::Selectable& selectable, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    Core::IO::StreamingContext context(version);
    EXPECT_TRUE(selectable.WriteStream(context, writer));
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Count());
}

} // namespace RecordTesting
