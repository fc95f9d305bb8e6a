// Drives the colour filter and gobo readers with arbitrary bytes: bit 0 of the first byte chooses the form (block
// tree or stream), bit 1 a filter or a gobo, bit 2 the stream's file version (the packed colour or four floats);
// the rest is the stored item. No input may crash, read out of bounds or leak; an item that reads has finite
// display and lamp colours and writes and reads back in both forms.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "LibraryItemInput.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Project/Project.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;
using LibraryItemFuzzing::WriteStream;

template <typename T>
std::unique_ptr<T> ReadBack(const Bytes& bytes, std::uint32_t version, Model::Base::Project* project)
{
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    StreamingContext context(version);
    std::unique_ptr<T> back(T::ReadStream(context, reader, project));
    if (!back || context.HasFailed() || reader.GetRemaining() != 0)
        std::abort();
    return back;
}

// The tree form writes and reads back.
template <typename T> std::unique_ptr<T> TreeBack(const T& item, Model::Base::Project* project)
{
    std::unique_ptr<BlockTree> root(BlockTree::Create(u"Project", nullptr));
    StreamingContext context;
    BlockTree* element = item.WriteTree(context, root.get());
    if (!element)
        std::abort();
    std::unique_ptr<T> back(T::ReadTree(context, element, project));
    if (!back || context.HasFailed())
        std::abort();
    return back;
}

bool SameBits(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

void CheckFilter(const Model::Base::Filter& filter, std::uint32_t version, Model::Base::Project* project)
{
    filter.GetDisplayColor();
    const Core::Types::AcesCgColor lamp = filter.GetAcesColor(Model::Base::Filter::LampTemperature);
    if (!std::isfinite(lamp.red) || !std::isfinite(lamp.green) || !std::isfinite(lamp.blue) || lamp.red < 0 ||
        lamp.green < 0 || lamp.blue < 0)
        std::abort();
    const Bytes first = WriteStream(filter, version);
    std::unique_ptr<Model::Base::Filter> back = ReadBack<Model::Base::Filter>(first, version, project);
    // Four floats come back bit for bit; a packed colour only reads again.
    const Model::Base::FilterColor& a = filter.Color.Get();
    const Model::Base::FilterColor& b = back->Color.Get();
    if (version >= Model::Base::Filter::VersionXyyColor &&
        !(SameBits(&a.x, &b.x, 4) && SameBits(&a.y, &b.y, 4) && SameBits(&a.Y, &b.Y, 4) &&
          SameBits(&a.ReferenceTemperature, &b.ReferenceTemperature, 4)))
        std::abort();
    std::unique_ptr<Model::Base::Filter> tree = TreeBack(filter, project);
    // Schemes from 2 keep the xyY colour in the tree as well.
    const Model::Base::FilterColor& c = tree->Color.Get();
    if (filter.LibrarySchemeRevision >= Model::Base::Filter::XyySchemeRevision &&
        !(SameBits(&a.x, &c.x, 4) && SameBits(&a.Y, &c.Y, 4) &&
          SameBits(&a.ReferenceTemperature, &c.ReferenceTemperature, 4)))
        std::abort();
}

void CheckGobo(const Model::Base::Gobo& gobo, Model::Base::Project* project)
{
    float spread = 1;
    std::uint32_t count = 0;
    const Model::Base::Gobo::PrismFacet* facets = Model::Base::Gobo::GetPrismFacets(gobo.Type.Get(), spread, count);
    if (facets && (count == 0 || !(spread > 1)))
        std::abort();
    std::unique_ptr<Model::Base::Gobo> back =
        ReadBack<Model::Base::Gobo>(WriteStream(gobo, 2020000021), 2020000021, project);
    if (!(back->GetIdentifier() == gobo.GetIdentifier()) || back->Type.Get() != gobo.Type.Get() ||
        bool(back->Image.Get()) != bool(gobo.Image.Get()))
        std::abort();
    std::unique_ptr<Model::Base::Gobo> tree = TreeBack(gobo, project);
    if (tree->Type.Get() != gobo.Type.Get() || bool(tree->Image.Get()) != bool(gobo.Image.Get()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LibraryItemFuzzing::Input input(data, size);
    if (!input.IsUsable())
        return 0;
    Model::Base::Project* project = input.GetProject();
    if (input.IsSecondKind())
    {
        using Model::Base::Gobo;
        std::unique_ptr<Gobo> item = input.Read<Gobo>(
            [](auto& context, auto* element, auto* document) { return Gobo::ReadTree(context, element, document); },
            [](auto& context, auto& reader, auto* document) { return Gobo::ReadStream(context, reader, document); });
        if (item)
            CheckGobo(*item, project);
    }
    else
    {
        using Model::Base::Filter;
        std::unique_ptr<Filter> item = input.Read<Filter>(
            [](auto& context, auto* element, auto* document) { return Filter::ReadTree(context, element, document); },
            [](auto& context, auto& reader, auto* document) { return Filter::ReadStream(context, reader, document); });
        if (item)
            CheckFilter(*item, input.GetVersion(), project);
    }
    return 0;
}
