#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Plots/PlotStyle.h"

#include <cstdint>
#include <functional>

namespace Core::IO
{
class StreamReader;
} // namespace Core::IO

namespace Model::Base
{

// The document node behind a simulator view window: it owns the view's camera, chooses how the view projects
// and what it shows (cameras, hidden objects, information overlays, the grid), which layer set it shows and which
// plot style labels it. It is its camera's handler, so a DMX-controlled camera can switch the view's layer set.
class SimulatorView : public ProjectItem, public CameraHandler
{
public:
    static constexpr std::int32_t TypeId = 0x70000;
    static constexpr std::uint32_t TypeIdProperty = TypeId + 1;
    static constexpr std::uint32_t ViewValue2Id = TypeId + 2;
    static constexpr std::uint32_t ViewValue3Id = TypeId + 3;
    static constexpr std::uint32_t ProjectionId = TypeId + 4;
    static constexpr std::uint32_t CameraId = TypeId + 5;
    static constexpr std::uint32_t LayerSetId = TypeId + 6;
    static constexpr std::uint32_t PlotStyleId = TypeId + 7;
    static constexpr std::uint32_t CamerasId = TypeId + 8;
    static constexpr std::uint32_t HiddenObjectsId = TypeId + 9;
    static constexpr std::uint32_t ProjectInformationId = TypeId + 0xA;
    static constexpr std::uint32_t FixtureInformationId = TypeId + 0xB;
    static constexpr std::uint32_t DisplaySwitchId = TypeId + 0xD;
    static constexpr std::uint32_t GridId = TypeId + 0xE;
    static constexpr std::uint32_t GridWidthId = TypeId + 0xF;
    static constexpr std::uint32_t GridHeightId = TypeId + 0x10;

    // Stream versions: the four type values are stored from the first on, the display switch after the second.
    static constexpr std::uint32_t VersionTypeValues = 220000004;
    static constexpr std::uint32_t VersionDisplaySwitchAfter = 2020000007;

    // Grid cells of a new view: a foot with imperial units, else a metre.
    static constexpr float ImperialGridSize = 0.3048f;

    // Axis tests: a direction matches an axis when the angle between them is below half a degree.
    static constexpr float AxisTolerance = 0.008726646f;

    // The plot transformation kinds of GetPlotViewKind.
    static constexpr std::int32_t PlotViewNone = 0;
    static constexpr std::int32_t PlotViewTop = 2;
    static constexpr std::int32_t PlotViewFront = 3;
    static constexpr std::int32_t PlotViewSide = 4;

    // The view type, 0 to 3: 0 and 1 project in parallel (1 with plot-view adjustments), 2 in perspective, 3 by
    // its Projection and view values.
    enum Types : std::int32_t
    {
    };

    // Where the view names are looked up: phrases of one section, by view number.
    static constexpr const char16_t* PhraseSection = u"SimulatorView";
    // The translation lookup of the application (section, phrase); null when there is no such phrase.
    using Translate = std::function<Core::Types::String(const char16_t* section, const char16_t* phrase)>;

    // The view's part of the renderer's per-render parameters.
    struct ViewSetup
    {
        std::uint8_t projection = 0;
        // Faces are filled: type 2, or type 3 with a face style other than 0.
    bool solidFaces = false;
        bool grid = false;
        bool gridLines = false;
        float gridWidth = 1.0f;
        float gridHeight = 1.0f;
        bool fixtureInformation = false;
        bool cameras = false;
        bool hiddenObjects = false;
        bool projectInformation = false;
        bool laserFlickerEffect = false;
        Camera* camera = nullptr;
        FilterSet* layerSet = nullptr;
        // The style the view labels with; none: the initial values of a style.
        Model::Plots::PlotStyle* plotStyle = nullptr;
    };

    // A view without a camera; CreateSimulatorView and the readers give it one.
    SimulatorView(Document* document, std::int32_t viewNumber);
    ~SimulatorView() override;

    // A new view with a new camera standing at the eye and looking at the target, named for the view.
    static SimulatorView* CreateSimulatorView(Document* document, std::int32_t viewNumber,
                                              const Core::Types::Composite::Vector3f& eye,
                                              const Core::Types::Composite::Vector3f& target,
                                              const Translate& translate = nullptr);

    std::int32_t GetViewNumber() const { return viewNumber; }
    // "AlphaName", "BetaName" and "GammaName" for views 1, 2 and 3, "DefaultName" for any other.
    static const char16_t* GetDisplayNamePhrase(std::int32_t viewNumber);
    // The translated name; null without a translation.
    Core::Types::String GetDisplayName(const Translate& translate) const;

    bool IsPerspective() const;
    std::int32_t GetProjection() const;
    bool IsTopView() const;
    bool IsFrontView() const;
    bool IsSideView() const;
    bool IsAxisView() const;
    // 2 top, 3 front, 4 side, else 0.
    std::int32_t GetPlotViewKind() const;
    // The plot view kind for views that use plot adjustments (type 1, or type 3 with projection 1) when the
    // flag is set; 0 otherwise.
    std::int32_t GetPlotViewKindFor(bool flag) const;
    void GetViewSetup(ViewSetup& setup) const;

    // Points the layer set at the given set (a DMX-controlled camera's choice).
    void HandleFilterSet(FilterSet* filterSet, bool record) override;

    // A "SimulatorView" element (null, context untouched, for another name). A view without a camera, or with
    // two, fails the context. The layer set and the plot style are resolved in the project's layer sets and plot
    // styles read so far; an identifier that names none leaves the reference empty.
    static SimulatorView* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                   Document* document, const Translate& translate = nullptr);
    // The stream record of the context's file version; null with the context failed when it cannot be read or
    // holds no camera.
    static SimulatorView* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                     Document* document, const Translate& translate = nullptr);

    DocumentProperty<Types> Type{this, TypeIdProperty, Types{}};
    DocumentProperty<std::int32_t> ViewValue2{this, ViewValue2Id, 1};
    DocumentProperty<std::int32_t> ViewValue3{this, ViewValue3Id, 1};
    // The projection of a type 3 view.
    DocumentProperty<std::int32_t> Projection{this, ProjectionId, 0};
    // The view's own camera.
    DocumentNodeProperty<Camera> ViewCamera{this, CameraId};
    DocumentNodeReferenceProperty<FilterSet> LayerSet{this, LayerSetId};
    DocumentNodeReferenceProperty<Model::Plots::PlotStyle> PlotStyle{this, PlotStyleId};
    DocumentProperty<bool> Cameras{this, CamerasId, true};
    DocumentProperty<bool> HiddenObjects{this, HiddenObjectsId, false};
    DocumentProperty<bool> ProjectInformation{this, ProjectInformationId, true};
    DocumentProperty<bool> FixtureInformation{this, FixtureInformationId, false};
    // Stored in streams of later versions; the window decides what it switches.
    DocumentProperty<bool> DisplaySwitch{this, DisplaySwitchId, true};
    DocumentProperty<bool> Grid{this, GridId, true};
    DocumentProperty<float> GridWidth;
    DocumentProperty<float> GridHeight;

private:
    // Makes the camera the view's own: marked, named, listened to and held without undo.
    void AdoptCamera(Camera* camera, const Translate& translate);

    std::int32_t viewNumber;
};

} // namespace Model::Base
