/*
 * Drives a ProjectRenderer over small in-memory projects and a capturing device, and checks which
 * render instances nodes receive, when the scene counts as changed, and what the passes and the
 * grid produce. Mirror supplies the project, the renderer and the resources; a test adds nodes
 * through it, calls Sync to walk the project and then reads the renderer's lists or the nodes'
 * extensions. Attaching a node only marks the renderer as needing a walk, so its instances can be
 * read after Sync and not before. Values a body takes from its node, such as placement and light
 * membership, need a further UpdateInstances on the body renderer. TakeSceneChanged reads and
 * clears its flag, so tests call it once to drop what the setup raised before they check a step of
 * their own.
 */
#include "UI/Gx/ProjectRenderer.h"

#include "Core/EmbeddedFiles.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/BodyTesting.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Measure.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/ReflectionPlane.h"
#include "Model/Base/Objects/ReportItem.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/Objects/Snapper.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/Wizards/BlackBox.h"
#include "Model/Wizards/Box.h"
#include "UI/Gx/MaterialCache.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "BufferCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{

using namespace UI::Gx;
using namespace Model::Base;
using BodyTesting::ShapedObject;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// Kept at namespace scope because Clock has no parameter or capture through which a test could
// hand it a time. The pass test sets it back to 1000 for each pass, so no elapsed time carries
// over from one pass to the next.
std::uint32_t now = 0;
std::uint32_t Clock()
{
    return now;
}

// A set piece of two coloured parts on its own body.
class TwoPartPiece : public ShapedObject, public BodyPartSource
{
public:
    explicit TwoPartPiece(Document* document) : ShapedObject(document, Kind::Wizard) {}
    std::uint32_t GetBodyPartCount() const override { return 2; }
    bool GetBodyPart(std::uint32_t index, Part& out) const override
    {
        // An index past the end returns false and leaves the caller's part untouched. The limit
        // has to agree with GetBodyPartCount.
        if (index >= 2)
            return false;
        // Resetting the whole part first keeps a caller that reuses one Part for both indices from
        // seeing leftovers. Both indices then hand out the same body, so the two instances the
        // tests count come from the part index and not from two different bodies.
        out = Part();
        out.body = Shape.Get();
        return true;
    }
};

// A project with a renderer on the null device, and the project renderer attached to it.
struct Mirror
{
    Mirror()
    {
        // The built-in table goes in before the project and its renderer are made, so the embedded
        // files are in place when their code first runs.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        project = Project::Create(nullptr);
        renderer = ProjectRenderer::Obtain(*project);
    }
    ~Mirror()
    {
        // The order is explicit because the members alone would go the other way round: resources
        // is declared after project and would be destroyed before it. Resetting the project first
        // lets its renderer and instances leave while the resources they were synchronised with
        // still exist.
        project.reset(); // the project renderer leaves with its project
        resources.reset();
    }
    SimulatorView& View(std::int32_t type, FilterSet* set = nullptr)
    {
        // Type and layer set are filled in before the view joins the project's list, so whoever
        // reacts to the attach meets a finished view. The type is stored straight through the
        // value pointer, which runs no setter. The number passed is the current count plus one: 1
        // for the first view, 2 for the second.
        auto* view = SimulatorView::CreateSimulatorView(
            project.get(), std::int32_t(project->SimulatorViews.GetCount()) + 1, Vector3f(0, 0, 20), Vector3f());
        *view->Type.GetValuePointer() = SimulatorView::Types(type);
        if (set)
            view->LayerSet.Set(set, false);
        project->SimulatorViews.AddWithoutUndo(view);
        return *view;
    }
    FilterSet* Set()
    {
        auto* set = new FilterSet(project.get());
        project->FilterSets.AddWithoutUndo(set);
        return set;
    }
    template <typename T> T& Add()
    {
        // T needs a constructor that takes just the project. The project's list takes the node
        // over, Mirror never deletes it, and the returned reference holds only while the node
        // exists. Adding without undo also keeps the setup out of the history, so a later Undo in
        // a test reaches the step that test is about.
        auto* node = new T(project.get());
        project->Objects.AddWithoutUndo(node);
        return *node;
    }
    void Sync()
    {
        // The resources are made at the first call and reused by later ones, so a fresh Mirror can
        // still be examined before anything exists on the GPU side, and a second walk runs against
        // the same resources as the first.
        if (!resources)
            resources = RenderResources::Create(&device);
        renderer->Synchronize(&device, resources.get());
    }
    std::size_t Billboards() const { return renderer->GetBillboardRenderer().GetInstances().size(); }
    std::size_t Bodies() const { return renderer->GetBodyRenderer().GetInstances().size(); }

    // Declared first and therefore destroyed last: the renderer and the resources are both given
    // its address in Sync, so it has to outlive them.
    TestSupport::BufferCapture device;
    std::unique_ptr<Project> project;
    std::unique_ptr<RenderResources> resources;
    // Not owned. The renderer belongs to the project it was obtained for, and this pointer dangles
    // as soon as the project is reset.
    ProjectRenderer* renderer = nullptr;
};

std::int32_t BillboardKindOf(const DocumentNode& node)
{
    // A node without the extension gives a null pointer, which dynamic_cast passes on as null, so
    // "no billboard" and "an extension of another type" both come out as -1. The tables below use
    // -1 as their expected value for nodes without a billboard.
    const auto* instance = dynamic_cast<const BillboardRenderInstance*>(node.FindExtension(RenderInstanceBillboard));
    return instance ? instance->billboardKind : -1;
}

TEST(GxProjectRenderer, OneRendererPerProjectWithoutGpuSideUntilTheFirstSynchronisation)
{
    Mirror m;
    // Asking again for the same project has to return the renderer Mirror already obtained. The
    // next line shows where it is found: it hangs on the project as an extension.
    EXPECT_EQ(ProjectRenderer::Obtain(*m.project), m.renderer);
    EXPECT_EQ(m.project->FindExtension(RenderInstanceProject), m.renderer);
    EXPECT_FALSE(m.renderer->IsGpuSideCreated());
    EXPECT_TRUE(m.renderer->IsSynchronizationNeeded());
    m.Sync();
    EXPECT_TRUE(m.renderer->IsGpuSideCreated());
    EXPECT_FALSE(m.renderer->IsSynchronizationNeeded());
    EXPECT_TRUE(m.renderer->GetBillboardRenderer().IsSetUp());
}

TEST(GxProjectRenderer, EachNodeGetsTheInstancesOfItsRowOnce)
{
    Mirror m;
    SimulatorView& view = m.View(2);
    auto& plane = m.Add<FocusPlane>();
    plane.BuildBody();
    auto& mirror = m.Add<ReflectionPlane>();
    auto& smoke = m.Add<Smoke>();
    auto& drawing = m.Add<ShapedObject>();
    auto& piece = m.Add<TwoPartPiece>();
    struct Row
    {
        const char* name;
        const DocumentNode* node;
        std::int32_t billboard;
        bool body, reflection;
    };
    // The totals checked in the loop follow from these rows: camera, focus plane, reflection plane
    // and smoke make 4 billboards, and one focus plane body plus two set piece parts make 3
    // bodies. The plain ShapedObject is the counterpart to TwoPartPiece: it has the same base but
    // offers no body parts, so it gets no instance at all. A new row with an instance needs the
    // totals raised as well.
    const Row rows[] = {
        {"view camera", view.ViewCamera.Get(), BillboardCamera, false, false},
        {"focus plane", &plane, BillboardFocusPlane, true, false},
        {"reflection plane", &mirror, BillboardReflectionPlane, false, true},
        {"smoke", &smoke, BillboardSmoke, false, false},
        {"a static drawing without a row", &drawing, -1, false, false},
        {"set piece: bodies, no billboard", &piece, -1, true, false},
    };
    for (int run = 0; run < 2; ++run)
    {
        // Without this notification the second Sync would have no reason to walk, and the run
        // would pass without testing anything. The assertion makes sure the walk is really due.
        if (run == 1)
        {
            // A second walk over the unchanged project adds nothing.
            m.renderer->OnChildNotified(&smoke, Change::Unrecorded(NotifyCode::AttachedOrDetached));
            ASSERT_TRUE(m.renderer->IsSynchronizationNeeded());
        }
        m.Sync();
        for (const Row& r : rows)
        {
            EXPECT_EQ(BillboardKindOf(*r.node), r.billboard) << r.name;
            EXPECT_EQ(r.node->FindExtension(RenderInstanceBody) != nullptr, r.body) << r.name;
            EXPECT_EQ(r.node->FindExtension(RenderInstanceReflectionPlane) != nullptr, r.reflection) << r.name;
        }
        EXPECT_EQ(m.Billboards(), 4u) << "run " << run;
        EXPECT_EQ(m.Bodies(), 3u) << "the focus plane's and the two parts, run " << run;
        EXPECT_EQ(m.renderer->GetReflectionPlanes().size(), 1u);
    }
    // The focus plane's body shows only with focus planes shown, all or the selected one.
    const auto* body = dynamic_cast<const BodyRenderInstance*>(plane.FindExtension(RenderInstanceBody));
    ASSERT_TRUE(body && body->visibilityRule);
    // The rule is asked again after each single change to the context or the node. The colour mode
    // alone is not enough; with it set, either the switch for all focus planes or the plane's own
    // selection is. The switch is turned off again before the plane is selected, so the last check
    // can pass through the selection only.
    RenderingContext context(0, 0, 10, 10, 1, 1);
    EXPECT_FALSE(body->visibilityRule(context));
    context.colorMode = 2;
    EXPECT_FALSE(body->visibilityRule(context));
    context.allFocusPlanes = 1;
    EXPECT_TRUE(body->visibilityRule(context));
    context.allFocusPlanes = 0;
    plane.Selected.Set(true, false);
    EXPECT_TRUE(body->visibilityRule(context));
    // A new node gets its instances at the next synchronisation, and only it.
    m.Add<Smoke>();
    EXPECT_TRUE(m.renderer->IsSynchronizationNeeded()) << "the attach asks for it";
    m.Sync();
    EXPECT_EQ(m.Billboards(), 5u);
    EXPECT_EQ(m.Bodies(), 3u);
}

TEST(GxProjectRenderer, DetachLosesTheInstancesAndUndoBringsNewOnes)
{
    Mirror m;
    auto* mirror = new ReflectionPlane(m.project.get());
    // Add is used here instead of AddWithoutUndo, because the test needs a history entry that Undo
    // can take back and Redo can repeat.
    m.project->Objects.Add(mirror); // one undo group
    m.Sync();
    ASSERT_EQ(m.renderer->GetReflectionPlanes().size(), 1u);
    ASSERT_EQ(m.Billboards(), 1u);
    // Detaching and attaching are not symmetrical. Undo removes the instances at once, with no
    // Sync in between, while Redo only asks for a walk and the instances come back during it. The
    // raw pointer is read after both, so the test also relies on the detached node staying alive
    // in the undo history.
    m.project->GetUndo().Undo();
    EXPECT_EQ(m.renderer->GetReflectionPlanes().size(), 0u);
    EXPECT_EQ(m.Billboards(), 0u);
    EXPECT_EQ(mirror->FindExtension(RenderInstanceBillboard), nullptr);
    m.project->GetUndo().Redo();
    EXPECT_TRUE(m.renderer->IsSynchronizationNeeded());
    EXPECT_EQ(m.Billboards(), 0u) << "nothing until the next synchronisation";
    m.Sync();
    EXPECT_EQ(m.renderer->GetReflectionPlanes().size(), 1u);
    EXPECT_EQ(BillboardKindOf(*mirror), BillboardReflectionPlane);
}

TEST(GxProjectRenderer, LightingFilterSetIsTheFirstLiveViewsLayerSet)
{
    // One view of a case. faceStyle and modelSpace decide the outcome for the custom type 3 only:
    // the cases expect its set for 1 and 2, and none for 0 and 2 or for 1 and 0. For type 2 the
    // set itself decides.
    struct ViewSpec
    {
        std::int32_t type, faceStyle, modelSpace;
        int set; // index into the sets, -1 none
    };
    struct Case
    {
        const char* name;
        std::vector<ViewSpec> views;
        int expected;
    };
    // The search takes the first view that qualifies, not the first view. In "live view with a
    // set" the leading view of type 1 is skipped although it has set 1, and the answer is set 0
    // from the second view. In the last case both views qualify, so the order decides and set 1
    // wins over set 0.
    const Case cases[] = {
        {"no view", {}, -1},
        {"wireframe and plot views with sets", {{0, 1, 2, 0}, {1, 1, 2, 1}}, -1},
        {"live view without a set", {{2, 1, 2, -1}}, -1},
        {"live view with a set", {{1, 1, 2, 1}, {2, 1, 2, 0}}, 0},
        {"custom solid live", {{3, 1, 2, 1}}, 1},
        {"custom wireframe live", {{3, 0, 2, 1}}, -1},
        {"custom solid screen", {{3, 1, 0, 1}}, -1},
        {"the first of two live views", {{2, 1, 2, 1}, {2, 1, 2, 0}}, 1},
    };
    for (const Case& c : cases)
    {
        Mirror m;
        FilterSet* sets[2] = {m.Set(), m.Set()};
        for (const ViewSpec& v : c.views)
        {
            // The faceStyle column is stored in ViewValue3 and the modelSpace column in
            // Projection. Both are written through the value pointer after the view has been
            // attached, so no setter announces them and UpdateLightingFilterSet has to be called
            // by hand below.
            SimulatorView& view = m.View(v.type, v.set >= 0 ? sets[v.set] : nullptr);
            *view.ViewValue3.GetValuePointer() = v.faceStyle;
            *view.Projection.GetValuePointer() = v.modelSpace;
        }
        // Building the views may already have raised the flag. Clearing it first means that the
        // last check sees only the update: going from none to a set raises it, going from none to
        // none does not.
        m.renderer->TakeSceneChanged();
        m.renderer->UpdateLightingFilterSet();
        const FilterSet* expected = c.expected >= 0 ? sets[c.expected] : nullptr;
        EXPECT_EQ(m.renderer->GetLightingFilterSet(), expected) << c.name;
        // The body renderer holds its own copy of the pointer, since it decides from it which
        // bodies affect light. The two must not drift apart.
        EXPECT_EQ(m.renderer->GetBodyRenderer().GetLightingFilterSet(), expected) << c.name;
        EXPECT_EQ(m.renderer->TakeSceneChanged(), expected != nullptr) << c.name << ": changed from none";
    }
}

TEST(GxProjectRenderer, ViewChangesAndLightEventsRaiseTheSceneChangedFlag)
{
    Mirror m;
    FilterSet* a = m.Set();
    FilterSet* b = m.Set();
    FilterSet* c = m.Set();
    // Lighting starts with set a from the first view. The steps below then go: the second view
    // changes from b to c, which has no effect; the first changes from a to b, so lighting follows
    // to b; the first stops being a live view, so lighting moves to c, the set the second view
    // received in the first step.
    SimulatorView& first = m.View(2, a);
    SimulatorView& second = m.View(2, b);
    m.renderer->UpdateLightingFilterSet();
    ASSERT_EQ(m.renderer->GetLightingFilterSet(), a);
    m.renderer->TakeSceneChanged();

    // Another view's set changes nothing.
    second.LayerSet.Set(c, false);
    EXPECT_EQ(m.renderer->GetLightingFilterSet(), a);
    EXPECT_FALSE(m.renderer->TakeSceneChanged());
    // The first view's does, through its notification.
    first.LayerSet.Set(b, false);
    EXPECT_EQ(m.renderer->GetLightingFilterSet(), b);
    EXPECT_TRUE(m.renderer->TakeSceneChanged());
    // Turning the first view into a plot view hands lighting to the second one.
    first.Type.Set(SimulatorView::Types(1), false);
    EXPECT_EQ(m.renderer->GetLightingFilterSet(), c);
    EXPECT_TRUE(m.renderer->TakeSceneChanged());

    struct Case
    {
        const char* name;
        DocumentNode* child;
        std::uint32_t code;
        bool changed;
    };
    auto& smoke = m.Add<Smoke>();
    // Attaching the smoke may raise the flag, so it is dropped here and the first case starts from
    // a clear one. Each later case starts clear because the check before it has taken the flag.
    m.renderer->TakeSceneChanged();
    // These rely on the state reached above, where c is the lighting set and a is used by no view.
    // An event code alone is not enough for a filter set: the same ItemsId counts when it comes
    // from c and is ignored when it comes from a.
    const Case cases[] = {
        {"layers of the lighting set", c, FilterSet::ItemsId, true},
        {"layers of another set", a, FilterSet::ItemsId, false},
        {"an object's light event", &smoke, Object::LightObstructionChanged, true},
        {"an object's geometry event", &smoke, Object::GeometryChanged, false},
    };
    for (const Case& k : cases)
    {
        m.renderer->OnChildNotified(k.child, Change::Unrecorded(k.code));
        EXPECT_EQ(m.renderer->TakeSceneChanged(), k.changed) << k.name;
    }
    // Through the document: a visible light-affecting object that moves.
    smoke.AffectsLight.Set(true, false);
    m.renderer->TakeSceneChanged();
    smoke.Transformation.Set(Matrix4f::Translation(1, 0, 0), false);
    EXPECT_TRUE(m.renderer->TakeSceneChanged());
}

TEST(GxProjectRenderer, CountsActiveViewportsUnderItsLock)
{
    Mirror m;
    // The renderer is handed plain addresses and reads active through them. Of the three
    // registered views only the first and the last are active, so the count is 2, and registering
    // a view is not enough to be counted.
    ProjectRenderer::Viewport views[3];
    for (auto& v : views)
        m.renderer->RegisterViewport(&v);
    views[0].active = true;
    views[2].active = true;
    EXPECT_EQ(m.renderer->CountActiveViewportRenderers(), 2u);
    // Views come and go while another thread counts.
    std::atomic<bool> stop{false};
    // Between here and the join only EXPECT may be used. A failing ASSERT would return from the
    // test, and destroying a thread that is still joinable ends the whole program. The lambda
    // captures by reference, so the join also has to come before stop and the Mirror go out of
    // scope.
    std::thread counter([&] {
        while (!stop)
            EXPECT_LE(m.renderer->CountActiveViewportRenderers(), 3u);
    });
    for (int i = 0; i < 500; ++i)
    {
        // active is set before the view is registered, so the counting thread never sees it
        // change. The view is unregistered inside the same turn because it lives on the stack of
        // that turn, and the counter would otherwise follow a dead address. The upper limit of 3
        // in the counter is the two active views plus this one.
        ProjectRenderer::Viewport passing;
        passing.active = true;
        m.renderer->RegisterViewport(&passing);
        m.renderer->UnregisterViewport(&passing);
    }
    stop = true;
    counter.join();
    m.renderer->UnregisterViewport(&views[0]);
    EXPECT_EQ(m.renderer->CountActiveViewportRenderers(), 1u);
}

TEST(GxProjectRenderer, PassTableAndTheTextureStepOfEveryPass)
{
    using R = ProjectRenderer;
    // The steps are bit flags. A pass that draws more than bodies has them combined, and pass 10
    // is the one that adds StepApertureGlow. The value -1 checks that a negative pass gives no
    // steps instead of reaching outside a table.
    const std::uint32_t bodies = R::StepBodies, all = R::StepBodies | R::StepPlotSymbols | R::StepAnnotations;
    const struct
    {
        std::int32_t pass;
        std::uint32_t steps;
    } cases[] = {{0, bodies},
                 {1, bodies},
                 {2, all},
                 {3, all},
                 {4, bodies},
                 {5, all},
                 {6, all},
                 {7, bodies},
                 {8, bodies},
                 {9, 0},
                 {10, bodies | R::StepApertureGlow},
                 {11, 0},
                 {12, 0},
                 {13, 0},
                 {14, bodies},
                 {15, 0},
                 {16, 0},
                 {17, 0},
                 {-1, 0}};
    Mirror m;
    m.Sync();
    TextureCache& textures = m.renderer->GetTextureCache();
    textures.SetClock(&Clock);
    CommandBuffer* commands = m.device.nullDevice->AcquireCommandBuffer();
    RenderCommandEncoder encoder(commands);
    const std::uint32_t pixel = 0xFF00FF00u;
    for (const auto& c : cases)
    {
        EXPECT_EQ(R::GetPassSteps(c.pass), c.steps) << c.pass;
        now = 1000;
        // Each pass begins with exactly one cached texture to lose. The fresh identifier rules out
        // a hit on an entry from an earlier pass, and asking for the texture at time 1000 records
        // that as its last use.
        ASSERT_NE(textures.GetTexture(encoder, Core::Types::Uuid::Create(), 1, 1, 1, &pixel, TextureFormat(1), false),
                  nullptr);
        // The clock goes from 1000 to 21001, far enough for the entry to count as unused.
        // DrawScene then has to drop it even in passes whose step mask is 0, because otherwise
        // unused textures would pile up while only such passes are drawn.
        now += 20001;
        RenderingContext context(0, 0, 10, 10, 1, 1);
        context.passId = c.pass;
        m.renderer->DrawScene(encoder, context);
        EXPECT_EQ(textures.GetEntryCount(), 0u) << "pass " << c.pass << " takes the texture step";
    }
    commands->Commit();
}

struct GridCase
{
    const char* name;
    std::int32_t view, modelSpace;
    bool grid, axes;
    float width, height, cell;
    std::uint32_t rows, columns; // lines along x, along y
};

TEST(GxProjectRenderer, GridLinesCoverTheViewThroughTheOrigin)
{
    // The expected counts fit the whole cells in the view plus 3. A view of 10 by 6 with cell 1
    // gives 6 + 3 = 9 rows and 10 + 3 = 13 columns; 4.5 by 2.5 with cell 0.5 gives 5 + 3 = 8 and 9
    // + 3 = 12. A cell of 50 fits no whole time and still leaves 3 and 3. Zero rows stands for
    // "nothing drawn", which covers a cell of size 0, where a division would have no usable
    // result, and axes that are switched on without the grid.
    const GridCase cases[] = {
        {"perspective: no grid", ViewPerspective, ModelSpaceScreen, true, true, 10, 6, 1, 0, 0},
        {"grid off", ViewTop, ModelSpaceScreen, false, true, 10, 6, 1, 0, 0},
        {"cell larger than the view", ViewFront, ModelSpaceScreen, true, false, 10, 6, 50, 3, 3},
        {"top view", ViewTop, ModelSpaceScreen, true, false, 10, 6, 1, 9, 13},
        {"other orthographic, paper, axes", ViewOtherOrthographic, ModelSpacePlot, true, true, 4.5f, 2.5f, 0.5f, 8, 12},
        {"a cell of no size", ViewTop, ModelSpaceScreen, true, false, 10, 6, 0, 0, 0},
    };
    // Every number in the four colours is different, so comparing the red channel alone is enough
    // to tell which colour was chosen.
    RenderingConfiguration configuration;
    configuration.gridColor = Core::Types::Color(1, 2, 3);
    configuration.gridHighlightColor = Core::Types::Color(4, 5, 6);
    configuration.gridPaperColor = Core::Types::Color(7, 8, 9);
    configuration.gridPaperHighlightColor = Core::Types::Color(10, 11, 12);
    for (const GridCase& c : cases)
    {
        RenderingContext context(0, 0, 100, 60, 1.0f, 2.5f);
        context.viewDirectionKind = c.view;
        context.modelSpace = c.modelSpace;
        context.gridSwitch = c.grid;
        context.axisSwitch = c.axes;
        context.gridWidth = context.gridHeight = c.cell;
        context.orthographicWidth = c.width;
        context.orthographicHeight = c.height;
        context.view = Matrix4f::Translation(2.3f, -1.2f, -50);
        UI::Support::PrimitiveBuffer buffer(true);
        const bool drawn = ProjectRenderer::BuildGrid(buffer, context, configuration);
        EXPECT_EQ(drawn, c.rows > 0) << c.name;
        const auto& calls = buffer.GetLineDrawCalls();
        // With nothing drawn there must be no draw call at all, and the checks further down would
        // index into empty lists, so the case ends here.
        if (!drawn)
        {
            EXPECT_EQ(calls.Count(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(calls.Count(), c.axes ? 2u : 1u) << c.name;
        const auto& grid = calls.Data()[0];
        EXPECT_EQ(grid.Count, c.rows + c.columns) << c.name;
        EXPECT_FLOAT_EQ(grid.LineWidth, 2.5f) << c.name << ": the line factor";
        EXPECT_EQ(grid.DepthWrite, 0) << c.name;
        const Core::Types::Color lines =
            c.modelSpace == ModelSpacePlot ? configuration.gridPaperColor : configuration.gridColor;
        EXPECT_EQ(grid.Color.red, lines.red) << c.name;
        // The first line along x: shifted by fmod of the view's translation, centred on the middle line.
        const auto& first = buffer.GetLines().Data()[0].Vertices[0].Position;
        // For the top view this is floor(9 / 2) = 4, so the first line lies at y = -4 + fmod(-1.2,
        // 1) = -4.2 and starts at x = -(5 + 1) + fmod(2.3, 1) = -5.7. The half view plus one whole
        // cell to the left keeps the line reaching past the view's edge at any shift smaller than
        // a cell.
        const float half = std::floor(float(c.rows) / 2.0f);
        EXPECT_NEAR(first.y, -half * c.cell + std::fmod(-1.2f, c.cell), 1e-5f) << c.name;
        EXPECT_NEAR(first.x, -(c.width / 2 + c.cell) + std::fmod(2.3f, c.cell), 1e-5f) << c.name;
        if (c.axes)
        {
            const auto& axes = calls.Data()[1];
            EXPECT_EQ(axes.Count, 2u);
            EXPECT_EQ(axes.Layer, grid.Layer + 1) << "the axes draw after the grid";
            // The paper highlight colour can be named directly because the only case that draws
            // axes is the one in plot space. A drawn case with axes in another model space would
            // need the choice made for the grid colour above.
            EXPECT_EQ(axes.Color.red, configuration.gridPaperHighlightColor.red);
            // Each grid line takes three entries in the line buffer, so the axes begin after 3 *
            // (8 + 12) = 60 of them. Unlike the grid lines, the axis is not wrapped by the cell
            // size: it lies at the full -1.2 of the view's translation, where wrapping by 0.5
            // would put it at -0.2.
            const auto& axis = buffer.GetLines().Data()[3 * (c.rows + c.columns)].Vertices[0].Position;
            EXPECT_NEAR(axis.y, -1.2f, 1e-6f) << "the x axis through the origin";
        }
    }
}

TEST(GxProjectRenderer, DrawGridEmptiesItsBufferAndPerspectiveRecordsNothing)
{
    Mirror m;
    m.Sync();
    CommandBuffer* commands = m.device.nullDevice->AcquireCommandBuffer();
    RenderCommandEncoder encoder(commands);
    RenderingContext context(0, 0, 100, 60, 1.0f, 1.0f);
    context.gridSwitch = 1;
    context.orthographicWidth = 10;
    context.orthographicHeight = 6;
    context.viewDirectionKind = ViewPerspective;
    // One baseline serves both draws, because the perspective draw must not add a vertex buffer.
    // Perspective has to come first: after the top view the count has grown and could no longer
    // show that.
    const std::uint32_t before = m.device.vertexBufferSizes.size();
    m.renderer->DrawGrid(encoder, context);
    EXPECT_EQ(m.device.vertexBufferSizes.size(), before) << "nothing uploaded in perspective";
    context.viewDirectionKind = ViewTop;
    m.renderer->DrawGrid(encoder, context);
    EXPECT_GT(m.device.vertexBufferSizes.size(), before) << "the grid's lines went up";
    commands->Commit();
}

// The body instances the body renderer holds for the node, in list order.
std::vector<const BodyRenderInstance*> BodiesOf(const Mirror& m, const DocumentNode& node)
{
    std::vector<const BodyRenderInstance*> found;
    // Matches by the node's address. The pointers returned are borrowed from the body renderer's
    // list and hold only while it keeps those instances. Callers rely on the order, for example on
    // a fixture's part coming before its housing.
    for (const auto& instance : m.renderer->GetBodyRenderer().GetInstances())
        if (instance->node == &node)
            found.push_back(instance.get());
    return found;
}

// Motion fixtures, report items, snappers and measures show as billboards; a water jet as its particles and a
// billboard; a symbol as neither; a set piece as one body per part, a static and a truss as one; a lighting
// fixture as a billboard and its bodies. A second walk adds nothing.
TEST(GxProjectRenderer, FixturesItemsSymbolsAndSetPiecesGetTheInstancesOfTheirRows)
{
    Mirror m;
    m.Sync();
    // Brought up to date while the project is still empty, so that finding the list out of date
    // further down must come from the nodes added after this point.
    m.renderer->GetBodyRenderer().UpdateTransparentList();
    ASSERT_TRUE(m.renderer->GetBodyRenderer().IsTransparentListValid());
    auto& motion = m.Add<MotionFixture>();
    auto& report = m.Add<ReportItem>();
    auto& snapper = m.Add<Snapper>();
    auto& jet = m.Add<WaterJetFixture>();
    auto& symbol = m.Add<Symbol>();
    auto& box = m.Add<Model::Wizards::Box>();
    auto& blackBox = m.Add<Model::Wizards::BlackBox>();
    blackBox.Build(); // a black box builds when made or read, not when attached
    auto& drawing = *Static::Create(m.project.get());
    m.project->Objects.AddWithoutUndo(&drawing);
    auto& bare = m.Add<Static>(); // read from a file without a body
    auto* distance = new Measure(m.project.get(), Measure::Distance);
    m.project->Objects.AddWithoutUndo(distance);
    Truss* truss = Truss::Create(m.project.get());
    m.project->Objects.AddWithoutUndo(truss);
    LightingFixture* fixture = LightingFixture::Create(m.project.get(), LightingFixture::FixedFixture);
    auto* housing = new LightingFixtureBody(m.project.get(), false, Vector3f(), 0, LightingFixtureBody::Values());
    // The part and its housing are in place before the fixture joins the project, so the walk
    // finds both and makes two bodies, the part's first.
    fixture->Parts.AddWithoutUndo(new LightingFixturePart(m.project.get(), housing, LightingFixturePart::Joint()));
    m.project->Objects.AddWithoutUndo(fixture);
    struct Row
    {
        const char* name;
        const DocumentNode* node;
        std::int32_t billboard;
        std::size_t bodies;
    };
    // The totals in the loop are the sums of these columns. Billboards: motion fixture, report
    // item, snapper, water jet, measure and lighting fixture, 6 in all. Bodies: 1 for the jet, 1
    // for the box, 2 for the black box, 1 for each static, 1 for the truss and 2 for the fixture,
    // 9 in all. A static without a body still counts, as it gets an instance that has nothing to
    // draw.
    const Row rows[] = {
        {"motion fixture", &motion, BillboardMotionFixture, 0},
        {"report item", &report, BillboardReportItem, 0},
        {"snapper", &snapper, BillboardSnapper, 0},
        {"water jet", &jet, BillboardWaterJetFixture, 1},
        {"symbol", &symbol, -1, 0},
        {"box", &box, -1, 1},
        {"black box", &blackBox, -1, 2},
        {"static", &drawing, -1, 1},
        {"static without a body", &bare, -1, 1},
        {"measure", distance, BillboardMeasure, 0},
        {"a measure's handle", distance->GetStartHandle(), -1, 0},
        {"a measure's label", distance->GetAnnotation(), -1, 0},
        {"truss", truss, -1, 1},
        {"lighting fixture: its part and its housing", fixture, BillboardLightingFixture, 2},
    };
    for (int run = 0; run < 2; ++run)
    {
        if (run == 1)
            m.renderer->OnChildNotified(&motion, Change::Unrecorded(NotifyCode::AttachedOrDetached));
        m.Sync();
        for (const Row& r : rows)
        {
            EXPECT_EQ(BillboardKindOf(*r.node), r.billboard) << r.name << ", run " << run;
            EXPECT_EQ(BodiesOf(m, *r.node).size(), r.bodies) << r.name << ", run " << run;
        }
        EXPECT_EQ(m.Billboards(), 6u) << "run " << run;
        EXPECT_EQ(m.Bodies(), 9u) << "run " << run;
    }

    // The static: its body under its own material, made at the first preparation; the mapping box shows.
    for (const Static* s : {&drawing, &bare})
    {
        const BodyRenderInstance* body = BodiesOf(m, *s).at(0);
        EXPECT_EQ(body->bodyKind, BodyKindBody);
        EXPECT_EQ(body->body, s->Body.Get());
        EXPECT_EQ(body->materialProperty, &s->Material);
        EXPECT_TRUE(body->mappingBox);
        EXPECT_FALSE(body->materialValid.load());
        EXPECT_EQ(body->materialEntry, nullptr);
    }
    EXPECT_EQ(BodiesOf(m, bare).at(0)->geometry, nullptr) << "nothing to draw without a body";
    // A material given to the static later reaches its body: the next preparation takes it.
    auto* drawn = const_cast<BodyRenderInstance*>(BodiesOf(m, drawing).at(0));
    // Set by hand to stand for a finished preparation. It was false before, so without this the
    // check after SetMaterial would pass even if no notification arrived.
    drawn->materialValid.store(true);
    drawing.Material.SetMaterial(new Model::Base::Material(m.project.get()), false);
    EXPECT_FALSE(drawn->materialValid.load()) << "the static's material property notifies its body";

    // The jet: a water body without a body, on the water material, and the transparent list is to be rebuilt.
    const BodyRenderInstance* water = BodiesOf(m, jet).at(0);
    EXPECT_EQ(water->bodyKind, BodyKindWaterJet);
    EXPECT_EQ(water->body, nullptr);
    ASSERT_NE(m.renderer->GetBodyRenderer().GetMaterialCache(), nullptr);
    EXPECT_EQ(water->materialEntry, &m.renderer->GetBodyRenderer().GetMaterialCache()->GetWaterMaterial());
    EXPECT_FALSE(m.renderer->GetBodyRenderer().IsTransparentListValid());

    // The set pieces: each part's body and material property, in part order; mapping boxes where a part's
    // mapping can be moved (the black box's floor, not its walls).
    const auto boxBodies = BodiesOf(m, box);
    EXPECT_EQ(boxBodies[0]->body, box.Part.Get()->GetBody());
    EXPECT_EQ(boxBodies[0]->materialProperty, &box.Part.Get()->Material);
    EXPECT_TRUE(boxBodies[0]->mappingBox);
    const auto blackBoxBodies = BodiesOf(m, blackBox);
    ASSERT_EQ(blackBoxBodies.size(), 2u);
    // Index i has to mean the same part on both sides. Swapped instances would still satisfy the
    // count of two but would draw one part's body with the other part's material.
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(blackBoxBodies[i]->body, blackBox.GetParts()[i]->GetBody()) << i;
        EXPECT_EQ(blackBoxBodies[i]->materialProperty, &blackBox.GetParts()[i]->Material) << i;
        EXPECT_NE(blackBoxBodies[i]->geometry, nullptr) << i;
    }
    EXPECT_TRUE(blackBoxBodies[0]->mappingBox);
    EXPECT_FALSE(blackBoxBodies[1]->mappingBox);
}

// A lighting shape shows as its drawn sphere with the second sphere beside it, scaled by the radius, lit by its
// light sphere, which the instance keeps for as long as it lives. A second walk adds nothing.
TEST(GxProjectRenderer, ALightingShapeGetsItsSphereBodyWithItsLight)
{
    Mirror m;
    LightingShape* shape = LightingShape::Create(m.project.get());
    shape->Diameter.Set(0.4f, false);
    m.project->Objects.AddWithoutUndo(shape);
    for (int run = 0; run < 2; ++run)
    {
        if (run == 1)
            m.renderer->OnChildNotified(shape, Change::Unrecorded(NotifyCode::AttachedOrDetached));
        m.Sync();
        ASSERT_EQ(BodiesOf(m, *shape).size(), 1u) << "run " << run;
        EXPECT_EQ(BillboardKindOf(*shape), -1) << "run " << run;
    }
    const BodyRenderInstance* body = BodiesOf(m, *shape).at(0);
    EXPECT_EQ(body->bodyKind, BodyKindLightingShape);
    EXPECT_EQ(body->body, shape->FirstBody.Get());
    ASSERT_TRUE(body->scaleSource);
    // The diameter was set to 0.4, so the scale is 0.4 / 2 = 0.2. The instance asks for it through
    // a function and keeps the unit sphere as its mesh, so a new diameter needs no new mesh.
    EXPECT_FLOAT_EQ(body->scaleSource(), 0.2f) << "the unit sphere scaled by the radius";
    ASSERT_TRUE(body->lightSphere);

    // What the sphere holds reaches the instance, and the instance keeps the sphere.
    Model::Base::LightSphereRealTimeParameters live;
    live.color = Core::Types::AcesCgColor{0.25f, 0.5f, 1.0f};
    live.intensity = 700.0f;
    live.radius = 0.2f;
    shape->GetLightSphere()->SetParameters(live);
    const std::uint32_t holders = shape->GetLightSphere()->ReferenceCount();
    EXPECT_GE(holders, 2u) << "the shape and the instance";
    float colour[3] = {}, flux = 0.0f, radius = 0.0f;
    // The function returns false when there is no light to read, so the values count only after
    // this assertion. They are compared exactly because they are handed through without
    // arithmetic.
    ASSERT_TRUE(body->lightSphere(colour, flux, radius));
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_EQ(flux, 700.0f);
    EXPECT_EQ(radius, 0.2f);
    // The renderer's colour is the shape's formula.
    float out[4] = {};
    // Both sides are compared for exact equality, so the two formulas must be changed together,
    // down to the order of their operations.
    BodyRenderer::ComputeLightingShapeColor(colour, flux, radius, out);
    const std::array<float, 4> shared = LightingShape::EmissiveColor(live);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], shared[std::size_t(i)]) << i;
}

// A set piece's body follows it: the placement, and a new mesh after a parameter change.
TEST(GxProjectRenderer, ASetPieceBodyFollowsItsPlacementAndItsParameters)
{
    Mirror m;
    auto* box = new Model::Wizards::Box(m.project.get());
    *box->Transformation.GetValuePointer() = Matrix4f::Translation(1, 2, 3);
    m.project->Objects.AddWithoutUndo(box);
    m.Sync();
    BodyRenderer& bodies = m.renderer->GetBodyRenderer();
    ASSERT_EQ(BodiesOf(m, *box).size(), 1u);
    const BodyRenderInstance* instance = BodiesOf(m, *box)[0];
    // Sync only makes the instance. Its world matrix, centre and radius are filled in by this
    // update, so reading them earlier would show an instance that is not placed yet.
    bodies.UpdateInstances();
    ASSERT_TRUE(instance->placed);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(instance->worldMatrix.m[i], Matrix4f::Translation(1, 2, 3).m[i]) << i;
    EXPECT_NEAR(instance->worldCenter.x, 1.0f, 1e-4f);
    EXPECT_NEAR(instance->worldCenter.y, 2.0f, 1e-4f);
    EXPECT_NEAR(instance->worldCenter.z, 3.0f, 1e-4f);
    EXPECT_NEAR(instance->worldRadius, std::sqrt(3.0f), 0.02f) << "half the diagonal of the 2 m cube";
    ASSERT_NE(instance->geometry, nullptr);
    // The hash is copied as a value because the geometry pointer may lead to a different mesh
    // after the update. Comparing the copy with the later hash shows that the mesh was really
    // rebuilt.
    const std::int32_t before = instance->geometry->modelHash;

    // Width goes from 2 to 4, so the half extents become 2, 1 and 1 and the radius sqrt(4 + 1 + 1)
    // = 2.449, up from sqrt(3) = 1.732. There is no Sync here: the same instance takes both
    // changes at the next UpdateInstances, and the pointer obtained before them stays in use.
    box->Width.Set(4.0f, true);
    box->Transformation.Set(Matrix4f::Translation(-1, 0, 0), true);
    bodies.UpdateInstances();
    EXPECT_NEAR(instance->worldCenter.x, -1.0f, 1e-4f);
    EXPECT_NEAR(instance->worldRadius, std::sqrt(6.0f), 0.03f) << "the 4 x 2 x 2 block";
    ASSERT_NE(instance->geometry, nullptr);
    EXPECT_NE(instance->geometry->modelHash, before) << "the new mesh's geometry";
    EXPECT_EQ(m.Bodies(), 1u) << "no second instance";
}

// The project's objects go before the project node: every instance has left its list when the project renderer
// deletes itself, whatever the order of the lists.
TEST(GxProjectRenderer, TheProjectTakesItsRendererAndInstancesAlong)
{
    auto m = std::make_unique<Mirror>();
    m->View(2);
    m->Add<ReflectionPlane>();
    m->Add<FocusPlane>().BuildBody();
    m->Add<TwoPartPiece>();
    m->Sync();
    // Without this check the teardown could pass with nothing on the lists.
    ASSERT_GT(m->Bodies(), 0u);
    // Every test runs under AddressSanitizer: an instance left on a list of the freed renderer, or a renderer
    // that outlives its project, fails here.
    m.reset();
}

// The bodies' light membership follows the lighting filter set: its layers, a set handed over by another view,
// and a layer that leaves the project.
TEST(GxProjectRenderer, BodiesFollowTheLightingSetsLayers)
{
    Mirror m;
    auto* inSet = new Layer(m.project.get());
    auto* other = new Layer(m.project.get());
    m.project->Layers.AddWithoutUndo(inSet);
    m.project->Layers.AddWithoutUndo(other);
    FilterSet* first = m.Set();
    FilterSet* second = m.Set();
    // A set refers to a layer by its identifier, not by pointer, so the layer must exist before
    // its record is made. The two sets hold one layer each, which lets the test move the body in
    // and out of the lighting by changing either side.
    first->Items.AddWithoutUndo(new FilterSet::ItemRecord(m.project.get(), inSet->GetIdentifier()));
    second->Items.AddWithoutUndo(new FilterSet::ItemRecord(m.project.get(), other->GetIdentifier()));
    SimulatorView& view = m.View(2, first);
    m.renderer->UpdateLightingFilterSet();
    auto& piece = m.Add<TwoPartPiece>();
    // The object has to affect light by itself, because its layer can only take that away. With
    // this left off, affectsLight would give no sign of what the sets do.
    piece.AffectsLight.Set(true, false);
    piece.Layer.Set(inSet, false);
    m.Sync();
    BodyRenderer& bodies = m.renderer->GetBodyRenderer();
    const BodyRenderInstance* body = BodiesOf(m, piece).at(0);
    bodies.UpdateInstances();
    ASSERT_TRUE(body->affectsLight);

    // The set loses the layer.
    first->Items.RemoveAt(0);
    bodies.UpdateInstances();
    EXPECT_FALSE(body->affectsLight) << "the layer left the lighting set";
    // ... and gets it back by undo.
    m.project->GetUndo().Undo();
    bodies.UpdateInstances();
    EXPECT_TRUE(body->affectsLight) << "undo";
    // Another set takes over lighting.
    view.LayerSet.Set(second, false);
    bodies.UpdateInstances();
    EXPECT_FALSE(body->affectsLight) << "the second set holds only the other layer";
    piece.Layer.Set(other, false);
    bodies.UpdateInstances();
    EXPECT_TRUE(body->affectsLight) << "moved onto the second set's layer";
    // The layer leaves the project: the body has no layer and affects light whatever the set holds.
    piece.Layer.Set(inSet, false);
    bodies.UpdateInstances();
    ASSERT_FALSE(body->affectsLight);
    // Index 0 is inSet, the layer added first. Removing it also clears the piece's reference,
    // which is why Layer reads null below.
    m.project->Layers.RemoveAt(0);
    bodies.UpdateInstances();
    EXPECT_EQ(piece.Layer.Get(), nullptr);
    EXPECT_TRUE(body->affectsLight) << "no layer left";
}

// A lighting fixture's bodies follow what the mechanics publish of it: the head's placement moves the housing,
// a part's live transform moves the part, each at the next frame's update, whatever the flags did before.
TEST(GxProjectRenderer, FixtureBodiesFollowThePublishedMechanics)
{
    Mirror m;
    LightingFixture* fixture = LightingFixture::Create(m.project.get(), LightingFixture::FixedFixture);
    auto* housing = new LightingFixtureBody(m.project.get(), false, Vector3f(), 0, LightingFixtureBody::Values());
    fixture->Parts.AddWithoutUndo(new LightingFixturePart(m.project.get(), housing, LightingFixturePart::Joint()));
    m.project->Objects.AddWithoutUndo(fixture);
    m.Sync();
    const auto bodies = BodiesOf(m, *fixture);
    ASSERT_EQ(bodies.size(), 2u) << "the part, then the housing";
    const BodyRenderInstance* part = bodies[0];
    const BodyRenderInstance* head = bodies[1];
    // Places both bodies once before anything is published, so the checks below must see a later
    // change being picked up and not the first placement.
    m.renderer->GetBodyRenderer().UpdateInstances();

    // As the mechanical thread publishes them: without undo.
    fixture->PublishedHeadTransformation.SetWithoutUndo(Matrix4f::Translation(0, 2, 0));
    m.renderer->GetBodyRenderer().UpdateInstances();
    // The translation sits in elements 12 to 14 of the matrix: a move by 2 along y appears in
    // m[13], and the part's move by 3 along x appears in m[12].
    EXPECT_NEAR(head->worldMatrix.m[13], 2.0f, 1e-6f) << "the housing follows the head";
    fixture->Parts[0]->PublishedTransformation.SetWithoutUndo(Matrix4f::Translation(3, 0, 0));
    m.renderer->GetBodyRenderer().UpdateInstances();
    EXPECT_NEAR(part->worldMatrix.m[12], 3.0f, 1e-6f) << "the part follows its live transform";
}

// In plots a lighting fixture shows as its symbol where its symbol is used, and as its bodies elsewhere; a fixture
// without a symbol always shows its bodies.
TEST(GxProjectRenderer, FixtureBodiesGiveWayToTheirPlotSymbol)
{
    Mirror m;
    LightingFixture* fixture = LightingFixture::Create(m.project.get(), LightingFixture::FixedFixture);
    auto* housing = new LightingFixtureBody(m.project.get(), false, Vector3f(), 0, LightingFixtureBody::Values());
    fixture->Parts.AddWithoutUndo(new LightingFixturePart(m.project.get(), housing, LightingFixturePart::Joint()));
    m.project->Objects.AddWithoutUndo(fixture);
    m.Sync();
    const BodyRenderInstance* part = BodiesOf(m, *fixture).at(0);
    ASSERT_TRUE(part->visibilityRule);
    const Core::Types::Ref<Model::Plots::PlotSymbol> symbol(new Model::Plots::PlotSymbol(1, u"Profile"));
    struct Case
    {
        const char* name;
        bool withSymbol;
        LightingFixture::PlotSymbolUses use;
        bool top, front, live; // shown in a plot's top view, its front view, a live perspective view
    };
    // A symbol replaces the body only when three things hold together: the view is a plot, the
    // fixture has a symbol, and its use covers the view's direction. "Symbol in the top view"
    // hides the body from the top and leaves it in the front view. The live column is true
    // throughout, since symbols play no part there.
    const Case cases[] = {
        {"no symbol", false, LightingFixture::SymbolInEveryView, true, true, true},
        {"symbol in every view", true, LightingFixture::SymbolInEveryView, false, false, true},
        {"symbol in the top view", true, LightingFixture::SymbolInTopView, false, true, true},
        {"symbol never used", true, LightingFixture::SymbolNever, true, true, true},
    };
    for (const Case& c : cases)
    {
        // Both properties are set in every turn, an empty reference included, so nothing is left
        // over from the case before. No Sync follows: the visibility rule has to read the
        // fixture's current values each time it is asked, not those from when the instance was
        // made.
        fixture->PlotSymbol.Set(c.withSymbol ? symbol : Core::Types::Ref<Model::Plots::PlotSymbol>(), false);
        fixture->PlotSymbolUse.Set(c.use, false);
        RenderingContext context(0, 0, 10, 10, 1, 1);
        context.modelSpace = ModelSpacePlot;
        context.viewDirectionKind = ViewTop;
        EXPECT_EQ(part->visibilityRule(context), c.top) << c.name;
        context.viewDirectionKind = ViewFront;
        EXPECT_EQ(part->visibilityRule(context), c.front) << c.name;
        context.modelSpace = ModelSpaceLive;
        context.viewDirectionKind = ViewPerspective;
        EXPECT_EQ(part->visibilityRule(context), c.live) << c.name;
    }
}

} // namespace

// Lighting fixtures and shapes become light sources at the walk, before their other instances; a second walk adds
// none, and the light sources draw through the project renderer's device and body renderer.
TEST(GxProjectRenderer, FixturesAndShapesBecomeLightSourcesOnce)
{
    // The fixture and the shape give one light source instance each, so the total stays at 2 over
    // both runs. They differ later on: the shape carries its light sphere, while only the fixture
    // enters the fill list.
    Mirror m;
    LightingFixture* fixture = LightingFixture::Create(m.project.get(), LightingFixture::FixedFixture);
    auto* housing = new LightingFixtureBody(m.project.get(), false, Vector3f(), 0, LightingFixtureBody::Values());
    fixture->Parts.AddWithoutUndo(new LightingFixturePart(m.project.get(), housing, LightingFixturePart::Joint()));
    m.project->Objects.AddWithoutUndo(fixture);
    LightingShape* shape = LightingShape::Create(m.project.get());
    m.project->Objects.AddWithoutUndo(shape);
    for (int run = 0; run < 2; ++run)
    {
        if (run == 1)
            m.renderer->OnChildNotified(shape, Change::Unrecorded(NotifyCode::AttachedOrDetached));
        m.Sync();
        EXPECT_EQ(m.renderer->GetLightSources().GetInstances().size(), 2u) << "run " << run;
        EXPECT_NE(fixture->FindExtension(RenderInstanceLightSource), nullptr) << "run " << run;
        EXPECT_NE(shape->FindExtension(RenderInstanceLightSource), nullptr) << "run " << run;
    }
    const auto* light = dynamic_cast<const LightSourceInstance*>(shape->FindExtension(RenderInstanceLightSource));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->spheres.size(), shape->GetLightSphere() ? 1u : 0u);
    EXPECT_EQ(m.renderer->GetLightSources().GetFillList().size(), 1u) << "the fixture, not the shape";

    // A scene change reaches the light sources' next update, which takes it.
    m.renderer->OnChildNotified(fixture, Change::Unrecorded(Object::LightObstructionChanged));
    // The flag has a single taker here. Update on the light sources consumes it, so the project
    // renderer has nothing left to report afterwards, and a second consumer of TakeSceneChanged
    // would compete with the light sources for the same event.
    RenderingContext context(0, 0, 64, 64, 1.0f, 1.0f);
    m.renderer->GetLightSources().Update(context, CameraView());
    EXPECT_FALSE(m.renderer->TakeSceneChanged());
    EXPECT_FALSE(m.renderer->GetLightSources().IsSceneChanged());

    // The count drops from 2 to 1 with no Sync in between, so a light source leaves together with
    // its node. The light pointer obtained above must not be read from here on.
    m.project->Objects.DeleteAt(std::size_t(m.project->Objects.IndexOf(shape)));
    EXPECT_EQ(m.renderer->GetLightSources().GetInstances().size(), 1u);
}
