// The stored forms of fixtures and their DMX controllers over arbitrary bytes. The first byte picks a file version
// (one on each side of every gate of the forms), the second the form: a block tree whose root is offered to the
// controller reader and, as a class element, to the reader of the fields every fixture shares; or a stream read
// as controllers and as those shared fields. Nothing may crash, leak or read out of bounds. What was read must write, and what was written
// must read again: in a stream to the very same bytes, in a tree (whose writer keeps only one layout) to a
// controller or fixture without failure.

#include "FixtureRecords.h"
#include "FormInput.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/ReadBudget.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Project/Project.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace FixtureFuzzing;

class FuzzFixture final : public Fixture
{
public:
    explicit FuzzFixture(Document* document) : Fixture(LightingShapeKind, true, document, 0x7E0000) {}
    ~FuzzFixture() override { GetMechanicalSimulation().Unregister(); }
    Selectable* Clone(Document*) const override { return nullptr; }
    void UpdateMechanics(const Model::RealTime::MechanicalContext&) override {}
};

constexpr std::uint32_t Versions[] = {20009002u,   230000003u,  230000004u,  240000008u,  240000009u,
                                      2019000001u, 2019000002u, 2019000004u, 2019000005u, 2019000006u,
                                      2019000011u, 2019000012u, 2020000021u};

Project& TheProject()
{
    static std::unique_ptr<Project> project = [] {
        std::unique_ptr<Project> made = Project::Create(nullptr);
        auto* universe = new Universe(made.get());
        universe->SetIdentifier(Core::Types::Uuid::FromName(Core::Types::Uuid(), 1u));
        made->Universes.AddWithoutUndo(universe);
        return made;
    }();
    return *project;
}

// A controller and then the shared fixture fields, each written back and read again.
void Stream(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    FuzzFixture owner(&TheProject());
    {
        Core::IO::StreamingContext context(version);
        Core::IO::MemoryStreamReader reader(data, size);
        std::unique_ptr<FixtureController> controller(FixtureController::ReadStream(context, reader, &owner));
        if (controller)
        {
            Bytes first;
            Core::IO::MemoryStreamWriter writer(&first);
            Check(controller->WriteStream(writer, context, true));
            Core::IO::MemoryStreamReader again(first.Data(), first.Count());
            std::unique_ptr<FixtureController> copy(FixtureController::ReadStream(context, again, &owner));
            Check(copy != nullptr && again.GetRemaining() == 0);
            Bytes second;
            Core::IO::MemoryStreamWriter secondWriter(&second);
            Check(copy->WriteStream(secondWriter, context, true));
            Check(first == second);
        }
    }
    Core::IO::StreamingContext context(version);
    Core::IO::MemoryStreamReader reader(data, size);
    FuzzFixture fixture(&TheProject());
    if (fixture.ReadStreamFields(context, reader))
    {
        Bytes first;
        Core::IO::MemoryStreamWriter writer(&first);
        Check(fixture.WriteStreamFields(writer, context, true));
        FuzzFixture copy(&TheProject());
        Core::IO::MemoryStreamReader again(first.Data(), first.Count());
        Check(copy.ReadStreamFields(context, again) && again.GetRemaining() == 0);
        Bytes second;
        Core::IO::MemoryStreamWriter secondWriter(&second);
        Check(copy.WriteStreamFields(secondWriter, context, true));
        Check(first == second);
    }
}

void Tree(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::MemoryStreamReader reader(data, size);
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Read(nullptr, 1, reader));
    if (!root)
        return;
    FuzzFixture owner(&TheProject());
    {
        Core::IO::StreamingContext context(version);
        std::unique_ptr<FixtureController> controller(FixtureController::ReadTree(context, root.get(), &owner));
        if (controller)
        {
            std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(Core::Types::String(u"F"), nullptr));
            const Core::IO::BlockTree* written = controller->WriteTree(parent.get(), context, true);
            Check(written != nullptr);
            std::unique_ptr<FixtureController> copy(FixtureController::ReadTree(context, written, &owner));
            Check(copy != nullptr && copy->Modes.Count() == controller->Modes.Count());
        }
    }
    Core::IO::StreamingContext context(version);
    FuzzFixture fixture(&TheProject());
    if (fixture.ReadTreeFields(context, root.get()))
    {
        std::unique_ptr<Core::IO::BlockTree> element(Core::IO::BlockTree::Create(Core::Types::String(u"F"), nullptr));
        Check(fixture.WriteTreeFields(element.get(), context, true));
        FuzzFixture copy(&TheProject());
        Check(copy.ReadTreeFields(context, element.get()));
        Check(copy.Controllers.GetCount() == fixture.Controllers.GetCount());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FormFuzzing::ReadInEitherForm(data, size, Versions, Tree, Stream);
}
