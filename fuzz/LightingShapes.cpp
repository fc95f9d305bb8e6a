// The stored forms of lighting shapes over arbitrary bytes, through the program's own fixture dispatch. The first
// byte picks a file version (either side of the colour gate 230000008 and of the object-text gate 2020000001, a
// tree version and the newest), the second the form: a block tree whose root is offered to the fixture class
// readers (or its "Selectable" element's first child), or a stream read from its fixture kind byte on. Nothing may
// crash, leak or read out of bounds. What was read is asked for its extents, bounds, controls and mechanics,
// attached and detached, and must write its stream record; that record must read again to the very same bytes
// (to as many in the older colour form).

#include "FixtureRecords.h"
#include "FormInput.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{

using namespace Model::Base;
using namespace FixtureFuzzing;

constexpr std::uint32_t Versions[] = {20010000u, 230000008u, 230000009u, 2020000001u, 2020000002u, 2020000021u};

Project& TheProject()
{
    static std::unique_ptr<Project> project = Project::Create(nullptr);
    return *project;
}

void Exercise(Fixture& fixture)
{
    auto* shape = LightingShape::AsLightingShape(&fixture);
    Check(shape != nullptr);
    for (std::int32_t mode : {0, 1, 2})
        shape->GetExtent(0, Core::Types::Composite::Matrix4f::Identity, mode, 0, nullptr, nullptr);
    shape->GetBodyBounds(Core::Types::Composite::Matrix4f::Identity);
    for (std::int32_t kind = 0; kind <= Fixture::AuxiliaryEmitter5 + 1; ++kind)
    {
        float value = 0.0f;
        std::uint32_t colour = 0;
        shape->GetControlValue(kind, 0, value);
        shape->GetControlColor(kind, colour);
        shape->SetControlValue(kind, 0, 1.0f, 0, nullptr);
    }
    Project& project = TheProject();
    project.Objects.AddWithoutUndo(shape, false);
    {
        Model::RealTime::Mechanical& mechanical = shape->GetMechanicalSimulation();
        Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
        static Model::RealTime::Manager manager;
        shape->UpdateMechanics(Model::RealTime::MechanicalContext{mechanical, manager, 0});
    }
    // Every colour the read gave reaches the sphere as a number or not at all: no emissive value is undefined.
    for (float value : LightingShape::EmissiveColor(shape->GetLightSphere()->GetRealTimeParameters().parameters))
        Check(!std::isnan(value));
    project.Objects.DeleteAt(static_cast<std::size_t>(project.Objects.IndexOf(shape)));
}

void Stream(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::StreamingContext context(version);
    Core::IO::MemoryStreamReader reader(data, size);
    std::unique_ptr<Fixture> fixture(Fixture::ReadStream(context, reader, &TheProject()));
    // The other fixture kinds have targets of their own.
    if (!LightingShape::AsLightingShape(fixture.get()))
        return;
    // The older 4-byte colours go through chromaticity: there the record's length must hold.
    CheckWrittenAgain(*fixture, context, &TheProject(), version > LightingShape::PrimariesAfter);
    Exercise(*fixture);
}

void Tree(const std::uint8_t* data, std::uint32_t size, std::uint32_t version)
{
    Core::IO::StreamingContext context(version);
    std::unique_ptr<Fixture> fixture = ReadTreeInput(data, size, context, &TheProject());
    if (!LightingShape::AsLightingShape(fixture.get()))
        return;
    // No tree writer: the stream record stands for it.
    Core::IO::StreamingContext streams(2020000021);
    Written(*fixture, streams);
    Exercise(*fixture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FormFuzzing::ReadInEitherForm(data, size, Versions, Tree, Stream);
}
