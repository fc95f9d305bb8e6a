#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/UserAction.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Core::Windows::Direct3D11
{
class Adapter;
}
namespace Model::Base
{
class Project;
}

namespace UI::Support
{

// The one record of the application's user actions, in their fixed order. The main window owns it and hands it to
// the simulator view, whose menus and handlers use the same action objects; the menu bar shows them. Every action
// starts disabled and unchecked. The main window carries out "Exit" and "Fullscreen" (and the window actions of its
// panes); the simulator view sets the states of its own actions and carries them out on its thread; the others
// exist and carry states, and no window handles them (the debug actions among them stay inert).
class UserActions
{
public:
    // The phrase of a key in a section of the user's language.
    using Translate = std::function<Core::Types::String(const char16_t* section, const char16_t* phrase)>;

    static constexpr std::uint32_t Count = 107;
    // How many camera positions there are to go to and to store.
    static constexpr std::uint32_t PositionCount = 5;

    // Builds every action with its label, looked up once here (the camera positions fill "Position {0}" with their
    // number 1 to 5; eight debug actions carry fixed English texts), and its shortcut code.
    explicit UserActions(const Translate& translate);
    UserActions(const UserActions&) = delete;
    UserActions& operator=(const UserActions&) = delete;

    // Recomputes the enabled states of the actions that do not belong to the simulator view, for the open project
    // (null: none) and the application's graphics adapter (null: none, which counts as not sound). Only states that
    // change are stored and told to the hosts.
    void UpdateActionStates(Model::Base::Project* project, const Core::Windows::Direct3D11::Adapter* adapter);

    // Every action in record order.
    const std::vector<Core::Windows::UserAction*>& GetAll() const { return all; }

private:
    // An action of the record, listed in the record's order as it is made.
    class Action : public Core::Windows::UserAction
    {
    public:
        // The label is the phrase of the key in the section; with a number, its lowest placeholder is filled with it.
        Action(UserActions& record, const char16_t* section, const char16_t* phrase, std::uint16_t code,
               std::uint32_t number = 0);
        // A fixed label that is not translated.
        Action(UserActions& record, const char16_t* label, std::uint16_t code);
    };

    Translate translate;
    std::vector<Core::Windows::UserAction*> all;

public:
    Action NewProject{*this, u"Actions", u"NewProject", 110};
    Action OpenProject{*this, u"Actions", u"OpenProject", 111};
    Action SaveProject{*this, u"Actions", u"SaveProject", 115};
    Action SaveProjectAs{*this, u"Actions", u"SaveProjectAs", 83};
    Action ImportModel{*this, u"Actions", u"ImportModel", 0};
    Action ImportFixtureData{*this, u"Actions", u"ImportFixtureData", 0};
    Action ImportProjectContent{*this, u"Actions", u"ImportProjectContent", 0};
    Action ExportModel{*this, u"Actions", u"ExportModel", 0};
    Action ExportFixtureData{*this, u"Actions", u"ExportFixtureData", 0};
    Action ExportFocusSheets{*this, u"Actions", u"ExportFocusSheets", 0};
    Action ExportPresentation{*this, u"Actions", u"ExportPresentation", 0};
    Action ExportForQuorvex2019{*this, u"Actions", u"ExportForQuorvex2019", 0};
    Action ExportForQuorvex2018{*this, u"Actions", u"ExportForQuorvex2018", 0};
    Action ExportForQuorvexVeldra{*this, u"Actions", u"ExportForQuorvexVeldra", 0};
    Action ExportForQuorvexMorrin{*this, u"Actions", u"ExportForQuorvexMorrin", 0};
    Action ExportForQuorvexSefta{*this, u"Actions", u"ExportForQuorvexSefta", 0};
    Action Exit{*this, u"Actions", u"Exit", 0};
    Action Undo{*this, u"Actions", u"Undo", 122};
    Action Redo{*this, u"Actions", u"Redo", 121};
    Action CloneAction{*this, u"SimulatorView", u"CloneAction", 99};
    Action ReplaceAction{*this, u"SimulatorView", u"ReplaceAction", 82};
    Action DeleteAction{*this, u"SimulatorView", u"DeleteAction", 127};
    Action GroupAction{*this, u"SimulatorView", u"GroupAction", 103};
    Action BreakGroupAction{*this, u"SimulatorView", u"BreakGroupAction", 98};
    Action TransformAction{*this, u"SimulatorView", u"TransformAction", 116};
    Action Align{*this, u"SimulatorView", u"Align", 97};
    Action SpreadEven{*this, u"SimulatorView", u"SpreadEven", 118};
    Action ClearPlotAdjustmentsAction{*this, u"SimulatorView", u"ClearPlotAdjustmentsAction", 0};
    Action MapMaterialAction{*this, u"SimulatorView", u"MapMaterialAction", 0};
    Action MapMappingToExtentsAction{*this, u"SimulatorView", u"MapMappingToExtentsAction", 0};
    Action ResetMappingAction{*this, u"SimulatorView", u"ResetMappingAction", 0};
    Action ClearMappingRegionAction{*this, u"SimulatorView", u"ClearMappingRegionAction", 0};
    Action EditMappingRegionsAction{*this, u"SimulatorView", u"EditMappingRegionsAction", 0};
    Action HideDistractingEdgesAction{*this, u"SimulatorView", u"HideDistractingEdgesAction", 0};
    Action ConcertLinesToPipesAction{*this, u"SimulatorView", u"ConcertLinesToPipesAction", 0};
    Action UnitAction{*this, u"SimulatorView", u"UnitAction", 0};
    Action CircuitAction{*this, u"SimulatorView", u"CircuitAction", 0};
    Action PatchAction{*this, u"SimulatorView", u"PatchAction", 0};
    Action ChannelAction{*this, u"SimulatorView", u"ChannelAction", 0};
    Action FocusAction{*this, u"SimulatorView", u"FocusAction", 117};
    Action RemoveFiltersAction{*this, u"SimulatorView", u"RemoveFiltersAction", 0};
    Action RemoveGobosAction{*this, u"SimulatorView", u"RemoveGobosAction", 0};
    Action UnpatchAction{*this, u"SimulatorView", u"UnpatchAction", 0};
    Action SelectAllByLayerAction{*this, u"SimulatorView", u"SelectAllByLayerAction", 76};
    Action SelectAllByTrussAdjacencyAction{*this, u"SimulatorView", u"SelectAllByTrussAdjacencyAction", 74};
    Action SelectAllByClosestTrussAction{*this, u"SimulatorView", u"SelectAllByClosestTrussAction", 85};
    Action SelectAllByFixtureType{*this, u"SimulatorView", u"SelectAllByFixtureType", 84};
    Action SelectAllByDrawingBlockNameAction{*this, u"SimulatorView", u"SelectAllByDrawingBlockNameAction", 68};
    Action SelectAllMotionControlled{*this, u"SimulatorView", u"SelectAllMotionControlled", 77};
    Action SelectOnlyAnnotations{*this, u"SimulatorView", u"SelectOnlyAnnotations", 65};
    Action DeselectAction{*this, u"SimulatorView", u"DeselectAction", 100};
    Action PropertiesAction{*this, u"SimulatorView", u"PropertiesAction", 13};
    Action TypeWireframe{*this, u"SimulatorView", u"TypeWireframe", 119};
    Action TypePlot{*this, u"SimulatorView", u"TypePlot", 101};
    Action TypeLive{*this, u"SimulatorView", u"TypeLive", 114};
    Action TypeCustom{*this, u"SimulatorView", u"TypeCustom", 120};
    Action SwingToTop{*this, u"SimulatorView", u"SwingToTop", 49};
    Action SwingToFront{*this, u"SimulatorView", u"SwingToFront", 50};
    Action SwingToSection{*this, u"SimulatorView", u"SwingToSection", 51};
    Action SwingToSelection{*this, u"SimulatorView", u"SwingToSelection", 52};
    Action FocusSelection{*this, u"SimulatorView", u"FocusSelection", 102};
    Action FocusAll{*this, u"SimulatorView", u"FocusAll", 70};
    // Go to camera position 1 to 5 (Ctrl+5 to Ctrl+9).
    Action CameraPositions[PositionCount]{{*this, u"SimulatorView", u"PositionNr", 53, 1},
                                          {*this, u"SimulatorView", u"PositionNr", 54, 2},
                                          {*this, u"SimulatorView", u"PositionNr", 55, 3},
                                          {*this, u"SimulatorView", u"PositionNr", 56, 4},
                                          {*this, u"SimulatorView", u"PositionNr", 57, 5}};
    // Store the camera as position 1 to 5 (no shortcut).
    Action StoreCameraPositions[PositionCount]{{*this, u"SimulatorView", u"PositionNr", 0, 1},
                                               {*this, u"SimulatorView", u"PositionNr", 0, 2},
                                               {*this, u"SimulatorView", u"PositionNr", 0, 3},
                                               {*this, u"SimulatorView", u"PositionNr", 0, 4},
                                               {*this, u"SimulatorView", u"PositionNr", 0, 5}};
    Action Grid{*this, u"Common", u"Grid", 71};
    Action Widgets{*this, u"SimulatorView", u"Widgets", 87};
    Action HiddenObjects{*this, u"SimulatorView", u"HiddenObjects", 72};
    Action ProjectInformation{*this, u"SimulatorView", u"ProjectInformation", 80};
    Action FixtureInformation{*this, u"SimulatorView", u"FixtureInformation", 73};
    Action SelectionNavigator{*this, u"SimulatorView", u"SelectionNavigator", 78};
    Action Fullscreen{*this, u"SimulatorView", u"Fullscreen", 0};
    Action SaveImage{*this, u"SimulatorView", u"SaveImage", 105};
    Action EditTranslation{*this, u"Actions", u"EditTranslation", 0};
    Action ResizeToFullHD{*this, u"Resize to full HD", 0};
    Action ToggleDebugRenderingMode{*this, u"Toggle Debug Rendering Mode", 128};
    Action ToggleDebugRenderingSubMode{*this, u"Toggle Debug Rendering Sub Mode", 129};
    Action SaveDebugFrames{*this, u"Save frames", 135};
    Action SaveStaticAsBodyResource{*this, u"Save static as body resource..", 0};
    Action WriteModelToLog{*this, u"Write model to log", 0};
    Action CauseCrash{*this, u"Cause crash", 0};
    Action CauseGpuCrash{*this, u"Cause GPU crash", 0};
    Action UpdateLibrary{*this, u"Actions", u"UpdateLibrary", 0};
    Action Options{*this, u"Actions", u"Options", 0};
    Action Quad{*this, u"Actions", u"Quad", 0};
    Action Wide{*this, u"Actions", u"Wide", 0};
    Action Snapshots{*this, u"Actions", u"Snapshots", 0};
    Action RenderingSettings{*this, u"Actions", u"RenderingSettings", 0};
    Action Selection{*this, u"Actions", u"Selection", 0};
    Action Layers{*this, u"Actions", u"Layers", 0};
    Action Filters{*this, u"Actions", u"Filters", 0};
    Action FixtureGroups{*this, u"Actions", u"FixtureGroups", 0};
    Action Materials{*this, u"Actions", u"Materials", 0};
    Action Fixtures{*this, u"Actions", u"Fixtures", 0};
    Action Universes{*this, u"Actions", u"Universes", 0};
    Action Welcome{*this, u"Actions", u"Welcome", 0};
    Action WebSite{*this, u"Actions", u"WebSite", 0};
    Action Manual{*this, u"Actions", u"Manual", 0};
    Action CheckForUpdates{*this, u"Actions", u"CheckForUpdates", 0};
    Action About{*this, u"Actions", u"About", 0};
};

} // namespace UI::Support
