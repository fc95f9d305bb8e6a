#pragma once

// The fixture class of the tests (the base leaves UpdateMechanics to each fixture kind) and one-line builders of
// commands, parameters, modes and controllers.

#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Mechanical.h"
#include "Model/RealTime/MechanicalParameters.h"
#include "Model/RealTime/RealTimeTesting.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace FixtureTesting
{

using namespace Model::Base;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalParameters;

// How often the code stands in the list; the list is cleared.
inline int TakeCount(std::vector<std::uint32_t>& codes, std::uint32_t code)
{
    int count = 0;
    for (std::uint32_t c : codes)
        count += c == code ? 1 : 0;
    codes.clear();
    return count;
}

// A fixture with fixed mechanics (2 cells, 1 emitter, 1 wheel, 2 axes unless told) that counts what the base
// calls on it and records every DMX command that reaches its mechanics.
class TestFixture : public Fixture
{
public:
    static constexpr std::int32_t Type = 0x7E0000;

    // A command kind with its DMX value, and what the mechanics made of it (not compared).
    struct Applied
    {
        std::uint32_t kind = 0;
        std::uint16_t value = 0;
        int result = 0;

        friend bool operator==(const Applied& a, const Applied& b) { return a.kind == b.kind && a.value == b.value; }
        friend std::ostream& operator<<(std::ostream& out, const Applied& a)
        {
            return out << "{" << a.kind << ", " << a.value << "}";
        }
    };

    explicit TestFixture(Document* document, std::int32_t fixtureKind = LightingShapeKind,
                         const MechanicalParameters& parameters = MechanicalParameters(2, 1, 1, 2))
        : Fixture(fixtureKind, true, document, Type)
    {
        GetMechanicalSimulation().SetParameters(parameters);
    }
    ~TestFixture() override { GetMechanicalSimulation().Unregister(); }

    void UpdateMechanics(const Model::RealTime::MechanicalContext&) override { ++updates; }
    // Called under the Mechanical lock, which guards the record.
    int ApplyDmxCommand(Model::RealTime::MechanicalLockHolder& holder, const FixtureControllerCommand& command,
                        std::uint16_t value) override
    {
        const int result = Fixture::ApplyDmxCommand(holder, command, value);
        applied.push_back({command.Kind, value, result});
        return result;
    }
    void ResetRealTimeState() override
    {
        ++resets;
        Fixture::ResetRealTimeState();
    }
    void ResetControllerValues() override
    {
        ++controllerResets;
        Fixture::ResetControllerValues();
    }
    void PublishRealTimeParameters() override { ++publishes; }
    void Notify(const Change& change) override
    {
        codes.push_back(change.code);
        Fixture::Notify(change);
    }

    // Takes the record under the Mechanical lock.
    std::vector<Applied> TakeApplied()
    {
        Core::Concurrency::ScopedCriticalSection guard(GetMechanicalSimulation().GetLock());
        std::vector<Applied> taken;
        taken.swap(applied);
        return taken;
    }
    // How often the code was notified since the last call.
    int TakeCount(std::uint32_t code) { return FixtureTesting::TakeCount(codes, code); }
    // The current value of a component (element from 1; ignored for fixture-wide kinds).
    float Value(std::uint32_t kind, std::uint32_t element = 1, std::uint8_t emitter = 0)
    {
        Core::Concurrency::ScopedCriticalSection guard(GetMechanicalSimulation().GetLock());
        float value = -1000.0f;
        GetMechanicalSimulation().GetComponents().GetCurrentValue(kind, element, emitter, value);
        return value;
    }

    std::atomic<int> updates{0};
    int resets = 0;
    int controllerResets = 0;
    int publishes = 0;
    std::vector<std::uint32_t> codes;

private:
    std::vector<Applied> applied;
};

inline FixtureControllerCommand Command(std::uint32_t kind, std::uint16_t low, std::uint16_t high, float from, float to,
                                        std::uint16_t first = 1, std::uint16_t last = 1,
                                        MechanicalCommand::Mode mode = MechanicalCommand::None,
                                        std::uint8_t emitter = 0, bool bypass = false)
{
    FixtureControllerCommand command = RealTimeTesting::Command(kind, first, last, emitter, mode);
    command.Bypass = bypass;
    command.DmxLow = low;
    command.DmxHigh = high;
    command.From = from;
    command.To = to;
    return command;
}

// A query of the reverse path: the fields that address the mechanics.
inline FixtureControllerCommand Query(std::uint32_t kind, std::uint16_t first = 1, std::uint16_t last = 1,
                                      MechanicalCommand::Mode mode = MechanicalCommand::None)
{
    return Command(kind, 0, 0, 0.0f, 0.0f, first, last, mode);
}

inline FixtureControllerParameter* Parameter(std::int32_t width, std::int16_t fine,
                                             std::initializer_list<FixtureControllerCommand> commands,
                                             const char16_t* name = u"")
{
    auto* parameter = new FixtureControllerParameter;
    parameter->Name = Core::Types::String(name);
    parameter->Width = width;
    parameter->OSBPI = fine;
    for (const FixtureControllerCommand& command : commands)
        parameter->Commands.Add(command);
    return parameter;
}

inline FixtureControllerParameter* Channel8(std::initializer_list<FixtureControllerCommand> commands)
{
    return Parameter(FixtureControllerParameter::Width8, -1, commands);
}

inline FixtureControllerMode* Mode(std::initializer_list<FixtureControllerParameter*> parameters,
                                   const char16_t* name = u"Mode",
                                   const Core::Types::Uuid& identifier = Core::Types::Uuid::Nil())
{
    auto* mode = new FixtureControllerMode;
    mode->Name = Core::Types::String(name);
    mode->LibraryIdentifier = identifier;
    for (FixtureControllerParameter* parameter : parameters)
        mode->Parameters.AddOwned(parameter);
    mode->BuildCellModes();
    mode->UpdateCoarseAxisFlag();
    return mode;
}

// A universe of the project (patch base 1, an identifier of its own), in its list without undo.
inline Universe* AddUniverse(Project& project)
{
    auto* universe = new Universe(&project);
    universe->SetIdentifier(Core::Types::Uuid::Create());
    *universe->PatchBase.GetValuePointer() = 1;
    project.Universes.AddWithoutUndo(universe);
    return universe;
}

// A controller of the fixture with the modes, the active index and the patch set without notification, appended
// to the fixture's list (which attaches it when the fixture is attached).
inline FixtureController* AddController(Fixture& fixture, std::initializer_list<FixtureControllerMode*> modes,
                                        std::int32_t active = 0, Universe* universe = nullptr, std::uint16_t start = 0)
{
    auto* controller = new FixtureController(&fixture, fixture.GetDocument());
    for (FixtureControllerMode* mode : modes)
        controller->Modes.AddOwned(mode);
    *controller->ActiveMode.GetValuePointer() = active;
    *controller->Patch.channel.GetValuePointer() = start;
    if (universe)
        controller->Patch.universe.Set(universe, false);
    fixture.Controllers.AddWithoutUndo(controller);
    return controller;
}

// Records the codes a node is notified with.
class CodeRecorder : public DocumentNodeHandler
{
public:
    explicit CodeRecorder(DocumentNode& node) : node(node) { slot = node.AddHandler(this); }
    ~CodeRecorder() { node.RemoveHandler(slot); }

    void OnNodeNotified(DocumentNode*, const Change& change) override { codes.push_back(change.code); }
    void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>&) override {}
    void OnNodeReplaced(DocumentNode*, DocumentNode*, bool) override {}
    void OnNodeDetached(DocumentNode*, bool) override {}
    void OnNodeDestroyed(DocumentNode*) override {}

    int TakeCount(std::uint32_t code) { return FixtureTesting::TakeCount(codes, code); }

private:
    DocumentNode& node;
    std::int32_t slot;
    std::vector<std::uint32_t> codes;
};

} // namespace FixtureTesting
