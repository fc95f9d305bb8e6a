/*
 * Runs the light sources through whole frames on a null device and checks how lights are grouped,
 * which textures and light lists are made, which renders are asked for and which records are
 * written. A test builds a Rig, puts fixtures or shapes into its project and the light sources,
 * and in most cases runs a frame that copies the live state and then updates. The results are read
 * from three places: the instance attached to the node, the lists and textures kept by the
 * capturing device, and the render log. Grouping already happens when a light is added, while
 * slots, lists and renders are checked after a frame.
 */
#include "UI/Gx/LightSources.h"

#include "Model/Base/Fixtures/LightingShape.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/RenderingContext.h"

#include "LightSourceTesting.h"
#include "Model/Base/LightingFixtureTesting.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

using namespace UI::Gx;
using Model::Base::LightBeam;
using Model::Base::LightingFixture;
using Model::Base::LightingShape;
using Model::Base::Project;
using TestSupport::RenderLog;

namespace
{

// Light sources on the null device, and the project whose fixtures and shapes they draw (which goes first, so that
// its nodes leave the light sources as they are detached).
struct Rig
{
    Rig()
    {
        // Setup gets the address of the device and SetRenders that of the log, so both members
        // have to stay in place while the light sources use them.
        lights->Setup(&device, nullptr, nullptr);
        lights->SetRenders(&log);
        context.qualityLevel = 2;
        context.qualityFactor = 1.0f;
    }
    // The destructor body runs before any member is destroyed, so the project goes first wherever
    // it stands in the declarations.
    ~Rig() { project.reset(); }

    // A fixture of one light source per entry: its source kind (1 light, 2 video, 3 laser, 0 none) and aperture
    // count.
    LightingFixture& Fixture(std::initializer_list<std::pair<std::int32_t, std::uint32_t>> sources, bool add = true)
    {
        // The order of the steps matters: the light sources have to be in the fixture before
        // BuildBeams makes beams from them, the beams have to exist before they can be lit, and
        // the instance is made last from the finished fixture.
        LightingFixture* f = LightingFixture::Create(project.get(), LightingFixture::FixedFixture);
        f->Parts.AddWithoutUndo(LightingFixtureTesting::MakePart(project.get(), {}, 0.5f));
        for (const auto& [kind, apertures] : sources)
        {
            Model::Base::LightingFixtureLightSource::Apertures list;
            // Apertures are numbered from 1 and set 0.01 apart along x, so three of them lie at 0,
            // 0.01 and 0.02. A count of 0 leaves the list empty, which gives a beam without
            // apertures.
            for (std::uint32_t i = 0; i < apertures; ++i)
                list.AppendOwned(new Model::Base::LightingFixtureLightSource::Aperture(
                    std::uint32_t(i + 1), {0.01f * float(i), 0}, 0.1f, 0.1f, 0, 0));
            f->LightSources.AddWithoutUndo(Model::Base::LightingFixtureLightSource::CreateConverted(
                project.get(), 2, list, kind, 0, Model::Base::LightingFixtureLightSource::DefaultWhiteColor(), {}, 0));
        }
        f->BuildBeams();
        project->Objects.AddWithoutUndo(f);
        for (LightBeam* beam : f->GetBeams())
            TestSupport::Light(*beam);
        if (add)
            lights->AddLightingFixture(*f);
        return *f;
    }
    // Adds a shape with one light sphere at (1, 2, 3). The sphere has to be created before its
    // parameters can be set, and the parameters are in place before the light sources see the
    // shape. The tests that count sphere renders or records pass a flux of 100000 in place of the
    // default.
    LightingShape& Shape(float flux = 1000.0f)
    {
        LightingShape* shape = LightingShape::Create(project.get());
        shape->CreateLightSphere();
        project->Objects.AddWithoutUndo(shape);
        Model::Base::LightSphereRealTimeParameters p;
        p.worldMatrix = Core::Types::Composite::Matrix4f::Translation(1, 2, 3);
        p.color = {1, 1, 1};
        p.intensity = flux;
        p.radius = 0.1f;
        shape->GetLightSphere()->SetParameters(p);
        lights->AddLightingShape(*shape);
        return *shape;
    }
    void Frame()
    {
        // The copy comes first because it takes over changed beam values and marks the categories
        // invalid where needed; the update then acts on that. Swapped, a change would show up one
        // frame late.
        lights->CopyLiveState();
        lights->Update(context, camera);
    }
    // Lists the group sizes in category order, then group order. Several categories can share a
    // light type: plain beams and lasers both count as LightTypeBeam, so their groups end up in
    // one list. A category without groups adds nothing.
    std::vector<std::size_t> GroupSizes(std::int32_t lightType) const
    {
        std::vector<std::size_t> sizes;
        for (const auto& category : lights->GetCategories())
            if (category->key.lightType == lightType)
                for (const auto& group : category->groups)
                    sizes.push_back(group->GetLightCount());
        return sizes;
    }

    // Members are destroyed in reverse order, so the device, declared ahead of the light sources,
    // outlives this reference to them and can still take their release calls.
    TestSupport::LightCapture device;
    Core::Types::Ref<LightSources> lights{new LightSources()};
    RenderLog log;
    RenderingContext context{0, 0, 320, 200, 1.0f, 1.0f};
    CameraView camera;
    std::unique_ptr<Project> project = Project::Create(nullptr);
};

// The index counts all beams of the fixture, including those without apertures, which an instance
// leaves out. With aperture counts 1, 0 and 3, index 2 here is the beam that the instance holds at
// index 1. An index past the end gives null.
LightBeam* BeamOf(const LightingFixture& fixture, std::size_t index)
{
    std::size_t i = 0;
    for (LightBeam* beam : fixture.GetBeams())
        if (i++ == index)
            return beam;
    return nullptr;
}

// The cast gives null both when the node has no such extension and when the extension is of
// another type, so a null result means no light source instance.
LightSourceInstance* InstanceOf(const Model::Base::DocumentNode& node)
{
    return dynamic_cast<LightSourceInstance*>(node.FindExtension(RenderInstanceLightSource));
}

} // namespace

TEST(LightSourcesTests, AFixtureGetsAnInstanceWithABeamPerBeamThatHasApertures)
{
    Rig rig;
    LightingFixture& fixture = rig.Fixture({{1, 1}, {1, 0}, {2, 3}});
    LightSourceInstance* instance = InstanceOf(fixture);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->beams.size(), 2u) << "the beam without apertures is left out";
    EXPECT_EQ(&instance->beams[0]->beam, BeamOf(fixture, 0));
    EXPECT_EQ(&instance->beams[1]->beam, BeamOf(fixture, 2));
    EXPECT_EQ(rig.lights->GetFillList(), std::vector<LightSourceInstance*>{instance});

    // No aperture at all: an instance without beams, still among the fill lights.
    LightingFixture& dark = rig.Fixture({{1, 0}});
    ASSERT_NE(InstanceOf(dark), nullptr);
    EXPECT_TRUE(InstanceOf(dark)->beams.empty());
    EXPECT_EQ(rig.lights->GetFillList().size(), 2u);

    // A shape: one sphere, and no fill light.
    LightingShape& shape = rig.Shape();
    ASSERT_NE(InstanceOf(shape), nullptr);
    EXPECT_EQ(InstanceOf(shape)->spheres.size(), 1u);
    EXPECT_EQ(rig.lights->GetFillList().size(), 2u);
    EXPECT_EQ(rig.lights->GetInstances().size(), 3u);

    // The node going removes its instance from every list.
    rig.project->Objects.DeleteAt(std::size_t(rig.project->Objects.IndexOf(&fixture)));
    // Of the three instances the dark fixture and the shape remain. The fill list falls from two
    // to one because the shape was never in it.
    EXPECT_EQ(rig.lights->GetInstances().size(), 2u);
    EXPECT_EQ(rig.lights->GetFillList().size(), 1u);
}

TEST(LightSourcesTests, OnlyGeometryAndMotionFixtureNoticesMakeTheFillLightsReCluster)
{
    Rig rig;
    LightingFixture& fixture = rig.Fixture({{1, 1}});
    LightSourceInstance* instance = InstanceOf(fixture);
    ASSERT_NE(instance, nullptr);
    // Taking the flag also clears it. This call uses up the mark left by adding the fixture;
    // without it the first case below would start dirty.
    EXPECT_TRUE(rig.lights->TakeFillDirty()) << "a new fixture";
    struct Case
    {
        std::uint32_t code;
        bool dirty;
    };
    // Neighbouring codes give different answers: 0x4f001 marks the lights dirty and 0x4f002 does
    // not, 0x40002 does and 0x40003 does not. A test of the high bits alone would fail here.
    for (const Case& test : {Case{0x4f001, true}, Case{0x40002, true}, Case{0x40003, false}, Case{0x4f002, false},
                             Case{0x50008, false}, Case{0, false}})
    {
        // Checked before each notice, so that a flag left over from the previous case cannot pass
        // for the effect of this one.
        EXPECT_FALSE(rig.lights->TakeFillDirty());
        Model::Base::Change change{};
        change.code = test.code;
        instance->OnNodeNotified(&fixture, change);
        EXPECT_EQ(rig.lights->TakeFillDirty(), test.dirty) << std::hex << test.code;
    }
}

// The aperture-count classes and what a group's light list makes of them.
TEST(LightSourcesTests, ApertureCountsFallIntoClasses)
{
    struct Case
    {
        std::uint32_t apertures, countClass, entries;
    };
    // The cases sit on both sides of each class limit: 1, 7, 19 and 63 are the largest counts of
    // the first four classes. A light gets as many entries as its class can need, so 8 apertures
    // fall into class 2 and take 19 entries. A beam with none still takes one entry, and the last
    // class is cut off at 512.
    for (const Case& test : {Case{0, 0, 1}, Case{1, 0, 1}, Case{2, 1, 7}, Case{7, 1, 7}, Case{8, 2, 19},
                             Case{19, 2, 19}, Case{20, 3, 63}, Case{63, 3, 63}, Case{64, 4, 512}, Case{600, 4, 512}})
    {
        EXPECT_EQ(GetApertureCountClass(test.apertures), test.countClass) << test.apertures;
        EXPECT_EQ(GetApertureEntriesPerLight(GetApertureCountClass(test.apertures)), test.entries) << test.apertures;
    }
    // 600 apertures: 512 entries a light, and the record reports 512.
    Rig rig;
    LightingFixture& fixture = rig.Fixture({{1, 600}});
    rig.Frame();
    LightBeamInstance& beam = *InstanceOf(fixture)->beams[0];
    ASSERT_NE(beam.group, nullptr);
    ASSERT_NE(beam.group->lightList, nullptr);
    const auto& list = rig.device.lists.at(beam.group->lightList);
    EXPECT_EQ(list.description.apertureEntriesPerLight, 512u);
    // The record is the one written to slot 0, which this beam gets as the sole light of its
    // group. The count is checked before the element is read, since reading a missing key would
    // throw.
    ASSERT_EQ(list.beams.count(0), 1u);
    EXPECT_EQ(list.beams.at(0).apertureCount, 512u);
    EXPECT_EQ(list.beams.at(0).active, 1);
}

// What a group makes for each light type: its texture arrays (name, kind, format, size, levels, layers) and
// light list.
TEST(LightSourcesTests, EachCategoryGetsTheArraysOfItsLightType)
{
    struct Array
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t flags;
        TextureFormat format;
        std::uint32_t size, levels, layers;
    };
    struct Case
    {
        const char* what;
        std::int32_t sourceKind; // -1: spheres
        std::uint32_t lights;
        std::vector<Array> arrays;
        std::uint32_t listKind; // 0: none
    };
    // Arrays stand in the order in which they are made. Layers equal the number of lights in the
    // group. The levels of the image arrays all end at a side of 32: 128 takes three levels (128,
    // 64, 32), 512 takes five and 1024 takes six. The intensity array goes one step further, from
    // 128 down to 16 in four levels.
    const Case cases[] = {
        {"two plain beams",
         1,
         2,
         {{"Beam Intensity Array", TextureKind2DArray, 37, TextureFormat::R8, 128, 4, 2},
          {"Beam Image Array", TextureKind2DArray, 37, TextureFormat::R11G11B10F, 128, 3, 2},
          {"Shadow Map Array", TextureKind2DArray, 5, TextureFormat::Rg32F, 128, 1, 2}},
         LightListBeams},
        {"a video beam: 512 images, 256 shadows",
         2,
         1,
         {{"Beam Intensity Array", TextureKind2DArray, 37, TextureFormat::R8, 128, 4, 1},
          {"Beam Image Array", TextureKind2DArray, 37, TextureFormat::R11G11B10F, 512, 5, 1},
          {"Shadow Map Array", TextureKind2DArray, 5, TextureFormat::Rg32F, 256, 1, 1}},
         LightListBeams},
        {"a laser: no intensity image, 1024 images, one-channel 512 shadows",
         3,
         1,
         {{"Beam Image Array", TextureKind2DArray, 37, TextureFormat::R11G11B10F, 1024, 6, 1},
          {"Shadow Map Array", TextureKind2DArray, 5, TextureFormat::R32F, 512, 1, 1}},
         LightListBeams},
        {"a beam without light: its image only, no list",
         0,
         3,
         {{"Beam Image Array", TextureKind2DArray, 37, TextureFormat::R11G11B10F, 128, 3, 3}},
         0},
        {"three spheres: a cube array of 128",
         -1,
         3,
         {{"Shadow Map Array", TextureKindCubeArray, 5, TextureFormat::Rg32F, 128, 1, 3}},
         LightListSpheres},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A new rig per case starts with an empty device, so the textures and lists can be checked
        // by index from 0.
        Rig rig;
        for (std::uint32_t i = 0; i < test.lights; ++i)
        {
            if (test.sourceKind < 0)
                rig.Shape();
            else
                rig.Fixture({{test.sourceKind, 1}});
        }
        rig.Frame();
        // This has to stop the test on a mismatch, because the loop below indexes the recorded
        // textures by the expected count.
        ASSERT_EQ(rig.device.textureDescriptions.size(), test.arrays.size());
        for (std::size_t i = 0; i < test.arrays.size(); ++i)
        {
            const TextureDescription& made = rig.device.textureDescriptions[i];
            const Array& expected = test.arrays[i];
            EXPECT_EQ(rig.device.textureNames[i], expected.name);
            EXPECT_EQ(made.kind, expected.kind) << expected.name;
            EXPECT_EQ(made.flags, expected.flags) << expected.name;
            EXPECT_EQ(made.format, expected.format) << expected.name;
            EXPECT_EQ(made.width, expected.size) << expected.name;
            EXPECT_EQ(made.height, expected.size) << expected.name;
            EXPECT_EQ(made.mipLevels, expected.levels) << expected.name;
            EXPECT_EQ(made.layers, expected.layers) << expected.name;
        }
        // Released lists stay in this vector, so its size is the number of lists created during
        // the frame, and one list replaced by another would also fail here.
        ASSERT_EQ(rig.device.made.size(), test.listKind ? 1u : 0u);
        if (test.listKind)
        {
            const LightListDescription& list = rig.device.lists.at(rig.device.made[0]).description;
            EXPECT_EQ(list.kind, test.listKind);
            // The list is sized to the lights the group holds, not to the 128 it could take: two
            // plain beams give a capacity of 2.
            EXPECT_EQ(list.capacity, test.lights);
            EXPECT_EQ(list.apertureEntriesPerLight, test.listKind == LightListBeams ? 1u : 0u);
            EXPECT_NE(list.shadowMapArray, nullptr);
        }
    }
}

// With capacity 128 the 129th beam of a category opens a second group; at capacity 1 every beam has its own; 22
// spheres fill a group of 21 and one of 1.
TEST(LightSourcesTests, GroupsHoldTheirCategorysCapacity)
{
    Rig rig;
    for (int i = 0; i < 129; ++i)
        rig.Fixture({{1, 1}});
    // No frame has run yet, so the sizes show that a beam is put into a group as it is added.
    EXPECT_EQ(rig.GroupSizes(LightTypeBeam), (std::vector<std::size_t>{128, 1}));
    for (int i = 0; i < 22; ++i)
        rig.Shape();
    // A sphere group takes a sixth of the beam capacity, as a cube map has six faces: 128 / 6
    // rounds down to 21, and the 22nd sphere opens a new group.
    EXPECT_EQ(rig.GroupSizes(LightTypeSphere), (std::vector<std::size_t>{21, 1}));
    rig.Frame();
    EXPECT_TRUE(rig.lights->AreCategoriesValid());

    // Still images: one light a group, rebuilt once.
    rig.lights->SetGroupCapacity(1);
    // Setting the capacity just marks the categories invalid; the groups are rebuilt by the update
    // in the next frame.
    EXPECT_FALSE(rig.lights->AreCategoriesValid());
    rig.Frame();
    // The round brackets matter: they make 129 elements of value 1, where braces would make a list
    // of the two numbers 129 and 1.
    EXPECT_EQ(rig.GroupSizes(LightTypeBeam), std::vector<std::size_t>(129, 1));
    EXPECT_EQ(rig.GroupSizes(LightTypeSphere), std::vector<std::size_t>(22, 1));
    rig.lights->SetGroupCapacity(1);
    EXPECT_TRUE(rig.lights->AreCategoriesValid()) << "the same capacity rebuilds nothing";

    struct Case
    {
        std::uint32_t capacity, spheresPerGroup;
    };
    // Division by six rounds down but the result is at least 1: 12 gives 2, 11 gives 1, and a
    // capacity of 1, which would come to 0, still leaves room for one sphere. Beams keep the
    // capacity as given.
    for (const Case& test : {Case{128, 21}, Case{12, 2}, Case{11, 1}, Case{6, 1}, Case{1, 1}, Case{60, 10}})
    {
        LightCategoryKey key;
        key.lightType = LightTypeSphere;
        EXPECT_EQ(LightCategory(nullptr, key, test.capacity).capacity, test.spheresPerGroup) << test.capacity;
        key.lightType = LightTypeBeam;
        EXPECT_EQ(LightCategory(nullptr, key, test.capacity).capacity, test.capacity) << test.capacity;
    }
}

// Slots go 0, 1, 2, ... in list order; a group that loses a light is re-created with its slots handed out again,
// and one that loses its last light is deleted. A full group that loses a light takes the next one of its
// category.
TEST(LightSourcesTests, RemovingLightsRenumbersOrDeletesTheirGroup)
{
    Rig rig;
    LightingFixture& a = rig.Fixture({{1, 1}});
    LightingFixture& b = rig.Fixture({{1, 1}});
    LightingFixture& c = rig.Fixture({{1, 1}});
    LightingFixture& laser = rig.Fixture({{3, 1}});
    rig.Frame();
    // Looks the instance up afresh on each call, so it reads the slot as the last frame left it.
    const auto slotOf = [](LightingFixture& f) { return InstanceOf(f)->beams[0]->gpuSlot; };
    EXPECT_EQ(slotOf(a), 0);
    EXPECT_EQ(slotOf(b), 1);
    EXPECT_EQ(slotOf(c), 2);
    // Slots count within a group. The laser is in a category of its own and starts again at 0
    // although three beams came before it.
    EXPECT_EQ(slotOf(laser), 0);
    // Kept before the fixture is deleted, since the way to the group leads through its instance,
    // which goes with it.
    LightCategoryGroup* plain = InstanceOf(a)->beams[0]->group;

    rig.project->Objects.DeleteAt(std::size_t(rig.project->Objects.IndexOf(&a)));
    // Removing the light marks the group at once, but the remaining beams get their new slots in
    // the next frame: the second moves from 1 to 0 and the third from 2 to 1.
    EXPECT_FALSE(plain->valid);
    rig.Frame();
    EXPECT_EQ(slotOf(b), 0);
    EXPECT_EQ(slotOf(c), 1);
    EXPECT_EQ(InstanceOf(b)->beams[0]->indexInGroup, 0);

    const std::size_t categories = rig.lights->GetCategories().size();
    rig.project->Objects.DeleteAt(std::size_t(rig.project->Objects.IndexOf(&laser)));
    EXPECT_EQ(rig.GroupSizes(LightTypeBeam), (std::vector<std::size_t>{2})) << "the laser's group went with it";
    // The emptied category itself stays in the list; just its group is gone, and that already
    // without another frame.
    EXPECT_EQ(rig.lights->GetCategories().size(), categories);

    // Capacity 2: a full group that loses a light is where the next light of the category goes.
    Rig full;
    full.lights->SetGroupCapacity(2);
    // A change of capacity leaves the categories invalid until an update. This frame settles them
    // while there are no lights, as the sizes below are read without a further frame.
    full.Frame();
    LightingFixture& first = full.Fixture({{1, 1}});
    full.Fixture({{1, 1}});
    full.Fixture({{1, 1}});
    EXPECT_EQ(full.GroupSizes(LightTypeBeam), (std::vector<std::size_t>{2, 1}));
    full.project->Objects.DeleteAt(std::size_t(full.project->Objects.IndexOf(&first)));
    full.Fixture({{1, 1}});
    // The order of the sizes tells where the new beam went. The deletion leaves 1 and 1; filling
    // the first group gives 2, 1, while adding to the second would give 1, 2.
    EXPECT_EQ(full.GroupSizes(LightTypeBeam), (std::vector<std::size_t>{2, 1}));
}

// A one-aperture beam's shadow map follows the angle in use of the second field profile: above 120 degrees 512,
// above 60 256, else 128; a change moves the beam to another category in the next update.
TEST(LightSourcesTests, TheConeAngleChoosesTheShadowMapSizeAndCategory)
{
    struct Case
    {
        float angle;
        std::int32_t size;
    };
    // The limits are strict: exactly 120 still gives 256 and exactly 60 still gives 128, while 121
    // and 61 take the next larger size.
    for (const Case& test : {Case{130.0f, 512}, Case{121.0f, 512}, Case{120.0f, 256}, Case{61.0f, 256},
                             Case{60.0f, 128}, Case{20.0f, 128}})
    {
        Rig rig;
        LightingFixture& moving = rig.Fixture({{1, 1}});
        // This fixture keeps its angle of 30 and so its 128 map. Both beams share a group after
        // the first frame, which makes it the reference for whether the other one has moved.
        LightingFixture& still = rig.Fixture({{1, 1}});
        rig.Frame();
        LightBeamInstance& beam = *InstanceOf(moving)->beams[0];
        // The edit touches OuterAngle alone and leaves Angle at 30, so a size taken from Angle
        // would stay at 128 and fail the wider cases. It goes through Edit because the state is
        // changed under the beam's lock.
        TestSupport::Edit(*BeamOf(moving, 0), [&test](LightBeam::State& s) {
            s.RealTimeParameters.MaxFieldProfile.OuterAngle = test.angle;
        });
        rig.lights->CopyLiveState();
        // The size changes as soon as the live state is copied, while the beam stays in its old
        // group until the update. The categories turn invalid just when the size differs from 128,
        // so 60 and 20 degrees cause no regrouping.
        EXPECT_EQ(beam.shadowMapSize, test.size) << test.angle;
        EXPECT_EQ(rig.lights->AreCategoriesValid(), test.size == 128) << test.angle;
        rig.lights->Update(rig.context, rig.camera);
        EXPECT_EQ(beam.group == InstanceOf(still)->beams[0]->group, test.size == 128) << test.angle;
        EXPECT_EQ(beam.group->shadowMapSize, test.size) << test.angle;
    }
    // Video beams and lasers keep their sizes whatever their angle; several apertures keep 128.
    Rig rig;
    // A video beam, a laser and a plain beam with two apertures. All have apertures, so the
    // instance holds them in this order. At 150 degrees a plain beam with one aperture would get
    // 512.
    LightingFixture& video = rig.Fixture({{2, 1}, {3, 1}, {1, 2}});
    for (LightBeam* beam : video.GetBeams())
        TestSupport::Edit(*beam, [](LightBeam::State& s) { s.RealTimeParameters.MaxFieldProfile.OuterAngle = 150; });
    rig.lights->CopyLiveState();
    const auto& beams = InstanceOf(video)->beams;
    EXPECT_EQ(beams[0]->shadowMapSize, 256);
    EXPECT_EQ(beams[1]->shadowMapSize, 512);
    EXPECT_EQ(beams[2]->shadowMapSize, 128);
}

// Eighteen beams that each need a new shadow map: the first 17 share a command buffer, the 18th gets the next.
// Lasers render no intensity image; a second frame renders nothing.
TEST(LightSourcesTests, ReRendersAreSpreadOverCommandBuffersOfSeventeenLights)
{
    Rig rig;
    std::vector<LightBeamInstance*> beams;
    for (int i = 0; i < 17; ++i)
        beams.push_back(InstanceOf(rig.Fixture({{1, 1}}))->beams[0].get());
    // The laser is the 18th light and lies in another category than the 17 plain beams, so the
    // count towards a full command buffer runs on across groups.
    beams.push_back(InstanceOf(rig.Fixture({{3, 1}}))->beams[0].get());
    rig.Frame();
    EXPECT_EQ(rig.log.Batches(), 2);
    for (std::size_t i = 0; i < beams.size(); ++i)
    {
        EXPECT_EQ(rig.log.Count(RenderLog::Shadow, beams[i]), 1u) << i;
        EXPECT_EQ(rig.log.Count(RenderLog::Apertures, beams[i]), 1u) << i;
        // All renders of one light have to be in the same buffer, so the limit counts lights and
        // not renders: the first buffer takes 17 lights with three renders each, 51 in all.
        for (const auto& entry : rig.log.entries)
        {
            if (entry.light == beams[i])
            {
                EXPECT_EQ(entry.batch, i < 17 ? 1 : 2) << i;
            }
        }
        // The requests are cleared once they are rendered, which is why the second frame below
        // adds nothing to the log.
        EXPECT_FALSE(beams[i]->needsShadowMap || beams[i]->needsBeamImage || beams[i]->needsApertureImages);
    }
    EXPECT_EQ(rig.log.Count(RenderLog::Intensity), 17u) << "no intensity image for the laser";
    const std::size_t renders = rig.log.entries.size();
    rig.Frame();
    EXPECT_EQ(rig.log.entries.size(), renders) << "nothing changed, nothing rendered";
}

// A culled fixture renders nothing and keeps its requests until it is shown again; its record goes dark.
TEST(LightSourcesTests, ACulledLightKeepsItsRequestsUntilShown)
{
    Rig rig;
    LightingFixture& fixture = rig.Fixture({{1, 1}});
    LightingShape& shape = rig.Shape(100000.0f);
    fixture.Hidden.Set(true, false);
    shape.Hidden.Set(true, false);
    rig.Frame();
    LightBeamInstance& beam = *InstanceOf(fixture)->beams[0];
    LightSphereInstance& sphere = *InstanceOf(shape)->spheres[0];
    EXPECT_TRUE(rig.log.entries.empty());
    EXPECT_TRUE(beam.culled);
    // The requests outlast the culled frame. Were they cleared without a render, the light would
    // come back with images that were never drawn.
    EXPECT_TRUE(beam.needsShadowMap && beam.needsBeamImage && beam.needsApertureImages);
    EXPECT_TRUE(sphere.needsShadowMap);
    const auto& list = rig.device.lists.at(beam.group->lightList);
    // A culled light still gets its record written in the same frame, with active at 0; reading
    // slot 0 would throw if the record had been skipped.
    EXPECT_EQ(list.beams.at(0).active, 0);
    EXPECT_EQ(rig.device.lists.at(sphere.group->lightList).spheres.at(0).active, 0);

    // Hidden objects shown: everything is rendered at once.
    rig.context.hiddenObjects = 1;
    rig.Frame();
    EXPECT_EQ(rig.log.Count(RenderLog::Shadow, &beam), 1u);
    EXPECT_EQ(rig.log.Count(RenderLog::Intensity, &beam), 1u);
    EXPECT_EQ(rig.log.Count(RenderLog::Apertures, &beam), 1u);
    EXPECT_EQ(rig.log.Count(RenderLog::SphereShadow, &sphere), 1u);
    EXPECT_EQ(rig.device.lists.at(beam.group->lightList).beams.at(0).active, 1);
    EXPECT_EQ(rig.device.lists.at(sphere.group->lightList).spheres.at(0).active, 1);

    // The fixture's layer switched off in the view's table.
    Model::Base::Layer* layer = new Model::Base::Layer(rig.project.get());
    // Another layer goes in first, so that the fixture's layer comes second and is matched by the
    // second entry of the table below, the one set to false.
    rig.project->Layers.AddWithoutUndo(new Model::Base::Layer(rig.project.get()));
    rig.project->Layers.AddWithoutUndo(layer);
    fixture.Layer.Set(layer, false);
    rig.context.project = rig.project.get();
    rig.context.layerTable.Add(true);
    rig.context.layerTable.Add(false);
    // The fixture is still hidden, but the context now shows hidden objects, so the layer alone
    // decides here. The check needs no frame: it reads the node and the context directly.
    EXPECT_TRUE(LightSources::IsCulled(fixture, rig.context));
    // Flipping the entry in place changes the answer at once, so the table is read on each call
    // and not remembered.
    rig.context.layerTable.Data()[1] = true;
    EXPECT_FALSE(LightSources::IsCulled(fixture, rig.context));
}

// The second quality seen clears every upload: the records are written again.
TEST(LightSourcesTests, AQualityChangeSendsEveryRecordAgain)
{
    Rig rig;
    // The two beams, with one and three apertures, fall into different aperture classes and so
    // into different groups; the resend has to reach more than one light list.
    rig.Fixture({{1, 1}, {1, 3}});
    rig.Shape(100000.0f);
    rig.Frame();
    // The device's counters only grow, so the totals after the first frame serve as the base:
    // after a full resend they must have doubled.
    const int beams = rig.device.beamRecords, spheres = rig.device.sphereRecords,
              colours = rig.device.apertureDataCalls;
    EXPECT_EQ(beams, 2);
    EXPECT_EQ(spheres, 1);
    rig.Frame();
    EXPECT_EQ(rig.device.beamRecords, beams) << "an unchanged frame writes no record";
    // The factor alone changes while the quality level stays at 2, which is enough to have all
    // records written again.
    rig.context.qualityFactor = 0.5f;
    rig.Frame();
    EXPECT_EQ(rig.device.beamRecords, 2 * beams);
    EXPECT_EQ(rig.device.sphereRecords, 2 * spheres);
    EXPECT_EQ(rig.device.apertureDataCalls, 2 * colours);
    EXPECT_EQ(rig.lights->GetQualityFactor(), 0.5f);
}
