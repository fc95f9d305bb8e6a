// The lighting fixture's stored forms over arbitrary bytes, through the program's own fixture dispatch. The first
// byte picks a file version (tree versions either side of the plot and accessory gates, and stream versions on
// each side of the record's gates), the second the form: a block tree whose root (or a "Selectable" root's first
// child, whose next siblings old files used for accessories) is offered to the fixture class readers, or a
// stream read from its fixture kind byte on. Nothing may crash, leak, read out of bounds or nest without bound.
// What was read must write; a stream written must read again to the very same bytes (to as many bytes where old
// light sources keep a colour temperature), a tree to a lighting fixture with as many parts, light sources,
// wheels and beams.

#include "FixtureRecords.h"
#include "FormInput.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/ReadBudget.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

using namespace Model::Base;
using namespace FixtureFuzzing;

constexpr std::uint32_t Versions[] = {1090000u,   20002999u,  20007003u,  20009001u,  20010000u,
                                      220000007u, 220000008u, 230000008u, 230000015u, 230000021u,
                                      240000011u, 240000012u, 2019000001u, 2019001002u, 2020000021u};

Project& TheProject()
{
    static std::unique_ptr<Project> project = Project::Create(nullptr);
    return *project;
}

void Stream(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::StreamingContext context(version);
    Core::IO::MemoryStreamReader reader(data, size);
    std::unique_ptr<Fixture> read(Fixture::ReadStream(context, reader, &TheProject()));
    auto* fixture = dynamic_cast<LightingFixture*>(read.get());
    if (!fixture)
        return;
    const Bytes first = Written(*fixture, context);
    Core::IO::MemoryStreamReader again(first.Data() + HeaderBytes, first.Count() - HeaderBytes);
    std::unique_ptr<Fixture> copy(Fixture::ReadStream(context, again, &TheProject()));
    auto* lighting = dynamic_cast<LightingFixture*>(copy.get());
    Check(lighting != nullptr && again.GetRemaining() == 0);
    // Up to the version where light sources store their colours, a light source keeps its white as a colour
    // temperature, which the way through chromaticity does not give back to the last bit: there the record's
    // length must hold.
    const Bytes second = Written(*lighting, context);
    if (version <= LightingFixtureLightSource::VersionColors)
        Check(first.Count() == second.Count());
    else
        Check(first == second);
}

void Tree(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::MemoryStreamReader reader(data, size);
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Read(nullptr, 1, reader));
    if (!root)
        return;
    const Core::IO::BlockTree* element = root.get();
    if (element->GetName() == u"Selectable" && !element->GetChildren().IsEmpty())
        element = element->GetChildren().Head()->Item();
    Core::IO::StreamingContext context(version);
    std::unique_ptr<Fixture> read(Fixture::ReadTree(context, element, &TheProject()));
    auto* fixture = dynamic_cast<LightingFixture*>(read.get());
    if (!fixture)
        return;
    std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(Core::Types::String(u"Project"), nullptr));
    const Core::IO::BlockTree* selectable = fixture->WriteTree(context, parent.get());
    Check(selectable != nullptr && !selectable->GetChildren().IsEmpty());
    std::unique_ptr<Fixture> copy(
        Fixture::ReadTree(context, selectable->GetChildren().Head()->Item(), &TheProject()));
    auto* lighting = dynamic_cast<LightingFixture*>(copy.get());
    Check(lighting != nullptr);
    Check(lighting->Parts.GetCount() == fixture->Parts.GetCount() &&
          lighting->LightSources.GetCount() == fixture->LightSources.GetCount() &&
          lighting->Wheels.GetCount() == fixture->Wheels.GetCount() &&
          lighting->GetBeamCount() == fixture->GetBeamCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FormFuzzing::ReadInEitherForm(data, size, Versions, Tree, Stream);
}
