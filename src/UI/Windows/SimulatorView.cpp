/*
 * Draws the project's view node through its camera, hands mouse and key input to the navigator,
 * and keeps the picture in step with the document. Notifications arrive in HandleTrigger, possibly
 * on another thread; work that needs the navigator is posted to the window, while a plain repaint
 * only sets needsRepaint. OnTick takes that flag and calls Paint, which renders the scene and then
 * the overlays. Where painting, picking and depth reading need both locks, they take the render
 * lock first and the document's read lock second, and new code has to keep that order.
 */
#include "UI/Windows/SimulatorView.h"

#include "Core/Imaging/Image.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/DragAndDrop.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/RenderingSettings.h"
#include "Model/Base/Selection/Selection.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Operations/ExtentOperations.h"
#include "Platform/Windowing/Window.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/Renderer.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/Primitives/PrimitiveFontTextMetrics.h"

#include <cmath>

namespace UI::Windows
{

using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector2i;
using Model::Base::DocumentPropertiesTrigger;
namespace Native = Platform::Windowing;

namespace
{

// What a trigger listens for: the notifications of one code from nodes of one type (0: any node).
struct Watched
{
    std::int32_t type;
    std::uint32_t code;
};

// A trigger's list of watched notifications, kept as the two arrays the trigger reads.
template <std::size_t N> struct WatchList
{
    // N comes from the braced list, so types and codes always have the same length, and entry i of
    // one belongs to entry i of the other.
    constexpr explicit WatchList(const Watched (&watched)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            types[i] = watched[i].type;
            codes[i] = watched[i].code;
        }
    }
    std::int32_t types[N]{};
    std::uint32_t codes[N]{};
};

using ViewNode = Model::Base::SimulatorView;
using Camera = Model::Base::Camera;
using Object = Model::Base::Object;
using Selectable = Model::Base::Selectable;

// The view's own settings, its layer set's members and its plot style's drawing settings.
constexpr WatchList ViewWatch{{
    {ViewNode::TypeId, ViewNode::TypeIdProperty},
    {ViewNode::TypeId, ViewNode::ViewValue2Id},
    {ViewNode::TypeId, ViewNode::ViewValue3Id},
    {ViewNode::TypeId, ViewNode::ProjectionId},
    {ViewNode::TypeId, ViewNode::LayerSetId},
    {ViewNode::TypeId, ViewNode::PlotStyleId},
    {ViewNode::TypeId, ViewNode::FixtureInformationId},
    {ViewNode::TypeId, ViewNode::CamerasId},
    {ViewNode::TypeId, ViewNode::HiddenObjectsId},
    {ViewNode::TypeId, ViewNode::ProjectInformationId},
    {ViewNode::TypeId, ViewNode::DisplaySwitchId},
    {ViewNode::TypeId, ViewNode::GridId},
    {ViewNode::TypeId, ViewNode::GridWidthId},
    {ViewNode::TypeId, ViewNode::GridHeightId},
    {Model::Base::FilterSet::TypeId, Model::Base::FilterSet::ItemsId},
    {Model::Plots::PlotStyle::TypeId, Model::Plots::PlotStyle::PlotStyleChangedCode},
}};
// The view camera's placement and what it renders with.
constexpr WatchList CameraWatch{{
    {Camera::TypeId, Object::TransformationId},
    {Camera::TypeId, Camera::VerticalFieldOfViewId},
    {Camera::TypeId, Camera::AspectRatioId},
    {Camera::TypeId, Camera::BloomAmountId},
    {Camera::TypeId, Camera::LaserFlickerEffectId},
    {Camera::TypeId, Camera::ExposureAdjustmentId},
    {Camera::TypeId, Camera::AmbientLightingId},
}};
// Both geometry lists contain GeometryChanged, so one such change reaches two triggers.
// HandleTrigger acts on just one of them, chosen by the render mode.
constexpr WatchList GeometryWatch{{{0, Object::GeometryChanged}}};
// DrawingChanged stands only in this list, so it has an effect in Plot mode and is passed over in
// the others.
constexpr WatchList PlotGeometryWatch{{{0, Object::GeometryChanged}, {0, Object::DrawingChanged}}};
constexpr WatchList HighlightWatch{{{0, Selectable::HighlightedId}}};
// Locking a layer is watched together with the selection because both lead to RunExtent, which
// works out anew what may be done with the selected objects.
constexpr WatchList SelectionWatch{
    {{0, Selectable::SelectedId}, {Model::Base::Layer::TypeId, Model::Base::Layer::LockedId}}};

// The watch lists are constants at namespace scope, so the arrays handed over here stay valid for
// as long as a trigger may read them.
template <std::size_t N>
Core::Types::Ref<DocumentPropertiesTrigger> MakeTrigger(Model::Base::DocumentTriggerHandler* handler,
                                                        const WatchList<N>& watch)
{
    return Core::Types::Ref<DocumentPropertiesTrigger>(
        new DocumentPropertiesTrigger(handler, watch.types, watch.codes));
}

// round(x) of the pane's bounds: x + 0.5 truncated.
std::int32_t Round(float value)
{
    // The cast truncates toward zero, so this rounds correctly only from zero upwards: 2.5 gives
    // 3, but -1.6 would give -1.
    return static_cast<std::int32_t>(value + 0.5f);
}

} // namespace

std::unique_ptr<SimulatorView::Drawing> SimulatorView::CreateViewportDrawing(Model::Base::Project& project,
                                                                            UI::Gx::Renderer* renderer,
                                                                            UI::Gx::RenderResources* resources)
{
    return UI::Support::ViewDrawing::CreateViewport(project, renderer, resources);
}

// Nothing is attached here: the triggers are made with this view as their handler, and OnCreate
// connects them once the window exists. The pick set works on pickStorage and the pick result on
// the pick set, so the three belong together for the life of the view.
SimulatorView::SimulatorView(const Parameters& parameters)
    : GxWindow(parameters.renderer != nullptr ? parameters.renderer->GetAdapter() : nullptr, false),
      renderer(parameters.renderer), resources(parameters.resources), thread(parameters.thread),
      userActions(parameters.userActions), coordinator(parameters.coordinator),
      consoleLink(parameters.consoleLink), project(parameters.project),
      node(parameters.node), settings(parameters.settings), drawingFactory(parameters.drawing),
      handler(*this), overlayPainter(parameters.project),
      dropRefusal(parameters.project), pickStorage(UI::Support::ObjectSet::Capacity),
      pickSet(pickStorage.data(), UI::Support::ObjectSet::Capacity), pickResult(pickSet)
{
    viewTrigger = MakeTrigger(this, ViewWatch);
    cameraTrigger = MakeTrigger(this, CameraWatch);
    geometryTrigger = MakeTrigger(this, GeometryWatch);
    plotGeometryTrigger = MakeTrigger(this, PlotGeometryWatch);
    highlightTrigger = MakeTrigger(this, HighlightWatch);
    selectionTrigger = MakeTrigger(this, SelectionWatch);
    // A caller may supply its own factory for the drawing; without one the viewport drawing is
    // used.
    if (!drawingFactory)
        drawingFactory = CreateViewportDrawing;
}

SimulatorView::~SimulatorView() = default;

// Refuses to start without a renderer, resources, a project and a node that has a camera, since
// the later methods use the first four without checking them again. The camera is checked again
// wherever it is used, because the node can lose it later.
SimulatorView* SimulatorView::Create(Core::Windows::WindowHandle parent, const Parameters& parameters)
{
    if (parameters.renderer == nullptr || parameters.resources == nullptr || parameters.project == nullptr || parameters.node == nullptr || parameters.node->ViewCamera.Get() == nullptr)
        return nullptr;
    auto* view = new SimulatorView(parameters);
    std::uint32_t flags = CreationFlags;
    if (view->ReadSetting(parameters.settings.disableTrackpadPanoration))
        flags |= TrackpadFlag;
    // On failure the object is gone already.
    const bool made =
        parameters.thread != nullptr
            ? view->CreateOnThread(parameters.thread, parent, Core::Types::String(u""), flags, 0, 0, 1, 1)
            : view->Window::Create(parent, Core::Types::String(u""), flags, 0, 0, 1, 1);
    if (!made)
        return nullptr;
    return view;
}

bool SimulatorView::OnCreate(Core::Windows::WindowHandle& window)
{
    // If the base fails, nothing has been attached yet, and the flags attached and registered keep
    // OnDestroy from undoing what was never done.
    if (!GxWindow::OnCreate(window))
        return false;
    // These two listen on the view node, the other four on the whole project, because any object
    // in it can change its geometry, highlight or selection.
    viewTrigger->Attach(node);
    cameraTrigger->Attach(node);
    for (DocumentPropertiesTrigger* trigger :
         {geometryTrigger.Get(), plotGeometryTrigger.Get(), highlightTrigger.Get(), selectionTrigger.Get()})
        trigger->Attach(project);
    attached = true;
    {
        // From here on HandleTrigger reacts. A notification that comes between the attaching and
        // this point is dropped, and RunNodeChanged below catches up by reading the node's present
        // state.
        std::lock_guard<std::mutex> hold(reactionLock);
        reacting = true;
    }
    if (coordinator != nullptr)
    {
        coordinator->AddHandler(this);
        registered = true;
    }
    RunNodeChanged(*this);
    return true;
}

// Makes what drawing needs, in order of dependence: the navigator is built on the space, and the
// node's state is read before the drawing is told whether the view is live. False at the first
// part that cannot be made.
bool SimulatorView::OnSurfaceCreated()
{
    space = UI::Support::GxUiSpace::Create(this, renderer, resources);
    if (!space)
        return false;
    navigator = UI::Support::Navigator::Create(space, &handler);
    if (!navigator)
        return false;
    navigator->SetNavigationModes(ReadSetting(settings.freeFlightNavigation));
    primitives = new UI::Support::PrimitiveBuffer(false);
    textMetrics = new Model::Base::PrimitiveFontTextMetrics(resources->labelFont, 1.0f / 128.0f);
    drawing = drawingFactory(*project, renderer, resources);
    if (!drawing)
        return false;
    RefreshNodeState();
    drawing->SetLiveView(liveType.load(std::memory_order_acquire));
    windowOutput = renderer->CreateWindowColorTarget(this);
    return windowOutput != nullptr;
}

// Takes things down in the reverse sense of their use: first the sources of notifications, then
// the reactions already under way, then the coordinator, and the graphics objects last, before the
// base ends the window.
void SimulatorView::OnDestroy(Core::Windows::WindowHandle& window)
{
    if (attached)
    {
        viewTrigger->Detach(node);
        cameraTrigger->Detach(node);
        for (DocumentPropertiesTrigger* trigger :
             {geometryTrigger.Get(), plotGeometryTrigger.Get(), highlightTrigger.Get(), selectionTrigger.Get()})
            trigger->Detach(project);
        attached = false;
    }
    {
        // A reaction that another thread began before the detaching is over once the lock is had.
        std::lock_guard<std::mutex> hold(reactionLock);
        reacting = false;
    }
    if (registered)
    {
        coordinator->RemoveHandler(this);
        registered = false;
    }
    navigator.reset();
    // The exchange clears the member as the texture is released, so a second pass cannot release
    // it twice.
    if (windowOutput != nullptr)
        renderer->ReleaseTexture(std::exchange(windowOutput, nullptr));
    if (drawing)
    {
        // The viewport renderer's targets go under the render lock, as every use of the device does.
        UI::Gx::RenderLock lock(*resources);
        drawing.reset();
    }
    GxWindow::OnDestroy(window);
}

// ---- Repaint, tick and frame ----

void SimulatorView::RequestRepaint()
{
    std::int32_t expected = 0;
    needsRepaint.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

// Reduces the node's mode to the three this view knows: whatever is neither Plot nor Live counts
// as Wireframe.
std::int32_t SimulatorView::GetRenderMode(const Model::Base::SimulatorView& view)
{
    const std::int32_t mode = UI::Gx::GetViewRenderMode(view);
    return mode == Plot || mode == Live ? mode : Wireframe;
}

bool SimulatorView::IsPerspective(const Model::Base::SimulatorView& view)
{
    return view.IsPerspective();
}

std::int32_t SimulatorView::GetRenderMode() const
{
    return renderMode.load(std::memory_order_acquire);
}

// Copies a few of the node's values into atomics, so that OnTick and HandleTrigger can consult
// them without taking the document's lock. The copies are as old as the last call, which is why
// RunNodeChanged calls this first.
void SimulatorView::RefreshNodeState()
{
    Model::Base::Document::ReadScope read(project);
    renderMode.store(GetRenderMode(*node), std::memory_order_release);
    liveType.store(node->Type.Get() == Live, std::memory_order_release);
    fixtureInformation.store(node->FixtureInformation.Get(), std::memory_order_release);
}

void SimulatorView::OnTick()
{
    std::int32_t expected = 1;
    // The flag is cleared before painting, not after, so a request that arrives while the frame is
    // being drawn survives and brings another frame at the next tick.
    const bool due = needsRepaint.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    // A live view, or one with fixture information, is painted at every tick, whether or not
    // something asked for it.
    const bool animating = GetRenderMode() == Live || fixtureInformation.load(std::memory_order_acquire);
    if ((due || animating) && handle != Native::NoWindow)
        Paint();
}

void SimulatorView::OnPaint(Core::Windows::WindowHandle&, Core::Windows::PaintContext&)
{
    // Handled: the next tick draws the whole client area.
    RequestRepaint();
}

// Rejects a camera that would give unusable matrices: one with a value that is not finite, a field
// of view outside 0 to 180 degrees (both ends excluded) or axes without volume. Painting, picking
// and depth reading ask this before they build a CameraView.
bool SimulatorView::IsDrawable(const Model::Base::Camera& camera)
{
    const Matrix4f placement = camera.Transformation.Get();
    for (float value : placement.m)
        if (!std::isfinite(value))
            return false;
    const float fieldOfView = camera.VerticalFieldOfView.Get();
    // Written as a negated range so that a NaN, for which every comparison is false, is rejected
    // as well.
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f) || !std::isfinite(camera.GetFocalDistance()))
        return false;
    // The three axes must span a space: a camera squashed flat has no view.
    const Vector3f x(placement.m[0], placement.m[1], placement.m[2]);
    const Vector3f y(placement.m[4], placement.m[5], placement.m[6]);
    const Vector3f z(placement.m[8], placement.m[9], placement.m[10]);
    // The triple product is the volume spanned by the axes. Unit axes at right angles give 1 or
    // -1; if one axis is a multiple of another it is 0. The absolute value lets mirrored cameras
    // pass.
    return std::fabs(x.Cross(y).Dot(z)) > 1e-6f;
}

bool SimulatorView::IsDeviceUsable() const
{
    const Core::Windows::Direct3D11::Adapter* adapter = GetAdapter();
    return adapter != nullptr && adapter->IsErrorReportPending();
}

void SimulatorView::FillContext(UI::Gx::RenderingContext& context) const
{
    context.SetFromView(*node, *project);
}

void SimulatorView::Paint()
{
    if (viewWidth == 0 || viewHeight == 0 || !drawing || !IsDeviceUsable())
        return;
    UI::Gx::RenderLock lock(*resources);
    // The node and its camera are read under the document's read lock, which the frame holds to its end.
    Model::Base::Document::ReadScope read(project);
    // During a swing the view still counts as a plan view although its camera may not look along
    // an axis, so the grid stays while the axes are hidden.
    const bool planView = swingActive || node->IsAxisView();
    UI::Gx::RenderingContext context(0, 0, viewWidth, viewHeight, 1.0f, 4.0f / 3.0f);
    FillContext(context);
    context.gridSwitch = context.gridSwitch && planView;
    context.axisSwitch = context.axisSwitch && planView && !swingActive;
    const Model::Base::RenderingSettings* rendering = project->Rendering.Get();
    context.frameRateStatistics = rendering != nullptr && rendering->Value2.Get();
    context.warnings = 1;
    const Model::Base::Camera* camera = node->ViewCamera.Get();
    if (camera == nullptr || !IsDrawable(*camera))
        return;
    const UI::Gx::CameraView cameraView(*camera);
    // Without rendering settings the quality is 2, the value that the settings window lists as
    // QualityAutomaticBalanced.
    const std::int32_t quality = rendering != nullptr ? std::int32_t(rendering->Quality.Get()) : 2;
    // The overlays are drawn from this callback with the frame's own context, which the lambda
    // holds by reference, so it must not be kept beyond the call.
    drawing->Render(windowOutput, context, cameraView, quality,
                    [this, &context](UI::Gx::RenderCommandEncoder* encoder) { DrawOverlays(encoder, context); });
    // Counts only frames that got this far; the early returns above leave the number as it is.
    frameCount.fetch_add(1, std::memory_order_acq_rel);
}

// Encodes the overlays in layers: the selection, the project information, the navigator's overlay
// and finally the interface space. Each layer is handed to the encoder before the next is
// prepared, so the order of the calls is the order in which they are drawn. It reads the node
// without a lock of its own and relies on the one Paint holds.
void SimulatorView::DrawOverlays(UI::Gx::RenderCommandEncoder* encoder, const UI::Gx::RenderingContext& context)
{
    if (!navigator || !primitives || !space)
        return;
    UI::Support::PrimitiveBuffer& buffer = *primitives;
    UI::Support::Navigator::ViewDescription description;
    description.x = context.unscaledViewport[0];
    description.y = context.unscaledViewport[1];
    description.width = context.unscaledViewport[2];
    description.height = context.unscaledViewport[3];
    description.viewProjection = context.projection * context.view;
    description.view = context.view;
    description.eye = context.eyePosition;
    description.planView = swingActive || node->IsAxisView();
    const std::int32_t mode = GetRenderMode();
    description.lightBackground = mode == Plot;
    const std::int32_t type = node->Type.Get();
    description.faceBands = type == Live || (type == 3 && node->Projection.Get() == 2 && node->ViewValue3.Get() == 1);
    navigator->DrawSelection(description, buffer);
    drawing->DrawPrimitives(encoder, buffer);
    if (!paneShown)
    {
        overlayPainter.Paint(*resources, buffer, context, AlwaysShowProjectInformation);
        drawing->DrawPrimitives(encoder, buffer);
    }
    // The pane has no host yet, so it is never shown and its rectangle stays empty.
    navigator->SetControlPaneBounds(paneShown ? paneBounds : Rectangle{});
    navigator->DrawOverlay(description, buffer, true);
    drawing->DrawPrimitives(encoder, buffer);
    space->Draw(buffer, context.unscaledViewport[2], context.unscaledViewport[3]);
    drawing->DrawPrimitives(encoder, buffer);
}

// ---- Input and size ----

void SimulatorView::OnMouse(Core::Windows::WindowHandle& window, int kind, Vector2i point, float wheelX, float wheelY,
                            int modifiers)
{
    using namespace Core::Windows::MouseKinds;
    // A press takes the keyboard focus unless the view or something inside it already has it;
    // taking it again would disturb a focused child.
    if ((kind == LeftDown || kind == MiddleDown || kind == RightDown) && !ContainsFocus())
        Native::SetFocus(handle);
    // Asked for before the event is offered to anyone, so even a plain mouse move, handled or not,
    // brings a new frame.
    RequestRepaint();
    const Vector2f wheel(wheelX, wheelY);
    // The interface space lies on top and gets the event first; the navigator sees only what it
    // declines, and what both decline is marked unhandled.
    if (space && space->Mouse(kind, point, wheel, modifiers))
        return;
    if (navigator && navigator->OnMouse(this, Vector2i(viewWidth, viewHeight), kind, point, wheel, modifiers))
        return;
    window.handled = false;
}

void SimulatorView::OnKey(Core::Windows::WindowHandle& window, int key, bool down, int modifiers)
{
    if (navigator && navigator->OnKey(key, down, modifiers))
        return;
    window.handled = false;
}

// Leaves 80 units above and 150 to the right, scaled by the DPI, with right and bottom as the last
// pixels inside. A client area of 1024 by 768 at scale 1.5 gives top 120, right 1024 - 225 - 1 =
// 798 and bottom 767.
Rectangle SimulatorView::ComputePaneBounds(int width, int height, float scale)
{
    Rectangle bounds;
    bounds.Left = 0;
    bounds.Top = Round(80.0f * scale);
    bounds.Right = width - Round(150.0f * scale) - 1;
    bounds.Bottom = height - 1;
    bounds.Valid = true;
    return bounds;
}

void SimulatorView::OnSize(Core::Windows::WindowHandle& window, int width, int height)
{
    // The base resizes the swap chain and leaves the event unhandled, so the default processing sees it too.
    GxWindow::OnSize(window, width, height);
    // Read back from the base after it has handled the new size, as painting and picking build
    // their contexts from these two values.
    viewWidth = GetWidth();
    viewHeight = GetHeight();
    {
        Model::Base::Document::ReadScope read(project);
        if (Model::Base::Camera* camera = node->ViewCamera.Get())
            camera->SetViewAspect(viewHeight == 0 ? 1.0f : float(viewWidth) / float(viewHeight));
    }
    if (navigator)
        navigator->SetViewSize(viewWidth, viewHeight);
    paneBounds = ComputePaneBounds(viewWidth, viewHeight, Core::Windows::WindowHandle(handle).GetDpiScale());
    RequestRepaint();
}

// ---- Drag and drop ----

int SimulatorView::OnDragOver(Core::Windows::DragAndDrop* drag, int x, int y)
{
    return dropRefusal.OnDragOver(drag, x, y);
}

void SimulatorView::OnDrop(Core::Windows::DragAndDrop* drag, int x, int y)
{
    dropRefusal.OnDrop(drag, x, y);
}

void SimulatorView::OnDragLeave()
{
    dropRefusal.OnDragLeave();
}

// ---- Triggers and posted functions ----

void SimulatorView::Post(void (*function)(SimulatorView&))
{
    if (handle == Native::NoWindow)
        return;
    PostCall([](void* view, void* call) { reinterpret_cast<void (*)(SimulatorView&)>(call)(*static_cast<SimulatorView*>(view)); },
             this, reinterpret_cast<void*>(function));
}

void SimulatorView::HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool)
{
    // A reaction on another thread may come while the view goes: the view waits for it, and a later one finds the
    // view detached.
    std::lock_guard<std::mutex> hold(reactionLock);
    if (!reacting)
        return;
    // While the coordinator previews a change, camera and highlight notifications are ignored, and
    // geometry ones are treated separately in GeometryChanged.
    const bool preview = coordinator != nullptr && coordinator->PreviewActive.load();
    if (trigger == viewTrigger.Get())
        Post(RunNodeChanged);
    else if (trigger == cameraTrigger.Get())
    {
        if (!preview)
            Post(RunCameraChanged);
    }
    else if (trigger == geometryTrigger.Get())
    {
        if (GetRenderMode() != Plot)
            GeometryChanged();
    }
    else if (trigger == plotGeometryTrigger.Get())
    {
        if (GetRenderMode() == Plot)
            GeometryChanged();
    }
    else if (trigger == highlightTrigger.Get())
    {
        if (!preview)
            RequestRepaint();
    }
    else if (trigger == selectionTrigger.Get())
        Post(RunExtent);
}

// Runs on the thread that made the change, so it may set the repaint flag but has to leave the
// navigator to a posted call. During a preview the selection's extent is not computed anew, and
// the picture follows only if liveUpdateTransformations is set.
void SimulatorView::GeometryChanged()
{
    if (coordinator != nullptr && coordinator->PreviewActive.load())
    {
        if (ReadSetting(settings.liveUpdateTransformations))
            RequestRepaint();
        return;
    }
    // Whether the indicator shows is the navigator's: its thread decides.
    Post([](SimulatorView& view) {
        if (view.navigator && view.navigator->HasSelection())
            view.UpdateSelectionExtent();
        view.RequestRepaint();
    });
}

// The extent is worked out in a posted call rather than inside the navigator's own notification,
// and the selection is tested when that call runs, as it may be gone by then.
void SimulatorView::HandleNavigationEnded()
{
    Post([](SimulatorView& view) {
        if (view.navigator && view.navigator->HasSelection())
            RunExtent(view);
    });
}

void SimulatorView::RunExtent(SimulatorView& view)
{
    view.UpdateSelectionExtent();
    view.RequestRepaint();
}

// The node's state comes first because the steps after it use it: the extent depends on the render
// mode, and the drawing is told the live state just read.
void SimulatorView::RunNodeChanged(SimulatorView& view)
{
    view.RefreshNodeState();
    view.CheckSwing();
    view.UpdateSelectionExtent();
    view.RequestRepaint();
    if (view.drawing)
        view.drawing->SetLiveView(view.liveType.load(std::memory_order_acquire));
    if (view.GetRenderMode() != Live)
        view.paneShown = false;
}

// A perspective view only needs repainting here. In the others a selection also has its extent
// computed again, and a swing may end.
void SimulatorView::RunCameraChanged(SimulatorView& view)
{
    bool perspective = false;
    {
        // The read lock is held just for this one value; the calls below take it themselves.
        Model::Base::Document::ReadScope read(view.project);
        perspective = view.node->IsPerspective();
    }
    if (view.navigator && view.navigator->HasSelection() && !perspective)
    {
        view.CheckSwing();
        view.UpdateSelectionExtent();
    }
    view.RequestRepaint();
}

void SimulatorView::SetSwing(const Vector3f& direction)
{
    swingActive = true;
    swingDirection = direction;
    RequestRepaint();
}

// Ends a swing once the camera has turned away from the direction it was started for. Without a
// camera the swing is left as it is.
void SimulatorView::CheckSwing()
{
    if (!swingActive)
        return;
    Model::Base::Document::ReadScope read(project);
    const Model::Base::Camera* camera = node->ViewCamera.Get();
    if (camera == nullptr)
        return;
    const Matrix4f transformation = camera->Transformation.Get();
    // The camera looks along its negative third axis: with an identity transformation that is (0,
    // 0, -1).
    const Vector3f looking(-transformation.m[8], -transformation.m[9], -transformation.m[10]);
    const float angle = Vector3f::AngleTo(looking, swingDirection);
    // The negated comparison also ends the swing when the angle is NaN.
    if (!(angle <= SwingTolerance))
        swingActive = false;
}

// ---- Picking and the selection extent ----

SimulatorView::Vector3f SimulatorView::ScreenDeltaToWorld(float dx, float dy) const
{
    Model::Base::Document::ReadScope read(project);
    const Model::Base::Camera* camera = node->ViewCamera.Get();
    if (camera == nullptr || viewHeight == 0)
        return {};
    // The value u is the world size of one pixel at the focal distance. With a field of view of 90
    // degrees, a focal distance of 10 and a height of 1000 pixels it is 1 * 2 * 10 / 1000 = 0.02,
    // so a drag of 50 pixels moves 1 unit.
    const float radians = camera->VerticalFieldOfView.Get() * 3.14159265358979f / 180.0f;
    const float u = std::tan(radians / 2.0f) * 2.0f * camera->GetFocalDistance() / float(viewHeight);
    // The axis views map the drag to two world axes and leave the third at exactly 0. Screen y
    // grows downwards, hence the minus where it maps to world y, while in the top view downwards
    // is towards positive z.
    if (node->IsTopView())
        return {u * dx, 0.0f, u * dy};
    if (node->IsFrontView())
        return {u * dx, -u * dy, 0.0f};
    if (node->IsSideView())
        return {0.0f, -u * dy, u * dx};
    const Matrix4f t = camera->Transformation.Get();
    const Vector3f x(t.m[0], t.m[1], t.m[2]), y(t.m[4], t.m[5], t.m[6]);
    return u * dx * x - u * dy * y;
}

// Picks at a point when both corners are equal, otherwise in the rectangle. The result is the
// view's own set, which the next pick fills again, so a caller must not keep the pointer for
// later. Null means that nothing could be tested, which differs from an empty set.
UI::Support::ObjectSet* SimulatorView::PickObjects(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                                   Matrix4f* viewProjection)
{
    if (!drawing || !IsDeviceUsable())
        return nullptr;
    UI::Gx::RenderingContext context(0, 0, viewWidth, viewHeight, 1.0f, 4.0f / 3.0f);
    {
        UI::Gx::RenderLock lock(*resources);
        Model::Base::Document::ReadScope read(project);
        const Model::Base::Camera* camera = node->ViewCamera.Get();
        if (camera == nullptr || !IsDrawable(*camera))
            return nullptr;
        FillContext(context);
        const UI::Gx::CameraView cameraView(*camera);
        context.SetCamera(cameraView);
        const float scale = context.pixelScale;
        // Corners are scaled and then cut to whole pixels: with a pixel scale of 1.5, 101 becomes
        // 151.5 and then 151.
        const float corners[4] = {float(std::int32_t(float(x0) * scale)), float(std::int32_t(float(y0) * scale)),
                                  float(std::int32_t(float(x1) * scale)), float(std::int32_t(float(y1) * scale))};
        if (x0 == x1 && y0 == y1)
            drawing->PickAt(context, cameraView, corners, pickResult);
        else
            drawing->PickInRectangle(context, cameraView, corners, pickResult);
    }
    // Computed from the local context after both locks are released; the matrix is written only on
    // success.
    if (viewProjection != nullptr)
        *viewProjection = context.projection * context.view;
    return &pickSet;
}

// Turns a pixel into the world point found in the depth there.
bool SimulatorView::ReadScenePoint(std::int32_t x, std::int32_t y, Vector3f& point)
{
    if (!drawing || !IsDeviceUsable())
        return false;
    UI::Gx::RenderLock lock(*resources);
    Model::Base::Document::ReadScope read(project);
    const Model::Base::Camera* camera = node->ViewCamera.Get();
    if (camera == nullptr || !IsDrawable(*camera))
        return false;
    UI::Gx::RenderingContext context(0, 0, viewWidth, viewHeight, 1.0f, 4.0f / 3.0f);
    FillContext(context);
    const UI::Gx::CameraView cameraView(*camera);
    context.SetCamera(cameraView);
    const std::int32_t pixel[2] = {x, y};
    float world[3] = {};
    if (!drawing->ReadDepthAt(context, cameraView, pixel, world))
        return false;
    point = Vector3f(world[0], world[1], world[2]);
    // The point may have been overwritten even when this returns false, so callers must go by the
    // result and not by the value.
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

bool SimulatorView::IsPaperPlotView() const
{
    return GetRenderMode() == Plot && navigator && navigator->IsPaperShown();
}

void SimulatorView::UpdateSelectionExtent()
{
    if (!navigator)
        return;
    Model::Base::Document::ReadScope read(project);
    ApplySelectionExtent();
}

// Tells the navigator where the selection lies and what may be done with it. The caller must hold
// the document's read lock and have checked the navigator, as UpdateSelectionExtent does.
void SimulatorView::ApplySelectionExtent()
{
    // The plot view kind matters only while paper is shown; elsewhere 0 is passed to the
    // operations mask.
    const std::int32_t plotKind = IsPaperPlotView() ? node->GetPlotViewKind() : 0;
    Model::Base::Selection selection(*project);
    Model::Base::OperationsMask mask;
    selection.GetOperationsMask(1, mask, plotKind);
    Model::Base::Selection::ExistsVisitor counts(Model::Base::ProjectVisitor::FilterAll,
                                                 Model::Base::ProjectVisitor::ScopeObjects);
    project->Accept(counts, true);
    const bool focusing = mask.IsEnabled(MaskFocusing);
    if (counts.selectedCount == 0)
    {
        navigator->ClearSelection(0);
        return;
    }
    // With the display switch off no extent is shown, but the navigator still learns whether
    // focusing is possible.
    if (!node->DisplaySwitch.Get())
    {
        navigator->ClearSelection(focusing ? SelectionFocusing : 0);
        return;
    }
    Model::Operations::GetExtentOperation::ViewArguments arguments;
    arguments.view = UI::Gx::GetViewDirectionKind(*node);
    arguments.mode = UI::Gx::GetViewRenderMode(*node);
    arguments.plotStyle = node->PlotStyle.Get();
    arguments.textMetrics = textMetrics.Get();
    const Core::Types::Composite::Extent extent =
        Model::Operations::GetExtentOperation::Execute(*project, arguments, true);
    // A selection without a valid extent changes nothing: the navigator keeps what it was last
    // given.
    if (!extent.Valid)
        return;
    const std::int32_t mode = GetRenderMode();
    // Flags add up by mode. A selected focus plane in a Live view, with focusing enabled but no
    // fixture control, gives SelectionEditing, SelectionFocusing and SelectionFocusPlane; in Plot
    // mode the same selection loses the last one.
    std::uint32_t flags = SelectionEditing;
    if (focusing)
        flags |= SelectionFocusing;
    if (mask.IsEnabled(MaskFixtureControl) && mode == Live)
        flags |= SelectionFixtureControl;
    if (mode == Plot && node->IsAxisView())
        flags |= SelectionPaper;
    if (counts.selectedFocusPlaneCount > 0 && mode == Live)
        flags |= SelectionFocusPlane;
    navigator->SetSelectionExtent(extent.Min, extent.Max, flags);
}

// ---- Still renders ----

void SimulatorView::RenderToImage(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                                  Core::Imaging::Image& image)
{
    // An image without width or height is left untouched, as is one for which a texture cannot be
    // made.
    const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
    if (!drawing || !IsDeviceUsable() || width == 0 || height == 0)
        return;
    UI::Gx::TextureDescription description;
    description.format = UI::Gx::TextureFormat::Bgra8Srgb;
    description.width = width;
    description.height = height;
    description.flags = UI::Gx::TextureTarget;
    description.debugName = "Save Image";
    UI::Gx::RenderLock lock(*resources);
    // The picture is drawn into one texture and copied into a second that the processor can read,
    // so both must exist before rendering starts.
    UI::Gx::Texture* target = renderer->CreateTexture(description, nullptr);
    description.flags = UI::Gx::TextureCpuReadable;
    UI::Gx::Texture* readBack = renderer->CreateTexture(description, nullptr);
    if (target != nullptr && readBack != nullptr)
    {
        // Renders with quality 10 whatever the project's setting is, and with an empty callback,
        // so the view's overlays do not get into the image.
        drawing->Render(target, context, camera, 10, [](UI::Gx::RenderCommandEncoder*) {});
        UI::Gx::CommandBuffer* copy = renderer->AcquireCommandBuffer();
        copy->AddCopyTexture(target, readBack);
        // The copy has to be finished before the pixels are read, otherwise the image could
        // receive old contents.
        UI::Gx::CommitAndWait(copy);
        renderer->ReadTexture(readBack, image.GetPixels(), 0, 0, width, height);
    }
    // Each texture is released by itself, since one may exist where the other could not be made.
    if (target != nullptr)
        renderer->ReleaseTexture(target);
    if (readBack != nullptr)
        renderer->ReleaseTexture(readBack);
}

} // namespace UI::Windows
