#pragma once

#include "Communication/Base/Manager.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Property.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Core/Windows/Controls/ComboBox.h"
#include "Core/Windows/Controls/PropertyTable.h"
#include "Core/Windows/Layout.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Document/DocumentTrigger.h"
#include "UI/Support/ProjectCoordinator.h"
#include "UI/Support/UIProperties.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Core::Windows::Controls
{
class ListEditButtons;
class PushButton;
class ScrollWindow;
} // namespace Core::Windows::Controls
namespace Model::Base
{
class Project;
class Universe;
} // namespace Model::Base
namespace UI::Support
{
class ModelViewRegistry;
}

namespace UI::Windows
{

// The project's DMX universes in a table, one row per universe: its name, number, patch style, the external
// universe it follows and its blind-levels mode, each edited in place (every commit one undo group). Beside the
// table lies the preview area of the selected universe. The "More.." menu of the button strip and the table's
// context menu reset the external universe or the live levels of the selected universes and open the
// connectivity options.
//
// The pane follows the project's universe list (the rows are made again, and the selection goes, whenever it
// changes, on whatever thread) and the communication manager's universes (announcements arrive on the manager's
// thread and only post; the first starts a 250 ms timer, and when it runs out the external-universe column is
// drawn again once for all of them). Its table's widths, sort and selection are kept in the project's UI
// settings under "{settings name}TableState".
//
// Everything but the manager's notices runs on the thread of the pane's window (the main thread).
class UniversesToolPane : public Core::Windows::Window,
                          public Core::Windows::Controls::PropertyTableHandler,
                          public UI::Support::ProjectCoordinatorHandler,
                          public Model::Base::DocumentTriggerHandler,
                          public Communication::Base::Manager::Handler
{
public:
    static constexpr const char16_t* FloatingSettingsName = u"FloatingUniversesToolPane";
    static constexpr std::uint16_t EditCommand = 101;
    // The one-shot timer that gathers the manager's announcements, and how long it waits.
    static constexpr std::uintptr_t RefreshTimer = 101;
    static constexpr unsigned RefreshDelay = 250;
    static constexpr int ColumnCount = 5;
    static constexpr int ExternalUniverseColumn = 3;
    static constexpr int DefaultWidths[ColumnCount] = {70, 80, 80, 120, 80};

    // The external universe a project universe follows: shown as the followed universe's name (in parentheses
    // while the project binds it by number), "(auto)" or "Searching..", and chosen in a combo box among "(auto)",
    // "(no)" and the manager's universes by short name in natural order.
    class ExternalUniverseUIProperty : public Core::Types::Property, public Core::Windows::Controls::ComboBoxHandler
    {
    public:
        // A choice of the combo box: the identifier of a communication universe with its path, or one of the two
        // marks.
        class ChoiceItem : public Core::Windows::Controls::ComboBoxItem
        {
        public:
            ChoiceItem(const Core::Types::String& caption, const Core::Types::Uuid& identifier,
                       const Core::Types::String& path)
                : ComboBoxItem(caption), identifier(identifier), path(path)
            {
            }
            Core::Types::Uuid identifier;
            Core::Types::String path;
        };

        // The identifiers of the automatic and the "(no)" choice: random, made once per process, so that no
        // communication universe carries either.
        static const Core::Types::Uuid& AutomaticMark();
        static const Core::Types::Uuid& NoneMark();

        ExternalUniverseUIProperty(const Core::Types::String& name, Model::Base::Universe& universe,
                                   Communication::Base::Manager* manager, Core::Types::PropertyHandler* handler);
        ~ExternalUniverseUIProperty() override;

        // The followed universe's display name ("Searching.." while a remembered source is missing; nothing
        // without either): as it is while auto-connection is blocked, else in parentheses; with no name, "(auto)"
        // unless auto-connection is blocked.
        Core::Types::String GetDisplayedText() const;

        int MeasureValue(const Core::Windows::PaintContext& context, int rowHeight) override;
        void DrawValue(const Core::Windows::PaintContext& context, const Core::Types::Composite::Rectangle& cell,
                       int rowHeight, bool selected, bool highlighted, bool disabled) override;
        // Opens the chooser over the cell with its list dropped, the current binding selected (none when the
        // remembered source is not among the manager's universes).
        bool BeginInlineEdit(InlineEditingHost& host, const Core::Types::Composite::Rectangle& cell) override;
        void EndInlineEdit() override;
        // Natural order of the displayed texts.
        int CompareValue(const Core::Types::Property& other) const override;

        // A choice made: inside one change, "(auto)" unbinds and lets the project bind by number, "(no)" unbinds
        // and blocks that, a communication universe is followed (when the manager still has it) and blocks it.
        // Only BlockAutoConnection is recorded for undo.
        void Choose(const ChoiceItem& choice);

        void OnSelectionChosen(Core::Windows::Controls::ComboBox* box) override;
        void OnComboBoxClosed(Core::Windows::Controls::ComboBox* box) override;

        Core::Windows::Controls::ComboBox* GetComboBox() const { return comboBox; }
        Model::Base::Universe& GetUniverse() const { return universe; }

    private:
        Model::Base::Universe& universe;
        Communication::Base::Manager* const manager;
        // Undo, redo and other windows reach the cell through BlockAutoConnection.
        UI::Support::NodePropertyBinding binding;
        Core::Windows::Controls::ComboBox* comboBox = nullptr;
        InlineEditingHost* editingHost = nullptr;
    };

    // A row of the table: the universe and its five cells in column order, whose handler it is.
    class UniverseRow : public Core::Windows::Controls::PropertyTableRow
    {
    public:
        UniverseRow(UniversesToolPane& pane, Model::Base::Universe& universe);

        void GetIdentifier(Core::Types::Uuid& identifier) const override;
        Core::Types::Property* GetProperty(int column) override;

        Model::Base::Universe& GetUniverse() const { return universe; }
        ExternalUniverseUIProperty& GetExternalUniverseCell() const { return *external; }
        // The cell of the external universe changed: it is drawn again (or the table sorted again by it).
        void ExternalUniverseChanged();

    private:
        UniversesToolPane& pane;
        Model::Base::Universe& universe;
        ExternalUniverseUIProperty* external = nullptr;
        Core::Types::Collections::PtrArrayList<Core::Types::Property> cells; // owned, in column order
    };

    // Makes the pane as a child of the parent (a tool pane window) for the project, joins the coordinator's
    // handlers and returns it; null (nothing registered) when its window cannot be made. The owner is the window
    // the connectivity options open over (the main window).
    static UniversesToolPane* Create(Core::Windows::WindowHandle parent, Model::Base::Project* project,
                                     UI::Support::ProjectCoordinator* coordinator, Core::Windows::WindowHandle owner,
                                     UI::Support::ModelViewRegistry* registry, const Core::Types::String& settingsName);

    // The title, table and button strip on the left, the preview on the right; the table state is loaded and the
    // rows are filled with its selection.
    bool OnCreate(Core::Windows::WindowHandle& window) override;
    // The focus given to the pane goes on to the table.
    void OnFocusChange(Core::Windows::WindowHandle& window) override;
    // The refresh timer: the external-universe column is drawn again.
    void OnTimer(Core::Windows::WindowHandle& window, std::uintptr_t id) override;
    bool OnUserAction(Core::Windows::UserAction& action) override;
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    // Saves the table state and leaves the coordinator.
    void OnDestroy(Core::Windows::WindowHandle& window) override;

    // The action states and the preview follow the selected count.
    void OnSelectionChanged(Core::Windows::Controls::PropertyTable* table) override;
    void OnSelectionEdited(Core::Windows::Controls::PropertyTable* table, Core::Windows::Controls::PropertyTableRow* row,
                           int column) override;
    // With rows selected, the "More.." menu at the cursor.
    void OnTableContextMenu(Core::Windows::Controls::PropertyTable* table, Core::Windows::WindowHandle listView,
                            Core::Types::Composite::Vector2i point) override;

    void SaveTableViewState() override;
    // The project's universe list changed: the rows are made again from a posted call.
    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;
    // On the manager's thread: posts the start of the refresh timer.
    void HandleUniversesChanged() override;

    // Remakes every row from the project's universe list, selecting the rows of the identifiers (none: no row).
    void FillRows(const Core::Types::Collections::ValBuffer<Core::Types::Uuid>* selection);
    // The rows of the universes selected, in table order.
    std::vector<UniverseRow*> GetSelectedRows() const;

    Model::Base::Project* GetProject() const { return project; }
    Core::Windows::Controls::PropertyTable* GetTable() const { return table; }
    Core::Windows::Controls::ListEditButtons* GetButtons() const { return buttons; }
    Core::Windows::Controls::ScrollWindow* GetPreview() const { return preview; }
    Core::Windows::Controls::PushButton* GetEditButton() const { return editButton; }
    const Core::Windows::BoxLayout& GetLayout() const { return layout; }
    bool IsRefreshPending() const { return refreshPending; }
    // The universe the preview shows; null unless exactly one row is selected.
    Model::Base::Universe* GetPreviewUniverse() const { return previewUniverse; }
    // "{settings name}TableState".
    Core::Types::String GetTableStateName() const;

    Core::Windows::UserAction Add;
    Core::Windows::UserAction Delete;
    Core::Windows::UserAction ResetExternalUniverse;
    Core::Windows::UserAction ResetLevels;
    Core::Windows::UserAction ConnectivityOptions;
    Core::Windows::UserAction ConfigureMANet;

    ~UniversesToolPane() override;

private:
    UniversesToolPane(Model::Base::Project* project, UI::Support::ProjectCoordinator* coordinator,
                      Core::Windows::WindowHandle owner, UI::Support::ModelViewRegistry* registry,
                      const Core::Types::String& settingsName);
    void UpdateActionStates();
    void ResetExternalUniverses();
    void ClearLiveLevels();
    static void SetEnabled(Core::Windows::UserAction& action, bool enabled);

    Model::Base::Project* const project;
    UI::Support::ProjectCoordinator* const coordinator;
    const Core::Windows::WindowHandle owner;
    UI::Support::ModelViewRegistry* const registry;
    const Core::Types::String settingsName;
    // The trigger reads its id from here for as long as it lives.
    const std::uint32_t listIds[1];
    Core::Types::Ref<Model::Base::DocumentNodePropertiesTrigger> listTrigger;
    Core::Windows::BoxLayout layout{0, 0};
    Core::Windows::Controls::PropertyTable* table = nullptr;
    Core::Windows::Controls::ListEditButtons* buttons = nullptr;
    Core::Windows::Controls::ScrollWindow* preview = nullptr;
    Core::Windows::Controls::PushButton* editButton = nullptr;
    Model::Base::Universe* previewUniverse = nullptr;
    bool refreshPending = false;
    bool managerRegistered = false;
    bool coordinatorJoined = false;
};

} // namespace UI::Windows
