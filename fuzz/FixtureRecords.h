#pragma once

// What the fixture fuzz targets share: an abort on a broken expectation (libFuzzer keeps the input), and a read
// fixture written again as a stream record, which must succeed and hold more than its header.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/Fixture.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace FixtureFuzzing
{

using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

// What precedes the kind byte in a written record: the selectable kind and the object kind.
constexpr std::uint32_t HeaderBytes = 8;

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

inline Bytes Written(const Model::Base::Fixture& fixture, Core::IO::StreamingContext& context)
{
    Bytes bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Check(fixture.WriteStream(context, writer));
    Check(bytes.Count() > HeaderBytes);
    return bytes;
}

// The class element of a tree input: a "Selectable" root's first child, else the root itself.
inline const Core::IO::BlockTree* ClassElement(const Core::IO::BlockTree& root)
{
    if (root.GetName() == u"Selectable" && !root.GetChildren().IsEmpty())
        return root.GetChildren().Head()->Item();
    return &root;
}

// The fixture a tree input holds, read with the context into the document: null when the input is no block tree
// or its class element no fixture.
inline std::unique_ptr<Model::Base::Fixture> ReadTreeInput(const std::uint8_t* data, std::uint32_t size,
                                                           Core::IO::StreamingContext& context,
                                                           Model::Base::Document* document)
{
    Core::IO::MemoryStreamReader reader(data, size);
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Read(nullptr, 1, reader));
    if (!root)
        return nullptr;
    return std::unique_ptr<Model::Base::Fixture>(
        Model::Base::Fixture::ReadTree(context, ClassElement(*root), document));
}

// A read fixture's record, written and read again: it must read to its very end into a fixture whose record is
// the same bytes, or only as long where exact is false (a form that goes through chromaticity does not give the
// last bit back).
inline void CheckWrittenAgain(const Model::Base::Fixture& fixture, Core::IO::StreamingContext& context,
                              Model::Base::Document* document, bool exact = true)
{
    const Bytes first = Written(fixture, context);
    Core::IO::MemoryStreamReader again(first.Data() + HeaderBytes, first.Count() - HeaderBytes);
    std::unique_ptr<Model::Base::Fixture> copy(Model::Base::Fixture::ReadStream(context, again, document));
    Check(copy != nullptr && again.GetRemaining() == 0);
    const Bytes second = Written(*copy, context);
    Check(exact ? first == second : first.Count() == second.Count());
}

} // namespace FixtureFuzzing
