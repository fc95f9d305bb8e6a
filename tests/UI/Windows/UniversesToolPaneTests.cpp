/*
 * Runs the universes tool pane against a real project, a communication manager and native windows,
 * and checks its table, preview, actions, chooser and saved table state. Universes come from two
 * sides: AddUniverse puts one into the project, while Announce makes an external one known to the
 * manager, to which a project universe is bound by number or by choice. The tests prepare both,
 * open the pane through the host, act on it by selection, user action, key or menu, and compare
 * the displayed text with the model. Messages have to be pumped between an act and its check, and
 * changes from other threads are waited for or joined first.
 */
#include "UI/Windows/UniversesToolPane.h"

#include "Communication/Providers/ArtNetProvider.h"
#include "Core/Windows/Controls/ListEditButtons.h"
#include "Core/Windows/Controls/PropertyTable.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/ScrollWindow.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ListView.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/TableViewState.h"
#include "UI/Windows/ToolPaneWindow.h"

#include "PaneTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Core::Types::String;
using Core::Types::Uuid;
using Core::Windows::WindowHandle;
using Model::Base::Universe;
using PaneTesting::TestUniverse;
using UI::Windows::ToolPaneSet;
using UI::Windows::ToolPaneWindow;
using UI::Windows::UniversesToolPane;
using WindowTests::Pump;
namespace Native = Platform::Windowing;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;
using ExternalCell = UniversesToolPane::ExternalUniverseUIProperty;

// Counts the changes a cell announces to its handlers.
class Announcements : public Core::Types::PropertyHandler
{
public:
    // Counts without looking at which property changed, so one instance per cell is needed to tell
    // cells apart.
    void PropertyChanged(Core::Types::Property&) override { ++count; }
    int count = 0;
};

// Pumps this thread's queue for a while (timers run on the real clock).
void PumpFor(std::chrono::milliseconds span)
{
    // Uses the steady clock, so a change of the system time cannot shorten or lengthen the wait.
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until)
    {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more pump takes what arrived during the last sleep.
    Pump();
}

class UniversesToolPaneTests : public ProviderTests::ManagerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the manager is read on the very next line and handed
        // to the project after it.
        ManagerFixture::SetUp();
        services.manager = manager.get();
        UI::Support::ApplicationServices::Install(&services);
        project = Model::Base::Project::Create(manager.get());
        ASSERT_NE(project, nullptr);
        // Told after the project, so that a change seen here has been bound by the project.
        manager->AddHandler(&afterProject);
        ASSERT_TRUE(host.Start());
    }
    void TearDown() override
    {
        // A test's menu hook captures that test's local variables by reference, so it is taken out
        // before anything else can open a menu.
        Native::SetMenuIdleHook(nullptr);
        // The pane goes before the project it shows, and the project before the external universes
        // it may be bound to.
        host.Stop();
        project.reset();
        if (manager)
            manager->RemoveHandler(&afterProject);
        // The external universes were built on a reference to the manager, so they are destroyed
        // before the base class tears down.
        externals.clear();
        UI::Support::ApplicationServices::Install(nullptr);
        ManagerFixture::TearDown();
    }

    Universe* AddUniverse(const std::string& name, std::int32_t base)
    {
        // The change scope covers the whole construction and ends on return. Values are written
        // straight into the properties and the universe is added without undo, so preparing a test
        // leaves no undo group that a later Undo() would meet first.
        Model::Base::Document::ChangeScope change(project.get());
        auto* universe = new Universe(project.get());
        universe->SetIdentifier(Uuid::Create());
        *universe->Name.GetValuePointer() = String::FromUtf8(name);
        *universe->PatchBase.GetValuePointer() = base;
        project->Universes.AddWithoutUndo(universe);
        return universe;
    }
    // A communication universe announced to the manager, once the project has heard of it.
    TestUniverse* Announce(const std::string& display, const std::string& shortName, const std::string& path)
    {
        // The count is taken before announcing, so a change that arrives at once is not missed.
        // The watcher is told after the project, so once the count rises the project knows the
        // universe too. A timeout records a failure but still returns the universe, because a
        // function with a result cannot use the ASSERT macros.
        const int before = afterProject.changes;
        externals.push_back(std::make_unique<TestUniverse>(*manager, display, shortName, path));
        externals.back()->Announce();
        EXPECT_TRUE(waiting.WaitFor([&] { return afterProject.changes > before; }));
        return externals.back().get();
    }

    UniversesToolPane* Open()
    {
        // Gives null when no window could be shown, which the tests assert on before using the
        // pane. The static cast relies on the host showing this kind of pane.
        ToolPaneWindow* window = host.Show(project.get());
        return window != nullptr ? static_cast<UniversesToolPane*>(window->GetPane()) : nullptr;
    }
    ToolPaneWindow* Window() const { return host.Slot().window; }
    static UniversesToolPane::UniverseRow* RowOf(UniversesToolPane* pane, const Universe* universe)
    {
        // Finds the row by the address of its universe, and gives null when there is none. Look
        // rows up again after the universe list has changed, since the pane then rebuilds them.
        for (auto* row : pane->GetTable()->GetRows())
            if (auto* found = dynamic_cast<UniversesToolPane::UniverseRow*>(row); &found->GetUniverse() == universe)
                return found;
        return nullptr;
    }
    static std::vector<std::string> Names(UniversesToolPane* pane)
    {
        // The position is paired with the name and sorted, so the names come out in displayed
        // order whatever order the table stores its rows in.
        std::vector<std::pair<int, std::string>> rows;
        for (auto* row : pane->GetTable()->GetRows())
            rows.emplace_back(row->index,
                              static_cast<UniversesToolPane::UniverseRow*>(row)->GetUniverse().Name.Get().ToUtf8String());
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> names;
        for (const auto& row : rows)
            names.push_back(row.second);
        return names;
    }
    static void Select(UniversesToolPane* pane, std::initializer_list<const Universe*> universes)
    {
        // Selection goes by identifier, not by position, so it does not depend on the sorting. An
        // empty list clears the selection, and the pump lets the pane update its actions and
        // preview before the caller looks.
        Core::Types::Collections::ValBuffer<Uuid> identifiers;
        for (const Universe* universe : universes)
            identifiers.Add(universe->GetIdentifier());
        pane->GetTable()->SelectRows(identifiers);
        Pump();
    }
    static std::string Shown(UniversesToolPane* pane, const Universe* universe)
    {
        // Reads the text from the cell, not from the screen. The universe must have a row, as the
        // result of RowOf is used unchecked.
        return RowOf(pane, universe)->GetExternalUniverseCell().GetDisplayedText().ToUtf8String();
    }
    // Opens the chooser of the universe's row (selected alone); its captions and the selected index.
    static ExternalCell* OpenChooser(UniversesToolPane* pane, const Universe* universe)
    {
        // The reference returned belongs to the row and is good only until the rows are rebuilt.
        Select(pane, {universe});
        pane->GetTable()->EditCell(RowOf(pane, universe), UniversesToolPane::ExternalUniverseColumn);
        Pump();
        return &RowOf(pane, universe)->GetExternalUniverseCell();
    }
    static std::vector<std::string> Captions(const ExternalCell* cell)
    {
        // Valid only while the chooser is open, because the cell has no combo box outside an edit.
        std::vector<std::string> captions;
        for (auto* item : cell->GetComboBox()->GetItems())
            captions.push_back(item->caption.ToUtf8String());
        return captions;
    }
    static int SelectedChoice(const ExternalCell* cell)
    {
        // Asks the native control, which answers -1 when no entry is selected.
        return static_cast<int>(Native::SendMessage(cell->GetComboBox()->GetComboBox().handle, CB::GetCurrentSelection, 0, 0));
    }
    // Tests compare this before and after an act: one more means the act is undone in a single
    // step, no change means it was not recorded.
    std::uint32_t Groups() const { return project->GetUndo().GetUndoGroupCount(); }

    PaneTesting::TestServices services;
    // Built on the wait object of the base fixture, so that a change it sees can end a WaitFor.
    ProviderTests::UniverseListWatcher afterProject{waiting};
    std::unique_ptr<Model::Base::Project> project;
    std::vector<std::unique_ptr<TestUniverse>> externals;
    PaneTesting::PaneHost host;
    // Both are references into host and have to be declared after it.
    UI::Support::ProjectCoordinator& coordinator = host.coordinator;
    ToolPaneSet& panes = host.panes;
};

} // namespace

TEST_F(UniversesToolPaneTests, AnEmptyProjectShowsTheColumnsAndOnlyTheConnectivityOptionsAreOffered)
{
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(coordinator.GetHandlerCount(), 1u);
    auto* table = pane->GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRows().Count(), 0u);
    // The test services give back text keys, so captions are compared with keys; the numbers are
    // the default widths in pixels.
    const std::vector<std::pair<std::string, int>> columns = {{"Common/Name", 70},
                                                              {"DMXUniverse/PatchBase", 80},
                                                              {"DMXUniverse/PatchStyle", 80},
                                                              {"DMXUniverse/ExternalUniverse", 120},
                                                              {"DMXUniverse/BlindLevelsMode", 80}};
    ASSERT_EQ(table->GetColumnCount(), columns.size());
    // The captions are read from the native header, which shows that they reached the control and
    // not only the table's own records.
    auto header = Native::Controls::ListView::GetHeader(table->GetListView()->handle);
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        Native::Controls::HeaderItem item;
        // The mask asks for the text alone; the other fields of the item are not filled in.
        item.mask = Native::Controls::HeaderItemMask::Text;
        ASSERT_TRUE(Native::Controls::Header::GetItem(header, static_cast<int>(i), item));
        EXPECT_EQ(item.text, columns[i].first) << i;
        EXPECT_EQ(table->GetColumnWidth(static_cast<int>(i)), columns[i].second) << i;
    }
    EXPECT_EQ(table->GetSortColumn(), 0) << "sorted by name by default";

    struct State
    {
        const char* name;
        // A reference to the pane's own action, so the pane has to stay open while the list is
        // used.
        const Core::Windows::UserAction& action;
        bool enabled;
    };
    // With nothing selected only the action that needs no universe is on. The buttons checked
    // below follow the same states: Add is off, while More stays on for the sake of that one
    // entry.
    const State states[] = {{"Add", pane->Add, false},
                            {"Delete", pane->Delete, false},
                            {"ResetExternalUniverse", pane->ResetExternalUniverse, false},
                            {"ResetLevels", pane->ResetLevels, false},
                            {"ConnectivityOptions", pane->ConnectivityOptions, true},
                            {"ConfigureMANet", pane->ConfigureMANet, false}};
    for (const State& state : states)
        EXPECT_EQ(state.action.IsEnabled(), state.enabled) << state.name;
    EXPECT_FALSE(Native::IsWindowEnabled(pane->GetEditButton()->handle));
    EXPECT_EQ(Native::GetWindowText(pane->GetEditButton()->handle), "Common/Edit");
    auto* strip = pane->GetButtons();
    EXPECT_EQ(Native::GetWindowText(strip->GetButton(strip->FirstButton)->handle), "Common/Add");
    EXPECT_EQ(Native::GetWindowText(strip->GetButton(strip->MainButton)->handle), "Common/Delete");
    EXPECT_EQ(Native::GetWindowText(strip->GetButton(strip->ThirdButton)->handle), "Common/More");
    EXPECT_FALSE(Native::IsWindowEnabled(strip->GetButton(strip->FirstButton)->handle));
    EXPECT_TRUE(Native::IsWindowEnabled(strip->GetButton(strip->ThirdButton)->handle))
        << "the connectivity options are always there";
    EXPECT_EQ(pane->GetPreviewUniverse(), nullptr);

    // The table on the left and the preview on the right, 6 pixels apart, both as high as the strips below them
    // leave.
    const Native::Rect tableRect = Native::GetWindowRect(table->handle);
    const Native::Rect previewRect = Native::GetWindowRect(pane->GetPreview()->handle);
    EXPECT_EQ(previewRect.left - tableRect.right, 6);
    EXPECT_EQ(tableRect.top, previewRect.top);
    EXPECT_EQ(tableRect.bottom, previewRect.bottom);
    EXPECT_GT(tableRect.Width(), 200);

    // Keeps a picture of the empty pane for a look by eye; the test only asks that it can be
    // captured and written.
    const std::unique_ptr<Platform::Paint::Bitmap> picture = Native::CaptureWindow(Window()->handle);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(Platform::Paint::WritePng(*picture, "UniversesToolPaneTests-empty.png"));
}

TEST_F(UniversesToolPaneTests, SelectingOneRowPreviewsItsUniverseAndTwoRowsEnableTheResetsButPreviewNothing)
{
    Universe* a = AddUniverse("Stage", 1);
    Universe* b = AddUniverse("House", 2);
    Universe* c = AddUniverse("Foyer", 3);
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // Added as Stage, House, Foyer, so this order can only come from sorting by name.
    EXPECT_EQ(Names(pane), (std::vector<std::string>{"Foyer", "House", "Stage"}));
    struct Case
    {
        const char* label;
        std::initializer_list<const Universe*> selected;
        bool resets;
        const Universe* previewed;
    };
    // The empty selection comes last, after two cases that enabled the resets, so it shows them
    // being switched off again and not merely never switched on.
    const Case cases[] = {{"one", {b}, true, b}, {"two", {a, c}, true, nullptr}, {"none", {}, false, nullptr}};
    for (const Case& c2 : cases)
    {
        SCOPED_TRACE(c2.label);
        Select(pane, c2.selected);
        EXPECT_EQ(pane->ResetExternalUniverse.IsEnabled(), c2.resets);
        EXPECT_EQ(pane->ResetLevels.IsEnabled(), c2.resets);
        EXPECT_TRUE(pane->ConnectivityOptions.IsEnabled());
        // Delete stays off even with rows selected, unlike the resets.
        EXPECT_FALSE(pane->Delete.IsEnabled());
        EXPECT_EQ(pane->GetPreviewUniverse(), c2.previewed);
    }
}

TEST_F(UniversesToolPaneTests, TheExternalUniverseCellShowsTheBindingByItsRules)
{
    // The only universe of the manager, so it has number 1: a patch base of 1 finds it and a base
    // of 9 finds nothing.
    TestUniverse* first = Announce("Art-Net 0:0:1", "0:0:1", "ArtNet/0/0/1");
    struct Case
    {
        const char* label;
        std::int32_t base;
        bool blocked;
        const char* path; // remembered source; "bind" binds to the announced universe by choice
        std::string expected;
    };
    // Brackets mark what the project does by itself, and plain text what the user chose. The same
    // source reads "(Art-Net 0:0:1)" when bound by number and "Art-Net 0:0:1" when bound by
    // choice. A remembered source that is absent reads as searching, and without one the text is
    // empty when blocked and "(auto)" when not.
    const Case cases[] = {
        {"bound by number", 1, false, "", "(Art-Net 0:0:1)"},
        {"bound by choice", 9, true, "bind", "Art-Net 0:0:1"},
        {"chosen source missing, blocked", 9, true, "ArtNet/0/0/7", "Searching.."},
        {"chosen source missing, not blocked", 9, false, "ArtNet/0/0/7", "(Searching..)"},
        {"no binding, blocked, no source", 9, true, "", ""},
        {"no binding, not blocked", 9, false, "", "(auto)"},
    };
    // The pointers lead into the cases array above, which lives to the end of the test.
    std::vector<std::pair<Universe*, const Case*>> made;
    for (const Case& c : cases)
    {
        Universe* universe = AddUniverse(c.label, c.base);
        made.emplace_back(universe, &c);
    }
    // Made as a file would give them: flags first, then the project binds.
    for (auto& [universe, c] : made)
    {
        *universe->BlockAutoConnection.GetValuePointer() = c->blocked;
        // Made a string first, because comparing the two character pointers would compare
        // addresses and not text.
        if (std::string(c->path) == "bind")
            universe->SetCommunicationUniverse(first->GetIdentifier(), first->GetPath());
        else if (*c->path != 0)
            universe->SetRecreationData(String::FromUtf8(c->path));
    }
    // Only the first case gains a binding here: it is not blocked and its number exists. The
    // others are blocked or have base 9.
    project->BindUniversesByNumber();
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    for (auto& [universe, c] : made)
        EXPECT_EQ(Shown(pane, universe), c->expected) << c->label;

    // Sorting by the column orders the texts naturally.
    pane->GetTable()->SortByColumn(UniversesToolPane::ExternalUniverseColumn);
    // The expected text is paired with the row's position, and sorting by position gives the texts
    // as the column shows them.
    std::vector<std::pair<int, std::string>> order;
    for (auto& [universe, c] : made)
        order.emplace_back(RowOf(pane, universe)->index, c->expected);
    std::sort(order.begin(), order.end());
    std::vector<std::string> texts;
    for (const auto& entry : order)
        texts.push_back(entry.second);
    // The empty text comes first, then the brackets, then the letters. Case is ignored: "(auto)"
    // stands before "(Searching..)", while a comparison of bytes would put the capital S first.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "(Art-Net 0:0:1)", "(auto)", "(Searching..)", "Art-Net 0:0:1",
                                               "Searching.."}));
}

TEST_F(UniversesToolPaneTests, ResetExternalUniverseUnbindsInOneUndoGroupAndShowsAutoUntilTheProjectBindsByNumber)
{
    TestUniverse* external = Announce("Art-Net 0:0:1", "0:0:1", "ArtNet/0/0/1");
    Universe* chosen = AddUniverse("Chosen", 5);   // no manager universe at position 5
    Universe* numbered = AddUniverse("Numbered", 1); // the first manager universe is its own
    // Both start alike, blocked and bound by choice to the same source, so their different ends
    // come from their numbers alone: 5 finds nothing and 1 finds the source again.
    for (Universe* universe : {chosen, numbered})
    {
        *universe->BlockAutoConnection.GetValuePointer() = true;
        universe->SetCommunicationUniverse(external->GetIdentifier(), external->GetPath());
    }
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Shown(pane, chosen), "Art-Net 0:0:1");
    Announcements redraws;
    RowOf(pane, chosen)->GetExternalUniverseCell().AddHandler(&redraws);
    Select(pane, {chosen, numbered});
    const std::uint32_t before = Groups();
    // Sent to the table's window although the action belongs to the pane, so the assertion also
    // shows that the action is found from there.
    ASSERT_TRUE(Core::Windows::Window::DispatchUserAction(WindowHandle(pane->GetTable()->handle),
                                                          pane->ResetExternalUniverse));
    EXPECT_EQ(Groups(), before + 1) << "both universes in one undo group";
    // At least one, because the reset changes both the block and the binding and the number of
    // announcements is left open.
    EXPECT_GE(redraws.count, 1);
    EXPECT_FALSE(chosen->BlockAutoConnection.Get());
    EXPECT_TRUE(chosen->GetExternalUniverse().IsNil());
    EXPECT_TRUE(chosen->GetRecreationData().IsEmpty()) << "the chosen source is forgotten";
    EXPECT_EQ(Shown(pane, chosen), "(auto)");
    // The project binds again as soon as the block is gone, so this universe has the same source
    // as before, but now shown in brackets as automatic.
    EXPECT_EQ(numbered->GetExternalUniverse(), external->GetIdentifier()) << "bound again, by its number";
    EXPECT_EQ(Shown(pane, numbered), "(Art-Net 0:0:1)");

    // Undo brings the block back; the binding was not recorded.
    project->GetUndo().Undo();
    EXPECT_TRUE(chosen->BlockAutoConnection.Get());
    EXPECT_TRUE(chosen->GetExternalUniverse().IsNil());
    // Blocked again, with neither a binding nor a remembered source, the cell is empty and no
    // longer "(auto)".
    EXPECT_EQ(Shown(pane, chosen), "");
}

TEST_F(UniversesToolPaneTests, TheChooserListsManagerUniversesInNaturalOrderAndSelectsTheCurrentBinding)
{
    // Announced out of order; the short names differ only in their final number.
    for (int number : {10, 3, 1, 7, 2, 9, 4, 8, 6, 5})
        Announce("Universe " + std::to_string(number), "U " + std::to_string(number), "Test/" + std::to_string(number));
    // The manager has ten universes, so number 40 finds none and no case is bound by number.
    Universe* universe = AddUniverse("Main", 40);
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);

    struct Case
    {
        const char* label;
        bool blocked;
        const char* path;
        int selected;
    };
    // Entries 0 and 1 are "(auto)" and "(no)", and the universes follow from 2. "Test/4" is the
    // fourth of them, at 3 from the first, so entry 5. The block decides before the source: the
    // same path without a block selects entry 0. A blocked source that is absent matches no entry
    // and gives -1.
    const Case cases[] = {
        {"automatic", false, "", 0},
        {"automatic, a source remembered", false, "Test/4", 0},
        {"none", true, "", 1},
        {"chosen", true, "Test/4", 2 + 3},
        {"chosen source gone", true, "Test/99", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        *universe->BlockAutoConnection.GetValuePointer() = c.blocked;
        // Overwrites the path of the case before, and the empty path clears it.
        universe->SetRecreationData(String::FromUtf8(c.path));
        ExternalCell* cell = OpenChooser(pane, universe);
        ASSERT_NE(cell->GetComboBox(), nullptr);
        std::vector<std::string> expected = {"(auto)", "(no)"};
        // Numeric order is expected; plain text order would put "Universe 10" straight after
        // "Universe 1".
        for (int number = 1; number <= 10; ++number)
            expected.push_back("Universe " + std::to_string(number));
        EXPECT_EQ(Captions(cell), expected);
        EXPECT_EQ(SelectedChoice(cell), c.selected);
        cell->EndInlineEdit();
        Pump();
        // The combo box exists only during the edit, so the next case opens a new one filled from
        // the new state.
        EXPECT_EQ(cell->GetComboBox(), nullptr);
    }
}

TEST_F(UniversesToolPaneTests, EachChoiceBindsAsItSaysAndOnlyTheBlockIsUndone)
{
    Announce("Art-Net 0:0:1", "0:0:1", "ArtNet/0/0/1");
    TestUniverse* second = Announce("Art-Net 0:0:2", "0:0:2", "ArtNet/0/0/2");
    Universe* universe = AddUniverse("Main", 1);
    project->BindUniversesByNumber();
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Shown(pane, universe), "(Art-Net 0:0:1)");

    // Chosen with the keys, as the user does: the list opens on "(auto)"; three down is the second universe.
    ExternalCell* cell = OpenChooser(pane, universe);
    ASSERT_NE(cell->GetComboBox(), nullptr);
    std::uint32_t before = Groups();
    // From entry 0 the steps lead to 1 "(no)", 2 the first universe and 3 the second.
    for (int step = 0; step < 3; ++step)
        Native::Input::Key(Native::Keys::Down);
    Native::Input::Key(Native::Keys::Return);
    Pump();
    EXPECT_EQ(cell->GetComboBox(), nullptr);
    // The choice sets the block, the binding and the remembered path, yet takes one undo group.
    EXPECT_EQ(Groups(), before + 1);
    EXPECT_EQ(universe->GetExternalUniverse(), second->GetIdentifier());
    EXPECT_EQ(universe->GetRecreationData().ToUtf8String(), "ArtNet/0/0/2");
    EXPECT_TRUE(universe->BlockAutoConnection.Get());
    EXPECT_EQ(Shown(pane, universe), "Art-Net 0:0:2");

    struct Case
    {
        const char* label;
        Uuid identifier;
        const char* path;
        bool blocked;
        std::string shown;
    };
    // The order matters: "none" first removes the binding made with the keys, so the automatic
    // case has to bind anew and finds number 1. The last case gives an identifier the manager does
    // not know. It ends blocked and empty, not as "Searching..", which a remembered but absent
    // source would show.
    const Case cases[] = {
        {"none", ExternalCell::NoneMark(), "", true, ""},
        {"automatic", ExternalCell::AutomaticMark(), "", false, "(Art-Net 0:0:1)"},
        {"a universe the manager no longer has", Uuid::Create(), "ArtNet/0/0/9", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        before = Groups();
        // Choose is called without opening the list. The caption "x" turns up in no expected text,
        // because the cell shows the binding and not the caption of the choice.
        cell->Choose(ExternalCell::ChoiceItem(String(u"x"), c.identifier, String::FromUtf8(c.path)));
        EXPECT_EQ(Groups(), before + 1);
        EXPECT_EQ(universe->BlockAutoConnection.Get(), c.blocked);
        EXPECT_EQ(Shown(pane, universe), c.shown);
    }
    // The last choice is undone: the block goes, the binding stays as it is (none) until the project binds.
    project->GetUndo().Undo();
    // Back to the state after the automatic choice, which had no block.
    EXPECT_FALSE(universe->BlockAutoConnection.Get());
}

TEST_F(UniversesToolPaneTests, TwentyAnnouncementsWithinTheDelayRedrawTheColumnOnce)
{
    Universe* a = AddUniverse("A", 1);
    Universe* b = AddUniverse("B", 2);
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // One counter for each row, to show that the refresh reaches the whole column and not just one
    // cell.
    Announcements redrawsA, redrawsB;
    RowOf(pane, a)->GetExternalUniverseCell().AddHandler(&redrawsA);
    RowOf(pane, b)->GetExternalUniverseCell().AddHandler(&redrawsB);

    // Announced on another thread, as the manager's thread does.
    std::thread announcer([&] {
        for (int i = 0; i < 20; ++i)
            pane->HandleUniversesChanged();
    });
    // With the thread joined, the twenty calls are complete before this thread handles any
    // message.
    announcer.join();
    Pump();
    // The refresh is waiting but has not run, which the counts of zero below confirm.
    EXPECT_TRUE(pane->IsRefreshPending());
    EXPECT_EQ(redrawsA.count, 0) << "nothing before the delay";
    // Longer than the delay, so the refresh falls within it.
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_FALSE(pane->IsRefreshPending());
    // Twenty calls gave one redraw per cell: calls made while a refresh is pending join it.
    EXPECT_EQ(redrawsA.count, 1);
    EXPECT_EQ(redrawsB.count, 1);

    // A later announcement is a refresh of its own; the timer ran once.
    pane->HandleUniversesChanged();
    PumpFor(std::chrono::milliseconds(600));
    // Exactly one more than before; a timer that went on repeating after the first refresh could
    // push this higher.
    EXPECT_EQ(redrawsA.count, 2);
}

TEST_F(UniversesToolPaneTests, TheTableStateIsKeptAndAStateOfAnotherColumnCountIsIgnored)
{
    AddUniverse("A", 1);
    Universe* b = AddUniverse("B", 2);
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // Column 2 differs from the default of 0, so finding it again after reopening proves that it
    // was restored.
    pane->GetTable()->SortByColumn(2);
    Select(pane, {b});
    Window()->Destroy();
    Pump();
    // The closed pane has taken its handler off the coordinator, so the next Open() starts with
    // none left over.
    EXPECT_EQ(coordinator.GetHandlerCount(), 0u);
    pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetTable()->GetSortColumn(), 2) << "the third column, as it was closed";
    EXPECT_EQ(pane->GetTable()->GetSelectedCount(), 1);
    // The restored selection acts like one made by hand: a single row selected, so its universe is
    // previewed.
    EXPECT_EQ(pane->GetPreviewUniverse(), b);
    Window()->Destroy();
    Pump();

    // A state from a table of four columns, sorted by its fourth.
    UI::Support::TableViewState four;
    for (std::uint32_t width : {200u, 200u, 200u, 200u})
        four.widths.Add(width);
    // Sort entries count columns from one, whereas GetSortColumn counts from zero.
    four.sortEntries.Add(4);
    // Replaces the state that closing the pane has just saved; the pane reads it under this name
    // at the next open.
    four.Save(project->GetUISettings(), String(u"FloatingUniversesToolPaneTableState"));
    pane = Open();
    ASSERT_NE(pane, nullptr);
    // The whole state is dropped and not just the part that does not fit: the sort column is
    // neither the fourth nor the earlier third, and the widths are the defaults 70 and 120, not
    // 200.
    EXPECT_EQ(pane->GetTable()->GetSortColumn(), 0);
    EXPECT_EQ(pane->GetTable()->GetColumnWidth(0), 70);
    EXPECT_EQ(pane->GetTable()->GetColumnWidth(3), 120);
}

TEST_F(UniversesToolPaneTests, AChangeOfTheUniverseListRebuildsTheRowsAndDropsTheSelection)
{
    Universe* a = AddUniverse("A", 1);
    AddUniverse("B", 2);
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    Select(pane, {a});
    ASSERT_EQ(pane->GetPreviewUniverse(), a);

    // A console adds one from its own thread.
    std::thread console([&] {
        // The scope ends with the lambda, so the change is complete before the thread is joined.
        Model::Base::Document::ChangeScope change(project.get());
        auto* added = new Universe(project.get());
        added->SetIdentifier(Uuid::Create());
        // Set and Append are used here in place of the direct writes of AddUniverse, because this
        // addition has to be undone further down.
        added->Name.Set(String(u"C"), true);
        project->Universes.Append(added);
    });
    console.join();
    // Lets this thread take up the change that was made on the other one.
    Pump();
    EXPECT_EQ(Names(pane), (std::vector<std::string>{"A", "B", "C"}));
    // The selection goes even though the selected universe is still in the list, and the preview
    // and the resets follow it.
    EXPECT_EQ(pane->GetTable()->GetSelectedCount(), 0);
    EXPECT_EQ(pane->GetPreviewUniverse(), nullptr);
    EXPECT_FALSE(pane->ResetLevels.IsEnabled());

    // Undoing the addition takes the row away again.
    project->GetUndo().Undo();
    Pump();
    EXPECT_EQ(Names(pane), (std::vector<std::string>{"A", "B"}));
}

TEST_F(UniversesToolPaneTests, ResetLevelsClearsTheLiveLevelsOfTheSelectedUniversesWithoutAnUndoGroup)
{
    Universe* lit = AddUniverse("Lit", 1);
    Universe* other = AddUniverse("Other", 2);
    std::array<std::uint8_t, 512> full;
    full.fill(200);
    // Both universes get 200 in 512 places, so the unselected one serves as the comparison.
    for (Universe* universe : {lit, other})
        universe->SetLiveLevels(0, 512, full.data());
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    Select(pane, {lit});
    const std::uint32_t before = Groups();
    ASSERT_TRUE(Core::Windows::Window::DispatchUserAction(WindowHandle(pane->GetTable()->handle), pane->ResetLevels));
    // Live levels are not part of what undo records, so the count stays where it was.
    EXPECT_EQ(Groups(), before);
    Universe::Levels live{}, output{};
    lit->GetLiveLevels(live);
    lit->GetOutputLevels(output);
    // Live and output levels are checked separately, because clearing the one has to show in the
    // other as well.
    EXPECT_TRUE(std::all_of(live.begin(), live.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](std::uint8_t v) { return v == 0; }));
    // Index 511 is the last of the 512 levels.
    EXPECT_EQ(other->GetOutputLevel(511), 200) << "an unselected universe keeps its levels";
}

TEST_F(UniversesToolPaneTests, TheContextMenuOffersTheMoreEntriesOnlyWithRowsSelected)
{
    Universe* a = AddUniverse("A", 1);
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    int opened = 0;
    std::size_t items = 0;
    // Each menu that opens is recorded and chooses its first entry, "Reset external universe".
    Native::SetMenuIdleHook([&](const std::vector<Native::WindowHandle>& open) {
        // Without an open menu there is nothing to record or click, and false says that the hook
        // did nothing.
        if (open.empty())
            return false;
        ++opened;
        const Native::Rect first = Native::GetMenuItemRect(open.front(), 0);
        // Items are counted by asking for rectangles until one has no width. The separator has a
        // rectangle too, so it counts as one of the five.
        for (items = 0; Native::GetMenuItemRect(open.front(), static_cast<int>(items)).Width() > 0; ++items)
        {
        }
        // Aims 5 pixels in from the left edge at half the height of the entry, which is inside it
        // whatever its text.
        Native::Input::MouseMove(first.left + 5, first.top + first.Height() / 2);
        Native::Input::Click(first.left + 5, first.top + first.Height() / 2);
        return true;
    });
    const WindowHandle listView(pane->GetTable()->GetListView()->handle);
    // The click that asks for the menu has put the focus into the list.
    Native::SetFocus(listView.handle);
    int x = 0, y = 0;
    WindowTests::ClientCentre(listView.handle, x, y);
    // The message is sent, not posted, so the handler has run when the call returns. The position
    // is the centre of the list, and the same point is used again below.
    Native::SendMessage(listView.handle, Native::Messages::ContextMenu, listView.handle, Native::MakePoint(x, y));
    Pump();
    EXPECT_EQ(opened, 0) << "no rows selected";

    *a->BlockAutoConnection.GetValuePointer() = true;
    // The block was set by hand just before, so finding it cleared at the end can only come from
    // the chosen reset.
    Select(pane, {a});
    Native::SendMessage(listView.handle, Native::Messages::ContextMenu, listView.handle, Native::MakePoint(x, y));
    Pump();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(items, 5u) << "two resets, a separator, the options and MA-Net";
    EXPECT_FALSE(a->BlockAutoConnection.Get()) << "the chosen reset ran";
}

TEST_F(UniversesToolPaneTests, AnArtNetUniverseIsChosenByItsNameAndTheProjectUniverseFollowsItsDatagrams)
{
    auto provider = std::make_unique<Communication::Providers::ArtNetProvider>(*manager);
    // Port 0 lets the system pick a free one, which GetLocalPort reads back, so test runs do not
    // compete for a fixed port.
    provider->SetListenPort(0);
    ASSERT_TRUE(provider->Initialize());
    const std::uint16_t port = provider->GetLocalPort();
    ProviderTests::Peer console;
    // Builds one datagram for a universe number and its levels. The number of levels goes into a
    // single byte, so the list has to stay under 256 entries.
    auto dmx = [](std::uint8_t universe, std::vector<std::uint8_t> levels) {
        std::vector<std::uint8_t> bytes = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 0x0e, 0, 0,
                                           universe, 0, 0, static_cast<std::uint8_t>(levels.size())};
        bytes.insert(bytes.end(), levels.begin(), levels.end());
        return bytes;
    };
    const int before = afterProject.changes;
    // Nothing is announced by hand here: the first datagram for universe 3 makes the provider
    // announce it, and the watcher sees that once the project has been told.
    console.Send(port, dmx(3, {1}));
    ASSERT_TRUE(waiting.WaitFor([&] { return afterProject.changes > before; })) << "the universe is announced";

    Universe* universe = AddUniverse("Stage", 7); // nothing at its number: it follows nothing
    UniversesToolPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Shown(pane, universe), "(auto)");
    ExternalCell* cell = OpenChooser(pane, universe);
    ASSERT_NE(cell->GetComboBox(), nullptr);
    EXPECT_EQ(Captions(cell), (std::vector<std::string>{"(auto)", "(no)", "Art-Net 0:0:3"}));
    // Two steps down from "(auto)" pass "(no)" and reach the only universe.
    Native::Input::Key(Native::Keys::Down);
    Native::Input::Key(Native::Keys::Down);
    Native::Input::Key(Native::Keys::Return);
    Pump();
    EXPECT_EQ(Shown(pane, universe), "Art-Net 0:0:3");
    EXPECT_EQ(universe->GetRecreationData().ToUtf8String(), "ArtNet/0/0/3");

    console.Send(port, dmx(3, {10, 20, 30}));
    // Waits for the last of the three levels, so the first can then be read without another wait.
    EXPECT_TRUE(waiting.WaitFor([&] { return universe->GetOutputLevel(2) == 30; }));
    EXPECT_EQ(universe->GetOutputLevel(0), 10);
    console.Send(port, dmx(3, {99}));
    EXPECT_TRUE(waiting.WaitFor([&] { return universe->GetOutputLevel(0) == 99; }));

    // The pane is closed before its project goes, and the project goes before the provider it
    // follows is cleaned up. This has to happen here because the provider is local and is
    // destroyed before TearDown runs.
    panes.CloseAll();
    Pump();
    project.reset();
    provider->Cleanup();
}
