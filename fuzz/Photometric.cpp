// Drives the optics readers, and the photometric tables inside them, with arbitrary bytes: the first byte chooses
// the form (block tree or stream), the stream's file version, whether an image is made from a table and its kind,
// the rest is the stored optics. No input may crash, read out of bounds or leak; an optics that reads must write
// and read back with the same tables, and the images of its tables hold intensities within [0, 1].

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Library/IesData.h"
#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Library/PhotometricDataImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

using Core::Types::Ref;
using Model::Base::IesData;
using Model::Base::LightingFixtureOptics;

void CheckRoundTrip(const LightingFixtureOptics& optics, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Core::IO::StreamingContext writing(version);
    if (!optics.WriteStream(writing, writer))
        std::abort();
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    Core::IO::StreamingContext reading(version);
    std::unique_ptr<LightingFixtureOptics> back(LightingFixtureOptics::ReadStream(reading, reader, nullptr));
    if (!back || reader.GetRemaining() != 0)
        std::abort();
    const auto hash = [](const Ref<IesData>& table) { return table ? table->GetHash() : 0u; };
    if (hash(back->MinFieldIesData) != hash(optics.MinFieldIesData) ||
        hash(back->MaxFieldIesData) != hash(optics.MaxFieldIesData))
        std::abort();
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"LightSource", nullptr));
    Core::IO::StreamingContext tree;
    if (!root || !optics.WriteTree(tree, root.get()))
        std::abort();
}

void CheckTable(const IesData& table, float field, std::int32_t kind)
{
    table.GetFieldAngle(0.5f);
    table.GetFieldAngle(0.1f);
    table.Sample(0, 0);
    const float image = std::isfinite(field) ? std::fabs(std::fmod(field, 180.0f)) : 40.0f;
    Ref<Model::Base::PhotometricDataImage> made =
        Model::Base::PhotometricDataImage::CreateForIesData(table, image / 2, image, kind);
    if (!made || !(made->GetMeanIntensity() >= 0.0f && made->GetMeanIntensity() <= 1.0f))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1u << 20)
        return 0;
    const std::uint8_t mode = data[0];
    const std::uint32_t version = (mode & 2) ? 230000021u : 230000020u;
    Core::IO::MemoryStreamReader reader(data + 1, static_cast<std::uint32_t>(size - 1));
    std::unique_ptr<LightingFixtureOptics> optics;
    if (mode & 1)
    {
        std::unique_ptr<Core::IO::BlockTree> tree(Core::IO::BlockTree::Read(nullptr, 1, reader));
        if (!tree)
            return 0;
        Core::IO::StreamingContext context;
        optics.reset(LightingFixtureOptics::ReadTree(context, tree.get(), nullptr));
        if (optics && context.HasFailed())
            std::abort();
    }
    else
    {
        Core::IO::StreamingContext context(version);
        optics.reset(LightingFixtureOptics::ReadStream(context, reader, nullptr));
        if (optics && (context.HasFailed() || reader.HasFailed()))
            std::abort();
    }
    if (!optics)
        return 0;
    optics->GetDescription(true, true, u"extra");
    optics->GetDescription(false, false, Core::Types::String());
    CheckRoundTrip(*optics, version);
    // Images take a while: only inputs that ask for one make one.
    const std::int32_t kind = (mode >> 2) & 3;
    if (!(mode & 16))
        return 0;
    if (optics->MinFieldIesData)
        CheckTable(*optics->MinFieldIesData, optics->GetAverageMinFieldAngle(), kind);
    else if (optics->MaxFieldIesData)
        CheckTable(*optics->MaxFieldIesData, optics->GetAverageMaxFieldAngle(), kind);
    return 0;
}
