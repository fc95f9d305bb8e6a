// The renderer's light lists on a null device, with the device calls recorded: what each operation changes and
// what an update uploads.

#include "Core/Concurrency/WorkerThread.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderCommandEncoder.h"

#include "HeapProbe/HeapProbe.h"
#include "UI/Gx/LightTesting.h"
#include "UI/Gx/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace UI::Gx;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Platform::Gpu::DeviceCall;
using Platform::Gpu::RecordedCall;
using TestSupport::MakeBeam;
using TestSupport::MakeSphere;
using TestSupport::RecordingRenderer;

namespace
{

// Exercises the light lists from creation through setting lights, updating clusters and drawing,
// and compares the results with the device calls recorded on the way. Most tests build a Lights
// fixture, set lights in its list and call Update, which clears the recorder before clustering, so
// the uploads counted belong to that one update. An update packs the active lights into records,
// and the clusters name lights by their position among those records, not by their slot in the
// list. The later tests compare runs with and without workers, count heap allocations, and check
// that draws still bind a new list after an old one is released.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The worker pool with a number of workers while it lives, none afterwards.
class Workers
{
public:
    // Stops whatever pool is running before starting its own, so the worker count does not depend
    // on earlier code. A count of zero leaves no pool at all, and clustering then runs on the
    // calling thread.
    explicit Workers(std::uint32_t count)
    {
        Core::Concurrency::StopWorkers();
        if (count > 0)
            Core::Concurrency::StartWorkers(count);
    }
    ~Workers() { Core::Concurrency::StopWorkers(); }
};

// A list on a recording renderer and the calls its operations made on its buffers.
struct Lights
{
    // The defaults of four lights with seven aperture entries each give aperture buffers of 4 * 7
    // * 16 = 448 bytes. The tests that rely on the defaults use these numbers in their offsets.
    explicit Lights(std::uint32_t kind, std::uint32_t capacity = 4, std::uint32_t apertures = 7)
    {
        LightListDescription description;
        description.kind = kind;
        description.capacity = capacity;
        description.apertureEntriesPerLight = apertures;
        list = renderer->CreateLightList(description);
        // Creating the list makes device calls of its own, and these are dropped so that the
        // record starts with the test's operations.
        renderer.Calls().Clear();
    }
    // The destructor body runs before the members are destroyed, so the renderer is still alive
    // when it releases the list.
    ~Lights() { renderer->ReleaseLightList(list); }

    void Update(const float* view, const float* projection)
    {
        // Clearing first means that calls made by the setters before this point are not counted. A
        // test that wants to see the setters' calls has to read them before it updates.
        renderer.Calls().Clear();
        renderer->UpdateLightClusters(list, view, projection);
    }
    void Update() { Update(camera.view.m, camera.projection.m); }
    // The calls of a kind on one buffer, in order.
    std::vector<const RecordedCall*> On(DeviceCall call, const Platform::Gpu::Buffer* buffer) const
    {
        // The match is on the first object of a call, which for a copy is the destination. The
        // pointers lead into the recorder, so they have to be used before the next Update clears
        // it.
        std::vector<const RecordedCall*> found;
        for (const RecordedCall* c : renderer.Calls().Find(call))
            if (!c->objects.empty() && c->objects[0] == buffer)
                found.push_back(c);
        return found;
    }
    // The four counters rely on how each buffer is filled: the grid and index list through
    // UpdateSubresource, the packed records and aperture colours through Map. If the renderer
    // changed its way of filling one, that counter would read zero although the data was still
    // uploaded.
    std::size_t GridUploads() const { return On(DeviceCall::UpdateSubresource, list->clusterGrid.get()).size(); }
    std::size_t IndexUploads() const { return On(DeviceCall::UpdateSubresource, list->lightIndexList.get()).size(); }
    std::size_t RecordUploads() const { return On(DeviceCall::Map, list->lightSources.get()).size(); }
    std::size_t ColourUploads() const { return On(DeviceCall::Map, list->apertureData[1].get()).size(); }
    // The bytes of the last upload of the packed records.
    std::vector<std::uint8_t> Records() const
    {
        // An empty result can mean that the buffer was not mapped or that it was mapped and
        // nothing was written. Where the difference matters, check RecordUploads first.
        const auto maps = On(DeviceCall::Map, list->lightSources.get());
        return maps.empty() ? std::vector<std::uint8_t>() : maps.back()->bytes;
    }
    std::uint32_t Pairs() { return renderer->GetClusteredLightCount(list); }
    // Whether any cluster names the position in the packed records.
    bool Listed(std::uint32_t position) const
    {
        // The index array is sized for the worst case, so the search stops at usedIndices. What
        // lies beyond does not belong to the current clusters.
        for (std::uint32_t i = 0; i < list->usedIndices; ++i)
            if (list->indices[i] == position)
                return true;
        return false;
    }

    RecordingRenderer renderer;
    TestSupport::TestCamera camera;
    LightList* list = nullptr;
};

// Over every tile: from above the camera, straight down over the whole view; a large sphere around the camera.
BeamLight OverTheScreen()
{
    // Several tests take it as given that this beam, like the sphere below, reaches all 128 tiles,
    // and they expect exactly 128 pairs for each such light. A change to the position, angle or
    // range must keep that true.
    return MakeBeam(Vector3f(0, 40, 9), Vector3f(0, -1, -0.2f), 3.0f, 2000.0f);
}

SphereLight AroundTheCamera()
{
    return MakeSphere(Vector3f(0, 2, 10), 5000.0f);
}

// Beams scattered in front of the camera, the same for every seed.
std::vector<BeamLight> ScatteredBeams(std::uint32_t count, std::uint32_t seed)
{
    // The generator starts from the seed alone, so repeating a call with the same count and seed
    // in one build gives the same beams.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<BeamLight> beams;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Positions fall in x from -30 to 30, y from 3 to 15 and z from -60 to 5, and the beams
        // point downwards with a sideways lean of up to 0.5. C++ leaves open the order in which
        // the arguments draw their random numbers, so another compiler may produce other beams; do
        // not write down expected values taken from one build.
        const Vector3f apex(-30 + 60 * unit(random), 3 + 12 * unit(random), -60 + 65 * unit(random));
        const Vector3f direction(-0.5f + unit(random), -1.0f, -0.5f + unit(random));
        beams.push_back(MakeBeam(apex, direction, 0.15f + 0.8f * unit(random), 10 + 40 * unit(random)));
    }
    return beams;
}

} // namespace

// A list has the buffers of its kind and size; descriptions it cannot hold make none.
TEST(D3D11LightListsTests, AListIsMadeWithTheBuffersOfItsKind)
{
    RecordingRenderer renderer;
    ASSERT_TRUE(renderer);
    struct Case
    {
        // The capacity and aperture count are tried at their limits: 128 lights with 512 entries
        // each are accepted, while 513 entries or one light more than MaximumLightListCapacity are
        // refused.
        std::uint32_t kind, capacity, apertures;
        bool made;
        // The record buffer has one size for each kind, whatever the capacity. An aperture size of
        // zero means that the list has no aperture buffers, which is so for spheres and for beam
        // lists where either the capacity or the entries per light is zero.
        std::uint32_t recordBytes, apertureBytes;
    };
    const Case cases[] = {
        {LightListBeams, 3, 7, true, 45056, 3 * 7 * 16},
        {LightListBeams, 128, 512, true, 45056, 128 * 512 * 16},
        {LightListBeams, 2, 0, true, 45056, 0},
        {LightListBeams, 0, 7, true, 45056, 0},
        {LightListSpheres, 21, 0, true, 10240, 0},
        {LightListSpheres, 5, 63, true, 10240, 0},
        {0, 3, 7, false, 0, 0},
        {3, 3, 7, false, 0, 0},
        {LightListBeams, MaximumLightListCapacity + 1, 1, false, 0, 0},
        {LightListSpheres, 0xFFFFFFFFu, 0, false, 0, 0},
        {LightListBeams, 3, 513, false, 0, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << test.kind << ", " << test.capacity << " lights, "
                                          << test.apertures << " apertures each");
        LightListDescription description;
        description.kind = test.kind;
        description.capacity = test.capacity;
        description.apertureEntriesPerLight = test.apertures;
        LightList* list = renderer->CreateLightList(description);
        // The assertion ends the test on a mismatch, so past the check below both the list and the
        // expected sizes can be relied on.
        ASSERT_EQ(list != nullptr, test.made);
        if (!list)
            continue;
        EXPECT_EQ(list->lightSources->GetSize(), test.recordBytes);
        // All aperture buffers of a list exist together or not at all, and they share one size: 3
        // lights with 7 entries of 16 bytes give 336 bytes.
        for (const auto& buffer : list->apertureData)
        {
            EXPECT_EQ(buffer != nullptr, test.apertureBytes > 0);
            if (buffer)
            {
                EXPECT_EQ(buffer->GetSize(), test.apertureBytes);
            }
        }
        EXPECT_EQ(list->clusterGrid->GetSize(), 25600u);
        // The index list has room for the worst case. Three lights need 128 * (3 + 24 * 3) = 9600
        // indices, or 38400 bytes. With a capacity of zero the second term still counts one light,
        // giving 128 * 24 = 3072, so the buffer is not empty.
        const std::uint32_t c = 128 * (test.capacity + 24 * std::max<std::uint32_t>(test.capacity, 1));
        EXPECT_EQ(list->indexCapacity, c);
        EXPECT_EQ(list->lightIndexList->GetSize(), 4 * c);
        // 6400 grid entries of four bytes each make up the 25600 bytes of the grid buffer.
        EXPECT_EQ(list->grid.size(), 6400u);
        EXPECT_EQ(list->indices.size(), c);
        EXPECT_EQ(test.kind == LightListBeams ? list->beams.size() : list->spheres.size(), test.capacity);
        // A new list counts as not uploaded and has a view key of zero, so its first update has
        // both the records and the clusters to do.
        EXPECT_FALSE(list->lightsUploaded);
        EXPECT_EQ(list->viewKey, 0u);
        renderer->ReleaseLightList(list);
    }
}

// Without an active light an update still uploads the grid (all zero), and packs and lists nothing.
TEST(D3D11LightListsTests, AListWithoutActiveLightsUploadsAnEmptyGrid)
{
    for (std::uint32_t kind : {LightListBeams, LightListSpheres})
    {
        SCOPED_TRACE(kind == LightListBeams ? "beams" : "spheres");
        Lights lights(kind);
        ASSERT_TRUE(lights.list);
        if (kind == LightListBeams)
            lights.renderer->SetBeamLight(lights.list, 1, OverTheScreen());
        else
            lights.renderer->SetSphereLight(lights.list, 1, AroundTheCamera());
        // This first update puts the light into the clusters, so the empty grid expected later
        // shows that stale entries are cleared and not just that nothing was ever written.
        lights.Update();
        ASSERT_EQ(lights.Pairs(), 1u * ClusterTiles) << "the light counts while it is active";
        BeamLight beam = OverTheScreen();
        SphereLight sphere = AroundTheCamera();
        beam.active = sphere.active = 0;
        // Both setters are called whatever the kind of the list, because the one that does not
        // match the list's kind changes nothing.
        lights.renderer->SetBeamLight(lights.list, 1, beam);
        lights.renderer->SetSphereLight(lights.list, 1, sphere);
        lights.Update();
        EXPECT_EQ(lights.Pairs(), 0u);
        const auto grid = lights.On(DeviceCall::UpdateSubresource, lights.list->clusterGrid.get());
        ASSERT_EQ(grid.size(), 1u);
        // The whole grid has to be sent as zeros. If the upload were skipped because there are no
        // lights, the device would keep the clusters of the previous update.
        EXPECT_EQ(grid[0]->bytes, std::vector<std::uint8_t>(25600, 0));
        EXPECT_EQ(lights.IndexUploads(), 0u) << "no index data";
        // The record buffer is still mapped once, but no bytes are written. Checking the count
        // first tells this case apart from one without a map.
        ASSERT_EQ(lights.RecordUploads(), 1u);
        EXPECT_TRUE(lights.Records().empty()) << "no records";
    }
}

// An update works only for what changed: nothing twice, a new view re-clusters without repacking, a changed light
// re-clusters and repacks, changed aperture colours are uploaded alone.
TEST(D3D11LightListsTests, AnUpdateUploadsOnlyWhatChanged)
{
    Lights lights(LightListBeams);
    ASSERT_TRUE(lights.list);
    const std::vector<BeamLight> beams = ScatteredBeams(3, 7);
    // Slots 0 to 2 are filled and slot 3 stays inactive, so three records are packed and the
    // record at position 1 belongs to light 1.
    for (std::uint32_t i = 0; i < 3; ++i)
        lights.renderer->SetBeamLight(lights.list, i, beams[i]);
    const Matrix4f moved = Matrix4f::Translation(0.5f, 0, 0) * lights.camera.view;
    // One row for each of the seven entries of a light. The first entry's red is 1 and the rest is
    // zero, which sets it apart from the colours of a list that had none given.
    const float colours[7][4] = {{1, 0, 0, 0}};
    const Vector2f centres[1] = {{0.5f, 0.5f}}, sizes[1] = {{1, 1}};
    struct Step
    {
        const char* what;
        std::function<void()> act;
        // The number of uploads expected from the step's own update. The steps run in order on one
        // list, so each expectation depends on the state left by the steps before it; inserting or
        // moving a step changes what follows.
        std::size_t grid, records, colours;
        float intensity;   // of the second light's packed record, when the records are uploaded
        float firstColour; // red of light 2's first aperture colour, when the colours are uploaded
    };
    const Step steps[] = {
        {"the first update", [&] { lights.Update(); }, 1, 1, 1, 2.0f, 0.0f},
        {"the same matrices again", [&] { lights.Update(); }, 0, 0, 0, 0, 0},
        {"a moved view", [&] { lights.Update(moved.m, lights.camera.projection.m); }, 1, 0, 0, 0, 0},
        {"one light changed",
         [&] {
             // The same view is passed as in the step before, so the work done here comes from the
             // changed light alone.
             BeamLight changed = beams[1];
             changed.intensity = 9.0f;
             lights.renderer->SetBeamLight(lights.list, 1, changed);
             lights.Update(moved.m, lights.camera.projection.m);
         },
         1, 1, 0, 9.0f, 0},
        {"apertures set",
         [&] {
             // Setting apertures changes the light's own record, so the clusters and records are
             // redone. The centres and sizes do not go through the colour buffer, so no colour
             // upload is expected.
             lights.renderer->SetLightApertures(lights.list, 2, {1, centres, sizes});
             lights.Update(moved.m, lights.camera.projection.m);
         },
         1, 1, 0, 9.0f, 0},
        {"aperture colours changed",
         [&] {
             // Colours are not part of the packed record or of the clusters, so they need neither
             // of the other uploads.
             lights.renderer->SetBeamLightApertureData(lights.list, 2, colours);
             lights.Update(moved.m, lights.camera.projection.m);
         },
         0, 0, 1, 0, 1.0f},
        {"no view", [&] { lights.Update(nullptr, lights.camera.projection.m); }, 1, 0, 0, 0, 0},
        {"no view again", [&] { lights.Update(nullptr, lights.camera.projection.m); }, 0, 0, 0, 0, 0},
        {"no matrices", [&] { lights.Update(nullptr, nullptr); }, 1, 0, 0, 0, 0},
        {"a sphere given to a beam list, and a light past the capacity",
         [&] {
             // Slot 4 is the first one past the capacity of four. All four calls have to be
             // ignored without marking the list as changed, and the update then finds the same
             // null matrices as before and uploads nothing.
             lights.renderer->SetSphereLight(lights.list, 0, AroundTheCamera());
             lights.renderer->SetBeamLight(lights.list, 4, beams[0]);
             lights.renderer->SetLightApertures(lights.list, 4, {1, centres, sizes});
             lights.renderer->SetBeamLightApertureData(lights.list, 4, colours);
             lights.Update(nullptr, nullptr);
         },
         0, 0, 0, 0, 0},
    };
    for (const Step& step : steps)
    {
        // The step does its own update, which clears the recorder first, so the counts below cover
        // this step alone.
        step.act();
        EXPECT_EQ(lights.GridUploads(), step.grid) << step.what;
        EXPECT_EQ(lights.RecordUploads(), step.records) << step.what;
        EXPECT_EQ(lights.ColourUploads(), step.colours) << step.what;
        if (step.records > 0)
        {
            const std::vector<std::uint8_t> records = lights.Records();
            ASSERT_EQ(records.size(), 3 * sizeof(LightSource)) << step.what;
            LightSource second;
            // The bytes are copied into a local record because a byte vector may not be read
            // through a pointer to another type.
            std::memcpy(&second, records.data() + sizeof(LightSource), sizeof(second));
            // The packed colour is already multiplied by the intensity, which is how the changed
            // intensity of 9 can be seen here.
            EXPECT_FLOAT_EQ(second.Color[0], beams[1].color.x * step.intensity) << step.what;
        }
        if (step.colours > 0)
        {
            const auto maps = lights.On(DeviceCall::Map, lights.list->apertureData[1].get());
            ASSERT_EQ(maps.back()->bytes.size(), 4u * 7 * 16) << "all n x m colours";
            float first[4];
            // Light 2 starts at byte 2 * 7 * 16 = 224 of the 448 uploaded bytes: two lights of
            // seven entries, with four floats in each.
            std::memcpy(first, maps.back()->bytes.data() + 2 * 7 * 16, sizeof(first));
            EXPECT_EQ(first[0], step.firstColour) << step.what << ": light 2's colours at its m entries";
        }
    }
}

// The number of (tile, light) pairs: a light over the whole screen is in all 128 tiles, a beam behind the camera
// in none, though it is still packed in its place.
TEST(D3D11LightListsTests, TheClusteredCountIsTheNumberOfTileAndLightPairs)
{
    // This beam starts behind the camera and points away from the view, so it reaches no tile, yet
    // it is active and so takes up a record.
    const BeamLight behind = MakeBeam(Vector3f(0, 2, 12), Vector3f(0, 0, 1), 0.6f, 50.0f);
    struct Case
    {
        const char* what;
        std::uint32_t kind;
        std::function<void(Lights&)> set;
        // Pairs count the tiles a light reaches, while records count active lights. The two are
        // independent, as a beam that is in no tile still has a record.
        std::uint32_t pairs, records;
    };
    const Case cases[] = {
        {"one beam over the screen", LightListBeams,
         [](Lights& l) { l.renderer->SetBeamLight(l.list, 2, OverTheScreen()); }, 128, 1},
        {"one sphere around the camera", LightListSpheres,
         [](Lights& l) { l.renderer->SetSphereLight(l.list, 3, AroundTheCamera()); }, 128, 1},
        {"a beam behind the camera", LightListBeams, [&](Lights& l) { l.renderer->SetBeamLight(l.list, 0, behind); }, 0,
         1},
        {"a beam behind the camera and one over the screen", LightListBeams,
         [&](Lights& l) {
             // The unseen beam takes position 0, so the clusters must name the visible beam as
             // position 1. Dropping the unseen record without renumbering would make the shaders
             // read the wrong light.
             l.renderer->SetBeamLight(l.list, 0, behind);
             l.renderer->SetBeamLight(l.list, 1, OverTheScreen());
         },
         128, 2},
    };
    for (const Case& test : cases)
    {
        Lights lights(test.kind);
        test.set(lights);
        lights.Update();
        EXPECT_EQ(lights.Pairs(), test.pairs) << test.what;
        const std::size_t record = test.kind == LightListBeams ? sizeof(LightSource) : sizeof(OmniLightSource);
        EXPECT_EQ(lights.Records().size(), test.records * record) << test.what;
        // With no pairs there are no indices to send, and the index buffer is left alone; the
        // zeros in the grid are what tells the shaders not to read it.
        EXPECT_EQ(lights.IndexUploads(), test.pairs > 0 ? 1u : 0u) << test.what;
        if (test.pairs > 0)
        {
            // Each index takes four bytes, and the upload covers usedIndices, not the whole
            // capacity of the list.
            EXPECT_EQ(lights.On(DeviceCall::UpdateSubresource, lights.list->lightIndexList.get())[0]->bytes.size(),
                      4u * lights.list->usedIndices)
                << "the used indices only";
        }
    }
}

// Lights that cannot be placed are packed in their place but in no cluster, next to a light that clusters as it
// would alone; a projection that cannot be inverted clusters nothing and uploads an empty grid.
TEST(D3D11LightListsTests, BadLightsAndProjectionsClusterNothing)
{
    struct Case
    {
        const char* what;
        std::uint32_t kind;
        // Each case spoils a single field of an otherwise good light. Both lights are passed so
        // that one signature serves both kinds, and the loop uses the one that matches the kind.
        std::function<void(BeamLight&, SphereLight&)> spoil;
    };
    const Case cases[] = {
        {"a beam at a NaN position", LightListBeams, [](BeamLight& b, SphereLight&) { b.position.y = NaN; }},
        {"a beam at an infinite position", LightListBeams,
         [](BeamLight& b, SphereLight&) { b.position.x = -Infinity; }},
        {"a beam in a NaN direction", LightListBeams, [](BeamLight& b, SphereLight&) { b.direction.z = NaN; }},
        {"a beam of infinite range", LightListBeams, [](BeamLight& b, SphereLight&) { b.coneHeight = Infinity; }},
        {"a beam whose projection is NaN", LightListBeams,
         [](BeamLight& b, SphereLight&) { b.viewProjection.m[0] = NaN; }},
        {"a beam whose projection is singular", LightListBeams,
         [](BeamLight& b, SphereLight&) { b.viewProjection = Matrix4f::Scaling(1, 0, 1); }},
        {"a sphere at a NaN position", LightListSpheres, [](BeamLight&, SphereLight& s) { s.position[0] = NaN; }},
        {"a sphere at an infinite position", LightListSpheres,
         [](BeamLight&, SphereLight& s) { s.position[2] = Infinity; }},
        {"a sphere of infinite range", LightListSpheres, [](BeamLight&, SphereLight& s) { s.maxDistance = Infinity; }},
        {"a sphere of NaN range", LightListSpheres, [](BeamLight&, SphereLight& s) { s.maxDistance = NaN; }},
    };
    for (const Case& test : cases)
    {
        Lights lights(test.kind);
        BeamLight beam = OverTheScreen();
        SphereLight sphere = AroundTheCamera();
        test.spoil(beam, sphere);
        if (test.kind == LightListBeams)
        {
            // The bad light goes in first, so that its failure could disturb the good light behind
            // it if it ended the clustering early or shifted the positions.
            lights.renderer->SetBeamLight(lights.list, 0, beam);
            lights.renderer->SetBeamLight(lights.list, 1, OverTheScreen());
        }
        else
        {
            lights.renderer->SetSphereLight(lights.list, 0, sphere);
            lights.renderer->SetSphereLight(lights.list, 1, AroundTheCamera());
        }
        lights.Update();
        EXPECT_EQ(lights.Pairs(), 128u) << test.what << ": only the good light counts";
        // The bad light keeps position 0 but no cluster may name it. The good light is therefore
        // found at position 1, and two records are packed.
        EXPECT_FALSE(lights.Listed(0)) << test.what;
        EXPECT_TRUE(lights.Listed(1)) << test.what;
        EXPECT_EQ(lights.Records().size(),
                  2 * (test.kind == LightListBeams ? sizeof(LightSource) : sizeof(OmniLightSource)))
            << test.what;
    }
    // A matrix of zeros is singular and one of NaN has no usable determinant, so neither can be
    // inverted.
    float zero[16] = {};
    float nan[16];
    std::fill(std::begin(nan), std::end(nan), NaN);
    for (std::uint32_t kind : {LightListBeams, LightListSpheres})
        for (const float* projection : {static_cast<const float*>(zero), static_cast<const float*>(nan)})
        {
            Lights lights(kind);
            lights.renderer->SetBeamLight(lights.list, 0, OverTheScreen());
            lights.renderer->SetSphereLight(lights.list, 0, AroundTheCamera());
            lights.Update(lights.camera.view.m, projection);
            EXPECT_EQ(lights.Pairs(), 0u);
            const auto grid = lights.On(DeviceCall::UpdateSubresource, lights.list->clusterGrid.get());
            ASSERT_EQ(grid.size(), 1u);
            EXPECT_EQ(grid[0]->bytes, std::vector<std::uint8_t>(25600, 0));
            EXPECT_EQ(lights.IndexUploads(), 0u);
        }
}

// Of 130 active lights the first 128 are packed and clustered.
TEST(D3D11LightListsTests, PastTheFirst128ActiveLightsNoneIsClustered)
{
    // Slot 0 is made inactive, leaving slots 1 to 130 active. The limit of 128 thus has to be
    // counted over active lights and not over slots.
    Lights lights(LightListBeams, 131, 1);
    ASSERT_TRUE(lights.list);
    BeamLight off = OverTheScreen();
    off.active = 0;
    lights.renderer->SetBeamLight(lights.list, 0, off);
    for (std::uint32_t i = 1; i < 131; ++i)
    {
        BeamLight beam = OverTheScreen();
        // The image index stands for the slot number, so a packed record shows which slot it came
        // from.
        beam.beamImageIndex = i;
        lights.renderer->SetBeamLight(lights.list, i, beam);
    }
    lights.Update();
    EXPECT_EQ(lights.Pairs(), 128u * 128u);
    const std::vector<std::uint8_t> records = lights.Records();
    ASSERT_EQ(records.size(), 128 * sizeof(LightSource));
    LightSource last;
    std::memcpy(&last, records.data() + 127 * sizeof(LightSource), sizeof(last));
    // Position 127 holds slot 128, since the inactive slot 0 takes no record. A limit applied to
    // slots would have ended at slot 127.
    EXPECT_EQ(last.BeamIndex, 128u) << "positions follow the active lights in order";
    for (std::uint32_t i = 0; i < lights.list->usedIndices; ++i)
        ASSERT_LT(lights.list->indices[i], 128u);
}

// Apertures go through the staging buffer into the light's own m entries of buffer A, at most 512 a call and m
// a light, and the light's record keeps where they are; its packed record counts no more than m.
TEST(D3D11LightListsTests, AperturesAreWrittenIntoTheLightsOwnEntries)
{
    struct Case
    {
        // The written count is the smallest of the count given, the entries per light and 512: 10
        // apertures with 7 entries write 7, and 600 with 512 entries write 512. A count of zero is
        // valid and writes nothing.
        std::uint32_t capacity, apertures, index, count, written;
    };
    for (const Case& test : {Case{4, 7, 2, 3, 3}, Case{4, 7, 3, 10, 7}, Case{2, 512, 1, 600, 512}, Case{4, 7, 1, 0, 0}})
    {
        SCOPED_TRACE(::testing::Message()
                     << test.count << " apertures for light " << test.index << " of m " << test.apertures);
        Lights lights(LightListBeams, test.capacity, test.apertures);
        ASSERT_TRUE(lights.list);
        std::vector<Vector2f> centres, sizes;
        for (std::uint32_t i = 0; i < test.count; ++i)
        {
            // The first and last floats vary with i, so the last staged entry shows both that the
            // order was kept and where the list was cut off.
            centres.emplace_back(float(i), 0.5f);
            sizes.emplace_back(0.25f, float(i) + 1);
        }
        // This test looks at the setter's own calls, so it clears the recorder here and reads the
        // calls before Update wipes them.
        lights.renderer.Calls().Clear();
        lights.renderer->SetLightApertures(lights.list, test.index, {test.count, centres.data(), sizes.data()});
        const BeamLight& record = lights.list->beams[test.index];
        // The list's copy of the light remembers the clipped count and the slot, so what is
        // recorded matches what was written to the buffer.
        EXPECT_EQ(record.apertureListCount, test.written);
        EXPECT_EQ(record.apertureListIndex, test.index);
        const auto staged = lights.On(DeviceCall::Map, lights.renderer->GetApertureStaging());
        const auto copies = lights.renderer.Calls().Find(DeviceCall::CopyBufferRegion);
        if (test.written == 0)
        {
            EXPECT_TRUE(staged.empty());
            EXPECT_TRUE(copies.empty());
            continue;
        }
        ASSERT_EQ(staged.size(), 1u);
        // Each staged entry holds the centre and then the size, 16 bytes in all. With three
        // written, the last one is (2, 0.5, 0.25, 3).
        ASSERT_EQ(staged[0]->bytes.size(), 16u * test.written);
        float last[4];
        std::memcpy(last, staged[0]->bytes.data() + 16 * (test.written - 1), sizeof(last));
        EXPECT_EQ(last[0], float(test.written - 1));
        EXPECT_EQ(last[1], 0.5f);
        EXPECT_EQ(last[2], 0.25f);
        EXPECT_EQ(last[3], float(test.written));
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0]->objects, (std::vector<const void*>{lights.list->apertureData[0].get(),
                                                                lights.renderer->GetApertureStaging()}));
        // The values are the destination offset, the source offset and the length in bytes. For
        // light 2 with 7 entries and 3 written they are 224, 0 and 48. Copying more than the
        // light's share would overwrite the entries of the next light.
        EXPECT_EQ(copies[0]->values,
                  (std::vector<std::int64_t>{test.apertures * test.index * 16, 0, 16 * test.written}));

        // A beam made afresh knows nothing of the apertures set before. SetBeamLight must keep the
        // stored list fields when it replaces the light, or changing a light would lose its
        // apertures.
        BeamLight beam = OverTheScreen();
        beam.apertureCount = test.count;
        beam.apertureDataStart = test.index;
        lights.renderer->SetBeamLight(lights.list, test.index, beam);
        EXPECT_EQ(lights.list->beams[test.index].apertureListCount, test.written) << "kept by SetBeamLight";
        lights.Update();
        LightSource packed;
        // The only active light gets the first record whatever its slot, so it is read from the
        // start of the bytes.
        ASSERT_EQ(lights.Records().size(), sizeof(packed));
        std::memcpy(&packed, lights.Records().data(), sizeof(packed));
        EXPECT_EQ(packed.ApertureCount, std::min(test.count, test.apertures));
        // The start given in the light counts lights and the packed start counts entries, so light
        // 2 with 7 entries each starts at 14.
        EXPECT_EQ(packed.ApertureDataStart, test.index * test.apertures);
    }
}

// A packed record holds what the shaders read at the offsets they read it.
TEST(D3D11LightListsTests, RecordsArePackedAsTheShadersReadThem)
{
    BeamLight beam = OverTheScreen();
    beam.color = Vector3f(0.5f, 0.25f, 1.0f);
    beam.intensity = 4.0f;
    beam.fieldAngle = 1.0f;
    beam.beamImageIndex = 5;
    beam.intensityIndex = 0xFFFFFFFFu;
    // The flags are given values other than 0 and 1 to show that packing turns any of these
    // nonzero values into exactly 1.
    beam.isConeShape = 7;
    beam.apertureRound = 3;
    beam.canUseSingleIntensity = 1;
    beam.useMaskMap = 2;
    beam.apertureDataStart = 3;
    beam.apertureCount = 9;
    beam.volumetricSampleCount = 48;
    beam.volumetricImageLod = 2;
    beam.imageTextureMatrix = Matrix4f::Translation(1, 2, 3) * Matrix4f::Scaling(2, 3, 4);
    beam.frustumPlanes[5] = {1, 2, 3, 4};
    // The last two arguments are the list's capacity and its entries per light, which bound what
    // the record may refer to.
    const LightSource s = PackLightSource(beam, 4, 7);
    // Red is 0.5 * 4 = 2 and blue is 1 * 4 = 4, so the intensity is folded into the colour.
    EXPECT_EQ(s.Color[0], 2.0f);
    EXPECT_EQ(s.Color[2], 4.0f);
    EXPECT_EQ(s.Color[3], 0.0f);
    EXPECT_EQ(s.Position[3], 1.0f);
    EXPECT_EQ(s.Direction[3], 0.0f);
    // The packed angle is the cosine of half the field angle: a field angle of 1 gives cos(0.5).
    EXPECT_FLOAT_EQ(s.CosAngle, std::cos(0.5f));
    EXPECT_EQ(s.IsConeShape, 1u);
    EXPECT_EQ(s.ApertureRound, 1u);
    EXPECT_EQ(s.UseMaskMap, 1u);
    EXPECT_EQ(s.IntensityIndex, 0xFFFFFFFFu);
    EXPECT_EQ(s.ApertureCount, 7u) << "no more than m";
    // Start 3 times 7 entries gives 21, the first entry of the last light in a list of four.
    EXPECT_EQ(s.ApertureDataStart, 21u);
    EXPECT_EQ(s.FrustumPlanes[5][3], 4.0f);
    // The transposed matrix: its first stored row is the matrix's first row, (2, 0, 0, 1).
    EXPECT_EQ(s.ImageTextureMatrixTranspose[0], 2.0f);
    EXPECT_EQ(s.ImageTextureMatrixTranspose[3], 1.0f);
    // Element 7 ends the second row, (0, 3, 0, 2), and holds the translation in y. Left
    // untransposed, the translation would lie elsewhere and these checks would fail.
    EXPECT_EQ(s.ImageTextureMatrixTranspose[7], 2.0f);
    // With a capacity of 4 the last valid start is 3, so 4 is the first that would read past the
    // buffer. The count drops to zero, which keeps the shaders from reading any entry.
    beam.apertureDataStart = 4;
    EXPECT_EQ(PackLightSource(beam, 4, 7).ApertureCount, 0u) << "a start past the capacity reads no entries";

    SphereLight sphere = MakeSphere(Vector3f(1, 2, 3), 10.0f);
    sphere.shadowPosition[3] = 0.75f;
    sphere.imageIndex = 6;
    const OmniLightSource o = PackOmniLightSource(sphere);
    EXPECT_EQ(o.Position[2], 3.0f);
    // The radius comes from the fourth component of the shadow position, not from a field of its
    // own.
    EXPECT_EQ(o.LightRadius, 0.75f);
    EXPECT_EQ(o.MaxDistance, 10.0f);
    EXPECT_EQ(o.CutoffFadeStart, 5.0f);
    EXPECT_EQ(o.ImageIndex, 6u);
}

// The row jobs fill the same grid and index list on eight workers as on the calling thread.
TEST(D3D11LightListsTests, EightWorkersClusterAsTheCallingThreadDoes)
{
    Lights lights(LightListBeams, 60);
    const std::vector<BeamLight> beams = ScatteredBeams(60, 11);
    for (std::uint32_t i = 0; i < 60; ++i)
        lights.renderer->SetBeamLight(lights.list, i, beams[i]);
    std::vector<std::uint32_t> grid, indices;
    {
        // The reference result is made without workers. It has to be copied out, because later
        // updates write into the same arrays of the list.
        Workers none(0);
        lights.Update();
        grid = lights.list->grid;
        indices.assign(lights.list->indices.begin(), lights.list->indices.begin() + lights.list->usedIndices);
    }
    // One light can be in at most 128 tiles, so a higher count proves that several lights were
    // clustered. Without this check two empty results would also compare equal.
    EXPECT_GT(lights.Pairs(), 128u) << "the beams reach many tiles";
    {
        Workers eight(8);
        // Confirms that the pool really runs, since otherwise the comparison would set the calling
        // thread against itself.
        ASSERT_EQ(Core::Concurrency::GetWorkerPoolState().workers, 8u);
        for (int round = 0; round < 3; ++round)
        {
            // With the lights and matrices unchanged an update would do nothing, and the old grid
            // would be compared with itself. Setting the light again comes before each round for
            // that reason.
            lights.renderer->SetBeamLight(lights.list, 0, beams[0]);
            lights.Update();
            EXPECT_EQ(lights.list->grid, grid);
            EXPECT_EQ(std::vector<std::uint32_t>(lights.list->indices.begin(),
                                                 lights.list->indices.begin() + lights.list->usedIndices),
                      indices);
        }
    }
}

// After its first update a list re-clusters and repacks without allocating, on the calling thread as with workers.
TEST(D3D11LightListsTests, ReclusteringAllocatesNothing)
{
    // A plain null device is used here because recorded calls keep their bytes in vectors, and
    // those allocations would be counted along with the renderer's.
    auto device = Platform::Gpu::Device::CreateNull();
    auto renderer = D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device));
    ASSERT_TRUE(renderer);
    const TestSupport::TestCamera camera;
    LightListDescription description;
    description.kind = LightListBeams;
    description.capacity = 40;
    description.apertureEntriesPerLight = 7;
    LightList* beams = renderer->CreateLightList(description);
    // The description is reused, so the sphere list is also given 7 aperture entries per light; a
    // sphere list accepts that and makes no aperture buffers.
    description.kind = LightListSpheres;
    description.capacity = 10;
    LightList* spheres = renderer->CreateLightList(description);
    ASSERT_TRUE(beams && spheres);
    const std::vector<BeamLight> scattered = ScatteredBeams(40, 3);
    for (std::uint32_t i = 0; i < 40; ++i)
        renderer->SetBeamLight(beams, i, scattered[i]);
    for (std::uint32_t i = 0; i < 10; ++i)
        renderer->SetSphereLight(spheres, i, MakeSphere(Vector3f(float(i), 0, -float(i)), 3.0f));
    for (std::uint32_t workers : {0u, 8u})
    {
        SCOPED_TRACE(::testing::Message() << workers << " workers");
        // The pool starts before the probe is armed and stops after the probe is gone, as locals
        // are destroyed in reverse order. Allocations for the threads themselves therefore stay
        // out of the count.
        Workers pool(workers);
        BeamLight moving = scattered[5];
        SphereLight sphere = MakeSphere(Vector3f(0, 1, 0), 4.0f);
        // No update comes before this point, so in the pass without workers even the lists' first
        // update falls under the probe.
        HeapProbe::Armed probe;
        for (int frame = 0; frame < 5; ++frame)
        {
            // Moving a light in each list on every frame makes each update redo its clusters and
            // records. With nothing changed, an update would skip the work and the zero count
            // would prove little.
            moving.position.x += 0.25f;
            sphere.position[0] += 0.25f;
            renderer->SetBeamLight(beams, 5, moving);
            renderer->SetSphereLight(spheres, 2, sphere);
            renderer->UpdateLightClusters(beams, camera.view.m, camera.projection.m);
            renderer->UpdateLightClusters(spheres, camera.view.m, camera.projection.m);
        }
        EXPECT_EQ(probe.Count(), 0u);
        // Checks that both lists had lights in their clusters, so the allocation count was taken
        // over real work.
        EXPECT_GT(renderer->GetClusteredLightCount(beams), 0u);
        EXPECT_GT(renderer->GetClusteredLightCount(spheres), 0u);
    }
    renderer->ReleaseLightList(beams);
    renderer->ReleaseLightList(spheres);
}

// A list's buffers are forgotten by execution when it goes, so that a list whose buffers come to lie where they
// lay is bound all the same.
TEST(D3D11LightListsTests, AListMadeAfterAReleasedOneIsBound)
{
    RecordingRenderer renderer;
    VertexProgram* program = renderer->CompileVertexProgram("plain", nullptr);
    FragmentShader* shader = renderer->CompileFragmentShader("pixel");
    LightListDescription description;
    description.kind = LightListSpheres;
    description.capacity = 2;
    // Encodes a draw of one triangle with the given list and returns the first object of each
    // pixel shader buffer call made while the command buffer is executed.
    auto draw = [&](LightList* list) {
        CommandBuffer* buffer = renderer->AcquireCommandBuffer();
        {
            RenderCommandEncoder encoder(buffer);
            encoder.GetDrawList()->lightList = list;
            encoder.state.vertexProgram = program;
            encoder.state.fragmentShader = shader;
            encoder.Draw(PrimitiveTriangleList, 3, 0);
        }
        // Clearing just before the commit leaves only the calls made by the execution.
        renderer.Calls().Clear();
        buffer->Commit();
        std::vector<const void*> bound;
        for (const RecordedCall* call : renderer.Calls().Find(DeviceCall::SetPixelShaderBuffer))
            bound.push_back(call->objects[0]);
        return bound;
    };
    // Several rounds give the allocator the chance to place a new list's buffers at the addresses
    // of the released ones. A cache still holding those addresses would take the new buffers as
    // bound already and skip them, and the returned list would come up short.
    for (int round = 0; round < 3; ++round)
    {
        LightList* list = renderer->CreateLightList(description);
        ASSERT_TRUE(list);
        EXPECT_EQ(draw(list), (std::vector<const void*>{list->lightSources.get(), list->clusterGrid.get(),
                                                        list->lightIndexList.get()}))
            << "round " << round;
        renderer->ReleaseLightList(list);
        // This check holds whether or not an address was reused, so the test does not depend on
        // the allocator's luck.
        for (const Platform::Gpu::Buffer* bound : renderer->GetExecutionCache().lightBuffers)
            EXPECT_EQ(bound, nullptr) << "round " << round;
    }
    renderer->ReleaseVertexProgram(program);
    renderer->ReleaseFragmentShader(shader);
}
