#pragma once

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/GxWindow.h"
#include "Model/Base/Document/DocumentTrigger.h"
#include "UI/Gx/ViewportRenderer.h"
#include "UI/Support/NavigatorHandler.h"
#include "UI/Support/Primitives/ObjectSet.h"
#include "UI/Support/ProjectCoordinator.h"
#include "UI/Support/SelectablesDragAndDrop.h"
#include "UI/Support/ViewDrawing.h"
#include "UI/Support/ViewOverlayPainter.h"
#include "UI/Windows/SimulatorViewNavigatorHandler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Core
{
class Image;
class WindowThread;
} // namespace Core
namespace Core::Imaging
{
class Image;
}
namespace Model::Base
{
class Camera;
class PrimitiveFontTextMetrics;
class Project;
class SimulatorView;
} // namespace Model::Base
namespace UI::Gx
{
class PrimitiveRenderer;
class RenderCommandEncoder;
class RenderResources;
class Renderer;
class RenderingContext;
struct CameraView;
struct Texture;
} // namespace UI::Gx
namespace UI::Support
{
class ConsoleLink;
class GxUiSpace;
class Navigator;
class PrimitiveBuffer;
class UserActions;
} // namespace UI::Support

namespace UI::Windows
{

// The 3D view of the project: a child of the main window on the "Simulator views" frame thread that shows one
// view node (its camera, type and display switches) through a viewport renderer. It draws a frame whenever
// something asked for one and, in the live render mode (or while fixture information is shown), at every tick of
// its thread; over the frame it draws the navigator's selection indicator and overlay, the title block and the
// in-view widgets.
//
// The frame is drawn by the tick itself rather than through the window system's paint cycle: the swap chain
// presents the whole client area, so a paint request of the window system only asks for the next tick's frame,
// and a frame never waits a tick for its paint message.
//
// Threads: everything runs on the view's thread except the trigger reactions (on the thread that changed the
// document, inside or at the end of its change) and the coordinator's calls (on the caller's thread). Those only
// set the repaint request, read the coordinator's preview flag or post a call to the view's thread, where all the
// work on the view's state is done; they never take the render lock. The view takes the render lock before the
// document's read lock (a frame, a pick, a still render), never the other way round.
class SimulatorView : public Core::Windows::GxWindow,
                      public Model::Base::DocumentTriggerHandler,
                      public UI::Support::ProjectCoordinatorHandler
{
public:
    using Matrix4f = Core::Types::Composite::Matrix4f;
    using Vector3f = Core::Types::Composite::Vector3f;

    // Render modes.
    static constexpr std::int32_t Wireframe = 0;
    static constexpr std::int32_t Plot = 1;
    static constexpr std::int32_t Live = 2;

    // Creation flags: a child without border that is never erased; the second flag is what the trackpad setting
    // adds, and means nothing to the window layer here.
    static constexpr std::uint32_t CreationFlags = 0x20000006;
    static constexpr std::uint32_t TrackpadFlag = 0x02000000;

    // Bits of the navigator's selection flags that the selection extent sets.
    static constexpr std::uint32_t SelectionEditing = 0x3200; // change, drag and information buttons
    static constexpr std::uint32_t SelectionFocusing = 0x40;
    static constexpr std::uint32_t SelectionFixtureControl = 0x100;
    static constexpr std::uint32_t SelectionPaper = 0x8000;
    static constexpr std::uint32_t SelectionFocusPlane = 0x10000;

    // Entries of the selection's operations mask the view reads, by their first byte.
    static constexpr int MaskFixtureControl = 60;
    static constexpr int MaskFocusing = 62;

    // A swing stays on while the view direction keeps within this angle of the one it swung to.
    static constexpr float SwingTolerance = 0.017453292f;

    // What draws and picks the project for the view: the viewport renderer, or a stand-in in tests and benchmarks.
    // Each call runs on the view's thread under the render lock.
    using Drawing = UI::Support::ViewDrawing;
    // Makes the view's drawing once its surface exists; null fails the window.
    using DrawingFactory = std::function<std::unique_ptr<Drawing>(Model::Base::Project& project,
                                                                  UI::Gx::Renderer* renderer,
                                                                  UI::Gx::RenderResources* resources)>;
    // The viewport renderer and a primitive renderer of the view's own.
    static std::unique_ptr<Drawing> CreateViewportDrawing(Model::Base::Project& project, UI::Gx::Renderer* renderer,
                                                          UI::Gx::RenderResources* resources);

    // What the view reads of the application's settings; each is asked when it is needed.
    struct Settings
    {
        std::function<bool()> freeFlightNavigation;
        std::function<bool()> liveUpdateTransformations;
        std::function<bool()> disableTrackpadPanoration;
        // A wheel step zooms towards the pointer rather than the centre.
        std::function<bool()> zoomToCursor;
        // The indicator also shows a selection that an external console made.
        std::function<bool()> navigatorOnExternalSelection;
    };

    struct Parameters
    {
        UI::Gx::Renderer* renderer = nullptr;
        UI::Gx::RenderResources* resources = nullptr;
        Core::WindowThread* thread = nullptr;
        UI::Support::UserActions* userActions = nullptr;
        UI::Support::ProjectCoordinator* coordinator = nullptr;
        UI::Support::ConsoleLink* consoleLink = nullptr;
        Model::Base::Project* project = nullptr;
        Model::Base::SimulatorView* node = nullptr;
        Settings settings;
        DrawingFactory drawing; // empty: CreateViewportDrawing
    };

    // Makes the view and its window, a child of the parent made on the thread (without a thread, on the calling
    // thread, whose caller then ticks it); null when the window, its swap chain, its drawing or its window output
    // cannot be made (the object is then gone).
    static SimulatorView* Create(Core::Windows::WindowHandle parent, const Parameters& parameters);

    // Asks for a frame: any thread may, at any time.
    void RequestRepaint();
    bool IsRepaintRequested() const { return needsRepaint.load(std::memory_order_acquire) != 0; }

    // The render mode (Wireframe, Plot, Live) and projection of a view node.
    static std::int32_t GetRenderMode(const Model::Base::SimulatorView& node);
    static bool IsPerspective(const Model::Base::SimulatorView& node);
    // As last read from the node on the view's thread.
    std::int32_t GetRenderMode() const;

    // Whether the camera gives a view: finite values, a field of view inside (0, 180) degrees and axes that span
    // space. A view with any other camera draws and picks nothing, and goes on when the camera is sound again.
    static bool IsDrawable(const Model::Base::Camera& camera);

    // The control pane's rectangle for a client size at a DPI scale: left, top, right, bottom (inclusive).
    static Core::Types::Composite::Rectangle ComputePaneBounds(int width, int height, float scale);

    // The world vector of a pointer movement of (dx, dy) pixels, by the view's axis.
    Vector3f ScreenDeltaToWorld(float dx, float dy) const;
    // The objects under the point (x0 = x1, y0 = y1) or in the rectangle; null when the device is not usable. The
    // view-projection of the pick into the matrix when one is given.
    UI::Support::ObjectSet* PickObjects(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                        Matrix4f* viewProjection = nullptr);
    // Tells the navigator where the selection is and which of its buttons it offers.
    void UpdateSelectionExtent();
    bool IsPaperPlotView() const;

    // The view drawn into the image (RGBA, its size); nothing when the device is not usable or the image is empty.
    void RenderToImage(UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                       Core::Imaging::Image& image);

    // Swinging to the selection: the view draws as a plan view until the camera turns away from the direction.
    void SetSwing(const Vector3f& direction);
    bool IsSwingActive() const { return swingActive; }
    // Clears the swing once the camera looks more than SwingTolerance away from its direction.
    void CheckSwing();

    // Passed to the title block: the main window shows the project's information whatever the view's switch says.
    bool AlwaysShowProjectInformation = false;

    // The world point of the scene under the pixel, read from the drawing under the render lock (which is let go
    // before the return); false over the background, outside the view or with the device in error.
    bool ReadScenePoint(std::int32_t x, std::int32_t y, Vector3f& point);

    Model::Base::Project* GetProject() const { return project; }
    UI::Support::ProjectCoordinator* GetCoordinator() const { return coordinator; }
    UI::Support::ConsoleLink* GetConsoleLink() const { return consoleLink; }
    UI::Support::UserActions* GetUserActions() const { return userActions; }
    SimulatorViewNavigatorHandler& GetNavigatorHandler() { return handler; }
    std::uint32_t GetViewWidth() const { return viewWidth; }
    std::uint32_t GetViewHeight() const { return viewHeight; }
    bool IsZoomToCursor() const { return ReadSetting(settings.zoomToCursor); }
    Model::Base::SimulatorView* GetNode() const { return node; }
    UI::Support::Navigator* GetNavigator() const { return navigator.get(); }
    UI::Support::GxUiSpace* GetWidgetSpace() const { return space.Get(); }
    Drawing* GetDrawing() const { return drawing.get(); }
    bool IsPaneShown() const { return paneShown; }
    const Core::Types::Composite::Rectangle& GetPaneBounds() const { return paneBounds; }
    std::uint64_t GetFrameCount() const { return frameCount.load(std::memory_order_acquire); }

    // Window events.
    bool OnCreate(Core::Windows::WindowHandle& window) override;
    bool OnSurfaceCreated() override;
    void OnMouse(Core::Windows::WindowHandle& window, int kind, Core::Types::Composite::Vector2i point, float wheelX,
                 float wheelY, int modifiers) override;
    void OnKey(Core::Windows::WindowHandle& window, int key, bool down, int modifiers) override;
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    void OnPaint(Core::Windows::WindowHandle& window, Core::Windows::PaintContext& context) override;
    void OnTick() override;
    void OnDestroy(Core::Windows::WindowHandle& window) override;
    // The view takes no drag: it refuses each one, and a drag that leaves it leaves no highlight behind.
    int OnDragOver(Core::Windows::DragAndDrop* drag, int x, int y) override;
    void OnDrop(Core::Windows::DragAndDrop* drag, int x, int y) override;
    void OnDragLeave() override;

    // One frame (Paint), and the drawing over it.
    void Paint();
    void DrawOverlays(UI::Gx::RenderCommandEncoder* encoder, const UI::Gx::RenderingContext& context);

    // Document changes, on the changing thread.
    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;
    // The end of a navigation gesture: the extent follows the moved objects.
    void HandleNavigationEnded() override;

    ~SimulatorView() override;

private:
    explicit SimulatorView(const Parameters& parameters);

    // The rendering context of a frame or a pick for the view's size, filled from the node.
    void FillContext(UI::Gx::RenderingContext& context) const;
    bool IsDeviceUsable() const;
    bool ReadSetting(const std::function<bool()>& setting) const { return setting && setting(); }
    // Posts the member function to the view's thread (nothing while the view has no window).
    void Post(void (*function)(SimulatorView&));
    void GeometryChanged();
    // Reads the render mode, the type and the fixture-information switch of the node under the read lock.
    void RefreshNodeState();
    // The selection extent's work, under the read lock the caller holds.
    void ApplySelectionExtent();
    // The posted functions.
    static void RunExtent(SimulatorView& view);
    static void RunNodeChanged(SimulatorView& view);
    static void RunCameraChanged(SimulatorView& view);

    UI::Gx::Renderer* renderer;
    UI::Gx::RenderResources* resources;
    Core::WindowThread* thread;
    UI::Support::UserActions* userActions;
    UI::Support::ProjectCoordinator* coordinator;
    UI::Support::ConsoleLink* consoleLink;
    Model::Base::Project* project;
    Model::Base::SimulatorView* node;
    Settings settings;
    DrawingFactory drawingFactory;

    // What the navigator's gestures do to the camera, the selection and the fixtures.
    SimulatorViewNavigatorHandler handler;
    UI::Support::ViewOverlayPainter overlayPainter;
    UI::Support::SelectablesDropRefusal dropRefusal;
    Core::Types::Ref<UI::Support::GxUiSpace> space;
    std::unique_ptr<UI::Support::Navigator> navigator;
    Core::Types::Ref<UI::Support::PrimitiveBuffer> primitives;
    Core::Types::Ref<Model::Base::PrimitiveFontTextMetrics> textMetrics;
    std::unique_ptr<Drawing> drawing;
    UI::Gx::Texture* windowOutput = nullptr;

    // The triggers: on the node, then on the project.
    Core::Types::Ref<Model::Base::DocumentPropertiesTrigger> viewTrigger;
    Core::Types::Ref<Model::Base::DocumentPropertiesTrigger> cameraTrigger;
    Core::Types::Ref<Model::Base::DocumentPropertiesTrigger> geometryTrigger;
    Core::Types::Ref<Model::Base::DocumentPropertiesTrigger> plotGeometryTrigger;
    Core::Types::Ref<Model::Base::DocumentPropertiesTrigger> highlightTrigger;
    Core::Types::Ref<Model::Base::DocumentPropertiesTrigger> selectionTrigger;
    bool attached = false;
    bool registered = false;
    // Held by each trigger reaction; the view's end waits for it and then stops the reactions. Nothing is taken
    // inside it but the message queue's lock of a post.
    std::mutex reactionLock;
    bool reacting = false;

    // The pick record: the set's storage and the pick's own lists.
    std::vector<UI::Support::ObjectSet::Entry> pickStorage;
    UI::Support::ObjectSet pickSet;
    UI::Gx::ViewportRenderer::PickResult pickResult;

    std::atomic<std::int32_t> needsRepaint{0};
    // What the tick and the trigger reactions need of the node, refreshed on the view's thread after each change of
    // the node, so that neither reads the document outside its lock.
    std::atomic<std::int32_t> renderMode{Wireframe};
    std::atomic<bool> liveType{false};
    std::atomic<bool> fixtureInformation{false};
    std::atomic<std::uint64_t> frameCount{0};
    std::uint16_t viewWidth = 0;
    std::uint16_t viewHeight = 0;
    bool swingActive = false;
    Vector3f swingDirection;
    // The fixture control pane has no host yet: it is never shown, but its place is kept.
    bool paneShown = false;
    Core::Types::Composite::Rectangle paneBounds;
};

} // namespace UI::Windows
