// Drives the plot-symbol readers with arbitrary bytes: the first byte chooses the form (block tree or stream) and
// the stream's file version (before or after rigging points were typed), the rest is the stored symbol. No input
// may crash, read out of bounds or leak. A symbol that reads must write and read back to the same stream record,
// through the stream form and, where the tree form can say the same, through the tree form.

#include "Model/Plots/PlotSymbol.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;
using Core::Types::Ref;
using Model::Plots::PlotSymbol;

constexpr std::uint32_t CurrentVersion = 2020000021u;

Bytes StreamOf(const PlotSymbol& symbol)
{
    Bytes bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Core::IO::StreamingContext context(CurrentVersion);
    if (!symbol.WriteStream(context, writer) || writer.HasFailed())
        std::abort();
    return bytes;
}

bool Same(const Bytes& a, const Bytes& b)
{
    if (a.Count() != b.Count())
        return false;
    for (std::uint32_t i = 0; i < a.Count(); ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

Ref<PlotSymbol> ReadBack(const Bytes& record, std::uint32_t& remaining)
{
    Core::IO::MemoryStreamReader reader(record.Data(), record.Count());
    Core::IO::StreamingContext reading(CurrentVersion);
    Ref<PlotSymbol> back = PlotSymbol::ReadStream(reading, reader);
    remaining = reader.GetRemaining();
    return back;
}

// The record without its name (u32 count at offset 4, then the bytes): names go through UTF-8 in the stream form,
// where text that is no valid UTF-16 does not survive unchanged, so they are compared apart.
bool SameButTheName(const Bytes& a, const Bytes& b)
{
    auto nameEnd = [](const Bytes& record) {
        std::uint32_t count = 0;
        std::memcpy(&count, record.Data() + 4, 4);
        return 8u + (count == 0 ? 0u : count - 1u);
    };
    const std::uint32_t endA = nameEnd(a), endB = nameEnd(b);
    if (a.Count() - endA != b.Count() - endB || std::memcmp(a.Data(), b.Data(), 4) != 0)
        return false;
    return std::memcmp(a.Data() + endA, b.Data() + endB, a.Count() - endA) == 0;
}

void CheckRoundTrips(const PlotSymbol& symbol)
{
    const Bytes record = StreamOf(symbol);
    std::uint32_t remaining = 0;
    const Ref<PlotSymbol> back = ReadBack(record, remaining);
    if (!back || remaining != 0 || back->GetHash() != symbol.GetHash())
        std::abort();
    const Bytes again = StreamOf(*back);
    const Ref<PlotSymbol> twice = ReadBack(again, remaining);
    if (!SameButTheName(again, record) || !twice || !Same(StreamOf(*twice), again))
        std::abort();

    // The tree form cannot leave the name out, and it always types a type-0 "Rigging Point..." symbol.
    if (!symbol.Name.IsNotNull() || (symbol.Type == 0 && symbol.Name.StartsWith(Core::Types::String(u"Rigging Point"))))
        return;
    Core::IO::StreamingContext writing;
    std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(u"Parent", nullptr));
    Core::IO::BlockTree* node = symbol.WriteTreeNamed(writing, parent.get());
    if (!node || writing.HasFailed())
        std::abort();
    Core::IO::StreamingContext treeReading;
    const Ref<PlotSymbol> tree = PlotSymbol::ReadTree(treeReading, node);
    if (!tree || !Same(StreamOf(*tree), record))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1u << 20)
        return 0;
    const std::uint8_t mode = data[0];
    Core::IO::MemoryStreamReader reader(data + 1, static_cast<std::uint32_t>(size - 1));
    Ref<PlotSymbol> symbol;
    if (mode & 1)
    {
        std::unique_ptr<Core::IO::BlockTree> tree(Core::IO::BlockTree::Read(nullptr, 1, reader));
        if (!tree)
            return 0;
        Core::IO::StreamingContext context;
        symbol = PlotSymbol::ReadTree(context, tree.get());
        if (symbol && context.HasFailed())
            std::abort();
    }
    else
    {
        Core::IO::StreamingContext context((mode & 2) ? CurrentVersion : 240000004u);
        symbol = PlotSymbol::ReadStream(context, reader);
        if (symbol && (context.HasFailed() || reader.HasFailed()))
            std::abort();
        if (!symbol && !context.HasFailed())
            std::abort(); // a record that does not read must say so
    }
    if (symbol)
        CheckRoundTrips(*symbol);
    return 0;
}
