// Drives the light source readers, with their apertures and optics, with arbitrary bytes: the first byte chooses
// the form (block tree or stream) and the stream's file version among those on each side of the record's gates;
// the rest is the stored light source. No input may crash, read out of bounds or leak. A light source that reads
// must write and read back in the same form with the same apertures, optics and active index, clone, and give
// field profiles for its active optics.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Library/FieldProfile.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

using Model::Base::LightingFixtureLightSource;
using Light = std::unique_ptr<LightingFixtureLightSource>;

constexpr std::uint32_t Versions[] = {230000008, 230000009, 230000010, 230000014,
                                      230000015, 230000023, 230000024, 2019000002};

void ExpectSame(const LightingFixtureLightSource& a, const LightingFixtureLightSource& b)
{
    if (a.ApertureList.Count() != b.ApertureList.Count() || a.Optics.GetCount() != b.Optics.GetCount() ||
        a.ActiveOptics.Get() != b.ActiveOptics.Get() || a.Kind != b.Kind || a.LampTechnology != b.LampTechnology)
        std::abort();
}

void CheckStream(const LightingFixtureLightSource& light, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Core::IO::StreamingContext writing(version);
    if (!light.WriteStream(writing, writer))
        std::abort();
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    Core::IO::StreamingContext reading(version);
    Light back(LightingFixtureLightSource::ReadStream(reading, reader, nullptr, {}));
    if (!back || reader.GetRemaining() != 0)
        std::abort();
    ExpectSame(light, *back);
}

void CheckTree(const LightingFixtureLightSource& light)
{
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"LightingFixture", nullptr));
    Core::IO::StreamingContext context;
    Core::IO::BlockTree* element = root ? light.WriteTree(context, root.get()) : nullptr;
    if (!element)
        std::abort();
    Light back(LightingFixtureLightSource::ReadTree(context, element, nullptr, 0, {}));
    if (!back)
        std::abort();
    ExpectSame(light, *back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1u << 20)
        return 0;
    const std::uint8_t mode = data[0];
    const std::uint32_t version = Versions[(mode >> 1) % std::size(Versions)];
    Core::IO::MemoryStreamReader reader(data + 1, static_cast<std::uint32_t>(size - 1));
    Light light;
    if (mode & 1)
    {
        std::unique_ptr<Core::IO::BlockTree> tree(Core::IO::BlockTree::Read(nullptr, 1, reader));
        if (!tree)
            return 0;
        Core::IO::StreamingContext context;
        light.reset(LightingFixtureLightSource::ReadTree(context, tree.get(), nullptr, 2, {}));
        if (light && context.HasFailed())
            std::abort();
    }
    else
    {
        Core::IO::StreamingContext context(version);
        light.reset(LightingFixtureLightSource::ReadStream(context, reader, nullptr, {}));
        if (light && (context.HasFailed() || reader.HasFailed()))
            std::abort();
    }
    if (!light)
        return 0;
    if (mode & 1)
        CheckTree(*light);
    else
        CheckStream(*light, version);
    Light copy(light->Clone(nullptr));
    if (!copy || copy->ApertureList.Count() != light->ApertureList.Count())
        std::abort();
    for (const LightingFixtureLightSource::Aperture* aperture : light->ApertureList)
    {
        aperture->GetExtent(light->ApertureType);
        aperture->GetArea(light->ApertureType);
    }
    light->GetWhiteColorTemperature();
    if (const Model::Base::LightingFixtureOptics* optics = light->GetActiveOptics())
    {
        Model::Base::FieldProfile minimum, maximum;
        optics->UpdateFieldProfiles(light->ApertureType, minimum, maximum);
    }
    return 0;
}
