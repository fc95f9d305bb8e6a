/*
 * Shows a project's universes in a table whose cells read and write the model directly, and lets
 * the user pick the communication universe that each one follows. Create makes the window,
 * OnCreate lays out the controls, and FillRows then builds the rows, which hold plain references
 * to the universes. News comes from two sides, the project's list trigger and the communication
 * manager, and both handlers only post a call, so that rows and flags are touched on the window's
 * thread alone. A list change remakes all rows, while a manager notice redraws one column after a
 * delay. Changes of selection end in OnSelectionChanged, which sets the action states and the
 * preview universe.
 */
#include "UI/Windows/UniversesToolPane.h"

#include "Communication/Base/Universe.h"
#include "Core/Windows/Controls/ListEditButtons.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/ScrollWindow.h"
#include "Core/Windows/Controls/Static.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/TableViewState.h"
#include "UI/Windows/OptionsWindow.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <vector>

namespace UI::Windows
{

using Core::Types::String;
using Core::Types::Uuid;
using Core::Windows::WindowHandle;
using Model::Base::Universe;
using UI::Support::TranslatePhrase;
namespace Native = Platform::Windowing;
namespace Controls = Core::Windows::Controls;

namespace
{
constexpr const char16_t* PaneSection = u"UniversesToolPane";
constexpr const char16_t* UniverseSection = u"DMXUniverse";

struct ColumnText
{
    const char16_t* section;
    const char16_t* phrase;
};
// The position here is the column number. The cells that UniverseRow adds and the entries of
// DefaultWidths follow the same order, so a new column needs an entry at the same position in all
// three, and ColumnCount raised.
constexpr std::array<ColumnText, UniversesToolPane::ColumnCount> Columns = {{{u"Common", u"Name"},
                                                                              {UniverseSection, u"PatchBase"},
                                                                              {UniverseSection, u"PatchStyle"},
                                                                              {UniverseSection, u"ExternalUniverse"},
                                                                              {UniverseSection, u"BlindLevelsMode"}}};

// The index is not checked: the column must lie between 0 and ColumnCount - 1, that is 0 to 4.
String ColumnCaption(int column)
{
    return TranslatePhrase(Columns[static_cast<std::size_t>(column)].section,
                           Columns[static_cast<std::size_t>(column)].phrase);
}

Uuid MakeMark()
{
    return Uuid::Create();
}
} // namespace

// ---- ExternalUniverseUIProperty ----

const Uuid& UniversesToolPane::ExternalUniverseUIProperty::AutomaticMark()
{
    // A static local is initialised once, even when several threads arrive together, so every call
    // returns the same identifier and Choose can recognise the choice by comparing with it.
    static const Uuid mark = MakeMark();
    return mark;
}

const Uuid& UniversesToolPane::ExternalUniverseUIProperty::NoneMark()
{
    static const Uuid mark = MakeMark();
    return mark;
}

// The manager may be null; the chooser then offers just its two fixed choices. The binding is tied
// to BlockAutoConnection alone, so other changes that alter the text, such as a new communication
// universe, have to be reported through NotifyChanged.
UniversesToolPane::ExternalUniverseUIProperty::ExternalUniverseUIProperty(const String& name, Universe& universe,
                                                                          Communication::Base::Manager* manager,
                                                                          Core::Types::PropertyHandler* handler)
    : Property(name, handler, false), universe(universe), manager(manager),
      binding(*this, &universe, Universe::BlockAutoConnectionId)
{
}

// A row can go while its chooser is still open, for example when FillRows clears the table.
// Closing the box here keeps it from calling a handler that no longer exists.
UniversesToolPane::ExternalUniverseUIProperty::~ExternalUniverseUIProperty()
{
    CloseComboBox(comboBox, editingHost);
}

// Combines the name with the blocking flag. For a name "Out 1" the result is "Out 1" when
// auto-connection is blocked and "(Out 1)" when it is not; without a name it is an empty text when
// blocked and the automatic phrase otherwise.
String UniversesToolPane::ExternalUniverseUIProperty::GetDisplayedText() const
{
    bool blocked = false;
    {
        // The inner block ends this read scope before the name is looked up, so the scope is not
        // held while the manager's lock is taken.
        Model::Base::Document::ReadScope read(universe.GetDocument());
        blocked = universe.BlockAutoConnection.Get();
    }
    // The display name is looked up under the manager's lock, after the document's.
    const String name = universe.GetExternalUniverseText(TranslatePhrase(UniverseSection, u"SearchingForExternalUniverse"));
    if (name.IsEmpty())
        return blocked ? String(u"") : TranslatePhrase(UniverseSection, u"ExternalUniverseAuto");
    if (blocked)
        return name;
    return String(u"({0})").Format(name);
}

int UniversesToolPane::ExternalUniverseUIProperty::MeasureValue(const Core::Windows::PaintContext& context, int)
{
    return MeasureValueText(context, GetDisplayedText());
}

void UniversesToolPane::ExternalUniverseUIProperty::DrawValue(const Core::Windows::PaintContext& context,
                                                              const Core::Types::Composite::Rectangle& cell, int, bool,
                                                              bool, bool)
{
    DrawValueText(context, cell, GetDisplayedText());
}

// The table sorts by what the user sees: "Out 2" comes before "Out 10", and the parentheses take
// part in the comparison. A property of another type counts as equal.
int UniversesToolPane::ExternalUniverseUIProperty::CompareValue(const Core::Types::Property& other) const
{
    const auto* same = dynamic_cast<const ExternalUniverseUIProperty*>(&other);
    return same == nullptr ? 0 : String::CompareNatural(GetDisplayedText(), same->GetDisplayedText());
}

// Ends an edit that is still open first, so the cell has one box at most. When no box can be made
// it returns false before either edit field is set.
bool UniversesToolPane::ExternalUniverseUIProperty::BeginInlineEdit(InlineEditingHost& host,
                                                                    const Core::Types::Composite::Rectangle& cell)
{
    EndInlineEdit();
    Controls::ComboBox* box = Controls::ComboBox::Create(host.GetInlineEditingWindow(), this, false);
    if (box == nullptr)
        return false;
    PlaceComboBox(*box, cell);
    // From here on OnSelectionChosen and OnComboBoxClosed accept this box; they compare the sender
    // with comboBox and ignore any other.
    comboBox = box;
    editingHost = &host;

    bool blocked = false;
    String path;
    {
        Model::Base::Document::ReadScope read(universe.GetDocument());
        blocked = universe.BlockAutoConnection.Get();
    }
    path = universe.GetRecreationData();
    // An item that could not be allocated or added is left out and the rest of the list is still
    // built. The index is read after AddItem, since the item has its place in the list only then.
    auto add = [box](ChoiceItem* item, bool select) {
        if (item == nullptr || !box->AddItem(item))
            return;
        if (select)
            UI::Support::SelectComboBoxItem(*box, item->index);
    };
    // The select conditions of the three kinds of choice exclude each other: not blocked selects
    // the automatic choice, blocked without a path selects the "no" choice, and blocked with a
    // path selects the universe that has this path.
    add(new (std::nothrow) ChoiceItem(TranslatePhrase(UniverseSection, u"ExternalUniverseAuto"), AutomaticMark(),
                                      String(u"")),
        !blocked);
    add(new (std::nothrow)
            ChoiceItem(TranslatePhrase(UniverseSection, u"ExternalUniverseNo"), NoneMark(), String(u"")),
        blocked && path.IsEmpty());

    // Under the manager's lock just the entries are created; sorting and filling the box work on
    // them after the lock is released. The manager's universes may change meanwhile without harm
    // to the list, and its thread is not held up by window calls.
    std::vector<std::unique_ptr<Communication::Base::Universe::Entry>> entries;
    if (manager != nullptr)
    {
        Core::Concurrency::ScopedCriticalSection guard(manager->GetLock());
        for (Communication::Base::Universe* external : manager->GetUniverses())
            if (external != nullptr)
                entries.emplace_back(external->CreateEntry());
    }
    // Universes with equal short names keep the order in which the manager lists them.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return String::CompareNatural(a->shortName, b->shortName) < 0;
    });
    // The current binding is recognised by its path, not its identifier. The list shows display
    // names although it is sorted by short names.
    for (const auto& entry : entries)
        add(new (std::nothrow) ChoiceItem(entry->displayName, entry->identifier, entry->path),
            blocked && !path.IsEmpty() && path == entry->path);

    UI::Support::DropComboBoxList(*box);
    return true;
}

void UniversesToolPane::ExternalUniverseUIProperty::EndInlineEdit()
{
    CloseComboBox(comboBox, editingHost);
}

// The change scope spans the binding and the flag, so both belong to one change of the document.
// It ends on return, before the caller reports the change.
void UniversesToolPane::ExternalUniverseUIProperty::Choose(const ChoiceItem& choice)
{
    Model::Base::Document::ChangeScope change(universe.GetDocument());
    if (choice.identifier == AutomaticMark() || choice.identifier == NoneMark())
    {
        // Both marks unbind in the same way and differ in the flag alone: the automatic mark sets
        // it to false, the "no" mark to true.
        universe.SetCommunicationUniverse(Uuid(), String(u""));
        universe.BlockAutoConnection.Set(choice.identifier == NoneMark(), true);
        return;
    }
    // A universe the manager no longer has leaves the project universe unbound.
    universe.SetCommunicationUniverse(choice.identifier, choice.path);
    universe.BlockAutoConnection.Set(true, true);
}

void UniversesToolPane::ExternalUniverseUIProperty::OnSelectionChosen(Controls::ComboBox* box)
{
    // A notice from a box that is not the one being edited must neither end the present edit nor
    // change the universe.
    if (box == nullptr || box != comboBox)
        return;
    if (const auto* choice = dynamic_cast<const ChoiceItem*>(box->GetSelectedItem()))
    {
        // The box goes with the edit: the choice is copied first.
        const ChoiceItem chosen(choice->caption, choice->identifier, choice->path);
        // The edit ends before the model changes, so that notices set off by the change find no
        // chooser open on this cell.
        EndInlineEdit();
        Choose(chosen);
        // The flag alone does not tell of every choice: going from one communication universe to
        // another leaves BlockAutoConnection true both times, yet the text is different. The cell
        // therefore reports the change itself.
        NotifyChanged();
        return;
    }
    EndInlineEdit();
}

// A list closed without a choice ends the edit and leaves the universe as it was.
void UniversesToolPane::ExternalUniverseUIProperty::OnComboBoxClosed(Controls::ComboBox* box)
{
    if (box == comboBox)
        EndInlineEdit();
}

// ---- UniverseRow ----

UniversesToolPane::UniverseRow::UniverseRow(UniversesToolPane& pane, Universe& universe)
    : pane(pane), universe(universe)
{
    using PatchStyle = UI::Support::AlternativesUIProperty<Universe::PatchStyles>;
    using BlindMode = UI::Support::AlternativesUIProperty<Universe::BlindModes>;
    // The pane's project supplies the manager; the universe is asked for its own only when the
    // pane has no project.
    Communication::Base::Manager* manager =
        pane.project != nullptr ? pane.project->GetCommunicationManager() : universe.GetCommunicationManager();

    cells.AddOwned(new (std::nothrow) UI::Support::StringUIProperty(ColumnCaption(0), universe.Name, this, false));
    cells.AddOwned(new (std::nothrow) UI::Support::PatchBaseUIProperty(ColumnCaption(1), universe, this));
    // A cell that cannot be made leaves a null in its place, so that the later cells keep their
    // column numbers. Without it the external universe cell would slide from column 3 to column 2.
    if (auto* style = new (std::nothrow) PatchStyle(ColumnCaption(2), universe.PatchStyle, this))
    {
        style->AddAlternative(TranslatePhrase(UniverseSection, u"PatchStyleIndexed"), Universe::Indexed);
        style->AddAlternative(TranslatePhrase(UniverseSection, u"PatchStyleContiguous"), Universe::Contiguous);
        cells.AddOwned(style);
    }
    else
        cells.Add(nullptr);
    // This pointer does not own the cell: the list owns it, and the pointer is kept for redrawing
    // this column alone. It is null when the allocation failed, which ExternalUniverseChanged
    // checks.
    external = new (std::nothrow) ExternalUniverseUIProperty(ColumnCaption(3), universe, manager, this);
    cells.AddOwned(external);
    if (auto* blind = new (std::nothrow) BlindMode(ColumnCaption(4), universe.BlindMode, this))
    {
        blind->AddAlternative(TranslatePhrase(u"Common", u"Never"), Universe::Never);
        blind->AddAlternative(TranslatePhrase(u"Common", u"Automatic"), Universe::Automatic);
        blind->AddAlternative(TranslatePhrase(u"Common", u"Only"), Universe::Only);
        cells.AddOwned(blind);
    }
    else
        cells.Add(nullptr);
}

// The row goes by its universe's identifier, which is also what a selection consists of; this is
// how FillRows can select universes again although the row objects are new.
void UniversesToolPane::UniverseRow::GetIdentifier(Uuid& identifier) const
{
    identifier = universe.GetIdentifier();
}

// Null is the answer for a column out of range, and also for a cell that could not be made.
Core::Types::Property* UniversesToolPane::UniverseRow::GetProperty(int column)
{
    if (column < 0 || static_cast<std::uint32_t>(column) >= cells.Count())
        return nullptr;
    return cells[static_cast<std::uint32_t>(column)];
}

// For changes that the cell's binding does not report: a reset of the communication universe, and
// notices from the manager.
void UniversesToolPane::UniverseRow::ExternalUniverseChanged()
{
    if (external != nullptr)
        external->NotifyChanged();
}

// ---- UniversesToolPane ----

UniversesToolPane::UniversesToolPane(Model::Base::Project* project, UI::Support::ProjectCoordinator* coordinator,
                                     WindowHandle owner, UI::Support::ModelViewRegistry* registry,
                                     const String& settingsName)
    : Add(TranslatePhrase(u"Common", u"Add"), false, 0), Delete(TranslatePhrase(u"Common", u"Delete"), false, 0),
      ResetExternalUniverse(TranslatePhrase(PaneSection, u"ResetExternalUniverse"), false, 0),
      ResetLevels(TranslatePhrase(PaneSection, u"ResetLevels"), false, 0),
      ConnectivityOptions(TranslatePhrase(PaneSection, u"ConnectivityOptions"), false, 0),
      ConfigureMANet(TranslatePhrase(PaneSection, u"ConfigureMANet"), false, 0), project(project),
      coordinator(coordinator), owner(owner), registry(registry), settingsName(settingsName),
      listIds{Model::Base::Project::UniversesId},
      listTrigger(new Model::Base::DocumentNodePropertiesTrigger(this, std::span<const std::uint32_t>(listIds)))
{
    // The project must not be null here; Create checks that before it constructs the pane.
    listTrigger->Attach(project);
    // The result of AddHandler is kept, because the destructor may take the pane out again only if
    // it was really added.
    if (Communication::Base::Manager* manager = project->GetCommunicationManager())
        managerRegistered = manager->AddHandler(this);
}

// Takes back the two registrations made in the constructor; the coordinator is left earlier, in
// OnDestroy. The manager is fetched from the project again, so the project and its manager must
// outlive the pane.
UniversesToolPane::~UniversesToolPane()
{
    // The manager's thread may be telling the handlers: leaving waits for it.
    if (managerRegistered)
        project->GetCommunicationManager()->RemoveHandler(this);
    listTrigger->Detach(project);
}

UniversesToolPane* UniversesToolPane::Create(WindowHandle parent, Model::Base::Project* project,
                                             UI::Support::ProjectCoordinator* coordinator, WindowHandle owner,
                                             UI::Support::ModelViewRegistry* registry, const String& settingsName)
{
    if (project == nullptr)
        return nullptr;
    auto* pane = new (std::nothrow) UniversesToolPane(project, coordinator, owner, registry, settingsName);
    if (pane == nullptr)
        return nullptr;
    // On failure the toolkit has deleted the pane.
    if (!pane->Window::Create(parent, TranslatePhrase(PaneSection, u"Title"), Core::Windows::WindowFlags::Child, 0, 0,
                              -1, -1))
        return nullptr;
    if (coordinator != nullptr)
    {
        // The pane joins only once its window exists. If creation fails, coordinatorJoined is
        // still false and OnDestroy has nothing to leave.
        coordinator->AddHandler(pane);
        pane->coordinatorJoined = true;
    }
    return pane;
}

String UniversesToolPane::GetTableStateName() const
{
    return UI::Support::TableViewState::GetSettingsName(settingsName);
}

// Any control or layout entry that cannot be made returns false and so fails the whole creation.
// The controls are child windows of the pane and go with its window.
bool UniversesToolPane::OnCreate(WindowHandle&)
{
    // The hosting tool pane window already keeps a margin around the pane, so the pane adds none
    // of its own.
    layout.SetMargin(0);
    layout.SetSpacing(0);

    // The default widths and sort entry go in before Load, so they are there for a project without
    // a stored state. The columns below read the widths by index, 0 to 4.
    UI::Support::TableViewState state;
    for (int width : DefaultWidths)
        state.widths.Add(static_cast<std::uint32_t>(width));
    state.sortEntries.Add(1);
    state.Load(project->GetUISettings(), GetTableStateName());

    // The left column: title, table and the button strip.
    Core::Windows::BoxLayout* left = layout.AddBoxLayout(1);
    if (left == nullptr)
        return false;
    left->SetSpacing(0);
    left->SetStretch(1, 0);
    Controls::Static* title = Controls::Static::Create(WindowHandle(handle), TranslatePhrase(PaneSection, u"Title"),
                                                       false);
    if (title == nullptr || left->AddWindow(WindowHandle(title->handle), title->GetPreferredSize(), {0, 0}) == nullptr ||
        left->AddSpace({0, 2}, {0, 0}) == nullptr)
        return false;
    table = Controls::PropertyTable::Create(WindowHandle(handle), this);
    if (table == nullptr || left->AddWindow(WindowHandle(table->handle), {0, 0}, {1, 1}) == nullptr)
        return false;
    Core::Types::Collections::PtrArrayList<Controls::PropertyTableColumn> columns;
    for (int column = 0; column < ColumnCount; ++column)
        columns.AddOwned(new (std::nothrow) Controls::PropertyTableColumn(
            ColumnCaption(column), static_cast<int>(state.widths[static_cast<std::uint32_t>(column)])));
    table->SetColumns(columns, true);
    // A negative sort column means no sorting: the indicator is cleared, and FillRows checks the
    // table's column in the same way before it sorts.
    if (state.GetSortColumn() >= 0)
        table->SortByColumn(state.GetSortColumn());
    else
        table->SetSortIndicator(-1);
    table->ScrollToEditColumn();
    if (left->AddSpace({0, 7}, {0, 0}) == nullptr)
        return false;
    Core::Windows::BoxLayout* strip = left->AddBoxLayout(0);
    if (strip == nullptr)
        return false;
    strip->SetStretch(0, 0);
    Controls::ListEditButtons::ActionList more;
    // The null entry separates the two resets from the other actions. It needs the cast because
    // the elements of a braced list must share one type before a loop can run over it.
    for (Core::Windows::UserAction* action : {&ResetExternalUniverse, &ResetLevels,
                                              static_cast<Core::Windows::UserAction*>(nullptr), &ConnectivityOptions,
                                              &ConfigureMANet})
        more.Add(action);
    buttons = Controls::ListEditButtons::Create(WindowHandle(handle), &Add, &Delete,
                                                TranslatePhrase(u"Common", u"More"), more);
    if (buttons == nullptr)
        return false;
    // The strip keeps its preferred height and takes its width from the column: width 0 with
    // stretch 1, height fixed with stretch 0.
    const Core::Types::Composite::Vector2i stripSize = buttons->GetLayout().GetPreferredSize(WindowHandle(buttons->handle));
    if (strip->AddWindow(WindowHandle(buttons->handle), {0, stripSize.y}, {1, 0}) == nullptr)
        return false;

    if (layout.AddSpace({6, 0}, {0, 0}) == nullptr)
        return false;

    // The right column: the preview area and the "Edit.." button.
    Core::Windows::BoxLayout* right = layout.AddBoxLayout(1);
    if (right == nullptr)
        return false;
    right->SetSpacing(0);
    right->SetStretch(1, 0);
    Controls::Static* previewTitle =
        Controls::Static::Create(WindowHandle(handle), TranslatePhrase(u"Common", u"Preview"), false);
    if (previewTitle == nullptr ||
        right->AddWindow(WindowHandle(previewTitle->handle), previewTitle->GetPreferredSize(), {0, 0}) == nullptr ||
        right->AddSpace({0, 2}, {0, 0}) == nullptr)
        return false;
    preview = Controls::ScrollWindow::Create(WindowHandle(handle), Controls::ScrollWindow::Vertical);
    if (preview == nullptr || right->AddWindow(WindowHandle(preview->handle), {0, 0}, {1, 1}) == nullptr ||
        right->AddSpace({0, 7}, {0, 0}) == nullptr)
        return false;
    Core::Windows::BoxLayout* editRow = right->AddBoxLayout(0);
    if (editRow == nullptr)
        return false;
    editRow->SetStretch(0, 0);
    editButton = Controls::PushButton::Create(WindowHandle(handle), TranslatePhrase(u"Common", u"Edit"), EditCommand, 0,
                                              false);
    // The empty space with stretch 1 takes up the rest of the row, so the button keeps its
    // preferred width.
    if (editButton == nullptr ||
        editRow->AddWindow(WindowHandle(editButton->handle), editButton->GetPreferredSize(0), {0, 0}) == nullptr ||
        editRow->AddSpace({0, 0}, {1, 0}) == nullptr)
        return false;
    Native::EnableWindow(editButton->handle, false);

    // The rows come last, since FillRows ends in OnSelectionChanged, which works with the preview
    // and the edit button made above.
    FillRows(&state.selection);
    return true;
}

// Clearing the table invalidates the row pointers handed out before, such as those from
// GetSelectedRows. The sort is applied after the rows are added, because they arrive in the order
// of the project's list.
void UniversesToolPane::FillRows(const Core::Types::Collections::ValBuffer<Uuid>* selection)
{
    if (table == nullptr)
        return;
    table->BeginAddingRows();
    table->Clear();
    {
        Model::Base::Document::ReadScope read(project);
        const Model::Base::DocumentNodeList<Universe>& universes = project->Universes;
        std::size_t index = 0;
        while (index < universes.GetCount())
        {
            Universe* universe = universes[index];
            // The neighbour is noted before the row is made. With A, B, C and index 1, if B
            // vanishes while its row is made, C now stands at 1 and equals the noted successor, so
            // the walk stays at 1 and adds C next. If something else stands there, the place is
            // lost and the walk stops instead of risking a repeated or skipped universe.
            Universe* successor = universes[index + 1];
            if (universe != nullptr)
                table->AddRow(new (std::nothrow) UniverseRow(*this, *universe));
            // A row that changed the list: go on from the successor when it moved into this place.
            if (universes[index] == universe)
                ++index;
            else if (successor == nullptr || universes[index] != successor)
                break;
        }
    }
    table->EndAddingRows();
    if (table->GetSortColumn() >= 0)
        table->SortByColumn(table->GetSortColumn());
    // Without identifiers the new rows stay unselected.
    if (selection != nullptr)
        table->SelectRows(*selection);
    // Called directly, so that the actions and previewUniverse match the new rows even when
    // nothing is selected. Otherwise previewUniverse could still point to a universe that has left
    // the list.
    OnSelectionChanged(table);
}

// The pointers belong to the table and hold until the rows are remade; callers use them at once
// and do not store them.
std::vector<UniversesToolPane::UniverseRow*> UniversesToolPane::GetSelectedRows() const
{
    std::vector<UniverseRow*> selected;
    if (table == nullptr)
        return selected;
    for (Controls::PropertyTableRow* row : table->GetRows())
        if (table->IsRowSelected(row))
            if (auto* universeRow = dynamic_cast<UniverseRow*>(row))
                selected.push_back(universeRow);
    // In table order, as the user sees them.
    std::sort(selected.begin(), selected.end(), [](const UniverseRow* a, const UniverseRow* b) {
        return a->index < b->index;
    });
    return selected;
}

void UniversesToolPane::SetEnabled(Core::Windows::UserAction& action, bool enabled)
{
    // The hosts hear of real changes only.
    if (action.IsEnabled() != enabled)
        action.SetEnabled(enabled);
}

void UniversesToolPane::UpdateActionStates()
{
    const bool any = table != nullptr && table->GetSelectedCount() != 0;
    Communication::Base::Manager* manager = project->GetCommunicationManager();
    SetEnabled(Add, false);
    SetEnabled(Delete, false);
    SetEnabled(ResetExternalUniverse, any);
    SetEnabled(ResetLevels, any);
    SetEnabled(ConnectivityOptions, true);
    SetEnabled(ConfigureMANet, manager != nullptr && manager->FindProvider(String(u"MA-Net")) != nullptr);
    if (editButton != nullptr)
        Native::EnableWindow(editButton->handle, false);
}

void UniversesToolPane::OnSelectionChanged(Controls::PropertyTable*)
{
    UpdateActionStates();
    // The preview shows the one selected universe; its grid joins it later.
    const std::vector<UniverseRow*> selected = GetSelectedRows();
    // Two or more selected rows give no preview universe, just as none does.
    previewUniverse = selected.size() == 1 ? &selected.front()->GetUniverse() : nullptr;
    if (preview != nullptr)
        Native::InvalidateRect(preview->handle, nullptr, true);
}

void UniversesToolPane::OnSelectionEdited(Controls::PropertyTable*, Controls::PropertyTableRow*, int) {}

void UniversesToolPane::OnTableContextMenu(Controls::PropertyTable* from, WindowHandle listView,
                                           Core::Types::Composite::Vector2i)
{
    if (from != table || table == nullptr || table->GetSelectedCount() == 0 || buttons == nullptr)
        return;
    buttons->ShowActionMenu(listView);
}

// The actions are members of the pane, so comparing addresses identifies them. True means handled;
// an action not compared here goes on to the base class.
bool UniversesToolPane::OnUserAction(Core::Windows::UserAction& action)
{
    if (&action == &ResetExternalUniverse)
    {
        ResetExternalUniverses();
        return true;
    }
    if (&action == &ResetLevels)
    {
        ClearLiveLevels();
        return true;
    }
    if (&action == &ConnectivityOptions)
    {
        OptionsWindow::Show(owner, OptionsWindow::ConnectivityTab);
        return true;
    }
    return Window::OnUserAction(action);
}

void UniversesToolPane::ResetExternalUniverses()
{
    const std::vector<UniverseRow*> selected = GetSelectedRows();
    if (selected.empty())
        return;
    {
        // One change scope covers all selected universes, so resetting three rows is a single
        // change of the document and not three.
        Model::Base::Document::ChangeScope change(project);
        for (UniverseRow* row : selected)
        {
            Universe& universe = row->GetUniverse();
            universe.SetCommunicationUniverse(Uuid(), String(u""));
            universe.BlockAutoConnection.Set(false, true);
        }
    }
    // The cells are told after the change scope has ended: drawing or sorting them calls
    // GetDisplayedText, which opens a read scope on the same document.
    for (UniverseRow* row : selected)
        row->ExternalUniverseChanged();
}

// Unlike the reset of the external universe, this opens no change scope on the document.
void UniversesToolPane::ClearLiveLevels()
{
    // The provider's thread writes the live levels too: they are cleared under the universe's level lock, and
    // the output is worked out again at once (kind 0).
    static const std::array<std::uint8_t, Universe::ChannelCount> zeros{};
    // The call starts at channel 0 and covers all ChannelCount channels, and the shared zero array
    // is exactly that long. The count is passed as 16 bits, so ChannelCount has to fit into them.
    for (UniverseRow* row : GetSelectedRows())
        row->GetUniverse().SetLiveLevels(0, static_cast<std::uint16_t>(Universe::ChannelCount), zeros.data());
}

void UniversesToolPane::OnFocusChange(WindowHandle& window)
{
    // Only focus on the pane itself is passed on. When the table or another child has it, the
    // handles differ and the base class handles the change, so the focus is not moved again.
    if (Native::GetFocus() == handle && table != nullptr)
    {
        Native::SetFocus(table->handle);
        return;
    }
    Window::OnFocusChange(window);
}

void UniversesToolPane::OnTimer(WindowHandle& window, std::uintptr_t id)
{
    if (id != RefreshTimer)
    {
        Window::OnTimer(window, id);
        return;
    }
    // A window timer repeats until it is killed, so this makes it fire once. The flag is cleared
    // with it, so that the next notice can start a new wait.
    Native::KillTimer(handle, RefreshTimer);
    refreshPending = false;
    if (table == nullptr)
        return;
    for (Controls::PropertyTableRow* row : table->GetRows())
        if (auto* universeRow = dynamic_cast<UniverseRow*>(row))
            universeRow->ExternalUniverseChanged();
}

void UniversesToolPane::OnSize(WindowHandle&, int width, int height)
{
    layout.Arrange(WindowHandle(handle), 0, 0, width, height);
}

// The state is read from the live table, so this has to run while the table window still exists.
void UniversesToolPane::SaveTableViewState()
{
    if (table == nullptr)
        return;
    UI::Support::TableViewState(*table).Save(project->GetUISettings(), GetTableStateName());
}

// A parent window gets its destroy message before its children do, so the table can still be read
// here. Clearing coordinatorJoined keeps the pane from leaving the coordinator twice.
void UniversesToolPane::OnDestroy(WindowHandle& window)
{
    Native::KillTimer(handle, RefreshTimer);
    SaveTableViewState();
    if (coordinatorJoined)
    {
        coordinator->RemoveHandler(this);
        coordinatorJoined = false;
    }
    Window::OnDestroy(window);
}

void UniversesToolPane::HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool)
{
    if (trigger != listTrigger.Get())
        return;
    // The rows are not remade inside the notice, which may come from another thread or in the
    // middle of a change to the list. Posting defers the work to the window's thread.
    PostCall([](void* pane, void*) { static_cast<UniversesToolPane*>(pane)->FillRows(nullptr); }, this, nullptr);
}

// refreshPending is tested inside the posted call and not here, so the manager's thread never
// touches it and it needs no lock.
void UniversesToolPane::HandleUniversesChanged()
{
    PostCall(
        [](void* target, void*) {
            auto* pane = static_cast<UniversesToolPane*>(target);
            // Setting a running timer again would restart its wait, and a steady stream of notices
            // could put off the refresh without end. With this check, notices at 0, 100 and 200 ms
            // lead to one refresh at about 250 ms, and one at 300 ms starts the next wait.
            if (pane->refreshPending)
                return;
            pane->refreshPending = true;
            Native::SetTimer(pane->handle, RefreshTimer, RefreshDelay);
        },
        this, nullptr);
}

} // namespace UI::Windows
