// The stored forms of motion and water-jet fixtures over arbitrary bytes, through the program's own fixture
// dispatch. The first byte picks a file version (either side of the water jet's floor-offset gate, a tree
// version and the newest), the second the form: a block tree whose root is offered to the fixture class readers,
// (or its "Selectable" element's first child), or a stream read from its fixture kind byte on. Nothing may crash, leak or read out of bounds. What was read is
// asked for its extents and controls, attached and detached, and must write; in a stream what was written must
// read again to the very same bytes, in a tree to a fixture of the same class.

#include "FixtureRecords.h"
#include "FormInput.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/ReadBudget.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace
{

using namespace Model::Base;
using namespace FixtureFuzzing;

constexpr std::uint32_t Versions[] = {1090000u, 230000017u, 230000018u, 2020000021u};

Project& TheProject()
{
    static std::unique_ptr<Project> project = Project::Create(nullptr);
    return *project;
}

// Extents, controls and a stay in the project.
void Exercise(Fixture& fixture)
{
    for (std::int32_t mode : {0, 1, 2})
        fixture.GetExtent(0, Core::Types::Composite::Matrix4f::Identity, mode, 0, nullptr, nullptr);
    for (std::int32_t kind : {Fixture::Pan, Fixture::Tilt, Fixture::MotionX, Fixture::MotionZ, Fixture::Rotation,
                              Fixture::Pump})
    {
        float value = 0.0f;
        fixture.GetControlValue(kind, 0, value);
        fixture.SetControlValue(kind, 0, 0.5f, 0, nullptr);
    }
    Project& project = TheProject();
    project.Objects.AddWithoutUndo(&fixture, false);
    if (auto* motion = dynamic_cast<MotionFixture*>(&fixture))
        motion->RecomputeAppliedMotion();
    if (auto* jet = dynamic_cast<WaterJetFixture*>(&fixture))
        jet->UpdateWaterSource();
    project.Objects.DeleteAt(static_cast<std::size_t>(project.Objects.IndexOf(&fixture)));
    project.GetDeferralQueue()->Drain();
}

void Stream(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::StreamingContext context(version);
    Core::IO::MemoryStreamReader reader(data, size);
    std::unique_ptr<Fixture> fixture(Fixture::ReadStream(context, reader, &TheProject()));
    if (!fixture)
        return;
    CheckWrittenAgain(*fixture, context, &TheProject());
    Exercise(*fixture);
}

void Tree(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::StreamingContext context(version);
    std::unique_ptr<Fixture> fixture = ReadTreeInput(data, size, context, &TheProject());
    if (!fixture)
        return;
    std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(Core::Types::String(u"Project"), nullptr));
    const Core::IO::BlockTree* selectable = fixture->WriteTree(context, parent.get());
    Check(selectable != nullptr && !selectable->GetChildren().IsEmpty());
    std::unique_ptr<Fixture> copy(
        Fixture::ReadTree(context, selectable->GetChildren().Head()->Item(), &TheProject()));
    Check(copy != nullptr);
    const Fixture& read = *fixture;
    const Fixture& again = *copy;
    Check(typeid(again) == typeid(read));
    Exercise(*fixture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FormFuzzing::ReadInEitherForm(data, size, Versions, Tree, Stream);
}
