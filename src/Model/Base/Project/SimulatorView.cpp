/*
 * Builds the project node of a simulator view in one of three ways: from an eye and a target, from
 * a block tree element, or from a stream record. Each way ends up in AdoptCamera, which ties one
 * camera to the view before the view is handed out. The query methods keep no cached result: they
 * work out projection and axis kind from the type values and the camera's current matrix on each
 * call. GetViewSetup condenses the same state into the renderer's parameters. Both readers hold
 * the new view in a unique_ptr, so a failed read frees it and returns null.
 */
#include "Model/Base/Project/SimulatorView.h"

#include "Core/IO/StreamReader.h"
#include "Core/Types/Expression.h"
#include "Model/Base/Project/Project.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// Evaluated once per constructed view, so a later change of units leaves the grid of existing
// views as it is.
float NewGridSize()
{
    return Core::Types::Expression::IsImperial() ? SimulatorView::ImperialGridSize : 1.0f;
}

bool Matches(const Vector3f& v, const Vector3f& axis)
{
    // The comparison is strict and in radians: 0.008726646 is half a degree, so a camera tilted by
    // 0.4 degrees still matches and one tilted by 0.6 does not.
    return v.AngleTo(axis) < SimulatorView::AxisTolerance;
}

// The viewing direction (the camera's z axis) and the picture's up (its y axis) match the given axes.
bool CameraMatches(const Camera* camera, const Vector3f& view, const Vector3f& up)
{
    // A view without a camera matches no axis, so the axis tests are false for it.
    if (!camera)
        return false;
    // The axes lie four elements apart in the matrix: y starts at index 4 and z at index 8, three
    // components each.
    const Matrix4f& m = camera->Transformation.Get();
    return Matches(Vector3f(m[8], m[9], m[10]), view) && Matches(Vector3f(m[4], m[5], m[6]), up);
}

// The layer set of that identifier in the view's project; none for the nil identifier or an unknown one.
FilterSet* FindLayerSet(Document* document, const Uuid& identifier)
{
    if (identifier == Uuid())
        return nullptr;
    // The cast gives null both for a null document and for one that is not a Project; either way
    // no set is found.
    const auto* project = dynamic_cast<Project*>(document);
    return project ? project->FilterSets.FindByIdentifier(identifier) : nullptr;
}

// The plot style of that identifier in the view's project; none for the nil identifier or an unknown one.
Model::Plots::PlotStyle* FindPlotStyle(Document* document, const Uuid& identifier)
{
    if (identifier == Uuid())
        return nullptr;
    const auto* project = dynamic_cast<Project*>(document);
    return project ? project->PlotStyles.FindByIdentifier(identifier) : nullptr;
}

} // namespace

// The grid sizes are set here and not beside their declarations because their default depends on
// the unit setting at run time. ViewCamera stays empty until AdoptCamera runs.
SimulatorView::SimulatorView(Document* document, std::int32_t viewNumber)
    : ProjectItem(document, TypeId), GridWidth(this, GridWidthId, NewGridSize()),
      GridHeight(this, GridHeightId, NewGridSize()), viewNumber(viewNumber)
{
}

SimulatorView::~SimulatorView() = default;

SimulatorView* SimulatorView::CreateSimulatorView(Document* document, std::int32_t viewNumber, const Vector3f& eye,
                                                  const Vector3f& target, const Translate& translate)
{
    auto* view = new SimulatorView(document, viewNumber);
    Camera* camera = Camera::Create(document);
    // The camera is placed before the view becomes its handler in AdoptCamera.
    camera->LookAt(eye, target);
    view->AdoptCamera(camera, translate);
    return view;
}

// The name comes from viewNumber, which must therefore be set already. The camera is marked and
// named before the view holds it, and the view registers as handler last, so HandleFilterSet can
// only be reached through a camera that the view already holds.
void SimulatorView::AdoptCamera(Camera* camera, const Translate& translate)
{
    camera->SetViewCamera(true);
    camera->SetViewName(GetDisplayName(translate));
    ViewCamera.Set(camera, false);
    camera->AddHandler(this);
}

// Gives a lookup key and not the text to show. The strings are literals, so the pointer stays
// valid without an owner.
const char16_t* SimulatorView::GetDisplayNamePhrase(std::int32_t viewNumber)
{
    switch (viewNumber)
    {
    case 1:
        return u"AlphaName";
    case 2:
        return u"BetaName";
    case 3:
        return u"GammaName";
    default:
        return u"DefaultName";
    }
}

String SimulatorView::GetDisplayName(const Translate& translate) const
{
    // Calling an empty std::function throws, so the lookup is tested first.
    return translate ? translate(PhraseSection, GetDisplayNamePhrase(viewNumber)) : String();
}

bool SimulatorView::IsPerspective() const
{
    const std::int32_t type = Type.Get();
    if (type == 0 || type == 1)
        return false;
    if (type == 2)
        return true;
    // For the remaining types a ViewValue2 other than 0 is enough on its own. With the defaults
    // (ViewValue2 1, Projection 0) a type 3 view is thus perspective; with ViewValue2 0 it needs
    // ViewValue3 1 and Projection 2 together.
    return (ViewValue3.Get() == 1 && Projection.Get() == 2) || ViewValue2.Get() != 0;
}

std::int32_t SimulatorView::GetProjection() const
{
    const std::int32_t type = Type.Get();
    if (type == 0)
        return 0;
    if (type == 1 || type == 2)
        return type;
    // The stored value is returned as it is, while GetViewSetup maps anything but 1 and 2 to 0.
    return Projection.Get();
}

bool SimulatorView::IsTopView() const
{
    // Types 0 and 1 are parallel by definition, so only the types from 2 on need the perspective
    // test.
    if (Type.Get() >= 2 && IsPerspective())
        return false;
    // Both axes have to match: a camera straight above but rolled by 90 degrees is not a top view.
    return CameraMatches(ViewCamera.Get(), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f));
}

bool SimulatorView::IsFrontView() const
{
    if (Type.Get() >= 2 && IsPerspective())
        return false;
    return CameraMatches(ViewCamera.Get(), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f));
}

bool SimulatorView::IsSideView() const
{
    if (Type.Get() >= 2 && IsPerspective())
        return false;
    // Only the -X direction counts as the side; a camera whose z axis is +X gives false.
    return CameraMatches(ViewCamera.Get(), Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f));
}

bool SimulatorView::IsAxisView() const
{
    return IsTopView() || IsFrontView() || IsSideView();
}

std::int32_t SimulatorView::GetPlotViewKind() const
{
    // The order of the tests does not matter: the three viewing axes are 90 degrees apart and the
    // tolerance is half a degree, so at most one can match.
    if (IsTopView())
        return PlotViewTop;
    if (IsFrontView())
        return PlotViewFront;
    if (IsSideView())
        return PlotViewSide;
    return PlotViewNone;
}

std::int32_t SimulatorView::GetPlotViewKindFor(bool flag) const
{
    const std::int32_t type = Type.Get();
    // A type 3 view still passes through the perspective test in GetPlotViewKind. With Projection
    // 1 and a front camera it gives 3 when ViewValue2 is 0, but 0 when ViewValue2 is 1.
    const bool usesPlotViews = type == 1 || (type == 3 && Projection.Get() == 1);
    return usesPlotViews && flag ? GetPlotViewKind() : PlotViewNone;
}

// Every field of the setup is assigned, so a reused one carries nothing over from an earlier view.
// The camera, layer set and plot style are plain pointers that the setup does not own.
void SimulatorView::GetViewSetup(ViewSetup& setup) const
{
    const std::int32_t type = Type.Get();
    switch (type)
    {
    case 0:
        setup.projection = 0;
        break;
    case 1:
    case 2:
        setup.projection = static_cast<std::uint8_t>(type);
        break;
    default:
        // The range is checked before narrowing to eight bits: a Projection of 258 gives 0, where
        // a bare cast would turn it into 2.
        setup.projection =
            Projection.Get() == 1 || Projection.Get() == 2 ? static_cast<std::uint8_t>(Projection.Get()) : 0;
        break;
    }
    setup.solidFaces = type == 2 || (type >= 3 && ViewValue3.Get() != 0);
    setup.grid = Grid.Get();
    setup.gridLines = Grid.Get();
    setup.gridWidth = GridWidth.Get();
    setup.gridHeight = GridHeight.Get();
    setup.fixtureInformation = FixtureInformation.Get();
    setup.cameras = Cameras.Get();
    setup.hiddenObjects = HiddenObjects.Get();
    setup.projectInformation = ProjectInformation.Get();
    Camera* camera = ViewCamera.Get();
    setup.laserFlickerEffect = camera && camera->LaserFlickerEffect.Get();
    setup.camera = camera;
    setup.layerSet = LayerSet.Get();
    setup.plotStyle = PlotStyle.Get();
}

void SimulatorView::HandleFilterSet(FilterSet* filterSet, bool record)
{
    // The record flag is passed through, so the caller decides whether the change can be undone.
    LayerSet.Set(filterSet, record);
}

SimulatorView* SimulatorView::ReadTree(StreamingContext& context, const BlockTree* element, Document* document,
                                       const Translate& translate)
{
    if (!element || !(element->GetName() == u"SimulatorView"))
        return nullptr;
    std::int32_t number = 0;
    element->GetDword(context, u"Name", number);
    auto view = std::make_unique<SimulatorView>(document, number);
    std::int32_t type = 0;
    std::int32_t mode = 0;
    element->GetDword(context, u"Type", type);
    element->GetDword(context, u"Mode", mode);
    Uuid layerSet;
    if (element->GetGuid(context, u"LayerSet", layerSet))
    {
        // An identifier that is not found is no error: the reference stays empty and reading goes
        // on.
        if (FilterSet* set = FindLayerSet(document, layerSet))
            view->LayerSet.Set(set, false);
    }
    Uuid plotStyle;
    if (element->GetGuid(context, u"PlotStyle", plotStyle))
    {
        if (Model::Plots::PlotStyle* style = FindPlotStyle(document, plotStyle))
            view->PlotStyle.Set(style, false);
    }
    // The values go straight into the properties' storage and not through Set. Cameras and
    // DisplaySwitch are not read from the tree and keep their default, true.
    element->GetBoolFromDword(context, u"HiddenObjects", *view->HiddenObjects.GetValuePointer());
    element->GetBoolFromDword(context, u"ProjectInformation", *view->ProjectInformation.GetValuePointer());
    element->GetBoolFromDword(context, u"FixtureInformation", *view->FixtureInformation.GetValuePointer());
    element->GetBoolFromDword(context, u"Grid", *view->Grid.GetValuePointer());
    element->GetDword(context, u"GridWidth", *view->GridWidth.GetValuePointer());
    element->GetDword(context, u"GridHeight", *view->GridHeight.GetValuePointer());
    Camera* camera = nullptr;
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        Camera* read = Camera::ReadTree(context, child, document);
        // Children that are not cameras give null and are skipped; a camera that failed to read is
        // caught by the context test.
        if (!read)
            continue;
        if (camera)
        {
            // A view has one camera; a second one means the element is not what it claims.
            delete read;
            context.SetFailed();
            break;
        }
        camera = read;
        view->AdoptCamera(camera, translate);
    }
    // This also catches a failure in the last child, after which the loop does not test the
    // context again.
    if (!camera || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    // Mode and Type together choose the view type. Mode 0 with Type 1 gives type 0, Mode 0 with
    // Type 4 gives type 3, and Mode 2 gives type 2 whatever Type says. Other pairs keep the
    // default 0. Type is still used below to align the camera, so both values are needed.
    if (mode == 0 && type >= 0 && type <= 2)
        *view->Type.GetValuePointer() = Types{0};
    else if (mode == 0 && (type == 3 || type == 4))
        *view->Type.GetValuePointer() = Types{3};
    else if (mode == 1 || mode == 2)
        *view->Type.GetValuePointer() = static_cast<Types>(mode);
    // The stored type places the camera: on the top, front or side of its focal target, looking at it.
    if (type == 0)
        camera->AlignToYAxis();
    else if (type == 1)
        camera->AlignToZAxis();
    else if (type == 2)
        camera->AlignToXAxis();
    return view.release();
}

SimulatorView* SimulatorView::ReadStream(StreamingContext& context, StreamReader& reader, Document* document,
                                         const Translate& translate)
{
    const std::uint32_t version = context.GetFileVersion();
    // The view number is the first field of the record; the reads that follow must keep their
    // order, since nothing in the stream names the fields.
    auto view = std::make_unique<SimulatorView>(document, reader.ReadInt32());
    if (version < VersionTypeValues)
    {
        // Older records hold two values here that are not used, but they must be read to reach the
        // identifiers. The view keeps its default type values.
        reader.ReadUInt32();
        reader.ReadUInt32();
    }
    else
    {
        *view->Type.GetValuePointer() = static_cast<Types>(reader.ReadInt32());
        *view->ViewValue2.GetValuePointer() = reader.ReadInt32();
        *view->ViewValue3.GetValuePointer() = reader.ReadInt32();
        *view->Projection.GetValuePointer() = reader.ReadInt32();
    }
    // The identifiers are only resolved once the fixed part of the record has been read without
    // failure.
    const Uuid layerSet = reader.ReadGuid();
    const Uuid plotStyle = reader.ReadGuid();
    *view->Cameras.GetValuePointer() = reader.ReadUInt8() != 0;
    *view->HiddenObjects.GetValuePointer() = reader.ReadUInt8() != 0;
    *view->ProjectInformation.GetValuePointer() = reader.ReadUInt8() != 0;
    *view->FixtureInformation.GetValuePointer() = reader.ReadUInt8() != 0;
    // The byte is present in every version and always consumed, but kept only above the limit; a
    // record of exactly that version keeps the default true.
    const bool displaySwitch = reader.ReadUInt8() != 0;
    if (version > VersionDisplaySwitchAfter)
        *view->DisplaySwitch.GetValuePointer() = displaySwitch;
    *view->Grid.GetValuePointer() = reader.ReadUInt8() != 0;
    *view->GridWidth.GetValuePointer() = reader.ReadFloat();
    *view->GridHeight.GetValuePointer() = reader.ReadFloat();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    if (FilterSet* set = FindLayerSet(document, layerSet))
        view->LayerSet.Set(set, false);
    if (Model::Plots::PlotStyle* style = FindPlotStyle(document, plotStyle))
        view->PlotStyle.Set(style, false);
    Selectable* selectable = Selectable::ReadStream(context, reader, document);
    auto* camera = dynamic_cast<Camera*>(selectable);
    if (!camera || reader.HasFailed() || context.HasFailed())
    {
        // The object may be a Selectable of another kind, for which camera is null, so it is
        // deleted through selectable. The view has not adopted it yet and would not free it.
        delete selectable;
        context.SetFailed();
        return nullptr;
    }
    view->AdoptCamera(camera, translate);
    return view.release();
}

} // namespace Model::Base
