/*
 * Checks how the renderer's body instances follow the document: what flags, placement, geometry
 * and material they take from their nodes, which lists and light hashes they enter, and when they
 * leave. A test usually builds a Scene, adds nodes to its project and bodies to its renderer, then
 * calls UpdateInstances before it reads results, because notifications clear validity flags and
 * the update computes the values anew. The draw lists have update calls of their own, which must
 * run before a list is read. The last two tests run a removal and notifications beside another
 * thread.
 */
#include "UI/Gx/BodyRenderInstance.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/BodyTesting.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/FixtureTesting.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/MaterialTesting.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Settings/Universe.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/MaterialCache.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Gx/TextureCache.h"

#include "BufferCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <thread>

namespace
{

using namespace UI::Gx;
using namespace Model::Base;
using BodyTesting::ShapedObject;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// What the light hash functions return when no body contributes. Tests compare against it to tell
// "nothing was hashed" from "some body was inside".
constexpr std::uint32_t Seed = 0x5E81C8ED;
const std::uint8_t Grey[4] = {128, 128, 128, 255};

// A finished model of one triangle whose bounding sphere stands about the given centre.
Ref<StoredBodyModel> TriangleAt(const Vector3f& c, std::int32_t hash)
{
    // The corners lie one unit left and right of the centre, with the third just 0.001 above it.
    // The triangle keeps a non-zero area, while its bounding sphere stays almost exactly at the
    // centre with a radius of about 1.
    auto builder = std::make_unique<BodyModelBuilder>(nullptr);
    BodyModel::TexturedPolygon polygon;
    polygon.Positions[0] = Vector3f(c.x - 1, c.y, c.z);
    polygon.Positions[1] = Vector3f(c.x + 1, c.y, c.z);
    polygon.Positions[2] = Vector3f(c.x, c.y + 0.001f, c.z);
    for (auto& n : polygon.Normals)
        n = {0, 0, 1};
    polygon.EdgeBits = 7;
    builder->AddTriangle(polygon);
    // The hash is given by the caller and not computed from the triangle. The renderer finds
    // geometry by it, so two models with the same hash share one geometry and a test that needs
    // separate ones must pass different values.
    return Ref<StoredBodyModel>(new StoredBodyModel(nullptr, hash, builder->Build()));
}

// A project, a body renderer with its caches on the null device, and shaped objects in the project.
struct Scene
{
    // The command buffer comes from the device's null device, and the encoder writes into that
    // buffer, so both depend on the device being built before them.
    Scene() : commands(device.nullDevice->AcquireCommandBuffer()), encoder(commands)
    {
        // The texture cache gets its device before the material cache is set up on it, and the
        // body renderer comes last because it takes both caches.
        project = Project::Create(nullptr);
        textures.SetRenderer(&device);
        materials.Setup(&device, &textures);
        bodies.Setup(&device, nullptr, &textures, &materials);
    }
    ~Scene()
    {
        // The project goes first: deleting its objects takes their instances out of the renderer,
        // which must still exist with its caches at that point. The caches are emptied next, and
        // the command buffer is committed last.
        project.reset();
        materials.ReleaseAll();
        textures.Clear();
        commands->Commit();
    }
    // Makes an object whose shape holds a triangle and adds it to the project. The values are
    // written straight into the fields before the object joins the project; tests that need a
    // change to be notified call Set later. The returned reference holds until the object is
    // deleted from the project.
    ShapedObject& Object(const Matrix4f& placement = Matrix4f(), const Vector3f& center = Vector3f(),
                         std::int32_t hash = 1)
    {
        auto* object = new ShapedObject(project.get());
        *object->Shape.Get()->BodyModel.GetValuePointer() = TriangleAt(center, hash);
        *object->Transformation.GetValuePointer() = placement;
        *object->AffectsLight.GetValuePointer() = true;
        project->Objects.AddWithoutUndo(object);
        return *object;
    }
    // Adds the object's own shape as a body of one plain colour. The geometry and the material
    // entry are there as soon as this returns, but placement and flags wait for UpdateInstances.
    BodyRenderInstance* Colored(ShapedObject& object)
    {
        return bodies.AddColoredBody(object, object.Shape.Get(), Grey, 0.5f, 0.0f);
    }

    // Members are built in the order of their declaration, so the device has to stay ahead of
    // commands, and commands ahead of encoder.
    TestSupport::BufferCapture device;
    CommandBuffer* commands;
    RenderCommandEncoder encoder;
    TextureCache textures;
    MaterialCache materials;
    BodyRenderer bodies;
    std::unique_ptr<Project> project;
};

// Makes a context with a 100 by 100 viewport and the three values that choose pass, model space
// and view. It sets no camera; a test that depends on a viewpoint adds one itself.
RenderingContext Context(std::int32_t pass, std::int32_t modelSpace, std::int32_t viewKind)
{
    RenderingContext context(0, 0, 100, 100, 1.0f, 1.0f);
    context.passId = pass;
    context.modelSpace = modelSpace;
    context.viewDirectionKind = viewKind;
    return context;
}

// Runs every row in a fresh scene, so no flag or cached geometry carries over. The body is a
// separate local, while the node, a plain object or a fixture, carries the flags, the layer and
// the controllers that decide.
TEST(GxBodyInstances, LightMembershipFollowsFlagsLayersAndUniverses)
{
    enum Patch
    {
        NoFixture,
        Unpatched,
        Outside,
        Inside,
        OutsideAndUnpatched
    };
    struct Case
    {
        const char* name;
        bool hidden, affectsLight, withSet, layerInSet, withLayer;
        Patch patch;
        bool affects;
    };
    // The rows spell out the rule. Hidden or affects-light off excludes a body outright. With a
    // filter set, the node's layer, if it has one, must be in the set, and a fixture needs at
    // least one controller that is unpatched or on a universe in the set. Both conditions must
    // hold: the last row has a good universe but fails on its layer.
    const Case cases[] = {
        {"plain, no filter set", false, true, false, false, true, NoFixture, true},
        {"hidden", true, true, false, false, true, NoFixture, false},
        {"affects-light off", false, false, false, false, true, NoFixture, false},
        {"layer in the set", false, true, true, true, true, NoFixture, true},
        {"layer not in the set", false, true, true, false, true, NoFixture, false},
        {"no layer, whatever the set", false, true, true, false, false, NoFixture, true},
        {"fixture on a universe outside the set", false, true, true, true, true, Outside, false},
        {"fixture on a universe in the set", false, true, true, true, true, Inside, true},
        {"fixture unpatched", false, true, true, true, true, Unpatched, true},
        {"fixture outside, one controller unpatched", false, true, true, true, true, OutsideAndUnpatched, true},
        {"fixture in the set but its layer not", false, true, true, false, true, Inside, false},
    };
    for (const Case& c : cases)
    {
        Scene s;
        auto* layer = new Layer(s.project.get());
        s.project->Layers.AddWithoutUndo(layer);
        auto* in = new Universe(s.project.get());
        auto* out = new Universe(s.project.get());
        s.project->Universes.AddWithoutUndo(in);
        s.project->Universes.AddWithoutUndo(out);
        auto* set = new FilterSet(s.project.get());
        s.project->FilterSets.AddWithoutUndo(set);
        // The universe "in" belongs to the set in every row and "out" in none, so the rows vary
        // the patch while the set changes just by the layer.
        set->Items.AddWithoutUndo(new FilterSet::ItemRecord(s.project.get(), in->GetIdentifier()));
        if (c.layerInSet)
            set->Items.AddWithoutUndo(new FilterSet::ItemRecord(s.project.get(), layer->GetIdentifier()));

        Model::Base::Object* node = nullptr;
        Body body(s.project.get());
        *body.BodyModel.GetValuePointer() = TriangleAt(Vector3f(), 3);
        if (c.patch == NoFixture)
            node = &s.Object();
        else
        {
            auto* fixture = new FixtureTesting::TestFixture(s.project.get());
            s.project->Objects.AddWithoutUndo(fixture);
            // The two conditions overlap on purpose. Inside and Outside get one patched
            // controller, Unpatched gets one without a universe, and OutsideAndUnpatched passes
            // both and gets two controllers.
            if (c.patch != Unpatched)
                FixtureTesting::AddController(*fixture, {}, 0, c.patch == Inside ? in : out);
            if (c.patch == Unpatched || c.patch == OutsideAndUnpatched)
                FixtureTesting::AddController(*fixture, {});
            node = fixture;
        }
        *node->Hidden.GetValuePointer() = c.hidden;
        *node->AffectsLight.GetValuePointer() = c.affectsLight;
        // Without this the node has no layer at all, which is a different case from a layer
        // missing in the set: the first passes the filter, the second does not.
        if (c.withLayer)
            node->Layer.Set(layer, false);
        BodyRenderInstance* instance = s.bodies.AddColoredBody(*node, &body, Grey, 0, 0);
        // A null set turns the filter off, which is why the first row affects light although its
        // layer is in no set.
        s.bodies.SetLightingFilterSet(c.withSet ? set : nullptr);
        s.bodies.UpdateInstances();
        EXPECT_EQ(instance->affectsLight, c.affects) << c.name;
        // A body that does not affect light leaves the light hashes at their seed.
        const std::uint32_t sphere = s.bodies.HashBodiesInSphere(Vector3f(), 5.0f, nullptr);
        EXPECT_EQ(sphere == Seed, !c.affects) << c.name;
        // The body is a local declared after the scene and is destroyed before it. The instance
        // refers to that body, so it has to leave the renderer first.
        s.bodies.RemoveInstance(instance);
    }
}

// What the update takes of a node's flags follows every change made through the document, however seldom it
// reads them again; live motion alone leaves them as they are.
TEST(GxBodyInstances, FlagsFollowTheirNodesChanges)
{
    struct Case
    {
        const char* name;
        // Makes one change to a fixture that starts out affecting light. The layer and universe
        // handed in are the ones outside the filter set.
        std::function<void(Model::Base::Object&, FixtureController&, Layer& outside, Universe& outsideUniverse)> change;
        bool affects, selected, highlighted;
    };
    const Case cases[] = {
        {"nothing but live motion", [](auto& node, auto&, auto&, auto&) {
             // The row expects the flags to stay as they were: motion changes where a body stands,
             // not whether it lights, is selected or is highlighted.
             node.LiveMotionTransformation.SetWithoutUndo(Matrix4f::Translation(0, 1, 0));
         }, true, false, false},
        {"hidden", [](auto& node, auto&, auto&, auto&) { node.Hidden.Set(true, false); }, false, false, false},
        {"affects light off", [](auto& node, auto&, auto&, auto&) { node.AffectsLight.Set(false, false); }, false,
         false, false},
        {"moved to a layer outside the set", [](auto& node, auto&, Layer& outside, auto&) {
             node.Layer.Set(&outside, false);
         }, false, false, false},
        {"its controller repatched outside the set", [](auto&, FixtureController& controller, auto&,
                                                        Universe& universe) {
             // This change happens on a controller below the fixture and not on the fixture's own
             // properties, yet the instance must still notice it and stop affecting light.
             controller.Patch.universe.Set(&universe, false);
         }, false, false, false},
        {"selected", [](auto& node, auto&, auto&, auto&) { node.Selected.Set(true, false); }, true, true, false},
        {"highlighted", [](auto& node, auto&, auto&, auto&) { node.Highlighted.Set(true, false); }, true, false,
         true},
        {"undone", [](auto& node, auto&, auto&, auto&) {
             // The second argument true records the change for undo, where the other rows pass
             // false. Undo then takes it back before the next update runs, so the instance must
             // end up affecting light again.
             node.Hidden.Set(true, true);
             node.GetDocument()->GetUndo().Undo();
         }, true, false, false},
    };
    for (const Case& c : cases)
    {
        Scene s;
        // Index 0 of both arrays goes into the filter set and index 1 stays outside. The fixture
        // starts on index 0, and the rows move it to index 1.
        Layer* layers[2] = {new Layer(s.project.get()), new Layer(s.project.get())};
        Universe* universes[2] = {new Universe(s.project.get()), new Universe(s.project.get())};
        for (int i = 0; i < 2; ++i)
        {
            s.project->Layers.AddWithoutUndo(layers[i]);
            s.project->Universes.AddWithoutUndo(universes[i]);
        }
        auto* set = new FilterSet(s.project.get());
        s.project->FilterSets.AddWithoutUndo(set);
        // The casts give the layer and the universe a common type, which the braced list needs
        // before the loop can run over both.
        for (const DocumentNode* held : {static_cast<DocumentNode*>(layers[0]), static_cast<DocumentNode*>(universes[0])})
            set->Items.AddWithoutUndo(new FilterSet::ItemRecord(s.project.get(), held->GetIdentifier()));
        auto* fixture = new FixtureTesting::TestFixture(s.project.get());
        *fixture->AffectsLight.GetValuePointer() = true;
        s.project->Objects.AddWithoutUndo(fixture);
        FixtureController* controller = FixtureTesting::AddController(*fixture, {}, 0, universes[0]);
        fixture->Layer.Set(layers[0], false);
        Body body(s.project.get());
        *body.BodyModel.GetValuePointer() = TriangleAt(Vector3f(), 3);
        BodyRenderInstance* instance = s.bodies.AddColoredBody(*fixture, &body, Grey, 0, 0);
        s.bodies.SetLightingFilterSet(set);
        s.bodies.UpdateInstances();
        // Fixes the starting state. Without it, a row that expects false could pass although its
        // change had no effect.
        ASSERT_TRUE(instance->affectsLight) << c.name;
        ASSERT_FALSE(instance->selected || instance->highlighted) << c.name;

        // The change comes after a finished update, so the second update has to replace values
        // already taken and not merely read them for the first time.
        c.change(*fixture, *controller, *layers[1], *universes[1]);
        s.bodies.UpdateInstances();
        EXPECT_EQ(instance->affectsLight, c.affects) << c.name;
        EXPECT_EQ(instance->selected, c.selected) << c.name;
        EXPECT_EQ(instance->highlighted, c.highlighted) << c.name;
        s.bodies.RemoveInstance(instance);
    }
}

// Checks that the live motion multiplies the placement from the left, and that the body's scale
// acts on the model's centre and radius before either matrix does.
TEST(GxBodyInstances, WorldTransformScaleAndSphere)
{
    struct Case
    {
        const char* name;
        float scale;
        Vector3f center;
        float radius;
    };
    const Matrix4f placed = Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationY(0.5f);
    const Matrix4f motion = Matrix4f::Translation(0, 10, 0);
    // The expected centre of the scaled row uses the model centre already doubled: (0, 0, -2)
    // times 2 is (0, 0, -4), which then goes through placement and motion. The radius column is a
    // factor for the model's radius, not a length.
    const Case cases[] = {
        {"scale 1: no scale matrix", 1.0f, Matrix4f::TransformPoint(motion * placed, Vector3f(0, 0, -2)), 1.0f},
        {"scale 2: twice the radius", 2.0f, Matrix4f::TransformPoint(motion * placed, Vector3f(0, 0, -4)), 2.0f},
    };
    for (const Case& c : cases)
    {
        Scene s;
        ShapedObject& object = s.Object(placed, Vector3f(0, 0, -2));
        *object.LiveMotionTransformation.GetValuePointer() = motion;
        *object.Shape.Get()->Scale.GetValuePointer() = c.scale;
        BodyRenderInstance* instance = s.Colored(object);
        s.bodies.UpdateInstances();
        ASSERT_TRUE(instance->placed) << c.name;
        // The exact comparison holds only while scale 1 skips the scale matrix. One more
        // multiplication could change the last bits, so the scaled row is checked through its
        // sphere instead.
        if (c.scale == 1.0f)
        {
            EXPECT_TRUE(instance->worldMatrix == motion * placed) << c.name << ": the product alone, bit for bit";
        }
        EXPECT_FLOAT_EQ(instance->scale, c.scale) << c.name;
        // Read from the model because the third corner and the way the sphere is fitted may leave
        // the radius slightly off 1.
        const float modelRadius = object.Handle()->GetModel()->GetRadius();
        EXPECT_NEAR(instance->worldRadius, modelRadius * c.radius, 1e-5f) << c.name;
        // The tolerance allows for the triangle's third corner, 0.001 off the nominal centre.
        // Scale 2 doubles that to 0.002, still below 3e-3.
        EXPECT_NEAR(instance->worldCenter.x, c.center.x, 3e-3f) << c.name;
        EXPECT_NEAR(instance->worldCenter.y, c.center.y, 3e-3f) << c.name;
        EXPECT_NEAR(instance->worldCenter.z, c.center.z, 3e-3f) << c.name;
    }
}

// Follows one instance through a series of changes. After each, the flag must be down at once,
// before any update, and the next update must bring the new value; the steps build on each other.
TEST(GxBodyInstances, NotificationsClearTheirFlagsAndTheUpdateFollows)
{
    Scene s;
    ShapedObject& object = s.Object();
    BodyRenderInstance* instance = s.Colored(object);
    s.bodies.UpdateInstances();
    ASSERT_TRUE(instance->transformValid);

    // Moving the object: the next update places the body at the new spot.
    object.Transformation.Set(Matrix4f::Translation(5, 0, 0), false);
    // Checked before the update on purpose: it shows that the notification itself marks the
    // transform stale, so the update knows which instance to compute again.
    EXPECT_FALSE(instance->transformValid);
    s.bodies.UpdateInstances();
    // Element 12 of the matrix holds the x translation.
    EXPECT_NEAR(instance->worldMatrix.m[12], 5.0f, 1e-6f);

    // A new body model: new geometry, new sphere.
    BodyRenderer::Geometry* before = instance->geometry;
    object.Shape.Get()->BodyModel.Set(TriangleAt(Vector3f(0, 0, 7), 99), false);
    EXPECT_FALSE(instance->geometryValid);
    // A new model brings a new bounding sphere. The world sphere is computed with the transform,
    // so that flag has to fall together with the geometry's.
    EXPECT_FALSE(instance->transformValid);
    s.bodies.UpdateInstances();
    EXPECT_TRUE(instance->geometryValid);
    ASSERT_NE(instance->geometry, nullptr);
    EXPECT_NE(instance->geometry, before);
    EXPECT_EQ(instance->geometry->modelHash, 99);
    EXPECT_EQ(s.bodies.FindCachedGeometry(1), nullptr) << "the old record went with its only user";
    EXPECT_NEAR(instance->worldCenter.z, 7.0f, 1e-5f);

    // A new scale of the body moves the sphere too.
    object.Shape.Get()->Scale.Set(3.0f, false);
    EXPECT_FALSE(instance->transformValid);
    s.bodies.UpdateInstances();
    // The model's centre at z 7 times the scale 3 gives 21; the object's move along x leaves z
    // alone.
    EXPECT_NEAR(instance->worldCenter.z, 21.0f, 1e-4f);

    // Material codes of the node clear the material; a panel's codes the transparent list.
    struct Case
    {
        std::uint32_t code;
        bool material, transparentList;
    };
    for (const Case& c :
         {Case{Static::MaterialId, true, false}, Case{Truss::ColorId, true, false},
          Case{Truss::MaterialId, true, false}, Case{BodyPartSource::PanelFillChanged, false, true},
          Case{BodyPartSource::PanelTransparencyChanged, false, true}, Case{Object::DrawingChanged, false, false}})
    {
        // Both flags are raised again for every code, so a flag cleared by one row cannot be
        // mistaken for the work of the next.
        instance->materialValid = true;
        s.bodies.UpdateTransparentList();
        // Calls the handler directly, without changing any value, so the row tests just how the
        // code is sorted. The drawing code in the last row must clear neither flag.
        instance->OnNodeNotified(&object, Change::Unrecorded(c.code));
        EXPECT_EQ(!instance->materialValid, c.material) << std::hex << c.code;
        EXPECT_EQ(!s.bodies.IsTransparentListValid(), c.transparentList) << std::hex << c.code;
    }
}

// Two instances whose models carry the hash 42 use one geometry record, which counts its users.
// Deleting one object takes away its instance and one count, never the buffers the other still
// draws from.
TEST(GxBodyInstances, ShareOneGeometryAndARemovalLeavesTheOtherDrawn)
{
    Scene s;
    ShapedObject& a = s.Object(Matrix4f(), Vector3f(), 42);
    ShapedObject& b = s.Object(Matrix4f(), Vector3f(), 42);
    BodyRenderInstance* first = s.Colored(a);
    BodyRenderInstance* second = s.Colored(b);
    // The geometry is looked up while the body is added, so it can be compared here without an
    // update.
    ASSERT_NE(first->geometry, nullptr);
    EXPECT_EQ(first->geometry, second->geometry);
    EXPECT_EQ(first->geometry->useCount, 2);
    // Counted while both instances use the geometry. The same number after the deletion shows that
    // the shared buffers were not released.
    const int buffers = s.device.liveVertexBuffers;
    (void)a;
    s.project->Objects.DeleteAt(0); // a goes, and its instance with it
    ASSERT_EQ(s.bodies.GetInstances().size(), 1u);
    EXPECT_EQ(s.bodies.GetInstances()[0].get(), second);
    ASSERT_NE(s.bodies.FindCachedGeometry(42), nullptr);
    EXPECT_EQ(second->geometry->useCount, 1);
    EXPECT_EQ(s.device.liveVertexBuffers, buffers);
    EXPECT_FALSE(s.bodies.IsTransparentListValid());
}

// A fixture part moved by its mechanics in live views stands at rest in plot views, lifted in the top view.
TEST(GxBodyInstances, FixturePartsMoveLiveAndRestInPlotViews)
{
    Scene s;
    auto* fixture = new FixtureTesting::TestFixture(s.project.get());
    s.project->Objects.AddWithoutUndo(fixture);
    const Matrix4f placement = Matrix4f::Translation(4, 5, 6);
    *fixture->Transformation.GetValuePointer() = placement;
    LightingFixtureBody::Values values;
    auto* housing = new LightingFixtureBody(s.project.get(), false, Vector3f(), 0, values);
    *housing->BodyModel.GetValuePointer() = TriangleAt(Vector3f(), 5);
    LightingFixturePart part(s.project.get(), housing, LightingFixturePart::Joint());
    // The mount is the part's fixed place in the fixture, and the live matrix is the motion
    // published on top of it. Plot views leave out the second and keep the first.
    const Matrix4f mount = Matrix4f::Translation(0, -0.25f, 0);
    const Matrix4f live = Matrix4f::RotationX(0.7f);
    *part.MountTransformation.GetValuePointer() = mount;
    *part.PublishedTransformation.GetValuePointer() = live;
    Body fixtureHousing(s.project.get());
    *fixtureHousing.BodyModel.GetValuePointer() = TriangleAt(Vector3f(), 6);

    BodyRenderer::FixtureBodies made;
    // The null entry stands for a missing part. It is skipped and gets no instance, while a null
    // housing still gets one, without geometry.
    made.parts = {&part, nullptr};
    made.housing = nullptr; // a fixture without a housing body: an instance without geometry
    made.housingTransform = [] { return Matrix4f::Translation(0, 1, 0); };
    std::int32_t mode = 0;
    // The lambda reads the local through a reference, so the loop over the rules can change the
    // mode without adding the bodies again.
    made.plotBodyMode = [&mode] { return mode; };
    s.bodies.AddFixtureBodies(*fixture, made);
    ASSERT_EQ(s.bodies.GetInstances().size(), 2u) << "one per part (the missing one left out), then the housing";
    BodyRenderInstance* moving = s.bodies.GetInstances()[0].get();
    BodyRenderInstance* own = s.bodies.GetInstances()[1].get();
    EXPECT_TRUE(moving->outlinedInPlot);
    EXPECT_EQ(own->geometry, nullptr);
    s.bodies.UpdateInstances();

    // The mount sits nearest to the body, then the live motion, then the fixture's placement. The
    // rotation and the mount's offset do not commute, so another order would give other numbers.
    const Matrix4f expectedLive = placement * live * mount;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(moving->worldMatrix.m[i], expectedLive.m[i], 1e-5f) << i;
    // Element 13 is the y translation: 5 from the fixture plus 1 from the housing's own transform
    // gives 6.
    EXPECT_NEAR(own->worldMatrix.m[13], 6.0f, 1e-6f) << "the housing's placement in the fixture";

    struct Case
    {
        const char* name;
        std::int32_t modelSpace, view;
        Matrix4f expected;
    };
    // In the top view the live rotation drops out and the height rises from 5 to 5 + 1.5 = 6.5.
    // The front view keeps the height at 5.
    const Case cases[] = {
        {"live perspective: moved", ModelSpaceLive, ViewPerspective, expectedLive},
        {"plot top: at rest, lifted by 1.5", ModelSpacePlot, ViewTop, Matrix4f::Translation(4, 6.5f, 6) * mount},
        {"plot front: at rest", ModelSpacePlot, ViewFront, placement * mount},
    };
    for (const Case& c : cases)
    {
        RenderingContext context = Context(PassUnlit, c.modelSpace, c.view);
        if (c.modelSpace == ModelSpaceLive)
            context.passId = PassGBuffer;
        Matrix4f m;
        float scale = 0;
        // The matrix is worked out for the given context and returned through the arguments, so
        // one instance can serve live and plot views without another update.
        s.bodies.GetPassTransform(*moving, context, m, scale);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.m[i], c.expected.m[i], 1e-5f) << c.name << " element " << i;
    }

    // Rule P in plot views: by the plot-body mode and the view.
    struct Rule
    {
        std::int32_t mode, modelSpace, view;
        bool shown;
    };
    // In plot space, mode 0 shows the body in the top view, mode 1 hides it there but keeps the
    // front view, and mode 2 hides it in top, front and side views. Perspective and other
    // orthographic views hide it even in mode 0. Live and screen space show it even in mode 2.
    const Rule rules[] = {
        {0, ModelSpacePlot, ViewTop, true},          {1, ModelSpacePlot, ViewTop, false},
        {1, ModelSpacePlot, ViewFront, true},        {2, ModelSpacePlot, ViewTop, false},
        {2, ModelSpacePlot, ViewFront, false},       {2, ModelSpacePlot, ViewSide, false},
        {0, ModelSpacePlot, ViewPerspective, false}, {0, ModelSpacePlot, ViewOtherOrthographic, false},
        {2, ModelSpaceLive, ViewPerspective, true},  {2, ModelSpaceScreen, ViewTop, true},
    };
    for (const Rule& r : rules)
    {
        mode = r.mode;
        const RenderingContext context = Context(PassUnlit, r.modelSpace, r.view);
        EXPECT_EQ(moving->visibilityRule(context), r.shown) << r.mode << " " << r.modelSpace << " " << r.view;
        // The housing without geometry carries the same rule as the part, so the two appear and
        // vanish together.
        EXPECT_EQ(own->visibilityRule(context), r.shown);
    }
    // Without plot-symbol data the mode is never asked.
    BodyRenderer::FixtureBodies plain;
    plain.housing = housing;
    s.bodies.AddFixtureBodies(*fixture, plain);
    EXPECT_TRUE(s.bodies.GetInstances().back()->visibilityRule(Context(PassUnlit, ModelSpacePlot, ViewTop)));
    // The fixture goes before the part it does not own: the instances leave with it.
    s.project->Objects.DeleteAt(0);
    // Covers the instances of both AddFixtureBodies calls: the part and the empty housing from the
    // first, and the single housing from the second.
    EXPECT_TRUE(s.bodies.GetInstances().empty());
}

// The last argument of the hash calls names a node whose bodies are left out; null leaves out
// none.
TEST(GxBodyInstances, LightHashesFollowTheBodiesInsideAndStartFromTheSeed)
{
    Scene s;
    EXPECT_EQ(s.bodies.HashBodiesInSphere(Vector3f(), 100, nullptr), Seed) << "no instance";
    EXPECT_EQ(s.bodies.HashBodiesInCone(Vector3f(), Vector3f(0, -1, 0), 0.5f, 0.866f, nullptr), Seed);
    // One body stands 10 below the origin and one 10 above, with different hashes. A downward cone
    // from the origin therefore has just the lower one to find.
    ShapedObject& below = s.Object(Matrix4f::Translation(0, -10, 0));
    ShapedObject& above = s.Object(Matrix4f::Translation(0, 10, 0), Vector3f(), 2);
    s.Colored(below);
    s.Colored(above);
    s.bodies.UpdateInstances();
    const Vector3f down(0, -1, 0);
    const std::uint32_t cone = s.bodies.HashBodiesInCone(Vector3f(), down, 0.5f, 0.866f, nullptr);
    EXPECT_NE(cone, Seed) << "the body below the apex is in the cone";
    EXPECT_EQ(s.bodies.HashBodiesInCone(Vector3f(), down, 0.5f, 0.866f, &below), Seed)
        << "the body above is behind the apex; the one below is left out";
    // The nearest body stands at y 10, about 90 away, far beyond the radius of 1.
    EXPECT_EQ(s.bodies.HashBodiesInSphere(Vector3f(0, 100, 0), 1, nullptr), Seed) << "far from both";
    // The sphere's centre is 1 away from the body at y 10. The radii of the two add up to about 2,
    // so they overlap.
    EXPECT_NE(s.bodies.HashBodiesInSphere(Vector3f(0, 9, 0), 1, nullptr), Seed);
    // A body that moves changes the hash.
    below.Transformation.Set(Matrix4f::Translation(0.5f, -10, 0), false);
    s.bodies.UpdateInstances();
    // The object and its model are the same as before; just the placement differs, so the hash has
    // to take in where a body stands and not merely which bodies are inside.
    EXPECT_NE(s.bodies.HashBodiesInCone(Vector3f(), down, 0.5f, 0.866f, nullptr), cone);
}

std::vector<std::unique_ptr<Body>> owned;

// Two glass bodies, one scaled: sorted far to near by their world centres.
TEST(GxBodyInstances, TransparentBodiesSortByTheirWorldCentres)
{
    Scene s;
    // Adds a body that takes its material from the object's assignment, here half transparent,
    // instead of from a fixed colour.
    auto glass = [&](const Matrix4f& placement, float scale, const Vector3f& center, std::int32_t hash) {
        auto* object = new MaterialTesting::MaterialObject(s.project.get());
        auto* material = new Model::Base::Material(s.project.get());
        *material->Transparency.GetValuePointer() = 0.5f;
        object->Assignment.SetMaterial(material, false);
        *object->Transformation.GetValuePointer() = placement;
        s.project->Objects.AddWithoutUndo(object);
        auto* body = new Body(s.project.get());
        *body->BodyModel.GetValuePointer() = TriangleAt(center, hash);
        *body->Scale.GetValuePointer() = scale;
        owned.emplace_back(body);
        return s.bodies.AddMaterialBody(*object, body, &object->Assignment, false);
    };
    // Scaled by 2 at z -10 with its centre 3 in front: its world centre is at -16. The unscaled one is at -18.
    BodyRenderInstance* scaled = glass(Matrix4f::Translation(0, 0, -10), 2.0f, Vector3f(0, 0, -3), 11);
    BodyRenderInstance* plain = glass(Matrix4f::Translation(0, 0, -18), 1.0f, Vector3f(), 12);
    s.bodies.UpdateInstances();
    RenderingContext context = Context(PassUnlitTransparent, ModelSpaceLive, ViewPerspective);
    CameraView camera;
    // The camera stands at the origin and looks along negative z, so the distances to compare are
    // simply 16 for the scaled body and 18 for the plain one.
    camera.eye = Vector3f(0, 0, 0);
    camera.target = Vector3f(0, 0, -1);
    camera.up = Vector3f(0, 1, 0);
    context.SetCamera(camera);
    // A material body gets its material entry when it is prepared. This must come before the
    // transparent list is updated, because the entry is what says that the body is glass.
    for (BodyRenderInstance* instance : {scaled, plain})
        s.bodies.Prepare(*instance, s.encoder, context);
    ASSERT_TRUE(scaled->materialEntry && scaled->materialEntry->transparent);
    s.bodies.UpdateTransparentList();
    ASSERT_EQ(s.bodies.GetTransparentList().size(), 2u);
    s.bodies.SortTransparentList(context);
    EXPECT_EQ(s.bodies.GetTransparentList()[0], plain) << "the farther body first";
    EXPECT_EQ(s.bodies.GetTransparentList()[1], scaled);
    EXPECT_TRUE(plain->transparent && scaled->transparent);
    s.project->Objects.Clear();
}

// Adds a coloured body, a water body and a lighting shape to one object, and checks that water
// enters the transparent list, the shape the emissive list and the opaque coloured body neither.
TEST(GxBodyInstances, ListsTakeTheirKinds)
{
    Scene s;
    ShapedObject& object = s.Object();
    s.Colored(object);
    BodyRenderInstance* water = s.bodies.AddWaterBody(object);
    Body first(s.project.get()), second(s.project.get());
    *first.BodyModel.GetValuePointer() = TriangleAt(Vector3f(), 7);
    *second.BodyModel.GetValuePointer() = TriangleAt(Vector3f(), 8);
    float size = 3.0f;
    bool symbol = false;
    // Both bodies go into a single instance, the second one as secondGeometry. Size and symbol
    // state come through callbacks that read the locals above.
    BodyRenderInstance* shape = s.bodies.AddLightingShapeBodies(
        object, &first, &second, [&size] { return size; }, [&symbol] { return symbol; });
    EXPECT_EQ(shape->bodyKind, BodyKindLightingShape);
    ASSERT_NE(shape->secondGeometry, nullptr);
    s.bodies.UpdateInstances();
    EXPECT_FLOAT_EQ(shape->scale, 1.5f) << "half the shape's size";
    EXPECT_TRUE(shape->visibilityRule(Context(PassUnlit, ModelSpacePlot, ViewTop)));
    // Changing the local is enough: the rule asks the callback each time it is evaluated, so no
    // update is needed in between. The symbol hides the shape in plot space but not in live space.
    symbol = true;
    EXPECT_FALSE(shape->visibilityRule(Context(PassUnlit, ModelSpacePlot, ViewTop)));
    EXPECT_TRUE(shape->visibilityRule(Context(PassGBuffer, ModelSpaceLive, ViewPerspective)));

    s.bodies.UpdateEmissiveList();
    s.bodies.UpdateTransparentList();
    s.bodies.UpdateFocusPlaneList();
    EXPECT_EQ(s.bodies.GetEmissiveList(), std::vector<BodyRenderInstance*>{shape});
    EXPECT_EQ(s.bodies.GetTransparentList(), std::vector<BodyRenderInstance*>{water});
    EXPECT_TRUE(s.bodies.GetFocusPlaneList().empty()) << "no focus plane";
    // Water does not get a material of its own; it points at the one water material the cache
    // holds.
    EXPECT_EQ(water->materialEntry, &s.materials.GetWaterMaterial());
    EXPECT_TRUE(s.bodies.IsEmissiveListValid() && s.bodies.IsTransparentListValid());
}

// A set piece's parts: a panel screen, a material part, a coloured part.
class FakeSetPiece : public ShapedObject, public BodyPartSource
{
public:
    explicit FakeSetPiece(Document* document) : ShapedObject(document, Kind::Wizard), material(this, 0x7D0010, document)
    {
    }
    std::uint32_t GetBodyPartCount() const override { return std::uint32_t(parts.size()); }
    // Answers false for an index past the end and leaves the output as it was.
    bool GetBodyPart(std::uint32_t index, Part& out) const override
    {
        if (index >= parts.size())
            return false;
        out = parts[index];
        return true;
    }
    const Core::Imaging::Image* GetTransparencyImage() const override { return transparency; }

    // Filled after construction, because the parts point at the material and the body of the piece
    // itself.
    std::vector<Part> parts;
    MaterialProperty material;
    // Null means that the panel lets no light through.
    const Core::Imaging::Image* transparency = nullptr;
};

TEST(GxBodyInstances, SetPiecePartsByKindAndFlags)
{
    Scene s;
    auto* piece = new FakeSetPiece(s.project.get());
    s.project->Objects.AddWithoutUndo(piece);
    BodyPartSource::Part screen, textured, coloured;
    screen.kind = BodyPartSource::PanelScreenKind;
    screen.material = &piece->material;
    screen.body = piece->Shape.Get();
    textured.flags = BodyPartSource::HasMaterialFlag | BodyPartSource::MappingBoxFlag;
    textured.material = &piece->material;
    textured.body = piece->Shape.Get();
    coloured.color[2] = 90;
    coloured.body = piece->Shape.Get();
    piece->parts = {screen, textured, coloured};
    // The piece is passed twice because it plays two roles: the object that places the bodies, and
    // the source that lists their parts.
    s.bodies.AddWizardBodies(*piece, *piece);
    const auto& made = s.bodies.GetInstances();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->bodyKind, BodyKindPanelScreen);
    // The screen part sets no flags, so box mapping here follows from its kind alone. The second
    // part gets it from its flag.
    EXPECT_TRUE(made[0]->mappingBox);
    EXPECT_TRUE(made[0]->ownColor);
    EXPECT_EQ(made[0]->color[0], 41);
    // A part with a material starts out invalid, since its material is looked up at preparation.
    // The coloured part starts out valid, as its colour is already complete.
    EXPECT_FALSE(made[0]->materialValid);
    EXPECT_EQ(made[1]->bodyKind, BodyKindBody);
    EXPECT_TRUE(made[1]->mappingBox);
    EXPECT_EQ(made[1]->materialProperty, &piece->material);
    // Without the material flag the part keeps no material property, and its own colour is used.
    EXPECT_EQ(made[2]->materialProperty, nullptr);
    EXPECT_EQ(made[2]->color[2], 90);
    EXPECT_TRUE(made[2]->materialValid);
    // A panel that lets light through is transparent; one that does not is not.
    s.bodies.UpdateTransparentList();
    EXPECT_TRUE(s.bodies.GetTransparentList().empty());
    Core::Imaging::Image* image = reinterpret_cast<Core::Imaging::Image*>(piece);
    piece->transparency = image; // only compared with null
    s.bodies.UpdateTransparentList();
    EXPECT_EQ(s.bodies.GetTransparentList(), std::vector<BodyRenderInstance*>{made[0].get()});
    // A part's material change clears the material of parts that have one.
    made[2]->materialValid = true;
    made[1]->materialValid = true;
    made[1]->OnChildNotified(piece, Change::Unrecorded(BodyPartSource::PartMaterialChanged));
    made[2]->OnChildNotified(piece, Change::Unrecorded(BodyPartSource::PartMaterialChanged));
    EXPECT_FALSE(made[1]->materialValid);
    EXPECT_TRUE(made[2]->materialValid);
    // Preparation with no material set falls back to the screen's own colour.
    s.bodies.Prepare(*made[0], s.encoder, Context(PassGBuffer, ModelSpaceLive, ViewPerspective));
    ASSERT_NE(made[0]->materialEntry, nullptr);
    // The cache is asked for the entry under the screen colour's key. Equal pointers show that the
    // preparation used that very entry and not a copy.
    EXPECT_EQ(made[0]->materialEntry, s.materials.Find(MaterialCache::ComputeColorKey(made[0]->color, 0.2f, 0.0f)));
}

// Each row pairs one questionable body with a water body that is placed well, so the checks also
// show that a bad neighbour does not disturb a good one.
TEST(GxBodyInstances, BadPlacementsPlaceNothingAndNoNaNReachesHashesOrSorting)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Matrix4f placement;
        float scale;
        bool model;
        bool placed;
    };
    Matrix4f nanMatrix;
    nanMatrix.m[5] = nan;
    // A placement is refused when a matrix or scale is not finite or flattens the body: Scaling(1,
    // 0, 1) squeezes y to nothing and has no inverse. A missing model is another matter, as its
    // transform is fine, so the instance is placed but has no geometry.
    const Case cases[] = {
        {"NaN transformation", nanMatrix, 1.0f, true, false},
        {"singular transformation", Matrix4f::Scaling(1, 0, 1), 1.0f, true, false},
        {"scale 0", Matrix4f(), 0.0f, true, false},
        {"scale NaN", Matrix4f(), nan, true, false},
        {"infinite scale", Matrix4f(), std::numeric_limits<float>::infinity(), true, false},
        {"no body model", Matrix4f(), 1.0f, false, true},
    };
    for (const Case& c : cases)
    {
        Scene s;
        ShapedObject& object = s.Object();
        *object.Transformation.GetValuePointer() = c.placement;
        *object.Shape.Get()->Scale.GetValuePointer() = c.scale;
        if (!c.model)
            *object.Shape.Get()->BodyModel.GetValuePointer() = nullptr;
        BodyRenderInstance* instance = s.Colored(object);
        ShapedObject& fountain = s.Object(Matrix4f(), Vector3f(), 2);
        BodyRenderInstance* water = s.bodies.AddWaterBody(fountain);
        s.bodies.UpdateInstances();
        EXPECT_EQ(instance->placed, c.placed) << c.name;
        EXPECT_EQ(instance->geometry != nullptr, c.model) << c.name;
        // Holds for the refused rows too: the bad input must not be left in the sphere, because
        // later steps compute with it.
        EXPECT_TRUE(std::isfinite(instance->worldRadius) && std::isfinite(instance->worldCenter.x)) << c.name;
        if (!c.placed)
        {
            EXPECT_FALSE(instance->affectsLight) << c.name;
            // A radius this large takes in any body that is placed. The fountain is left out by
            // the last argument, so the seed shows that the refused body added nothing.
            EXPECT_EQ(s.bodies.HashBodiesInSphere(Vector3f(), 1e30f, &fountain), Seed) << c.name;
            EXPECT_EQ(s.bodies.HashBodiesInCone(Vector3f(0, 1, 0), Vector3f(0, -1, 0), 0.5f, 0.8f, &fountain), Seed)
                << c.name;
        }
        RenderingContext context = Context(PassUnlitTransparent, ModelSpaceLive, ViewPerspective);
        // Raised by hand to bring the coloured body into the transparent list, where its depth
        // gets sorted, and lowered again below.
        instance->materialEntry->transparent = true; // shown as glass
        s.bodies.UpdateTransparentList();
        s.bodies.SortTransparentList(context);
        // NaN compares false with every number, which breaks the consistent order a sort relies
        // on. Even a body that is not placed therefore needs an ordinary depth.
        for (BodyRenderInstance* listed : s.bodies.GetTransparentList())
            EXPECT_FALSE(std::isnan(listed->sortDepth)) << c.name;
        // The refused body stays in the list beside the water; it is given a usable depth and not
        // dropped.
        EXPECT_EQ(s.bodies.GetTransparentList().size(), 2u) << c.name;
        instance->materialEntry->transparent = false;
        EXPECT_TRUE(water->placed) << c.name;
    }
    // Bad cone and sphere arguments hash nothing.
    Scene s;
    // One good body stands at the origin, so a seed in the checks below cannot be put down to an
    // empty renderer.
    s.Colored(s.Object());
    s.bodies.UpdateInstances();
    EXPECT_EQ(s.bodies.HashBodiesInCone(Vector3f(nan, 0, 0), Vector3f(0, -1, 0), 0.5f, 0.8f, nullptr), Seed);
    EXPECT_EQ(s.bodies.HashBodiesInCone(Vector3f(), Vector3f(0, -1, 0), 0.0f, 1.0f, nullptr), Seed);
    EXPECT_EQ(s.bodies.HashBodiesInSphere(Vector3f(), nan, nullptr), Seed);
}

// Removal runs on the changing thread while a frame holds the device lock and waits for the read lock: it hands
// the GPU objects to the device and returns.
TEST(GxBodyInstances, RemovalBesideAHeldDeviceLockEnds)
{
    Scene s;
    ShapedObject& object = s.Object();
    s.Colored(object);
    s.bodies.AddWaterBody(object);
    s.bodies.UpdateInstances();
    Platform::Gpu::Device& gpu = *s.device.nullDevice.device;
    // A handshake between the threads: locked tells that the frame thread holds the device lock,
    // and done tells it to let go.
    std::promise<void> locked, done;
    std::thread frame([&] {
        Platform::Gpu::ContextLock lock(gpu);
        locked.set_value();
        // The wait has a limit so that a removal stuck on the lock gets free in the end and the
        // test fails instead of hanging. It must stay longer than the 5 seconds allowed to the
        // removal, or the lock could be freed early and hide the wait.
        done.get_future().wait_for(std::chrono::seconds(10));
    });
    // The removal starts after the lock is surely held; otherwise it might finish first and prove
    // nothing.
    locked.get_future().wait();
    // The async policy forces a thread of its own. A deferred task would not start until it is
    // waited on, and wait_for would never report it as ready.
    auto removal = std::async(std::launch::async, [&] { s.project->Objects.DeleteAt(0); });
    const bool returned = removal.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The result is already stored, so the lock can be released now. Both threads are finished
    // before the renderer is read below.
    done.set_value();
    frame.join();
    removal.wait();
    EXPECT_TRUE(returned) << "the removal waited for the device lock";
    EXPECT_TRUE(s.bodies.GetInstances().empty());
    // With the object gone, its geometry has lost its last user and leaves the cache as well.
    EXPECT_EQ(s.bodies.GetCachedGeometryCount(), 0u);
}

// The mechanical thread clears transform flags (part transforms set without undo under a read lock) while a
// frame updates: every clear after an update is seen by the next one.
TEST(GxBodyInstances, FlagsClearedFromAnotherThreadAreSeen)
{
    Scene s;
    ShapedObject& object = s.Object();
    BodyRenderInstance* instance = s.Colored(object);
    std::atomic<bool> stop{false};
    // Clears the transform flag over and over while the main thread updates, so that clears fall
    // at different points within an update.
    std::thread mechanics([&] {
        while (!stop.load())
            instance->OnNodeNotified(&object, Change::Live(Model::Base::Object::LiveMotionTransformationId));
    });
    for (int i = 0; i < 2000; ++i)
        s.bodies.UpdateInstances();
    stop = true;
    mechanics.join();
    // Sent after the thread has ended, so the outcome no longer depends on timing: the flag must
    // be down now, and the next update must raise it again.
    instance->OnNodeNotified(&object, Change::Live(Model::Base::Object::LiveMotionTransformationId));
    EXPECT_FALSE(instance->transformValid);
    s.bodies.UpdateInstances();
    EXPECT_TRUE(instance->transformValid);
}

} // namespace
