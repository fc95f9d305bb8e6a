#pragma once

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Uuid.h"

#include <cstdint>
#include <vector>

namespace Model::Base
{
class Camera;
class DocumentNode;
class FilterSet;
class Object;
class Project;
class SimulatorView;
} // namespace Model::Base

namespace Model::Plots
{
class PlotStyle;
}

namespace UI::Support
{
class ObjectSet;
}

namespace UI::Gx
{

// The options of the application that drawing reads (its "OptionsWindow" settings): filled by the application
// shell at start-up and whenever they change; a context takes the selection colour when it is built, the drawing
// style reads the rest on every call. Colours are blue, green, red, alpha bytes.
struct RenderingConfiguration
{
    Core::Types::Color selectionColor{255, 0, 0, 0};
    Core::Types::Color highlightColor{140, 84, 255, 0};
    float plotTransformationShadowStrength = 0.2f;
    Core::Types::Color gridColor{28, 47, 0, 0};
    Core::Types::Color gridHighlightColor{72, 121, 0, 0};
    Core::Types::Color gridPaperColor{240, 240, 240, 0};
    Core::Types::Color gridPaperHighlightColor{190, 190, 190, 0};
    Core::Types::Color drawingInformationColor{0, 255, 155, 0};
    // The view's navigation: the colour of its in-view buttons and hints, the wheel and zoom drags turned round,
    // and plain drags flying rather than orbiting.
    Core::Types::Color navigatorColor{255, 0, 0, 0};
    bool invertZoom = false;
    bool freeFlightNavigation = false;

    // A copy of the current settings, and their replacement (safe from any thread).
    static RenderingConfiguration Get();
    static void Set(const RenderingConfiguration& configuration);
};

// View direction kinds and model spaces.
inline constexpr std::int32_t ViewTop = 0;
inline constexpr std::int32_t ViewFront = 1;
inline constexpr std::int32_t ViewSide = 2;
inline constexpr std::int32_t ViewPerspective = 3;
inline constexpr std::int32_t ViewOtherOrthographic = 4;
inline constexpr std::int32_t ModelSpaceScreen = 0;
inline constexpr std::int32_t ModelSpacePlot = 1;
inline constexpr std::int32_t ModelSpaceLive = 2;

// Pass ids: what a scene drawing records.
inline constexpr std::int32_t PassGBuffer = 0;
inline constexpr std::int32_t PassShadowMap = 1;
inline constexpr std::int32_t PassPointPick = 2;
inline constexpr std::int32_t PassRectanglePick = 3;
inline constexpr std::int32_t PassDepthReadBack = 4;
inline constexpr std::int32_t PassPlotShadow = 5;
inline constexpr std::int32_t PassUnlit = 6;
inline constexpr std::int32_t PassUnlitTransparent = 7;
inline constexpr std::int32_t PassSelectionOutline = 8;
inline constexpr std::int32_t PassEmissive = 10;
inline constexpr std::int32_t PassTransparentDepth = 14;
inline constexpr std::int32_t PassBillboard = 16;
inline constexpr std::int32_t PassHeatMap = 17;

// The camera values of a view, taken from its camera node once per frame.
struct CameraView
{
    explicit CameraView(const Model::Base::Camera& camera);
    CameraView() = default;

    Core::Types::Composite::Matrix4f matrix; // the camera's placement
    Core::Types::Composite::Vector3f eye;
    Core::Types::Composite::Vector3f target; // the focal point, FocalDistance along the camera's -z
    Core::Types::Composite::Vector3f up;
    float farDistance = 2000.0f;
    float verticalFieldOfView = 45.0f; // degrees
    bool aspectConstrained = false;
    float aspectRatio = 1.0f;
    bool clampToSRgb = false;
    float ambient = 0.0f;
    float ambientColor[3] = {}; // linear ACEScg
    bool fill = true;
    float fillAmount = 1.0f;
    bool automaticExposure = true;
    float exposure = 0.0f;
    float whiteBalance = 6500.0f;
    float hueClamp = 0.25f;
    float bloomAmount = 0.1f;
};

// How a node is drawn: its colours (blue, green, red, alpha), line width and highlight.
struct DrawingStyle
{
    Core::Types::Color lineColor;
    Core::Types::Color fillColor;
    Core::Types::Color textColor;
    float lineWidth = 0.75f;
    std::uint8_t highlight = 0;
    Core::Types::Color highlightColor;
};

// The parameter block of one rendering of one view: viewport, matrices, the pass being recorded, what the view
// shows and how, selection and picking state. Built on the stack for each job and passed to every drawing
// routine; a plain value that copies with its tables.
class RenderingContext
{
public:
    using Matrix4f = Core::Types::Composite::Matrix4f;
    using Vector3f = Core::Types::Composite::Vector3f;

    RenderingContext(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float pixelScale,
                     float lineFactor);

    // The view's settings (direction kind, model space, solid faces, grid, switches, camera, layer set, plot
    // style) into this context; the project holds the view's layers and universes.
    void SetFromView(const Model::Base::SimulatorView& view, const Model::Base::Project& project);
    // The layer and universe tables of a layer set: one byte per layer and per universe of the project, in its
    // list order.
    void SetView(const Model::Base::FilterSet& layerSet, const Model::Base::Project& project);
    // The view and projection matrices, eye, direction, up, depth range, orthographic size and view-space points
    // for the camera, by the view direction kind. An unknown kind, or a field of view outside (0, 180) degrees,
    // leaves everything as it is.
    void SetCamera(const CameraView& camera);

    // The point in unscaled-viewport pixels relative to its top-left corner (y down) and its normalised depth;
    // false, out untouched, behind the eye (w below 0) or for a NaN. A point at w = 0 projects to infinities:
    // convert results to pixels with ToPixel.
    bool ProjectToScreen(const Matrix4f& viewProjection, const Vector3f& point, Vector3f& out) const;
    // Screen pixels per world size at the point (a diagonal of 0.07 either way), times factor times 10; false
    // where ProjectToScreen refuses either end.
    bool GetPixelScaleAt(const Matrix4f& viewProjection, const Vector3f& point, float factor, float& out) const;

    std::int32_t scaledViewport[4];
    std::int32_t unscaledViewport[4];
    float pixelScale;
    float horizontalStretch = 1.0f;
    float depthRange = 0.0f;
    float lineScaleFactor;
    float lineFactor;
    Matrix4f view;
    Matrix4f projection;
    Vector3f viewSpacePoints[5] = {};
    Matrix4f savedView;
    float frustumPlanes[6][4] = {};
    std::uint32_t targetColorSpace = 0;
    float brightnessLimit = 60000.0f;
    std::uint32_t displayMode = 0;
    std::int32_t qualityLevel = 2;
    float qualityFactor = 1.0f;
    float roundedQualityFactor = 1.0f;
    std::int32_t viewDirectionKind = ViewPerspective;
    std::int32_t modelSpace = ModelSpaceScreen;
    std::uint32_t solidFaces = 0;
    std::int32_t outputMode = 0;
    std::uint8_t gridSwitch = 0;
    std::uint8_t axisSwitch = 0;
    float gridWidth = 1.0f;
    float gridHeight = 1.0f;
    Core::Types::Color selectionColor;
    std::int32_t mainView = 1;
    std::int32_t passId = PassUnlit;
    std::uint8_t inReflection = 0;
    const void* reflectionPlane = nullptr; // its render instance
    std::uint32_t reflectionIndex = 0;
    std::uint8_t transparentBodies = 0;
    std::uint8_t fixtureInformation = 0;
    std::uint8_t mappingBox = 0;
    float mappingRectangle[4] = {};
    std::uint8_t mappingRectangleValid = 0;
    std::uint8_t cameraSwitch = 1;
    std::uint8_t cameraMode = 0;
    std::uint8_t hiddenObjects = 0;
    std::uint8_t projectInformation = 0;
    float overlayScale = 1.0f;
    std::uint8_t frameRateStatistics = 0;
    std::uint8_t warnings = 0;
    std::uint8_t laserFlicker = 1;
    std::uint8_t allFocusPlanes = 0;
    std::int32_t colorMode = 0;
    const Model::Base::Camera* camera = nullptr;
    const Model::Base::DocumentNode* nodeToLeaveOut = nullptr;
    std::uint8_t hideMarked = 0;
    Core::Types::Uuid layerSetIdentifier;
    Core::Types::Collections::ValBuffer<bool> layerTable;
    Core::Types::Collections::ValBuffer<bool> universeTable;
    // The project whose lists the tables follow (set with them).
    const Model::Base::Project* project = nullptr;
    std::uint8_t pickLocked = 0;
    const Model::Plots::PlotStyle* plotStyle = nullptr;
    std::uint8_t dragSelected = 0;
    std::uint8_t dragMarked = 0;
    std::uint8_t dragInPlotShadow = 0;
    Matrix4f dragTransform;
    std::uint32_t startTime;
    Vector3f eyePosition;
    Vector3f viewDirection;
    Vector3f upVector;
    float orthographicWidth = 0.0f;
    float orthographicHeight = 0.0f;
    UI::Support::ObjectSet* pickList = nullptr;
    // The nodes the pick passes drew, in identifier order (identifier n is entry n - 1); at most 65536. Null
    // outside picking: the pick passes then draw nothing.
    std::vector<const Model::Base::DocumentNode*>* pickNodes = nullptr;
    std::uint32_t multiSelectionWidth = 256;
};

// A projected coordinate as a whole pixel: truncated, saturating at the ends of the range, NaN as 0.
std::int32_t ToPixel(float value);

// 0 top, 1 front, 2 side, 3 perspective, 4 any other orthographic view.
std::int32_t GetViewDirectionKind(const Model::Base::SimulatorView& view);
// The model space: 0 screen, 1 plot, 2 live.
std::int32_t GetViewRenderMode(const Model::Base::SimulatorView& view);
// The node's colours and line width in the context, faded in the plot-shadow pass, highlighted when highlighted
// or selected; on paper a lighting fixture set to show its gel is filled with the gel's colour.
void GetDrawingStyle(DrawingStyle& out, const Model::Base::Object& node, const RenderingContext& context,
                     bool selected, bool highlighted);
// The fill of a lighting fixture on paper for the colour of its gel (linear ACEScg): opaque 8-bit sRGB.
Core::Types::Color GetFilterFillColor(const Core::Types::AcesCgColor& colour);
// Whether the context draws the node: hidden and marked nodes, layer and universe tables, locked layers in pick
// passes, the selection outline and plot-shadow passes.
bool IsNodeVisible(const Model::Base::Object& node, const RenderingContext& context, bool drawnSelected);

} // namespace UI::Gx
