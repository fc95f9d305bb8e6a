// The fixture base: registration with the real-time manager, notifications, DMX commands into the mechanics,
// control values read back, copies, filter sets, the operations mask, patch texts and the emitter masks.

#include "Model/Base/FixtureTesting.h"

#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotSymbol.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace FixtureTesting;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{

// Gives each test its own project bound to a real-time manager whose thread is never started.
// Mechanics passes run only when a test calls ProcessMechanics, so callback counts are exact.
// Helpers return raw pointers: universes and layers already belong to the project, while a fixture
// from MakeFixture belongs to the test until Attach hands it over.
class FixtureBase : public ::testing::Test
{
protected:
    // The project is made by a member initialiser, where nothing can be asserted. A fatal failure
    // here keeps the test body from running on a null project.
    void SetUp() override { ASSERT_NE(project, nullptr); }

    Universe* AddUniverse(const char16_t* name, std::int32_t number)
    {
        auto* universe = new Universe(project.get());
        // Filter sets name universes by identifier, so each universe needs one of its own.
        universe->SetIdentifier(Uuid::Create());
        *universe->Name.GetValuePointer() = String(name);
        *universe->PatchBase.GetValuePointer() = number;
        // The name and number are written straight into the fields before this point, so nothing
        // in the project hears of them as changes.
        project->Universes.AddWithoutUndo(universe);
        return universe;
    }
    Model::Base::Layer* AddLayer()
    {
        auto* layer = new Model::Base::Layer(project.get());
        project->Layers.AddWithoutUndo(layer);
        return layer;
    }
    // A detached fixture of the project with one controller of one mode.
    TestFixture* MakeFixture(FixtureControllerMode* mode = nullptr, Universe* universe = nullptr,
                             std::uint16_t start = 0)
    {
        // The caller has to attach the fixture or delete it. Without a mode it gets no controller
        // at all, and the universe and start channel are then ignored.
        auto* fixture = new TestFixture(project.get());
        if (mode)
            AddController(*fixture, {mode}, 0, universe, start);
        return fixture;
    }
    TestFixture* Attach(TestFixture* fixture)
    {
        // From here on the project owns the fixture, so tests must not delete it.
        project->Objects.AddWithoutUndo(fixture);
        return fixture;
    }
    // Writes a single live level. The channel counts from zero, as does the start channel of a
    // patch: a fixture patched at 4 reads its first channel from level 4.
    static void SetLevel(Universe& universe, std::uint16_t channel, std::uint8_t level)
    {
        universe.SetLiveLevels(channel, 1, &level);
    }

    // Must stay declared before the project: members are destroyed in reverse order, so the
    // project and its registered fixtures go while the manager still exists.
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
};

// A square symbol, 0.2 wide, about its origin.
Core::Types::Ref<Model::Plots::PlotSymbol> Square()
{
    Core::Types::Ref<Model::Plots::PlotSymbol> symbol(new Model::Plots::PlotSymbol(0, String(u"Square")));
    auto* shape = new Model::Plots::PlotSymbol::Shape();
    // The corners run round the outline in order. Only the first spells out its type; the loop's
    // element type is deduced from it.
    for (auto [x, y] : {std::pair{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}})
        shape->Vectors.Add(Core::Types::Composite::Vector2f(x, y));
    symbol->AddShape(shape);
    symbol->Update();
    return symbol;
}

// One 8-bit channel whose levels 0 to 255 map evenly to 0.0 to 1.0 of kind 1, the kind the tests
// read with Value(1); level 128 gives 128/255, about 0.502. Each call makes a new mode because a
// controller takes ownership of the one it is given.
FixtureControllerMode* DimmerMode()
{
    return Mode({Channel8({Command(1, 0, 255, 0.0f, 1.0f)})});
}

} // namespace

TEST_F(FixtureBase, AttachingRegistersResetsAndTakesTheCurrentLevels)
{
    Universe* universe = AddUniverse(u"1", 1);
    // Set before the fixture is attached, so the 1.0 expected afterwards can only come from
    // attaching, which has to fetch the levels already present.
    SetLevel(*universe, 4, 255);
    TestFixture* fixture = MakeFixture(DimmerMode(), universe, 4);
    const std::uint32_t before = project->GetFixtureChangeTime();
    // A detached fixture has not taken the level yet, although it is patched to it.
    EXPECT_EQ(fixture->Value(1), 0.0f);
    // The change time is compared for being different, so the clock needs time to move on; without
    // the pause both stamps could be equal.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Attach(fixture);

    EXPECT_TRUE(fixture->GetMechanicalSimulation().IsRegistered());
    EXPECT_EQ(manager.GetMechanicalCount(), 1u);
    EXPECT_EQ(fixture->resets, 1);
    EXPECT_EQ(fixture->controllerResets, 1);
    EXPECT_FLOAT_EQ(fixture->Value(1), 1.0f);
    EXPECT_NE(project->GetFixtureChangeTime(), before);
    // The pass calls the fixture back: it changed when it registered.
    EXPECT_TRUE(manager.ProcessMechanics());
    // Exactly one callback, since the pass ran on this thread and no manager thread adds others.
    EXPECT_EQ(fixture->updates.load(), 1);

    const std::uint32_t attached = project->GetFixtureChangeTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    project->Objects.RemoveAt(0);
    // The fixture can still be read here: RemoveAt takes it out of the list but keeps it for undo.
    EXPECT_FALSE(fixture->GetMechanicalSimulation().IsRegistered());
    EXPECT_EQ(manager.GetMechanicalCount(), 0u);
    EXPECT_NE(project->GetFixtureChangeTime(), attached);
}

TEST_F(FixtureBase, TheLayersSimulationFlagRegistersAndUnregisters)
{
    Model::Base::Layer* layer = AddLayer();
    Universe* universe = AddUniverse(u"1", 1);
    TestFixture* fixture = MakeFixture(DimmerMode(), universe, 0);
    fixture->Layer.Set(layer, false);
    Attach(fixture);
    ASSERT_TRUE(fixture->GetMechanicalSimulation().IsRegistered());
    // Attaching has already reset both once. Clearing the counters leaves only what the layer's
    // flag causes.
    fixture->resets = fixture->controllerResets = 0;

    layer->FixtureSimulation.Set(false, false);
    EXPECT_FALSE(fixture->GetMechanicalSimulation().IsRegistered());
    // Unregistering publishes once and resets nothing, so the last state stays in the mechanics.
    EXPECT_EQ(fixture->publishes, 1);
    EXPECT_EQ(fixture->resets, 0);
    // Levels go on reaching the mechanics while it is not simulated; registering again starts from them.
    SetLevel(*universe, 0, 128);
    // Repeating the flag must not publish again; the count stays at 1.
    layer->FixtureSimulation.Set(false, false);
    EXPECT_EQ(fixture->publishes, 1);

    layer->FixtureSimulation.Set(true, false);
    EXPECT_TRUE(fixture->GetMechanicalSimulation().IsRegistered());
    EXPECT_EQ(fixture->resets, 1);
    EXPECT_EQ(fixture->controllerResets, 1);
    // Level 128 arrived while the fixture was unregistered, so this value shows that registering
    // again, despite its reset, ends with the current levels.
    EXPECT_NEAR(fixture->Value(1), 128.0f / 255.0f, 1e-6);
    // Already registered: the same flag again changes nothing.
    layer->FixtureSimulation.Set(true, false);
    EXPECT_EQ(fixture->resets, 1);

    // Moving the fixture to a layer that does not simulate unregisters it; off the layer it registers again.
    Model::Base::Layer* hidden = AddLayer();
    // Switched off before the fixture moves in, so the move itself is what unregisters it.
    hidden->FixtureSimulation.Set(false, false);
    fixture->Layer.Set(hidden, false);
    EXPECT_FALSE(fixture->GetMechanicalSimulation().IsRegistered());
    // The second publish comes from the change of layer; the first came from the flag.
    EXPECT_EQ(fixture->publishes, 2);
    // Having no layer counts as being simulated.
    fixture->Layer.Set(nullptr, false);
    EXPECT_TRUE(fixture->GetMechanicalSimulation().IsRegistered());
}

TEST_F(FixtureBase, AFixtureWithoutADocumentNeverRegistersButAttachingStillResets)
{
    // With no project there is no manager to register with, so resets are the only visible effect
    // of attaching.
    TestFixture fixture(nullptr);
    EXPECT_TRUE(fixture.GetMechanicalSimulation().IsOutsideDocument());
    fixture.Attach(nullptr, false, false);
    EXPECT_FALSE(fixture.GetMechanicalSimulation().IsRegistered());
    EXPECT_EQ(fixture.resets, 1);
    EXPECT_EQ(fixture.controllerResets, 1);
    // Asking for registration again resets again, from 1 to 2. The guard seen on a registered
    // fixture, where a repeated flag changes nothing, does not apply here.
    fixture.UpdateMechanicalRegistration();
    EXPECT_EQ(fixture.resets, 2);
    // Undoes the Attach above by hand, as no object list does it before the fixture goes out of
    // scope.
    fixture.Detach(false);
}

TEST_F(FixtureBase, AProjectWithoutARealTimeManagerSimulatesNothing)
{
    // A second project, made without the manager the test class passes to its own.
    std::unique_ptr<Project> plain = Project::Create(nullptr);
    auto* fixture = new TestFixture(plain.get());
    plain->Objects.AddWithoutUndo(fixture);
    EXPECT_FALSE(fixture->GetMechanicalSimulation().IsRegistered());
    EXPECT_EQ(fixture->resets, 1);
}

TEST_F(FixtureBase, MotionFixturesGoAheadOfTheOthersInTheManagersList)
{
    // The ordinary fixture goes in first, so it is Objects[0] below, and the motion fixture cannot
    // owe its place to being attached earlier.
    Attach(MakeFixture());
    auto* motion = new TestFixture(project.get(), Fixture::MotionFixtureKind);
    Attach(motion);
    EXPECT_TRUE(motion->GetMechanicalSimulation().IsFirst());
    EXPECT_FALSE(static_cast<TestFixture*>(project->Objects[0])->GetMechanicalSimulation().IsFirst());
}

TEST_F(FixtureBase, AppearanceFollowsTheLabelledFieldsOnly)
{
    TestFixture* fixture = Attach(MakeFixture());
    // Holds one field change and the number of DrawingChanged notifications it must cause. Every
    // case runs on the same fixture, so each has to set a value the field does not already hold.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int drawingChanges;
    };
    // The auxiliary texts and the weight expect 0; the other fields expect one notification, and
    // two would mean the change was announced twice.
    const Case cases[] = {
        {"Channel", [&] { fixture->Channel.Set(12, false); }, 1},
        {"Circuit", [&] { fixture->Circuit.Set(String(u"A1"), false); }, 1},
        {"PlotSymbol", [&] { fixture->PlotSymbol.Set(Square(), false); }, 1},
        {"PlotSymbolScale", [&] { fixture->PlotSymbolScale.Set(2.0f, false); }, 1},
        {"AuxiliaryText1", [&] { fixture->AuxiliaryText1.Set(String(u"x"), false); }, 0},
        {"AuxiliaryText2", [&] { fixture->AuxiliaryText2.Set(String(u"x"), false); }, 0},
        {"Weight", [&] { fixture->Weight.Set(3.0f, false); }, 0},
        {"Unit", [&] { fixture->Unit.Set(String(u"7"), false); }, 1},
    };
    for (const Case& c : cases)
    {
        // Taking the count also clears it, so notifications left from attaching or from the
        // previous case are not counted.
        fixture->TakeCount(Object::DrawingChanged);
        c.change();
        EXPECT_EQ(fixture->TakeCount(Object::DrawingChanged), c.drawingChanges) << c.name;
    }
}

TEST_F(FixtureBase, AChannelChangeTellsEveryPatchedUniverse)
{
    Universe* a = AddUniverse(u"A", 1);
    Universe* b = AddUniverse(u"B", 2);
    TestFixture* fixture = MakeFixture(DimmerMode(), a, 0);
    AddController(*fixture, {DimmerMode()}, 0, b, 10);
    // A controller without a universe: the walk over the patches has to pass over the null.
    AddController(*fixture, {DimmerMode()}, 0, nullptr, 0);
    Attach(fixture);
    // The recorders start after the fixture is attached, so whatever attaching announces stays out
    // of the counts.
    CodeRecorder onA(*a);
    CodeRecorder onB(*b);
    fixture->Channel.Set(7, false);
    EXPECT_EQ(onA.TakeCount(Universe::PatchChangedCode), 1);
    EXPECT_EQ(onB.TakeCount(Universe::PatchChangedCode), 1);
}

TEST_F(FixtureBase, ControllerPatchAndModeChangesAndTheLayersInformationFlagAnnounce)
{
    Universe* universe = AddUniverse(u"A", 1);
    Model::Base::Layer* layer = AddLayer();
    TestFixture* fixture = MakeFixture(DimmerMode(), universe, 0);
    fixture->Layer.Set(layer, false);
    // The second mode gives ActiveMode an index 1 to change to.
    fixture->GetFirstController()->Modes.AddOwned(DimmerMode());
    Attach(fixture);
    // Drops what attaching announced.
    fixture->TakeCount(Object::DrawingChanged);
    fixture->GetFirstController()->Patch.channel.Set(20, false);
    EXPECT_EQ(fixture->TakeCount(Object::DrawingChanged), 1);
    fixture->GetFirstController()->ActiveMode.Set(1, false);
    EXPECT_EQ(fixture->TakeCount(Object::DrawingChanged), 1);
    // A universe's name is part of the patch text: the controller announces it on its way up.
    CodeRecorder onController(*fixture->GetFirstController());
    // Recorded on the controller, not the fixture, because this checks the step between the
    // universe and the fixture.
    universe->Name.Set(String(u"Stage"), false);
    EXPECT_EQ(onController.TakeCount(Object::DrawingChanged), 1);
    layer->FixtureInformation.Set(false, false);
    // The layer's information flag arrives as a geometry change, not as the drawing change the
    // patch edits cause.
    EXPECT_EQ(fixture->TakeCount(Object::GeometryChanged), 1);
}

TEST_F(FixtureBase, DmxCommandsMapTheirRangeAndShapeTheUnitRangeCurves)
{
    // Kinds 32 and 42 drive wheel values, which the mechanics keep as they come.
    struct Case
    {
        // The level dmx lies within low to high, which maps to from and to.
        std::uint32_t kind;
        std::uint16_t low, high;
        float from, to;
        std::uint16_t dmx;
        float expected;
    };
    // A high end of 254 makes 127 exactly half. For kind 32 that half becomes 1 - 0.5^3.75, about
    // 0.926, whether the range runs up or down. From 0 to 2 the answer is 1.0, not twice the
    // curved half (1.85). Kind 42 uses the exponent 10 - 7.91 * 0.5 = 6.045, about 0.985. Kind 34
    // stays linear: 150 in 100 to 200 is half, so -1 + 4 * 0.5 = 1.0. The range 77 to 77 has no
    // width to divide by.
    const Case cases[] = {
        {32, 0, 254, 0.0f, 1.0f, 127, 1.0f - std::pow(0.5f, 3.75f)},
        {32, 0, 254, 1.0f, 0.0f, 127, 1.0f - std::pow(0.5f, 3.75f)},
        {32, 0, 254, 0.0f, 2.0f, 127, 1.0f},
        {32, 0, 254, 0.0f, 1.0f, 254, 1.0f},
        {42, 0, 254, 0.0f, 1.0f, 127, 1.0f - std::pow(0.5f, 10.0f - 7.91f * 0.5f)},
        {34, 0, 254, 0.0f, 1.0f, 127, 0.5f},
        {34, 100, 200, -1.0f, 3.0f, 150, 1.0f},
        // A single-value range gives its from value.
        {34, 77, 77, 0.25f, 0.75f, 77, 0.25f},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each case, so no value is left over from the one before. The holder
        // below is declared after it and so is destroyed first, before the simulation it may still
        // hold.
        TestFixture fixture(project.get());
        Model::RealTime::MechanicalLockHolder holder;
        const FixtureControllerCommand command = Command(c.kind, c.low, c.high, c.from, c.to);
        EXPECT_EQ(fixture.ApplyDmxCommand(holder, command, c.dmx), Model::RealTime::MechanicalComponents::Changed)
            << c.kind << " " << c.dmx;
        // The command leaves the holder on this fixture's simulation, so the caller decides when
        // to let go; the test does so before it reads the value back.
        EXPECT_EQ(holder.Get(), &fixture.GetMechanicalSimulation());
        holder.Leave();
        EXPECT_NEAR(fixture.Value(c.kind), c.expected, 1e-6) << c.kind << " " << c.from << ".." << c.to << " " << c.dmx;
    }
}

TEST_F(FixtureBase, ControlValuesReadTheComponentsAndRefuseIndexesPastThem)
{
    // 2 cells, 1 wheel, 2 axes.
    TestFixture fixture(project.get());
    auto& mechanical = fixture.GetMechanicalSimulation();
    // The last two numbers of a command are the first and last target, counted from one, while
    // control values are read by index from zero. Kind 1 on target 2 comes back as Dimmer 1, and
    // kind 52 on target 4 as BladeEdgeA 3. Two values change on the way: tilt 0.75 reads as 2 *
    // 0.75 - 1 = 0.5, and wheel value 3 reads as slot 2.
    const std::pair<FixtureControllerCommand, float> events[] = {
        {Command(1, 0, 0, 0, 0, 2, 2), 0.6f},   {Command(110, 0, 0, 0, 0, 1, 1), 0.3f},
        {Command(101, 0, 0, 0, 0, 1, 1), 0.4f}, {Command(121, 0, 0, 0, 0, 2, 2), 0.7f},
        {Command(11, 0, 0, 0, 0, 2, 2), 0.75f}, {Command(2, 0, 0, 0, 0, 0, 0), 0.9f},
        {Command(52, 0, 0, 0, 0, 4, 4), 0.2f},  {Command(54, 0, 0, 0, 0, 0, 0), 33.0f},
        {Command(31, 0, 0, 0, 0, 1, 1), 3.0f},  {Command(22, 0, 0, 0, 0, 0, 0), 0.125f},
    };
    for (const auto& [command, value] : events)
        ASSERT_TRUE(mechanical.ApplyEvent(command, value)) << command.Kind;
    // When served is false, expected is not used; the output must then keep its old value.
    struct Case
    {
        std::int32_t kind;
        std::int32_t index;
        bool served;
        float expected;
    };
    // The refused indexes mark the ends: Dimmer 2 with two cells, Tilt 2 with two axes, BladeEdgeA
    // 4, WheelSlot 1 with one wheel, and Pan -1 below zero. BlinderIntensity is served at index 5
    // because its index is not checked. The kinds refused at index 0, and the unknown 99, are not
    // served by the base at all.
    const Case cases[] = {
        {Fixture::Dimmer, 1, true, 0.6f},
        {Fixture::Dimmer, 2, false, 0},
        {Fixture::CellIntensity, 0, true, 0.3f},
        {Fixture::GreenEmitter, 0, true, 0.4f},
        {Fixture::HsiChannel3, 1, true, 0.7f},
        {Fixture::Tilt, 1, true, 0.5f},
        {Fixture::Tilt, 2, false, 0},
        {Fixture::Pan, -1, false, 0},
        {Fixture::BlinderIntensity, 5, true, 0.9f},
        {Fixture::BladeEdgeA, 3, true, 0.2f},
        {Fixture::BladeEdgeA, 4, false, 0},
        {Fixture::BladeAssemblyRotation, 0, true, 33.0f},
        {Fixture::WheelSlot, 0, true, 2.0f},
        {Fixture::WheelSlot, 1, false, 0},
        {Fixture::YellowFlag, 0, true, 0.125f},
        {Fixture::Shutter, 0, false, 0},
        {Fixture::FieldAngle, 0, false, 0},
        {Fixture::MediaScaleX, 0, false, 0},
        {Fixture::SlotFrameRotation, 0, false, 0},
        {Fixture::Pump, 0, false, 0},
        {99, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        // No case yields -42, so a refused read that still wrote to the output would show.
        float value = -42.0f;
        EXPECT_EQ(fixture.GetControlValue(c.kind, c.index, value), c.served) << c.kind << " " << c.index;
        EXPECT_FLOAT_EQ(value, c.served ? c.expected : -42.0f) << c.kind << " " << c.index;
    }
    float value = 0;
    // Setting is refused by the base, and the highest index it reports is 0 even for this fixture
    // with its two cells.
    EXPECT_FALSE(fixture.SetControlValue(Fixture::Dimmer, 0, 1.0f, 0, nullptr));
    EXPECT_EQ(fixture.GetMaxControlIndex(Fixture::Dimmer), 0);
    std::uint32_t color = 0;
    EXPECT_FALSE(fixture.GetControlColor(Fixture::AuxiliaryEmitter1, color));
    EXPECT_TRUE(fixture.GetControlValue(Fixture::Dimmer, 0, value));
    fixture.ResetRealTimeState();
    // Index 1 held 0.6 before the reset, so the 0 below shows that the reset cleared it.
    EXPECT_TRUE(fixture.GetControlValue(Fixture::Dimmer, 1, value));
    EXPECT_EQ(value, 0.0f);
}

TEST_F(FixtureBase, PatchTextsListTheControllersInOrder)
{
    Universe* universe = AddUniverse(u"Stage", 1);
    const String unpatched(u"Unpatched");
    TestFixture* none = MakeFixture(DimmerMode());
    AddController(*none, {DimmerMode()});
    // With false, unpatched controllers are left out, so a fixture with no patch at all gives an
    // empty text and not a lone separator.
    EXPECT_TRUE(none->GetPatchText(false, unpatched).IsEmpty());
    // With true, each unpatched controller contributes the placeholder, so positions in the text
    // match the controllers.
    EXPECT_EQ(none->GetPatchText(true, unpatched), String(u"Unpatched, Unpatched"));

    TestFixture* some = MakeFixture(DimmerMode());
    AddController(*some, {DimmerMode()}, 0, universe, 9);
    // Start channel 9 is shown as 10: the patch counts from zero, the text from one.
    EXPECT_EQ(some->GetPatchText(false, unpatched), String(u"Stage.10"));
    EXPECT_EQ(some->GetPatchText(true, unpatched), String(u"Unpatched, Stage.10"));
    // Neither fixture was attached, so the test still owns both.
    delete none;
    delete some;

    TestFixture named(project.get());
    named.Make.Set(String(u"Acme"), false);
    named.Name.Set(String(u"Spot 575"), false);
    EXPECT_EQ(named.GetTypeName(), String(u"Acme Spot 575"));
}

TEST_F(FixtureBase, CopiesTakeTheLibraryPartAndControllersOrThePatches)
{
    Universe* universe = AddUniverse(u"A", 1);
    TestFixture* source = MakeFixture(DimmerMode(), universe, 5);
    // Two modes with the second active, so a copy that loses the active index or takes just one
    // mode shows up.
    AddController(*source, {DimmerMode(), Mode({Channel8({}), Channel8({})}, u"Two")}, 1, universe, 40);
    AddController(*source, {DimmerMode()}, 0, universe, 80);
    // The revision is set on the plain field here; the clone must also show it through its
    // Revision property below.
    source->LibraryRevision = 7;
    source->LibrarySchemeRevision = 3;
    source->Make.Set(String(u"Acme"), false);
    source->Channel.Set(21, false);
    source->Circuit.Set(String(u"C4"), false);
    source->ConsoleIdentifier.Set(9, false);
    source->PlotSymbol.Set(Square(), false);
    Attach(source);

    // Within the type: library part and controllers with their modes and active index, no patch.
    TestFixture* clone = MakeFixture();
    // The clone starts without controllers and must end with all three of the source.
    clone->CopyObjectProperties(*source);
    EXPECT_EQ(clone->LibraryIdentifier, source->LibraryIdentifier);
    EXPECT_EQ(clone->LibraryRevision, 7u);
    EXPECT_EQ(clone->LibrarySchemeRevision, 3u);
    EXPECT_EQ(clone->Revision.Get(), 7);
    EXPECT_EQ(clone->Make.Get(), String(u"Acme"));
    EXPECT_EQ(clone->PlotSymbol.Get(), source->PlotSymbol.Get());
    // The channel is the user's, not the library's, so the source's 21 is not taken over.
    EXPECT_EQ(clone->Channel.Get(), 0);
    ASSERT_EQ(clone->Controllers.GetCount(), 3u);
    EXPECT_EQ(clone->Controllers[1]->Modes.Count(), 2u);
    EXPECT_EQ(clone->Controllers[1]->ActiveMode.Get(), 1);
    EXPECT_EQ(clone->Controllers[1]->GetActiveMode()->GetChannelCount(), 2u);
    // The modes must be copies, because each controller owns its own; a shared one would be
    // deleted twice.
    EXPECT_NE(clone->Controllers[1]->GetActiveMode(), source->Controllers[1]->GetActiveMode());
    EXPECT_EQ(clone->Controllers[1]->Patch.universe.Get(), nullptr);
    // A copied controller has to point at its new fixture, or its notifications would go to the
    // source.
    EXPECT_EQ(clone->Controllers[0]->GetOwner(), clone);
    delete clone;

    // Replacing: the user's fields, and the patches of as many controllers as both have.
    TestFixture* replacement = MakeFixture(DimmerMode());
    // Two controllers against the source's three: the patch at channel 80 has no counterpart and
    // is dropped, and no controller is added.
    AddController(*replacement, {DimmerMode(), Mode({Channel8({}), Channel8({})}, u"Two")});
    replacement->CopyProperties(*source, true);
    // Passing true hands over the identifier as well, so that references by identifier now mean
    // the replacement. The call with false below leaves the identifier and the plot symbol alone.
    EXPECT_EQ(replacement->GetIdentifier(), source->GetIdentifier());
    EXPECT_EQ(replacement->Channel.Get(), 21);
    EXPECT_EQ(replacement->Circuit.Get(), String(u"C4"));
    EXPECT_EQ(replacement->ConsoleIdentifier.Get(), 9);
    EXPECT_EQ(replacement->PlotSymbol.Get(), source->PlotSymbol.Get());
    // The library part stays that of the replacement: the source's make is not copied.
    EXPECT_TRUE(replacement->Make.Get().IsEmpty());
    ASSERT_EQ(replacement->Controllers.GetCount(), 2u);
    EXPECT_EQ(replacement->Controllers[0]->Patch.channel.Get(), 5);
    EXPECT_EQ(replacement->Controllers[1]->Patch.channel.Get(), 40);
    EXPECT_EQ(replacement->Controllers[1]->Patch.universe.Get(), universe);
    EXPECT_EQ(replacement->Controllers[1]->ActiveMode.Get(), 1);
    delete replacement;

    TestFixture* other = MakeFixture(DimmerMode());
    other->CopyProperties(*source, false);
    EXPECT_NE(other->GetIdentifier(), source->GetIdentifier());
    EXPECT_FALSE(other->PlotSymbol.Get());
    delete other;
}

TEST_F(FixtureBase, FilterSetsAskAboutTheUniversesAndThenTheLayer)
{
    Universe* inside = AddUniverse(u"In", 1);
    Universe* outside = AddUniverse(u"Out", 2);
    Model::Base::Layer* layer = AddLayer();
    FilterSet set(project.get());
    // Items hold identifiers, so one set can name universes and layers alike.
    set.Items.AddWithoutUndo(new FilterSet::ItemRecord(project.get(), inside->GetIdentifier()));

    TestFixture* fixture = MakeFixture(DimmerMode(), outside, 0);
    EXPECT_FALSE(fixture->IsInFilterSet(set));
    // A controller without a universe lets the fixture in, even though the other one is patched to
    // a universe outside the set.
    AddController(*fixture, {DimmerMode()});
    EXPECT_TRUE(fixture->IsInFilterSet(set));
    // Now one controller is inside and one outside; a single match is enough.
    fixture->Controllers[1]->Patch.universe.Set(inside, false);
    EXPECT_TRUE(fixture->IsInFilterSet(set));
    fixture->Layer.Set(layer, false);
    // The layer is a second condition on top of the universes: the match above no longer helps
    // until the layer is in the set too.
    EXPECT_FALSE(fixture->IsInFilterSet(set));
    set.Items.AddWithoutUndo(new FilterSet::ItemRecord(project.get(), layer->GetIdentifier()));
    EXPECT_TRUE(fixture->IsInFilterSet(set));
    // Without controllers only the layer counts.
    TestFixture bare(project.get());
    bare.Layer.Set(layer, false);
    EXPECT_TRUE(bare.IsInFilterSet(set));
    delete fixture;
}

TEST_F(FixtureBase, TheOperationsMaskAddsTheFixtureEntries)
{
    Universe* universe = AddUniverse(u"A", 1);
    Model::Base::Layer* layer = AddLayer();
    struct Case
    {
        int controllers;
        bool patched;
        bool locked;
    };
    // The cases are no controller, one unpatched, and two of which only the second is patched. The
    // last shows that every controller is looked at, not just the first.
    for (const Case c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, true}})
    {
        TestFixture fixture(project.get());
        for (int i = 0; i < c.controllers; ++i)
            AddController(fixture, {DimmerMode()}, 0, c.patched && i == 1 ? universe : nullptr);
        fixture.Layer.Set(layer, false);
        *layer->Locked.GetValuePointer() = c.locked;
        OperationsMask mask;
        fixture.GetOperationsMask(mask);
        // These entries are set in every case, whatever the controllers and the layer.
        for (int flag : {6, 42, 60, 68, 70})
            EXPECT_TRUE(mask.IsSet(flag)) << flag;
        EXPECT_TRUE(mask.IsSet(OperationsMask::AnyObject));
        // Entry 43 follows the lock of the layer, 50 whether there is a controller, and 52 whether
        // one of them is patched.
        EXPECT_EQ(mask.IsSet(43), c.locked);
        EXPECT_EQ(mask.IsSet(50), c.controllers > 0);
        EXPECT_EQ(mask.IsSet(52), c.patched);
    }
}

TEST_F(FixtureBase, SetPatchAndUnpatchWorkOnTheControllers)
{
    Universe* universe = AddUniverse(u"A", 1);
    TestFixture* fixture = MakeFixture(DimmerMode());
    AddController(*fixture, {DimmerMode()}, 0, universe, 3);
    Attach(fixture);
    fixture->SetPatch(70000, universe, 100, true);
    // The channel keeps only the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(fixture->Channel.Get(), 70000 & 0xffff);
    EXPECT_EQ(fixture->Controllers[0]->Patch.universe.Get(), universe);
    EXPECT_EQ(fixture->Controllers[0]->Patch.channel.Get(), 100);
    // SetPatch reaches the first controller only; the second keeps its channel 3.
    EXPECT_EQ(fixture->Controllers[1]->Patch.channel.Get(), 3);
    fixture->Unpatch();
    EXPECT_EQ(fixture->Controllers[0]->Patch.universe.Get(), nullptr);
    EXPECT_EQ(fixture->Controllers[1]->Patch.universe.Get(), nullptr);
    // The undo group of the unpatch puts both back.
    project->GetUndo().Undo();
    // A single Undo is enough, so Unpatch must put all controllers into one group. The second
    // controller is checked because a group for each would leave one of them unpatched.
    EXPECT_EQ(fixture->Controllers[1]->Patch.universe.Get(), universe);
}

TEST_F(FixtureBase, CellEmitterMasksCoverEveryModeOfEveryController)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> kinds;
        std::uint16_t expected;
    };
    // Bit 0 stands for intensity and bits 1 to 3 for the colour mix, so 113 with 114 gives 1 + 14
    // = 15, and 122 alone gives 14. With 100 the result is 0x2: a direct emitter level sets its
    // own bit and the colour mix adds none. Kind 107 sets bit 8, which with the dimmer's bit 0
    // makes 0x101. Kinds 10 and 31 set nothing.
    const Case cases[] = {
        {"intensity and colour mix", {114, 113}, 15},
        {"emitter level beats colour mix", {100, 114}, 0x2},
        {"colour mix alone", {122}, 14},
        {"intensity alone", {113}, 1},
        {"dimmer and the last emitter", {1, 107}, 0x101},
        {"nothing that lights", {10, 31}, 0},
    };
    for (const Case& c : cases)
    {
        TestFixture fixture(project.get());
        // Each kind in a mode of its own, the first two modes inactive, on a second controller.
        AddController(fixture, {DimmerMode()});
        std::vector<FixtureControllerMode*> modes;
        // The commands span cells 2 to 4, counted from one, so cell 3 lies inside every one of
        // them and cell 1 is left to the first controller's dimmer.
        for (std::uint32_t kind : c.kinds)
            modes.push_back(Mode({Channel8({Command(kind, 0, 255, 0, 1, 2, 4)})}));
        auto* controller = new FixtureController(&fixture, project.get());
        for (FixtureControllerMode* mode : modes)
            controller->Modes.AddOwned(mode);
        fixture.Controllers.AddWithoutUndo(controller);
        EXPECT_EQ(fixture.GetCellEmitterMask(3), c.expected) << c.name;
        // Cell 5 lies outside every command of the second controller; cell 1 only has the dimmer.
        EXPECT_EQ(fixture.GetCellEmitterMask(5), 0) << c.name;
        EXPECT_EQ(fixture.GetCellEmitterMask(1), 0x1) << c.name;
    }
}

TEST_F(FixtureBase, PlotLabelsAnchorAndSymbolTurns)
{
    Universe* universe = AddUniverse(u"Stage", 1);
    TestFixture* fixture = MakeFixture(DimmerMode(), universe, 0);
    AddController(*fixture, {DimmerMode()});
    fixture->Unit.Set(String(u"12"), false);
    fixture->Circuit.Set(String(u"D3"), false);
    Model::Plots::PlotSymbolLabels labels;
    fixture->GetPlotLabels(labels, 0);
    EXPECT_EQ(labels.UnitText, String(u"12"));
    EXPECT_EQ(labels.PatchText, String(u"Stage.1"));
    // Channel 0 means none and gives an empty text, not "0".
    EXPECT_TRUE(labels.ChannelText.IsEmpty());
    EXPECT_EQ(labels.CircuitText, String(u"D3"));
    fixture->Channel.Set(12, false);
    // The call returns the labels it filled, so the new text can be read straight from the result.
    EXPECT_EQ(fixture->GetPlotLabels(labels, 1).ChannelText, String(u"12"));

    const Core::Types::Composite::Vector3f anchor = fixture->GetPlotLabelAnchor();
    EXPECT_EQ(anchor.y, 0.09f);
    EXPECT_EQ(anchor.x, 0.0f);
    EXPECT_TRUE(fixture->GetPlotSymbolTransformation(3) == Core::Types::Composite::Matrix4f::Identity);
    // An unturned fixture seen from the front or the side is turned half a turn in the view's plane.
    const Core::Types::Composite::Matrix4f front = fixture->GetPlotSymbolTransformation(1);
    // Half a turn about the z axis negates x and y, as the cosine of 180 degrees is -1, and leaves
    // z at 1.
    EXPECT_NEAR(front.m[0], -1.0f, 1e-6);
    EXPECT_NEAR(front.m[5], -1.0f, 1e-6);
    EXPECT_EQ(front.m[10], 1.0f);

    // The extent: only plot views with mode 1, twice the size with twice the symbol scale.
    fixture->PlotSymbol.Set(Square(), false);
    const auto identity = Core::Types::Composite::Matrix4f::Identity;
    // Mode 0 is refused in a plot view, and view 3 is refused even with mode 1.
    EXPECT_FALSE(fixture->GetExtent(0, identity, 0, 0, nullptr, nullptr).Valid);
    EXPECT_FALSE(fixture->GetExtent(3, identity, 1, 0, nullptr, nullptr).Valid);
    for (std::int32_t view = 0; view < 3; ++view)
    {
        const auto single = fixture->GetExtent(view, identity, 1, 0, nullptr, nullptr);
        fixture->PlotSymbolScale.Set(2.0f, false);
        const auto twice = fixture->GetExtent(view, identity, 1, 0, nullptr, nullptr);
        // Back to 1 before the next view, or its single size would be measured at the doubled
        // scale.
        fixture->PlotSymbolScale.Set(1.0f, false);
        ASSERT_TRUE(single.Valid && twice.Valid) << view;
        // Only the ratio is checked, so an axis on which the symbol is flat passes as 0 = 2 * 0.
        EXPECT_NEAR(twice.Max.x - twice.Min.x, 2 * (single.Max.x - single.Min.x), 1e-5) << view;
        EXPECT_NEAR(twice.Max.y - twice.Min.y, 2 * (single.Max.y - single.Min.y), 1e-5) << view;
        EXPECT_NEAR(twice.Max.z - twice.Min.z, 2 * (single.Max.z - single.Min.z), 1e-5) << view;
    }
    delete fixture;
}

TEST_F(FixtureBase, VisitorsMeetFixturesInVisitFixtureThenVisitObject)
{
    // Overrides VisitObject alone, so it meets the fixture only if the base class's VisitFixture
    // passes it on.
    struct Visitor : ProjectVisitor
    {
        void VisitObject(Object* object) override { objects.push_back(object); }
        std::vector<Object*> objects;
    } plain;
    struct FixtureVisitor : Visitor
    {
        // Does not call the base, which ends the passing on; that is why typed.objects must stay
        // empty.
        void VisitFixture(Fixture* fixture) override { fixtures.push_back(fixture); }
        std::vector<Fixture*> fixtures;
    } typed;
    TestFixture* fixture = Attach(MakeFixture());
    project->Accept(plain, true);
    project->Accept(typed, true);
    EXPECT_EQ(plain.objects, std::vector<Object*>{fixture});
    EXPECT_EQ(typed.fixtures, std::vector<Fixture*>{fixture});
    EXPECT_TRUE(typed.objects.empty());
}
