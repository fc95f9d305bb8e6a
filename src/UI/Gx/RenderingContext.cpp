/*
 * Prepares the state for one rendering of one view and answers drawing's questions from it: where
 * a point lands on screen, whether a node is drawn and in which colours. SetFromView copies the
 * view's settings and must run before SetCamera, because the view direction kind it stores selects
 * the kind of projection. SetView records which layers and universes are shown, as tables that
 * follow the project's list order, and IsNodeVisible looks nodes up in them. The application's
 * colour options sit in one shared configuration behind a mutex, read by the constructor and by
 * GetDrawingStyle.
 */
#include "UI/Gx/RenderingContext.h"

#include "Core/Types/Colorimetry.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Settings/Universe.h"
#include "Platform/System/Time.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace UI::Gx
{

using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// Held while the whole struct is copied in or out, so a reader on another thread cannot see half
// old and half new settings.
std::mutex configurationLock;
RenderingConfiguration configuration;

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Rows as stored: element (r, c) of the row-vector form is flat index r * 4 + c.
Matrix4f FromRows(const float (&rows)[16])
{
    // The array is taken by reference, so sizeof covers 16 floats rather than a pointer. The copy
    // relies on Matrix4f keeping its elements contiguous in the same order.
    Matrix4f m;
    std::memcpy(m.m, rows, sizeof rows);
    return m;
}

} // namespace

RenderingConfiguration RenderingConfiguration::Get()
{
    std::lock_guard<std::mutex> lock(configurationLock);
    return configuration;
}

void RenderingConfiguration::Set(const RenderingConfiguration& value)
{
    std::lock_guard<std::mutex> lock(configurationLock);
    configuration = value;
}

// The initialisers use the parameters, which hide the members of the same names, so
// lineScaleFactor does not depend on lineFactor, a member declared after it. The matrices are not
// computed here; they need SetCamera.
RenderingContext::RenderingContext(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   float pixelScale, float lineFactor)
    : unscaledViewport{x, y, width, height}, pixelScale(pixelScale), lineScaleFactor(pixelScale * lineFactor),
      lineFactor(lineFactor), selectionColor(RenderingConfiguration::Get().selectionColor),
      startTime(Platform::System::GetMilliseconds())
{
    // Truncated in single precision; a product outside the integer range (or NaN) saturates instead of being
    // undefined, and a width or height never goes below 0.
    auto scaled = [pixelScale](std::int32_t value, bool isSigned) {
        // Truncation is towards zero: at a scale of 1.5 a width of 101 becomes 151, and an x of -3
        // becomes -4.
        const std::int32_t product = ToPixel(float(value) * pixelScale);
        return isSigned || product > 0 ? product : 0;
    };
    scaledViewport[0] = scaled(x, true);
    scaledViewport[1] = scaled(y, true);
    scaledViewport[2] = scaled(width, false);
    scaledViewport[3] = scaled(height, false);
}

// Stores the camera pointer but computes no matrices: the caller builds a CameraView and passes it
// to SetCamera afterwards.
void RenderingContext::SetFromView(const Model::Base::SimulatorView& simulatorView, const Model::Base::Project& owner)
{
    Model::Base::SimulatorView::ViewSetup setup;
    simulatorView.GetViewSetup(setup);
    viewDirectionKind = GetViewDirectionKind(simulatorView);
    modelSpace = setup.projection;
    solidFaces = setup.solidFaces ? 1 : 0;
    gridSwitch = setup.grid;
    axisSwitch = setup.gridLines;
    gridWidth = setup.gridWidth;
    gridHeight = setup.gridHeight;
    fixtureInformation = setup.fixtureInformation;
    cameraSwitch = setup.cameras;
    hiddenObjects = setup.hiddenObjects;
    projectInformation = setup.projectInformation;
    laserFlicker = setup.laserFlickerEffect;
    camera = setup.camera;
    // Without a layer set the tables and the project pointer keep their earlier contents. In a new
    // context the tables are empty, which IsNodeVisible takes as no filtering.
    if (setup.layerSet)
        SetView(*setup.layerSet, owner);
    plotStyle = setup.plotStyle;
}

// Keeps a plain pointer to the project, which must outlive the use of this context. The tables are
// a snapshot: after layers or universes are added, removed or reordered they have to be built
// again, since lookups go by list index.
void RenderingContext::SetView(const Model::Base::FilterSet& layerSet, const Model::Base::Project& owner)
{
    project = &owner;
    layerSetIdentifier = layerSet.GetIdentifier();
    layerTable.Clear();
    // A null list entry still adds a false, so that table index and list index stay equal for the
    // entries after it.
    for (std::size_t i = 0; i < owner.Layers.GetCount(); ++i)
        layerTable.Add(owner.Layers[i] && layerSet.ContainsItem(*owner.Layers[i]));
    universeTable.Clear();
    for (std::size_t i = 0; i < owner.Universes.GetCount(); ++i)
        universeTable.Add(owner.Universes[i] && layerSet.ContainsItem(*owner.Universes[i]));
}

bool RenderingContext::ProjectToScreen(const Matrix4f& m, const Vector3f& p, Vector3f& out) const
{
    // The transformed point is used undivided, so w is worked out separately from the fourth
    // column of the row-vector matrix, flat indices 3, 7, 11 and 15.
    const Vector3f q = Matrix4f::TransformPoint(m, p);
    const float w = p.x * m.m[3] + p.y * m.m[7] + p.z * m.m[11] + m.m[15];
    // Behind the eye, or a NaN in the matrix or the point: refused, out untouched. A w of exactly 0 is taken: a
    // point in the eye's plane lies at infinity in the direction of its undivided coordinates (a zero stays 0).
    if (!(w >= 0.0f) || !Finite(q))
        return false;
    auto divide = [w](float value) {
        if (w != 0.0f)
            return value / w;
        return value == 0.0f ? 0.0f : std::copysign(std::numeric_limits<float>::infinity(), value);
    };
    // Maps -1..1 to the viewport and turns y round. With an undivided x and y of 1, a w of 2 and a
    // viewport of 800 by 600, x is 0.75 * 800 = 600 and y is 600 - 0.75 * 600 = 150.
    const float width = float(unscaledViewport[2]);
    const float height = float(unscaledViewport[3]);
    const Vector3f result{(divide(q.x) * 0.5f + 0.5f) * width, height - (divide(q.y) * 0.5f + 0.5f) * height,
                          divide(q.z)};
    // An infinity times a zero-sized viewport.
    if (result.x != result.x || result.y != result.y || result.z != result.z)
        return false;
    out = result;
    return true;
}

std::int32_t ToPixel(float value)
{
    if (!(value == value))
        return 0;
    // As a float this limit is 2147483648, one above the largest integer, so the comparison must
    // include equality: converting that value would be undefined. The next float below it,
    // 2147483520, converts normally.
    if (value >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

// Measures the projected length of a short diagonal centred on the point. Where a world unit
// covers 100 pixels in a top view, the ends lie 7 by 7 pixels apart, about 9.9 in length, so a
// factor of 1 gives about 99. The difference in normalised depth enters the length too.
bool RenderingContext::GetPixelScaleAt(const Matrix4f& m, const Vector3f& p, float factor, float& out) const
{
    const Vector3f d{0.035f, 0.035f, 0.035f};
    Vector3f a;
    Vector3f b;
    if (!ProjectToScreen(m, p + d, a) || !ProjectToScreen(m, p - d, b))
        return false;
    const Vector3f e = a - b;
    const float value = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) * factor * 10.0f;
    // An end with a w of 0 projects to infinity, and the difference of two infinities may be NaN.
    // Both are refused here, so a value handed out is finite.
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Reads viewDirectionKind, unscaledViewport and horizontalStretch, so these must be set first, and
// it has to run again when one of them changes.
void RenderingContext::SetCamera(const CameraView& cameraView)
{
    const Vector3f E = cameraView.eye;
    const Vector3f C = cameraView.target;
    const Vector3f U = cameraView.up;
    const float D = cameraView.farDistance;
    // A field of view outside (0, 180) degrees has no projection: the matrices stay as they are.
    if (!(cameraView.verticalFieldOfView > 0.0f && cameraView.verticalFieldOfView < 180.0f))
        return;
    const double width = unscaledViewport[2];
    const double height = unscaledViewport[3];
    if (viewDirectionKind == ViewPerspective)
    {
        // A zero height would divide by zero, so the aspect falls back to 1.
        const double aspect = height == 0 ? 1.0 : width / height;
        depthRange = D - 0.1f;
        const float f = float(1.0 / std::tan(double(cameraView.verticalFieldOfView) * 3.141592653589793 / 180.0 * 0.5));
        const float n = 0.1f;
        // Row-vector projection for a view looking along -z: w becomes -z, and depth runs from 0
        // at distance n to 1 at distance D. At 90 degrees f is 1. A larger horizontalStretch
        // lowers the x scale and so fits a wider field.
        const float rows[16] = {float(f / (aspect * horizontalStretch)),
                                0,
                                0,
                                0,
                                0,
                                f,
                                0,
                                0,
                                0,
                                0,
                                D / (n - D),
                                -1,
                                0,
                                0,
                                n * D / (n - D),
                                0};
        projection = FromRows(rows);
        view = Matrix4f::LookAt(E, C, U);
        eyePosition = E;
        viewDirection = C - E;
        upVector = U;
    }
    else if (viewDirectionKind == ViewTop || viewDirectionKind == ViewFront || viewDirectionKind == ViewSide ||
             viewDirectionKind == ViewOtherOrthographic)
    {
        const float pi = 3.1415927f;
        // The height a perspective camera with this field of view would see at the target's
        // distance, so the zoom follows both. At 90 degrees and a distance of 10 it is 20, and an
        // 800 by 600 viewport then gets a width of about 26.7.
        const float orthoHeight =
            std::tan(cameraView.verticalFieldOfView * pi / 180.0f * 0.5f) * 2.0f * (C - E).Length();
        const float orthoWidth = height == 0 ? 1.0f : float(width) * orthoHeight / float(height);
        orthographicWidth = orthoWidth;
        orthographicHeight = orthoHeight;
        // The eye used for the matrix stands 1.5 * D in front of a reference plane, so a range of
        // 3 * D reaches equally far on both sides. With D at 2000, depth is 0 at 3000 before the
        // plane, 0.5 on it and 1 at 3000 behind it.
        const float R = 3.0f * D;
        depthRange = R;
        const float rows[16] = {
            2.0f / orthoWidth, 0, 0, 0, 0, 2.0f / orthoHeight, 0, 0, 0, 0, -1.0f / R, 0, 0, 0, 0, 1};
        projection = FromRows(rows);
        Vector3f e;
        Vector3f c;
        Vector3f u;
        switch (viewDirectionKind)
        {
        // The view matrix is built from the distant eye e, while eyePosition keeps the camera's
        // own height above the target. Up is -z, because the y axis is the line of sight.
        case ViewTop:
            e = {C.x, 1.5f * D, C.z};
            c = {C.x, 0.0f, C.z};
            u = {0.0f, 0.0f, -1.0f};
            eyePosition = {C.x, E.y, C.z};
            viewDirection = {0.0f, -1.0f, 0.0f};
            break;
        case ViewFront:
            e = {C.x, C.y, 1.5f * D};
            c = {C.x, C.y, 0.0f};
            u = {0.0f, 1.0f, 0.0f};
            eyePosition = {C.x, C.y, E.z};
            viewDirection = {0.0f, 0.0f, -1.0f};
            break;
        // Looks along +x from the negative side, unlike the top and front views, which look down
        // their axis from the positive side.
        case ViewSide:
            e = {-1.5f * D, C.y, C.z};
            c = {0.0f, C.y, C.z};
            u = {0.0f, 1.0f, 0.0f};
            eyePosition = {E.x, C.y, C.z};
            viewDirection = {1.0f, 0.0f, 0.0f};
            break;
        default: {
            Vector3f axis = E - C;
            const float length = axis.Length();
            if (length != 0.0f)
                axis = axis / length;
            // Finds P, where the line of sight meets the plane through the world origin at right
            // angles to it; that plane does here what y = 0 does for the top view. With E at (0,
            // 0, 10) and C at (0, 0, 6), d is -4, t is 2.5 and P is the origin. A d close to 0 is
            // kept out of the division.
            const Vector3f toTarget = C - E;
            const double d = double(toTarget.Dot(axis));
            const float t = d > -0.000001 ? 3.4028235e38f : float(-double(E.Dot(axis)) / d);
            // A camera whose eye is its target has no axis: it stays where it is.
            const Vector3f P = length == 0.0f ? E : E + toTarget * t;
            e = P + axis * (1.5f * D);
            c = P;
            u = U;
            eyePosition = E;
            viewDirection = toTarget.GetNormalized();
            break;
        }
        }
        upVector = u;
        view = Matrix4f::LookAt(e, c, u);
    }
    else
        return;

    // Inverting the projection alone gives points in view space, not world space. Entry 0 is the
    // centre, followed by lower left, lower right, upper left and upper right.
    Matrix4f inverse = projection;
    // With a projection that cannot be inverted, the new matrices stay in place and
    // viewSpacePoints keeps its previous values.
    if (!inverse.Invert())
        return;
    const float corners[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 5; ++i)
        viewSpacePoints[i] = inverse.TransformProjective({corners[i][0], corners[i][1], -1.0f});
}

CameraView::CameraView(const Model::Base::Camera& camera)
{
    matrix = camera.Transformation.Get();
    const float* m = matrix.m;
    // In the row-vector layout the last row is the position and the rows before it are the
    // camera's x, y and z axes. The axes are used at their stored length, so a scale in the
    // placement would also scale the target distance.
    eye = {m[12], m[13], m[14]};
    const float focal = camera.GetFocalDistance();
    target = eye + Vector3f{m[8], m[9], m[10]} * -focal;
    up = {m[4], m[5], m[6]};
    farDistance = 2000.0f;
    verticalFieldOfView = camera.VerticalFieldOfView.Get();
    const std::int32_t aspectMode = camera.AspectRatio.Get();
    aspectConstrained = aspectMode != 0;
    // Mode 1 is 4:3 and mode 2 is 16:9. Other values take the camera's own aspect, and mode 0 also
    // leaves the view unconstrained.
    aspectRatio = aspectMode == 1 ? 1.3333334f : aspectMode == 2 ? 1.7777778f : camera.GetViewAspect();
    clampToSRgb = camera.ClampToSRgb.Get();
    const float ambientLevel = camera.AmbientLighting.Get();
    // Squaring gives finer control at the dark end: a setting of 0.5 yields 0.25.
    ambient = ambientLevel * ambientLevel;
    const Color colour = camera.AmbientLightingColor.Get();
    const Vector3f linear = Core::Types::Colorimetry::SRGBToLinear(
        Vector3f{float(colour.red) / 255.0f, float(colour.green) / 255.0f, float(colour.blue) / 255.0f});
    // From linear sRGB to CIE XYZ, then with the second matrix to ACEScg. Both steps are linear,
    // so the gamma has to be removed beforehand.
    const float X = 0.4124f * linear.x + 0.3576f * linear.y + 0.1805f * linear.z;
    const float Y = 0.2126f * linear.x + 0.7152f * linear.y + 0.0722f * linear.z;
    const float Z = 0.0193f * linear.x + 0.1192f * linear.y + 0.9505f * linear.z;
    ambientColor[0] = 1.6410234f * X - 0.3248033f * Y - 0.2364247f * Z;
    ambientColor[1] = -0.66366285f * X + 1.6153316f * Y + 0.016756348f * Z;
    ambientColor[2] = 0.011721894f * X - 0.008284442f * Y + 0.98839486f * Z;
    fill = camera.FillLighting.Get();
    fillAmount = camera.FillLightingAdjustment.Get();
    automaticExposure = camera.AutomaticExposure.Get();
    exposure = camera.ExposureAdjustment.Get();
    whiteBalance = camera.WhiteBalance.Get();
    hueClamp = camera.HueClamp.Get();
    bloomAmount = camera.BloomAmount.Get();
}

// The first test that holds decides, so perspective is considered after the three named
// directions. SetCamera branches on the result.
std::int32_t GetViewDirectionKind(const Model::Base::SimulatorView& view)
{
    if (view.IsTopView())
        return ViewTop;
    if (view.IsFrontView())
        return ViewFront;
    if (view.IsSideView())
        return ViewSide;
    if (view.IsPerspective())
        return ViewPerspective;
    return ViewOtherOrthographic;
}

// Returns the same field that SetFromView stores as modelSpace, for callers that have no context.
std::int32_t GetViewRenderMode(const Model::Base::SimulatorView& view)
{
    Model::Base::SimulatorView::ViewSetup setup;
    view.GetViewSetup(setup);
    return setup.projection;
}

// Works in layers, each overriding the last: defaults, then the node's layer, then the fade or
// highlight, then the gel fill on paper.
void GetDrawingStyle(DrawingStyle& out, const Model::Base::Object& node, const RenderingContext& context, bool selected,
                     bool highlighted)
{
    out = DrawingStyle{};
    out.lineColor = out.fillColor = out.textColor = Color::Black;
    out.lineWidth = 0.75f;
    out.highlight = 0;
    out.highlightColor = Color::Black;
    const Model::Base::Layer* layer = node.Layer.Get();
    const bool plot = context.modelSpace == ModelSpacePlot;
    // Without a layer, paper gets black lines on a white fill, and other model spaces get white
    // lines and fill; the text stays black in both.
    if (layer)
    {
        if (plot)
        {
            out.lineColor = layer->PaperColor.Get();
            out.fillColor = layer->PaperSolidColor.Get();
            out.textColor = layer->PaperTextColor.Get();
            out.lineWidth = layer->PaperWeight.Get();
        }
        else
            out.lineColor = out.fillColor = out.textColor = layer->ScreenColor.Get();
    }
    else if (plot)
        out.fillColor = Color::White;
    else
        out.lineColor = out.fillColor = Color::White;

    // One copy for the whole call, so the values used below come from the same set of options.
    const RenderingConfiguration settings = RenderingConfiguration::Get();
    // The shadow pass comes first, so a node drawn in it is faded and its highlight flag stays 0
    // even when it is selected.
    if (context.passId == PassPlotShadow)
    {
        const float f = settings.plotTransformationShadowStrength;
        auto fade = [f](Color& c) {
            for (std::uint8_t* channel : {&c.blue, &c.green, &c.red})
            {
                // Fades towards white: a strength of 1 keeps the channel and 0 makes it white. At
                // 0.2 a channel of 0 becomes 204 and one of 255 stays 255. The clamp covers
                // strengths outside 0 to 1, where the conversion to a byte would be undefined.
                const float value = (1.0f - (1.0f - float(*channel) / 255.0f) * f) * 255.0f + 0.5f;
                *channel = std::uint8_t(value <= 0.0f || !(value == value) ? 0.0f : value >= 255.0f ? 255.0f : value);
            }
        };
        fade(out.lineColor);
        fade(out.fillColor);
        fade(out.textColor);
        fade(out.highlightColor);
    }
    else if (highlighted)
    {
        // Tested before selection, so a node that is both takes the highlight colour.
        out.highlight = 1;
        out.highlightColor = settings.highlightColor;
    }
    else if (selected)
    {
        out.highlight = 1;
        out.highlightColor = context.selectionColor;
    }
    // The default option colours carry an alpha of 0, so opacity is set here after the choices
    // above.
    out.lineColor.alpha = out.fillColor.alpha = out.textColor.alpha = out.highlightColor.alpha = 255;

    // On paper a lighting fixture that asks for it is filled with the colour of its gel.
    if (plot && node.GetKind() == Model::Base::Object::Kind::Fixture)
        if (const auto* fixture = dynamic_cast<const Model::Base::LightingFixture*>(&node);
            fixture && fixture->PlotSymbolColorByFilter.Get())
            if (const Model::Base::FrameList* frames = fixture->SlotFrames.Get())
                out.fillColor = GetFilterFillColor(frames->GetFilterColor(6504.0f));
}

Color GetFilterFillColor(const Core::Types::AcesCgColor& colour)
{
    // AP1 to CIE XYZ, then gamma-encoded sRGB (clamped to 0-1).
    const Vector3f srgb = Core::Types::Colorimetry::XYZToSRGB(Core::Types::Colorimetry::AcesCgToXYZ(colour));
    auto byte = [](float c) {
        // Adding a half rounds to the nearest step: 0.5 gives 128. The negated comparison that
        // follows also turns a NaN into 0.
        const float value = c * 255.0f + 0.5f;
        return std::uint8_t(!(value > 0.0f) ? 0.0f : value >= 255.0f ? 255.0f : value);
    };
    return Color(byte(srgb.x), byte(srgb.y), byte(srgb.z), 255);
}

// The tests before the pass check apply to normal drawing as well, and a node has to get through
// each of them.
bool IsNodeVisible(const Model::Base::Object& node, const RenderingContext& context, bool drawnSelected)
{
    if (node.Hidden.Get() && !context.hiddenObjects)
        return false;
    if (context.hideMarked && node.IsMarked())
        return false;
    const Model::Base::Layer* layer = node.Layer.Get();
    // An empty table means no layer filter, and a node without a layer is not filtered either.
    if (layer && !context.layerTable.IsEmpty())
    {
        // With a filled table, a missing project or a layer not found in its list hides the node.
        // So does a layer whose index lies beyond the table, such as one appended after SetView
        // ran.
        const std::ptrdiff_t index = context.project ? context.project->Layers.IndexOf(layer) : -1;
        if (index < 0 || std::size_t(index) >= context.layerTable.Count() || !context.layerTable.Data()[index])
            return false;
    }
    // A fixture with controllers shows while one of them is unpatched or patched to a universe the table shows.
    if (node.GetKind() == Model::Base::Object::Kind::Fixture)
    {
        // The static_cast rests on the kind test just above. A fixture without controllers skips
        // the universe filter.
        const auto& controllers = static_cast<const Model::Base::Fixture&>(node).Controllers;
        if (controllers.GetCount() > 0 &&
            !controllers.Any([&context](const Model::Base::FixtureController* controller) {
                const Model::Base::Universe* universe = controller ? controller->Patch.universe.Get() : nullptr;
                if (!universe || context.universeTable.IsEmpty())
                    return true;
                const std::ptrdiff_t index = context.project ? context.project->Universes.IndexOf(universe) : -1;
                return index >= 0 && std::size_t(index) < context.universeTable.Count() &&
                       context.universeTable.Data()[index];
            }))
            return false;
    }
    // Nodes on an unselectable layer are still drawn in other passes; they drop out of picking
    // unless pickLocked is set.
    if ((context.passId == PassPointPick || context.passId == PassRectanglePick) && !context.pickLocked && layer &&
        layer->Unselectable.Get())
        return false;
    if (context.passId == PassSelectionOutline && !drawnSelected)
        return false;
    if (context.passId != PassPlotShadow)
        return true;
    if (!drawnSelected)
        return false;
    // A plot shadow needs a transformation for the current direction, so perspective and other
    // orthographic views have none. The matrices are declared outside the switch because the
    // pointer is still used after it.
    const Matrix4f* transformation = nullptr;
    Matrix4f top, front, section;
    switch (context.viewDirectionKind)
    {
    case ViewTop:
        top = node.PlotTopTransformation.Get();
        transformation = &top;
        break;
    case ViewFront:
        front = node.PlotFrontTransformation.Get();
        transformation = &front;
        break;
    case ViewSide:
        section = node.PlotSectionTransformation.Get();
        transformation = &section;
        break;
    default:
        return false;
    }
    // An exact byte comparison without tolerance: a tiny offset, or a -0 where the identity has 0,
    // counts as a transformation.
    return std::memcmp(transformation->m, Matrix4f::Identity.m, sizeof(Matrix4f::Identity.m)) != 0;
}

} // namespace UI::Gx
