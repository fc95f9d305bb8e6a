// Lighting shapes: their values and bodies, the mechanics they build, the light sphere the real-time update
// fills (from DMX through a controller too), their controls, their copies and both stored forms.

#include "Model/Base/FixtureFileTesting.h"
#include "Model/Base/FixtureTesting.h"
#include "Model/Base/LightingFixtureTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Base/RecordTesting.h"

#include "Support/EmbeddedTable.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/Types/Colorimetry.h"
#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Manager.h"
#include "Support/EveryCut.h"
#include "testfiles/FixtureRecords.h"

#include <ImfChromaticities.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace
{

using namespace Model::Base;
using Core::IO::StreamingContext;
using Core::Types::AcesCgColor;
using Core::Types::XyyColor;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::CodeRecorder;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalState;
using Color3 = std::array<float, 3>;

constexpr float Pi = 3.14159265358979f;

// A pass of the mechanics for one shape, as the manager's thread runs it.
void Pass(LightingShape& shape)
{
    // The simulation's lock is taken before the update and held until the function returns, so the
    // mechanics never change while another thread or one of the readers below looks at them.
    Model::RealTime::Mechanical& mechanical = shape.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    // The manager is static: it is built on the first call and shared by later passes of all tests
    // in the process, so it must not be relied on for state that belongs to one test.
    static Model::RealTime::Manager manager;
    shape.UpdateMechanics(Model::RealTime::MechanicalContext{mechanical, manager, 0});
}

// Returns a copy of the values last written to the light sphere. The sphere pointer is
// dereferenced unchecked, so the shape must already have one, either from being added to a project
// or from CreateLightSphere. Changes of placement, flux or size show here after a Pass.
LightSphereRealTimeParameters Live(const LightingShape& shape)
{
    return shape.GetLightSphere()->GetRealTimeParameters().parameters;
}

Model::RealTime::MechanicalParameters::EmitterParameters Emitter(LightingShape& shape)
{
    Model::RealTime::Mechanical& mechanical = shape.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    // The return is by value, so the copy is finished before the guard lets go of the lock and the
    // caller can read it freely. Index 0 has to exist, which means the mechanical parameters must
    // have been built before.
    return mechanical.GetParameters().Emitters.at(0);
}

std::int32_t MixingMode(LightingShape& shape)
{
    Model::RealTime::Mechanical& mechanical = shape.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    // Reads cell index 0, the cell that controllers address as cell 1, and the first entry of its
    // mixing model. As in Emitter, the value is copied while the lock is held.
    return mechanical.GetParameters().Cells.at(0).MixingModel[0];
}

// The three checks are EXPECTs, so one wrong component still lets the other two be reported. The
// default tolerance suits colours that are stored as floats and copied; colours converted from
// bytes pass a wider one of 2e-4.
void ExpectColor(const XyyColor& actual, const XyyColor& expected, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
}

// A linear sRGB colour in ACEScg by outside code: through the matrices OpenEXR derives from the
// published primaries (row vectors), sRGB with D65 to XYZ, XYZ to AP1 with the ACES white.
Imath::V3f ReferenceAcesCg(const Imath::V3f& linearSrgb)
{
    const Imf::Chromaticities srgb(Imath::V2f(0.64f, 0.33f), Imath::V2f(0.30f, 0.60f), Imath::V2f(0.15f, 0.06f),
                                   Imath::V2f(0.3127f, 0.3290f));
    const Imf::Chromaticities ap1(Imath::V2f(0.713f, 0.293f), Imath::V2f(0.165f, 0.830f), Imath::V2f(0.128f, 0.044f),
                                  Imath::V2f(0.32168f, 0.33767f));
    // With row vectors the product is applied from left to right: sRGB to XYZ first, then the
    // inverse of AP1 to XYZ. No chromatic adaptation is put between the two whites, so sRGB white
    // does not come out as three equal ACEScg components.
    return linearSrgb * Imf::RGBtoXYZ(srgb, 1.0f) * Imf::RGBtoXYZ(ap1, 1.0f).inverse();
}

class LightingShapes : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The project is released while the resources are still installed, and the global pointer
        // is cleared before the members are destroyed. The other order would leave shapes alive
        // without their resources, or the global pointing at a destroyed object.
        project.reset();
        Resources::Install(nullptr);
    }
    // The installed built-in resources, as the application installs them.
    void InstallResources()
    {
        // The importer is made first because the resources are created from it. The ASSERTs below
        // return from this helper alone and not from the calling test, so after a failure here the
        // test runs on without installed resources.
        importer = std::make_unique<Interoperability::WaveFront::ResourceImporter>();
        resources.reset(Resources::Create(*importer));
        ASSERT_NE(resources, nullptr);
        ASSERT_NE(resources->Sphere.Get(), nullptr);
        ASSERT_NE(resources->SimpleSphereIco.Get(), nullptr);
        Resources::Install(resources.get());
    }
    LightingShape* Add(float diameter = 0.1f)
    {
        // The diameter is written straight through the value pointer, before the shape is
        // attached, so the attach already meets the final size and no change of diameter is
        // announced. Being added to the project also gives the shape its light sphere, so the
        // result can go directly to Pass and Live.
        LightingShape* shape = LightingShape::Create(project.get());
        *shape->Diameter.GetValuePointer() = diameter;
        project->Objects.AddWithoutUndo(shape);
        return shape;
    }

    // The order of these members matters: they are built from top to bottom and destroyed from
    // bottom to top. The table exists before the project is created, and the resources go before
    // the importer they were created from.
    TestSupport::EmbeddedTable table{true};
    std::unique_ptr<Interoperability::WaveFront::ResourceImporter> importer;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Project> project = Project::Create(nullptr);
};

TEST_F(LightingShapes, ANewShapeHasItsDefaultsItsBodiesAndItsLabel)
{
    // This shape is held by the test and is not added to the project, so no attach runs. That is
    // why the light sphere is still null further down, until CreateLightSphere is called by hand.
    std::unique_ptr<LightingShape> shape(LightingShape::Create(project.get()));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetTypeId(), 0x440000);
    EXPECT_EQ(shape->GetFixtureKind(), Fixture::LightingShapeKind);
    EXPECT_EQ(shape->Diameter.Get(), 0.1f);
    EXPECT_TRUE(shape->ThrowsLight.Get());
    EXPECT_EQ(shape->Lumen.Get(), 500.0f);
    EXPECT_EQ(shape->ColorTemperature.Get(), 3200.0f);
    EXPECT_FALSE(shape->UserEditable);
    EXPECT_EQ(shape->AuxiliaryLightColors.Count(), 0u);
    ASSERT_NE(shape->FirstBody.Get(), nullptr);
    ASSERT_NE(shape->SecondBody.Get(), nullptr);
    EXPECT_NE(shape->FirstBody.Get(), shape->SecondBody.Get());
    ASSERT_NE(shape->Annotation.Get(), nullptr);
    EXPECT_EQ(shape->Annotation.Get()->GetFixture(), shape.get());
    EXPECT_EQ(shape->Annotation.Get()->GetLabelDistance(), 1.5f);
    EXPECT_EQ(shape->GetLightSphere().Get(), nullptr) << "made by readers, copies and the attach";
    shape->CreateLightSphere();
    const LightSphere* sphere = shape->GetLightSphere().Get();
    ASSERT_NE(sphere, nullptr);
    // A snapshot is a copy, with the throws-light flag beside the real-time parameters. The flag
    // is already right when the sphere is made, while the parameters stay zero until an update has
    // run.
    const LightSphere::Snapshot fresh = sphere->GetRealTimeParameters();
    EXPECT_TRUE(fresh.throwsLight);
    for (float value : fresh.parameters.worldMatrix.m)
        EXPECT_EQ(value, 0.0f) << "the zero matrix until the first update";
    EXPECT_EQ(fresh.parameters.intensity, 0.0f);
    EXPECT_EQ(fresh.parameters.radius, 0.0f);
    shape->CreateLightSphere();
    EXPECT_EQ(shape->GetLightSphere().Get(), sphere) << "never replaced";
}

TEST_F(LightingShapes, AsLightingShapeTakesOnlyLightingShapes)
{
    std::unique_ptr<LightingShape> shape(LightingShape::Create(project.get()));
    std::unique_ptr<LightingFixture> lighting(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
    // The impostor reports the fixture kind of a lighting shape but is of another class. A
    // conversion that looked at the kind number alone would accept it and hand out a pointer of
    // the wrong type.
    FixtureTesting::TestFixture impostor(project.get(), Fixture::LightingShapeKind);
    const struct
    {
        const char* what;
        Selectable* node;
        bool taken;
    } cases[] = {
        {"a lighting shape", shape.get(), true},
        {"a lighting fixture", lighting.get(), false},
        {"another class of fixture kind 3", &impostor, false},
        {"nothing", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LightingShape::AsLightingShape(c.node) != nullptr, c.taken) << c.what;
}

TEST_F(LightingShapes, TheWalkVisitsTheShapeAndItsLabelByScope)
{
    // Overrides both visits, so it shows which nodes the walk reaches: the shape in either scope,
    // its label in the project scope but not in the objects scope.
    struct Recorder : ProjectVisitor
    {
        using ProjectVisitor::ProjectVisitor;
        void VisitLightingShape(LightingShape*) override { ++shapes; }
        void VisitAnnotation(Annotation*) override { ++labels; }
        int shapes = 0;
        int labels = 0;
    };
    // Overrides the fixture visit alone. It counts the shape only because the base visitor's visit
    // of a lighting shape passes on to the visit of a fixture, which visitors without interest in
    // shapes can depend on.
    struct Fallback : ProjectVisitor
    {
        using ProjectVisitor::ProjectVisitor;
        void VisitFixture(Fixture*) override { ++fixtures; }
        int fixtures = 0;
    };
    LightingShape* shape = Add();
    for (const auto& [scope, labels] : {std::pair{ProjectVisitor::ScopeProject, 1}, {ProjectVisitor::ScopeObjects, 0}})
    {
        Recorder recorder(ProjectVisitor::FilterAll, scope);
        shape->Traverse(recorder);
        EXPECT_EQ(recorder.shapes, 1) << scope;
        EXPECT_EQ(recorder.labels, labels) << scope;
    }
    Fallback fallback(ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjects);
    shape->Traverse(fallback);
    EXPECT_EQ(fallback.fixtures, 1) << "the shape's visit falls to the fixture's";
}

// Each case builds the parameters of a fresh shape and compares the emitter's colour slots: slot 1
// holds red, slot 3 blue and slots 4 to 8 the auxiliary colours.
TEST_F(LightingShapes, TheEmitterTakesTheShapesWhitePrimariesAndFirstFiveAuxiliaryColours)
{
    // A temperature of 0 gives the white of 6600 K. The auxiliary counts cover an empty list, a
    // partly filled one, exactly five, and seven, which is more than the emitter has slots for.
    const struct
    {
        float kelvin;
        float whiteOf;
        std::uint32_t auxiliary;
    } cases[] = {
        {0.0f, 6600.0f, 0}, {3200.0f, 3200.0f, 3}, {6600.0f, 6600.0f, 5}, {2700.0f, 2700.0f, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kelvin);
        LightingShape* shape = Add();
        shape->ColorTemperature.Set(c.kelvin, false);
        shape->RedColor = XyyColor{0.7f, 0.29f, 0.2f};
        for (std::uint32_t i = 0; i < c.auxiliary; ++i)
            shape->AuxiliaryLightColors.Add(XyyColor{0.1f + 0.05f * float(i), 0.2f, 0.5f});
        // The primaries are plain fields that were assigned directly above, so the parameters are
        // built explicitly here before they are read.
        shape->BuildMechanicalParameters();
        const auto emitter = Emitter(*shape);
        // The temperature gives the chromaticity x and y alone; the luminance of the white is
        // expected as 1 whatever the temperature.
        const XyyColor white = Core::Types::Colorimetry::ColorTemperatureToChromaticity(c.whiteOf);
        ExpectColor(emitter.White(), XyyColor{white.x, white.y, 1.0f}, "white");
        ExpectColor(emitter.EmitterChromaticities[1], shape->RedColor, "red");
        ExpectColor(emitter.EmitterChromaticities[3], shape->BlueColor, "blue");
        for (std::uint32_t i = 0; i < 5; ++i)
        {
            // Slots without a colour of their own hold the D65 white. With three auxiliary
            // colours, slots 4, 5 and 6 take them and slots 7 and 8 are white; with seven, the
            // first five fill the slots and the last two stay in the shape's list only.
            const XyyColor expected = i < c.auxiliary ? shape->AuxiliaryLightColors[i] : XyyColor{0.3127f, 0.329f, 1.0f};
            ExpectColor(emitter.EmitterChromaticities[4 + i], expected, "auxiliary " + std::to_string(i));
        }
        EXPECT_EQ(emitter.ColorTemperature, 6500.0f) << "the emitter's own temperature keeps its default";
        EXPECT_EQ(emitter.GamutRed.x, 0.64f);
        EXPECT_EQ(shape->AuxiliaryLightColors.Count(), c.auxiliary) << "all of them are kept";
    }
}

// Controllers are searched in the order they were added. In the last case the first one has no
// cell command and is passed over, the second gives 81, and the 82 of the third no longer counts.
// When none gives a mode, the result is 80.
TEST_F(LightingShapes, TheMixingModeComesFromTheFirstControllerThatGivesCellOneOne)
{
    const struct
    {
        const char* what;
        std::vector<MechanicalCommand::Mode> controllers; // None: a mode without cell commands
        std::int32_t expected;
    } cases[] = {
        {"no controller", {}, 80},
        {"a mode without cell commands", {MechanicalCommand::None}, 80},
        {"the first that gives one", {MechanicalCommand::None, MechanicalCommand::Mode(81), MechanicalCommand::Mode(82)}, 81},
    };
    for (const auto& c : cases)
    {
        // A new shape for each case, because controllers added to an earlier one would be found
        // first and decide the result.
        LightingShape* shape = Add();
        for (MechanicalCommand::Mode mode : c.controllers)
        {
            if (mode == MechanicalCommand::None)
                AddController(*shape, {Mode({Channel8({Command(200, 0, 255, 0, 1)})})});
            else
                AddController(*shape, {Mode({Channel8({Command(100, 0, 255, 0, 1, 1, 1, mode)})})});
        }
        shape->BuildMechanicalParameters();
        EXPECT_EQ(MixingMode(*shape), c.expected) << c.what;
    }
}

// The filter colours against the matrices OpenEXR derives from the published primaries.
TEST_F(LightingShapes, TheFilterColoursAreTheSrgbSecondariesInAcesCgAndTheWarmAndColdValues)
{
    // In linear sRGB these are cyan, magenta and yellow, each a full colour with one primary
    // missing. Their order must match the first three entries of the filter table, since they are
    // compared by index.
    const Imath::V3f secondaries[3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    // The return type is a reference to an array of exactly five, so adding or removing a filter
    // stops this line from compiling. Entries 0 to 2 are compared with the reference conversion,
    // entries 3 and 4 with fixed values.
    const AcesCgColor (&filters)[5] = LightingShape::FilterColors();
    for (int i = 0; i < 3; ++i)
    {
        const Imath::V3f expected = ReferenceAcesCg(secondaries[i]);
        EXPECT_NEAR(filters[i].red, expected.x, 2e-3f) << i;
        EXPECT_NEAR(filters[i].green, expected.y, 2e-3f) << i;
        EXPECT_NEAR(filters[i].blue, expected.z, 2e-3f) << i;
    }
    EXPECT_EQ(filters[3], (AcesCgColor{0.0f, 0.36f, 0.69f})) << "warm, as it stands";
    EXPECT_EQ(filters[4], (AcesCgColor{0.5f, 0.25f, 0.0f})) << "cold, as it stands";
}

// Each channel is colour times lumen divided by the sphere's area, 4 pi r squared. For the default
// bulb r is 0.05, the area about 0.0314 and the factor about 15915, so 0.2 becomes about 3183. In
// the dim lamp the 4 pi lumen cancel the area of a unit sphere and the colour comes out unchanged.
TEST(LightingShapeLight, TheEmissiveColourIsTheLightOverTheSphereAreaCappedAt60000)
{
    const struct
    {
        const char* what;
        AcesCgColor colour;
        float lumen;
        float radius;
        Color3 expected;
    } cases[] = {
        {"a dim lamp", {1.0f, 0.5f, 0.0f}, 4.0f * Pi, 1.0f, {1.0f, 0.5f, 0.0f}},
        {"the default bulb", {0.2f, 0.2f, 0.2f}, 500.0f, 0.05f, {0.2f * 500.0f / (4 * Pi * 0.0025f), 0.2f * 500.0f / (4 * Pi * 0.0025f), 0.2f * 500.0f / (4 * Pi * 0.0025f)}},
        {"a bright small sphere saturates", {1.0f, 0.001f, 0.0f}, 100000.0f, 0.005f, {60000.0f, 60000.0f, 0.0f}},
        {"no radius gives no light", {1.0f, 1.0f, 1.0f}, 500.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        // The cap works on each channel separately. With 100000 lm at radius 0.005 the factor is
        // about 3.18e8, so even the green of 0.001 would reach about 318000 and is cut to 60000
        // like the red, while a blue of 0 stays 0. A radius of 0 must give black instead of a
        // division by zero.
        const std::array<float, 4> out = LightingShape::EmissiveColor(c.colour, c.lumen, c.radius);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], c.expected[i] * 1e-5f + 1e-6f) << c.what << ", channel " << i;
        EXPECT_EQ(out[3], 1.0f) << c.what;
    }
}

// Walks one shape through its states: dark after the first pass, full, half, and finally no longer
// throwing light. Control values take effect on the sphere at the next pass, hence a Pass after
// each of them.
TEST_F(LightingShapes, AnUpdateFillsTheSphereFromTheStatePlacementMotionAndValues)
{
    LightingShape* shape = Add(0.3f);
    shape->Lumen.Set(800.0f, false);
    shape->Transformation.Set(Matrix4f::Translation(1, 2, 3), false);
    shape->LiveMotionTransformation.Set(Matrix4f::RotationZ(Pi / 2), false);
    ASSERT_NE(shape->GetLightSphere().Get(), nullptr) << "the attach made it";
    Pass(*shape);
    LightSphereRealTimeParameters live = Live(*shape);
    EXPECT_EQ(live.intensity, 800.0f);
    EXPECT_FLOAT_EQ(live.radius, 0.15f);
    // Transforming the origin gives the centre of the sphere. The placement moves it to (1, 2, 3),
    // and the quarter turn about Z then takes (x, y) to (-y, x), which is (-2, 1) with z
    // unchanged. Applied the other way round, the centre would stay at (1, 2, 3).
    const Vector3f centre = Matrix4f::TransformPoint(live.worldMatrix, Vector3f());
    EXPECT_NEAR(centre.x, -2.0f, 1e-5f) << "placed first, then turned by the live motion";
    EXPECT_NEAR(centre.y, 1.0f, 1e-5f);
    EXPECT_NEAR(centre.z, 3.0f, 1e-5f);
    EXPECT_EQ(live.color, AcesCgColor{}) << "dark until something drives it";
    float shutter = 0.0f;
    ASSERT_TRUE(shape->GetControlValue(Fixture::Shutter, 0, shutter));
    EXPECT_EQ(shutter, MechanicalState::StrobeClosed) << "an open cell without light reads closed";

    // The dimmer at full, then at half: the light follows it, in the white of the shape.
    ASSERT_TRUE(shape->SetControlValue(Fixture::Dimmer, 0, 1.0f, 0, nullptr));
    Pass(*shape);
    const AcesCgColor full = Live(*shape).color;
    EXPECT_GT(full.red, 0.1f);
    EXPECT_GT(full.red, full.blue) << "3200 K is warm";
    ASSERT_TRUE(shape->GetControlValue(Fixture::Shutter, 0, shutter));
    EXPECT_EQ(shutter, MechanicalState::StrobeOpen);
    EXPECT_EQ(shape->GetPublishedState().Cells.size(), 1u);
    ASSERT_TRUE(shape->SetControlValue(Fixture::Dimmer, 0, 0.5f, 0, nullptr));
    Pass(*shape);
    const AcesCgColor half = Live(*shape).color;
    // The tolerance is two percent of the full value, so the test asks for a light that follows
    // the dimmer in proportion without demanding exact halves.
    EXPECT_NEAR(half.red, full.red * 0.5f, full.red * 0.02f);
    EXPECT_NEAR(half.blue, full.blue * 0.5f, full.blue * 0.02f + 1e-6f);

    // No pass runs between this change and the check: the flag reaches the sphere directly from
    // the property, not through the mechanics.
    shape->ThrowsLight.Set(false, false);
    EXPECT_FALSE(shape->GetLightSphere()->GetRealTimeParameters().throwsLight) << "copied on the change";
}

// DMX through a controller of the shape's project: the dimmer and the cyan flag drive the sphere's colour on the
// next pass of the mechanics, and a bright small sphere's emissive colour saturates.
TEST(LightingShapeDmx, LevelsThroughAControllerColourTheSphere)
{
    // The manager is declared before the project that is created with it, so the project is
    // destroyed first even if an ASSERT or exception leaves the test early. The reset at the end
    // does the same on the normal path.
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    Universe* universe = LightingFixtureTesting::AddUniverse(*project);
    LightingShape* shape = LightingShape::Create(project.get());
    // Channel 1 the dimmer of cell 1, channel 2 the cyan flag.
    AddController(*shape,
                  {Mode({Channel8({Command(1, 0, 255, 0, 1, 1, 1, MechanicalCommand::EmitterMix)}),
                         Channel8({Command(20, 0, 255, 0, 1, 0, 0)})})},
                  0, universe, 0);
    shape->Lumen.Set(100000.0f, false);
    shape->Diameter.Set(0.01f, false);
    project->Objects.AddWithoutUndo(shape);
    // One step of the chain: the two levels go live on the universe, a single ProcessMechanics
    // runs the mechanics of the project's shape, and the colour is read back from its sphere. Both
    // levels are written each time, so nothing is carried over from the previous call.
    const auto drive = [&](std::uint8_t dimmer, std::uint8_t cyan) {
        const std::uint8_t levels[2] = {dimmer, cyan};
        universe->SetLiveLevels(0, 2, levels);
        manager.ProcessMechanics();
        return Live(*shape).color;
    };
    EXPECT_EQ(drive(0, 0), AcesCgColor{}) << "dark at level 0";
    const AcesCgColor white = drive(255, 0);
    EXPECT_GT(white.red, 0.1f);
    EXPECT_GT(white.red, white.blue) << "the white of 3200 K is warm";
    const AcesCgColor half = drive(128, 0);
    EXPECT_NEAR(half.green, white.green * 128.0f / 255.0f, white.green * 0.01f) << "the level scales the light";
    const Imath::V3f cyan = ReferenceAcesCg(Imath::V3f(0, 1, 1));
    // A filter fully in multiplies the white by the filter colour, component by component in
    // ACEScg. The reference cyan is not zero in red there, so the red is reduced and does not
    // vanish.
    const AcesCgColor filtered = drive(255, 255);
    EXPECT_NEAR(filtered.red, white.red * cyan.x, 2e-3f) << "the cyan flag takes out the red";
    EXPECT_NEAR(filtered.green, white.green * cyan.y, 2e-3f);
    EXPECT_NEAR(filtered.blue, white.blue * cyan.z, 2e-3f);
    const AcesCgColor partly = drive(255, 128);
    // A flag partly in blends between no filter, which is a factor of 1, and the full filter. At
    // level 128, a is about 0.502, so red is multiplied by 0.502 times the cyan's red plus 0.498.
    const float a = 128.0f / 255.0f;
    EXPECT_NEAR(partly.red, white.red * (a * cyan.x + 1.0f - a), 2e-3f) << "half in";

    // A colder white from the colour temperature, on the next pass.
    shape->ColorTemperature.Set(6600.0f, false);
    const AcesCgColor cold = drive(255, 0);
    // The ratio of blue to red is compared rather than the channels themselves, so the check
    // concerns the tint alone and holds whatever the brightness of the two whites.
    EXPECT_GT(cold.blue / cold.red, white.blue / white.red);

    // This overload takes flux, radius and colour from the sphere's live parameters. With a radius
    // of 0.005 any channel above roughly 0.0002 reaches the cap, so the warm tint of the light is
    // gone in the emissive colour.
    const std::array<float, 4> emissive = LightingShape::EmissiveColor(Live(*shape));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(emissive[std::size_t(i)], LightingShape::EmissiveCap) << "100000 lm from 5 mm saturates, " << i;
    project.reset();
}

// Control indexes count from 0 and controller cells from 1, so index 0 reaches the commands of
// cell 1 and index 1 those of cell 2. The red emitter is patched on both cells, on channels 2 and
// 4, to show that the index picks the cell.
TEST_F(LightingShapes, ControlsTwoToElevenGoOutAsTheirEventsOnTheIndexedCell)
{
    Universe* universe = LightingFixtureTesting::AddUniverse(*project);
    LightingShape* shape = Add();
    // One channel per event on cell 1, and the red emitter on cell 2 (index 1), then on cell 1 in mode 81.
    AddController(*shape,
                  {Mode({Channel8({Command(110, 0, 255, 0, 1, 1, 1)}),
                         Channel8({Command(1, 0, 255, 0, 1, 1, 1, MechanicalCommand::EmitterMix)}),
                         Channel8({Command(100, 0, 255, 0, 1, 1, 1, MechanicalCommand::EmitterMix)}),
                         Channel8({Command(107, 0, 255, 0, 1, 1, 1, MechanicalCommand::EmitterMix)}),
                         Channel8({Command(100, 0, 255, 0, 1, 2, 2, MechanicalCommand::EmitterMix)})})},
                  0, universe, 0);
    const struct
    {
        std::int32_t kind;
        std::int32_t index;
        // Tells whether the shape accepts the control kind at all, which does not depend on the
        // patch: the green emitter is served although no channel listens to it. The shutter,
        // colour temperature and pan are refused.
        bool served;
        int channel; // -1: no channel takes it
    } cases[] = {
        {Fixture::CellIntensity, 0, true, 0}, {Fixture::Dimmer, 0, true, 1}, {Fixture::RedEmitter, 0, true, 2},
        {Fixture::AuxiliaryEmitter5, 0, true, 3}, {Fixture::RedEmitter, 1, true, 4},
        {Fixture::RedEmitter, 256, true, 2}, // cell (256 + 1) mod 256 = 1
        {Fixture::GreenEmitter, 0, true, -1}, {Fixture::Shutter, 0, false, -1},
        {Fixture::ColorTemperature, 0, false, -1}, {Fixture::Pan, 0, false, -1},
    };
    for (const auto& c : cases)
    {
        const std::uint8_t zeros[5] = {};
        // The universe keeps its levels between cases, so they are cleared first; otherwise a 255
        // from an earlier control would be taken for the result of this one.
        universe->SetLiveLevels(0, 5, zeros);
        EXPECT_EQ(shape->SetControlValue(c.kind, c.index, 1.0f, 0, nullptr), c.served) << c.kind << "/" << c.index;
        // All five channels are checked, not just the expected one, so an event that also reaches
        // another cell or emitter is noticed.
        for (int channel = 0; channel < 5; ++channel)
            EXPECT_EQ(universe->GetOutputLevel(std::uint32_t(channel)), channel == c.channel ? 255 : 0)
                << "kind " << c.kind << ", index " << c.index << ", channel " << channel;
    }
}

// Kind AuxiliaryEmitter1 plus i answers with auxiliary colour i. The list has two entries, so the
// third kind is refused, as are kinds outside the auxiliary range, even the blue emitter, which
// has a colour of its own in the shape.
TEST_F(LightingShapes, ControlColoursAreTheAuxiliaryColoursOfKindsSevenToEleven)
{
    LightingShape* shape = Add();
    // This red has luminance 1, far above the 0.2126 of full sRGB red, and is still expected as a
    // byte of 255 with green and blue at 0. An unlimited conversion would run past the byte range.
    shape->AuxiliaryLightColors.Add(XyyColor{0.6400746f, 0.3299705f, 1.0f}); // sRGB red
    shape->AuxiliaryLightColors.Add(XyyColor{0.3127f, 0.329f, 1.0f}); // white
    const struct
    {
        std::int32_t kind;
        bool served;
        std::uint32_t colour;
    } cases[] = {
        {Fixture::AuxiliaryEmitter1, true, 0xFFFF0000u}, {Fixture::AuxiliaryEmitter1 + 1, true, 0xFFFFFFFFu},
        {Fixture::AuxiliaryEmitter1 + 2, false, 0}, {Fixture::BlueEmitter, false, 0}, {Fixture::ColorTemperature, false, 0},
    };
    for (const auto& c : cases)
    {
        std::uint32_t colour = 0;
        EXPECT_EQ(shape->GetControlColor(c.kind, colour), c.served) << c.kind;
        if (c.served)
        {
            // Compares the packed colour byte by byte, blue in the lowest and alpha in the
            // highest, with a margin of 1 for rounding. The shift binds tighter than the mask, so
            // each step takes out one byte.
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(int(colour >> shift & 0xFF), int(c.colour >> shift & 0xFF), 1) << c.kind << " " << shift;
        }
    }
}

TEST_F(LightingShapes, BodiesShareTheStoredSpheresOfTheirDiameter)
{
    // The resources must be installed before the shapes are added, because the body models are
    // built from the built-in sphere meshes.
    InstallResources();
    LightingShape* a = Add(0.2f);
    LightingShape* b = Add(0.2f);
    LightingShape* c = Add(0.5f);
    for (LightingShape* shape : {a, b, c})
    {
        ASSERT_NE(shape->FirstBody.Get()->BodyModel.Get().Get(), nullptr);
        ASSERT_NE(shape->SecondBody.Get()->BodyModel.Get().Get(), nullptr);
    }
    const auto model = [](const Body* body) { return body->BodyModel.Get()->GetModel().Get(); };
    EXPECT_EQ(model(a->FirstBody.Get()), model(b->FirstBody.Get())) << "one diameter, one mesh";
    EXPECT_EQ(model(a->SecondBody.Get()), model(b->SecondBody.Get()));
    EXPECT_NE(model(a->FirstBody.Get()), model(a->SecondBody.Get())) << "the two spheres differ";
    EXPECT_NE(LightingShape::FirstBodyKey(0.2f), LightingShape::FirstBodyKey(0.5f));
    // The two bodies of one shape need different keys for the same diameter. With equal keys the
    // store would give both bodies one mesh, although they are different spheres.
    EXPECT_NE(LightingShape::FirstBodyKey(0.2f), LightingShape::SecondBodyKey(0.2f));
    EXPECT_NE(StoredBodyModel::Lookup(LightingShape::FirstBodyKey(0.5f), &project->GetBodyModelStore()), nullptr);

    // The unit spheres scaled by the radius give the extents and the bounds.
    const auto extent = c->GetExtent(0, Matrix4f::Identity, 0, 0, nullptr, nullptr);
    // The diameter is 0.5, so the radius is 0.25. The extent is allowed a margin of 0.01, while
    // the bounds below must match the radius exactly around the centre at x = 1, giving 0.75 to
    // 1.25.
    ASSERT_TRUE(extent.Valid);
    EXPECT_NEAR(extent.Max.x, 0.25f, 0.01f);
    EXPECT_NEAR(extent.Min.z, -0.25f, 0.01f);
    const auto bounds = c->GetBodyBounds(Matrix4f::Translation(1, 0, 0));
    EXPECT_TRUE(bounds.Valid);
    EXPECT_FLOAT_EQ(bounds.Min.x, 0.75f);
    EXPECT_FLOAT_EQ(bounds.Max.x, 1.25f);
}

// A new diameter announces the changed geometry exactly once in each case. The light obstruction
// event follows only for a shape that is both visible and set to affect the light.
TEST_F(LightingShapes, ADiameterChangeRebuildsTheBodiesAndAnnouncesTheGeometry)
{
    InstallResources();
    const struct
    {
        const char* what;
        bool hidden;
        bool affectsLight;
        int lightEvents;
    } cases[] = {
        {"shown and lighting", false, true, 1},
        {"hidden", true, true, 0},
        {"not in the light", false, false, 0},
    };
    for (const auto& c : cases)
    {
        LightingShape* shape = Add(0.1f);
        shape->Hidden.Set(c.hidden, false);
        shape->AffectsLight.Set(c.affectsLight, false);
        const StoredBodyModel* before = shape->FirstBody.Get()->BodyModel.Get().Get();
        // The flag is cleared and the recorders are attached after the set-up, since adding the
        // shape and setting its properties may raise the same flag and events. What is found
        // afterwards comes from the diameter alone.
        shape->GetMechanicalSimulation().GetChangedFlag().store(0);
        CodeRecorder geometry(*shape);
        CodeRecorder light(*shape);
        shape->Diameter.Set(0.4f, false);
        EXPECT_EQ(geometry.TakeCount(Object::GeometryChanged), 1) << c.what;
        EXPECT_EQ(light.TakeCount(Object::LightObstructionChanged), c.lightEvents) << c.what;
        EXPECT_NE(shape->FirstBody.Get()->BodyModel.Get().Get(), before) << c.what;
        EXPECT_TRUE(shape->GetMechanicalSimulation().IsChanged()) << c.what << ": an update is asked for";
        EXPECT_FALSE(shape->GetMechanicalSimulation().IsMarkedForUpdate()) << c.what << ": not the forced mark";
    }
}

TEST_F(LightingShapes, OtherChangesAskForAnUpdateAndTheTemperatureRebuildsTheParameters)
{
    LightingShape* shape = Add();
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"placement", [&] { shape->Transformation.Set(Matrix4f::Translation(0, 1, 0), false); }},
        {"motion", [&] { shape->MotionTransformation.Set(Matrix4f::Translation(0, 2, 0), false); }},
        {"lumen", [&] { shape->Lumen.Set(10.0f, false); }},
        {"throws light", [&] { shape->ThrowsLight.Set(false, false); }},
        {"colour temperature", [&] { shape->ColorTemperature.Set(0.0f, false); }},
    };
    for (const auto& c : cases)
    {
        // The pass brings the mechanics up to date and the flag is then cleared, so each case
        // starts from a settled shape and a set flag can be credited to its one change.
        Pass(*shape);
        shape->GetMechanicalSimulation().GetChangedFlag().store(0);
        c.change();
        EXPECT_TRUE(shape->GetMechanicalSimulation().IsChanged()) << c.what;
    }
    const XyyColor white = Core::Types::Colorimetry::ColorTemperatureToChromaticity(6600.0f);
    // BuildMechanicalParameters is not called here: the last case, setting the temperature to 0,
    // must have rebuilt the emitter by itself. A temperature of 0 gives the white of 6600 K.
    ExpectColor(Emitter(*shape).White(), XyyColor{white.x, white.y, 1.0f}, "the white of 6600 K");
}

// Each change of what the sphere shows asks for an update, and the next pass shows it: a sphere that kept an old
// placement, motion, flux or size after a pass would draw the shape where and how it no longer is.
TEST_F(LightingShapes, EachChangeOfPlacementMotionFluxOrSizeReachesTheSphereOnTheNextPass)
{
    LightingShape* shape = Add(0.2f);
    shape->Transformation.Set(Matrix4f::Translation(1, 0, 0), false);
    // The cases build on each other, so their order matters. The centre goes from (0, 3, 0) by the
    // motion to (2, 3, 0); the quarter turn replaces that motion and takes (0, 3, 0) to (-3, 0,
    // 0). Flux and size then change without moving it, and the identity brings it back to (0, 3,
    // 0).
    const struct
    {
        const char* what;
        std::function<void()> change;
        Vector3f centre;
        float intensity;
        float radius;
    } cases[] = {
        {"placement", [&] { shape->Transformation.Set(Matrix4f::Translation(0, 3, 0), false); }, {0, 3, 0}, 500, 0.1f},
        {"live motion, as the view takes it for a frame",
         [&] { shape->LiveMotionTransformation.SetWithoutUndo(Matrix4f::Translation(2, 0, 0)); }, {2, 3, 0}, 500, 0.1f},
        {"live motion turning the placement", [&] { shape->LiveMotionTransformation.Set(Matrix4f::RotationZ(Pi / 2), false); },
         {-3, 0, 0}, 500, 0.1f},
        {"lumen", [&] { shape->Lumen.Set(40.0f, false); }, {-3, 0, 0}, 40, 0.1f},
        {"diameter", [&] { shape->Diameter.Set(1.0f, false); }, {-3, 0, 0}, 40, 0.5f},
        {"live motion back to none", [&] { shape->LiveMotionTransformation.Set(Matrix4f::Identity, false); },
         {0, 3, 0}, 40, 0.5f},
    };
    for (const auto& c : cases)
    {
        // A pass before the change puts the previous case's values on the sphere, so the second
        // pass has to replace values that were really there.
        Pass(*shape);
        shape->GetMechanicalSimulation().GetChangedFlag().store(0);
        c.change();
        EXPECT_TRUE(shape->GetMechanicalSimulation().IsChanged()) << c.what << ": an update is asked for";
        Pass(*shape);
        const LightSphereRealTimeParameters live = Live(*shape);
        const Vector3f centre = Matrix4f::TransformPoint(live.worldMatrix, Vector3f());
        EXPECT_NEAR(centre.x, c.centre.x, 1e-5f) << c.what;
        EXPECT_NEAR(centre.y, c.centre.y, 1e-5f) << c.what;
        EXPECT_NEAR(centre.z, c.centre.z, 1e-5f) << c.what;
        EXPECT_EQ(live.intensity, c.intensity) << c.what;
        EXPECT_FLOAT_EQ(live.radius, c.radius) << c.what;
    }
}

// A clone takes over all the values set here, whereas CopyProperties on an existing shape depends
// on whether the source is user-editable.
TEST_F(LightingShapes, ACloneAndAReplacementCarryTheShapesValues)
{
    LightingShape* source = Add(0.25f);
    source->UserEditable = true;
    source->Lumen.Set(1200.0f, false);
    source->ThrowsLight.Set(false, false);
    source->ColorTemperature.Set(5600.0f, false);
    source->Weight.Set(2.5f, false);
    source->GreenColor = XyyColor{0.2f, 0.7f, 0.6f};
    // Six colours are one more than the emitter takes, so the count after cloning shows that the
    // list is copied whole and not cut to the five in use.
    for (int i = 0; i < 6; ++i)
        source->AuxiliaryLightColors.Add(XyyColor{0.3f, 0.3f, float(i)});
    std::unique_ptr<LightingShape> copy(dynamic_cast<LightingShape*>(source->Clone(project.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Diameter.Get(), 0.25f);
    EXPECT_EQ(copy->Lumen.Get(), 1200.0f);
    EXPECT_FALSE(copy->ThrowsLight.Get());
    EXPECT_TRUE(copy->UserEditable);
    EXPECT_EQ(copy->GreenColor, source->GreenColor);
    EXPECT_EQ(copy->AuxiliaryLightColors.Count(), 6u);
    // The copy was never added to the project, so its light sphere has to come from the cloning
    // itself, with the throws-light flag already carried over.
    ASSERT_NE(copy->GetLightSphere().Get(), nullptr);
    EXPECT_NE(copy->GetLightSphere().Get(), source->GetLightSphere().Get()) << "a sphere of its own";
    EXPECT_FALSE(copy->GetLightSphere()->GetRealTimeParameters().throwsLight);

    // Replacing: the photometric values only from a user-editable shape.
    for (const bool editable : {true, false})
    {
        source->UserEditable = editable;
        // A fresh target with default values shows what was left alone: from a source that is not
        // editable it keeps diameter 0.1, 500 lm and weight 0.
        LightingShape* target = Add(0.1f);
        target->CopyProperties(*source);
        EXPECT_EQ(target->Diameter.Get(), editable ? 0.25f : 0.1f) << editable;
        EXPECT_EQ(target->Lumen.Get(), editable ? 1200.0f : 500.0f) << editable;
        EXPECT_EQ(target->Weight.Get(), editable ? 2.5f : 0.0f) << editable;
        // The source does not throw light and a new shape does. So the target's sphere reads false
        // after an editable source was copied and stays true otherwise, which is the opposite of
        // the editable flag.
        EXPECT_EQ(target->GetLightSphere()->GetRealTimeParameters().throwsLight, !editable) << editable;
    }
}

// The shape's own operation is offered whatever is dragged, and the locked one in none of these
// cases. Replacement depends on the dragged item: another shape or a fixed fixture qualifies, a
// yoke accessory does not, nor does an empty drag.
TEST_F(LightingShapes, TheOperationsMaskOffersTheShapeAndTheReplacementByDroppedLights)
{
    LightingShape* shape = Add();
    std::unique_ptr<LightingShape> other(LightingShape::Create(project.get()));
    std::unique_ptr<LightingFixture> fixed(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
    std::unique_ptr<LightingFixture> yoke(LightingFixture::Create(project.get(), LightingFixture::YokeAccessory));
    const struct
    {
        const char* what;
        const Selectable* dragged;
        bool replaced;
    } cases[] = {
        {"nothing dragged", nullptr, false},
        {"a lighting shape", other.get(), true},
        {"a fixed fixture", fixed.get(), true},
        {"a yoke accessory", yoke.get(), false},
    };
    for (const auto& c : cases)
    {
        // A new mask for each case, so that an operation set for one dragged item cannot remain
        // set for the next.
        OperationsMask mask;
        mask.SetDraggedItem(c.dragged);
        shape->GetOperationsMask(mask);
        EXPECT_TRUE(mask.IsSet(LightingShape::ShapeOperation)) << c.what;
        EXPECT_FALSE(mask.IsSet(LightingShape::ShapeLockedOperation)) << c.what;
        EXPECT_EQ(mask.IsSet(OperationsMask::ReplaceByDroppedFixture), c.replaced) << c.what;
    }
}

// Stream records ------------------------------------------------------------------------------------------------

TestFiles::LightingShapeRecord FullRecord()
{
    // The photometric values differ from the defaults of a new shape, so a field that a reader
    // skips shows up as a wrong value. Both colour lists are filled: the version written decides
    // whether the three-float colours or the four-byte ones are used.
    TestFiles::LightingShapeRecord r;
    r.base.name = "Festoon";
    r.base.channel = 7;
    r.userEditable = 1;
    r.objectText = "stage left";
    r.red = Color3{0.7f, 0.29f, 0.2f};
    r.green = Color3{0.2f, 0.7f, 0.6f};
    r.blue = Color3{0.14f, 0.05f, 0.07f};
    r.auxiliaryColors = std::vector<Color3>{{0.5f, 0.4f, 0.9f}, {0.2f, 0.3f, 0.4f}};
    r.oldAuxiliaryColors = {{{255, 255, 255, 255}}, {{0, 0, 255, 255}}}; // white, red (blue, green, red bytes)
    r.diameter = 0.06f;
    r.throwsLight = 0;
    r.lumen = 90.0f;
    r.colorTemperature = 2700.0f;
    r.labelVisible = false;
    return r;
}

// One record is written for versions on either side of each format step, read, compared and
// written again. Fields that a version does not store must come out with their defaults, even
// though the record holds other values.
TEST_F(LightingShapes, StreamRecordsOfEachVersionReadAndWriteAgain)
{
    const Color3 defaultRed{0.6400746f, 0.3299705f, 0.2126f};
    for (std::uint32_t version : {230000008u, 230000009u, 2020000001u, 2020000002u, 2020000021u})
    {
        SCOPED_TRACE(version);
        const TestFiles::Bytes bytes = TestFiles::LightingShapeStream(FullRecord(), version);
        StreamingContext context(version);
        // Starts at a value that is not a valid outcome, so the 0 expected later proves that the
        // reader set it and consumed the record to its end.
        std::uint32_t remaining = 99;
        std::unique_ptr<LightingShape> shape = RecordTesting::ReadRecord<LightingShape>(context, bytes, project.get(), &remaining);
        ASSERT_NE(shape, nullptr) << FixtureFileTesting::Reason(context);
        EXPECT_EQ(remaining, 0u);
        EXPECT_EQ(shape->Name.Get(), Core::Types::String(u"Festoon"));
        EXPECT_EQ(shape->Channel.Get(), 7);
        EXPECT_TRUE(shape->UserEditable);
        EXPECT_EQ(shape->AuxiliaryText.Get(), Core::Types::String(version > 2020000001 ? u"stage left" : u""));
        // After version 230000008 the record holds the three primaries and auxiliary colours of
        // three floats. At that version the primaries are missing, so red keeps its default, and
        // the auxiliary colours come from four bytes each.
        const bool primaries = version > 230000008;
        const Color3 red = primaries ? Color3{0.7f, 0.29f, 0.2f} : defaultRed;
        ExpectColor(shape->RedColor, XyyColor{red[0], red[1], red[2]}, "red");
        ASSERT_EQ(shape->AuxiliaryLightColors.Count(), 2u);
        if (primaries)
        {
            ExpectColor(shape->AuxiliaryLightColors[0], XyyColor{0.5f, 0.4f, 0.9f}, "12-byte colour");
        }
        else
        {
            ExpectColor(shape->AuxiliaryLightColors[0], XyyColor{0.3127f, 0.329f, 1.0f}, "white byte colour", 2e-4f);
            ExpectColor(shape->AuxiliaryLightColors[1], XyyColor{0.64f, 0.33f, 0.2126f}, "red byte colour", 2e-4f);
        }
        EXPECT_EQ(shape->Diameter.Get(), 0.06f);
        EXPECT_FALSE(shape->ThrowsLight.Get());
        EXPECT_EQ(shape->Lumen.Get(), 90.0f);
        EXPECT_EQ(shape->ColorTemperature.Get(), 2700.0f);
        // The record says the label is hidden, but versions up to 2020000002 do not store this, so
        // the label keeps its default and stays visible there.
        EXPECT_EQ(shape->Annotation.Get()->Visible.Get(), version <= 2020000002) << "visibility after 2020000002";
        ASSERT_NE(shape->GetLightSphere().Get(), nullptr);
        EXPECT_FALSE(shape->GetLightSphere()->GetRealTimeParameters().throwsLight);
        // The strongest check of the round trip: the output must equal the input byte for byte.
        // For the oldest version this includes turning the xyY colours back into the very bytes
        // they were read from.
        EXPECT_EQ(RecordTesting::Written(*shape, version), bytes) << "written as it was read";
    }
}

TEST_F(LightingShapes, ColourByteCountsThatAreNotWholeColoursKeepTheWholeOnes)
{
    // The number of colours is the byte count divided by the colour size, rounded down. One
    // 12-byte colour with 5 bytes more is 17 bytes and gives one colour, 11 bytes give none, and 4
    // plus 3 bytes give one. The leftover must still be skipped, or the fields after the colours
    // would be read from the wrong place.
    const struct
    {
        const char* what;
        std::uint32_t version;
        TestFiles::Bytes tail;
        std::vector<std::array<std::uint8_t, 4>> old;
        std::vector<Color3> colours;
        std::vector<XyyColor> expected;
    } cases[] = {
        {"12-byte colours and 5 bytes more", 2020000021, {1, 2, 3, 4, 5}, {}, {{0.5f, 0.4f, 0.9f}}, {{0.5f, 0.4f, 0.9f}}},
        {"11 bytes: no colour", 2020000021, TestFiles::Bytes(11, 7), {}, {}, {}},
        {"4-byte colours and 3 bytes more", 230000008, {9, 9, 9}, {{{0, 255, 0, 0}}}, {}, {{0.3f, 0.6f, 0.7152f}}},
        {"black keeps the white's chromaticity", 230000008, {}, {{{0, 0, 0, 255}}}, {}, {{0.3127f, 0.329f, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        TestFiles::LightingShapeRecord record = FullRecord();
        record.auxiliaryColors = c.colours;
        record.oldAuxiliaryColors = c.old;
        record.colorTail = c.tail;
        const TestFiles::Bytes bytes = TestFiles::LightingShapeStream(record, c.version);
        StreamingContext context(c.version);
        std::uint32_t remaining = 99;
        std::unique_ptr<LightingShape> shape = RecordTesting::ReadRecord<LightingShape>(context, bytes, project.get(), &remaining);
        ASSERT_NE(shape, nullptr) << c.what << ": " << FixtureFileTesting::Reason(context);
        EXPECT_EQ(remaining, 0u) << c.what << ": the rest is skipped, the record read to its end";
        EXPECT_EQ(shape->Lumen.Get(), 90.0f) << c.what;
        ASSERT_EQ(shape->AuxiliaryLightColors.Count(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            ExpectColor(shape->AuxiliaryLightColors[std::uint32_t(i)], c.expected[i], c.what, 2e-4f);
        // Nothing that is not a number reaches the mechanics.
        shape->BuildMechanicalParameters();
        // Black is the critical case: its X, Y and Z sum to 0, and dividing by that sum would make
        // x and y NaN. It therefore takes the chromaticity of white with luminance 0, and all
        // emitter slots must stay finite.
        for (const XyyColor& colour : Emitter(*shape).EmitterChromaticities)
            EXPECT_TRUE(std::isfinite(colour.x) && std::isfinite(colour.y) && std::isfinite(colour.Y)) << c.what;
    }
}

TEST_F(LightingShapes, BrokenStreamRecordsFailTheReadWithoutAShape)
{
    const TestFiles::Bytes whole = TestFiles::LightingShapeStream(FullRecord(), 2020000021);
    TestFiles::LightingShapeRecord forged = FullRecord();
    // The stated size is an exact multiple of 12, so it passes as whole colours and has to be
    // refused for exceeding the record. It is also so close to the 32-bit limit that adding 16 to
    // it in 32 bits wraps to 0, which a check by addition would miss.
    forged.statedColorBytes = 0xFFFFFFF0u;
    const TestFiles::Bytes forgedBytes = TestFiles::LightingShapeStream(forged, 2020000021);
    {
        StreamingContext context(2020000021);
        EXPECT_EQ(RecordTesting::ReadRecord<LightingShape>(context, forgedBytes, project.get()), nullptr);
        EXPECT_TRUE(context.HasFailed());
        EXPECT_NE(FixtureFileTesting::Reason(context).find("more than the record holds"), std::string::npos)
            << FixtureFileTesting::Reason(context);
    }
    // Cut at every byte after the kind: never a shape, always a failed context.
    TestSupport::ExpectEveryCutFails(
        whole, 2020000021,
        [&](const TestFiles::Bytes& cut, StreamingContext& context) {
            return RecordTesting::ReadRecord<LightingShape>(context, cut, project.get());
        },
        TestSupport::Cuts{9, 1});
}

// Block trees ---------------------------------------------------------------------------------------------------

struct TreeRead
{
    std::unique_ptr<Selectable> node;
    // Needed besides the node because a null node has two meanings: an element of another name is
    // passed over without failure, while a known element with a broken key fails the context.
    bool failed = false;
};

TreeRead ReadTree(const TestFiles::TreeNode& node, Document* document)
{
    StreamingContext context(20010000);
    // The parsed tree lives only as long as this call, whereas the node is handed to the caller.
    // The failure flag is copied as well, since the context ends here too.
    const auto tree = ProjectTesting::ParseTree(node);
    TreeRead read;
    read.node.reset(Selectable::ReadTree(context, tree.get(), document));
    read.failed = context.HasFailed();
    return read;
}

TEST_F(LightingShapes, TreeElementsReadEveryKeyAndTheOlderColourKeyLast)
{
    TestFiles::LightingShapeRecord record = FullRecord();
    // The older key gets three colours and the newer one two, so the count tells what happened: 3
    // means the older list replaced the newer, 2 that it was ignored and 5 that it was appended.
    record.olderAuxiliaryColors = std::vector<Color3>{{0.1f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}};
    const TreeRead read = ReadTree(TestFiles::LightingShapeTree(record), project.get());
    ASSERT_FALSE(read.failed);
    const LightingShape* shape = LightingShape::AsLightingShape(read.node.get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Diameter.Get(), 0.06f);
    EXPECT_FALSE(shape->ThrowsLight.Get());
    EXPECT_EQ(shape->Lumen.Get(), 90.0f);
    EXPECT_EQ(shape->ColorTemperature.Get(), 2700.0f);
    EXPECT_TRUE(shape->UserEditable);
    ExpectColor(shape->GreenColor, XyyColor{0.2f, 0.7f, 0.6f}, "green");
    ASSERT_EQ(shape->AuxiliaryLightColors.Count(), 3u) << "the older key replaces the newer one";
    ExpectColor(shape->AuxiliaryLightColors[0], XyyColor{0.1f, 0.2f, 0.3f}, "older key");
    EXPECT_NE(shape->GetLightSphere().Get(), nullptr);

    // No tree writer: the shape is kept in streams only.
    StreamingContext context(20010000);
    std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(Core::Types::String(u"Project"), nullptr));
    // Writing to a tree returns null and must also leave the parent without children, so no empty
    // element for the shape is left behind.
    EXPECT_EQ(read.node->WriteTree(context, parent.get()), nullptr);
    EXPECT_TRUE(parent->GetChildren().IsEmpty());
}

TEST_F(LightingShapes, TreeElementsWithoutKeysKeepTheDefaultsAndBrokenOnesFail)
{
    TestFiles::LightingShapeRecord bare;
    // Resetting these fields leaves their keys out of the tree, so the reader has nothing to
    // assign and the shape must show its default red and an empty auxiliary list.
    bare.red.reset();
    bare.auxiliaryColors.reset();
    TestFiles::TreeNode missing = TestFiles::LightingShapeTree(bare);
    TestFiles::TreeNode wrongSize("Selectable");
    // The flux is a four-byte float, and two bytes are given. The read has to fail as a whole and
    // return no node, rather than a shape with a partly read or default flux.
    wrongSize.Child("LightingShape").Data("Lumen", {1, 2});
    TestFiles::TreeNode other("Selectable");
    // One letter longer than the real name, so a comparison by prefix would wrongly accept it. An
    // unknown element is no error: there is no node, and the context has not failed.
    other.Child("LightingShapes");
    const struct
    {
        const char* what;
        const TestFiles::TreeNode* node;
        bool shape;
        bool failed;
    } cases[] = {
        {"keys left out", &missing, true, false},
        {"a key of the wrong size", &wrongSize, false, true},
        {"an element of another name", &other, false, false},
    };
    for (const auto& c : cases)
    {
        const TreeRead read = ReadTree(*c.node, project.get());
        EXPECT_EQ(read.node != nullptr, c.shape) << c.what;
        EXPECT_EQ(read.failed, c.failed) << c.what;
        // AsLightingShape accepts null, so the cases that yield no node simply skip the checks of
        // the default values.
        if (const LightingShape* shape = LightingShape::AsLightingShape(read.node.get()))
        {
            ExpectColor(shape->RedColor, XyyColor{0.6400746f, 0.3299705f, 0.2126f}, c.what);
            EXPECT_EQ(shape->AuxiliaryLightColors.Count(), 0u) << c.what;
        }
    }
}

} // namespace
