/*
 * Drives the cell editors of a property list as a user would, with keys and focus changes, and
 * checks what reaches the model. The fixture holds a project with two universes and a window with
 * a list; Show puts an editor into the list and hooks up a shared recorder of change notices. A
 * typical test counts undo groups, opens a cell, types, commits or abandons, and compares the
 * value, the count and the notices. Other tests cover sorting, drawing, changes from another
 * thread, and editors tied together in a group.
 */
#include "UI/Support/UIProperties.h"

#include "Core/Windows/Controls/PropertyList.h"
#include "Core/Windows/Window.h"
#include "Core/Windows/WindowFixture.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/PropertyListInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Core::Types::Property;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::PropertyList;
using Model::Base::Universe;
using WindowTests::Pump;
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;
using namespace UI::Support;

// Names the properties whose change it hears of, and on which thread.
class ChangeRecorder : public Core::Types::PropertyHandler
{
public:
    // Both lists grow together, so entry i of threads belongs to entry i of changes. There is no
    // lock: a test that changes a property on another thread has to join it before reading them.
    void PropertyChanged(Property& property) override
    {
        changes.push_back(property.GetName().ToUtf8String());
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> changes;
    std::vector<std::thread::id> threads;
};

class CellEditors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = Model::Base::Project::Create(nullptr);
        ASSERT_NE(project, nullptr);
        // Many expected values rest on these two: "Main" has base 1 and shows name and channel,
        // "Side" has base 2 and shows absolute addresses.
        first = AddUniverse(u"Main", 1, Universe::Indexed);
        second = AddUniverse(u"Side", 2, Universe::Contiguous);
        host = new Core::Windows::Window();
        ASSERT_TRUE(host->Create(WindowHandle(), String(u"Cells"), 0, 100, 100, 420, 330));
        Native::ShowWindow(host->handle, Native::ShowCommands::Show);
        list = PropertyList::Create(*host, nullptr);
        ASSERT_NE(list, nullptr);
        Native::MoveWindow(list->handle, 0, 0, 400, 260, true);
        // A plain edit box outside the list, used as the place the focus goes to when a cell is to
        // lose it.
        other = Native::CreateWindow(0, "EDIT", "", Native::Styles::Child | Native::Styles::Visible, 0, 270, 100, 20,
                                     host->handle, 0, nullptr);
        Pump();
    }
    void TearDown() override
    {
        // The window goes while the project still lives, because the editors in the list refer to
        // properties of its universes. The project is freed later, with the fixture.
        if (Native::IsWindow(host->handle))
            host->Destroy();
        Pump();
    }

    Universe* AddUniverse(const char16_t* name, std::int32_t base, Universe::PatchStyles style)
    {
        // The values are written straight through their pointers and the universe is added without
        // undo, so a test can't take this back with Undo. Tests compare undo counts with one read
        // beforehand, not with zero.
        Model::Base::Document::ChangeScope change(project.get());
        auto* universe = new Universe(project.get());
        universe->SetIdentifier(Uuid::Create());
        *universe->Name.GetValuePointer() = String(name);
        *universe->PatchBase.GetValuePointer() = base;
        *universe->PatchStyle.GetValuePointer() = style;
        project->Universes.AddWithoutUndo(universe);
        return universe;
    }

    // The list owns what it shows; the row of the property is returned (row 0 is a heading).
    template <typename T> T* Show(T* editor)
    {
        // The heading is added just once, before the first editor, and keeps row 0 for itself.
        if (list->GetItems().Count() == 0)
            list->AddHeading(String(u"Cells"));
        EXPECT_TRUE(list->AddProperty(editor, true, false));
        // All shown editors report to the same recorder, so a test clears it before it counts the
        // notices of one edit.
        editor->AddHandler(&recorder);
        Paint();
        return editor;
    }
    void Paint()
    {
        Pump();
        Native::UpdateWindow(list->GetListBox()->handle);
        Pump();
    }
    void Edit(const Property* property) { PropertyListInput::Edit(*list, property); }
    static void Type(const std::u16string& text) { PropertyListInput::Type(text); }
    static void Key(int key) { PropertyListInput::Key(key); }
    // A group is counted once its change has ended, whereas Steps already grows while the change
    // is open. ACommitInsideAnOpenChangeJoinsIt relies on that difference.
    std::uint32_t Groups() const { return project->GetUndo().GetUndoGroupCount(); }
    std::size_t Steps() const { return project->GetUndo().GetUndoStepCount(); }

    std::unique_ptr<Model::Base::Project> project;
    Universe* first = nullptr;
    Universe* second = nullptr;
    Core::Windows::Window* host = nullptr;
    PropertyList* list = nullptr;
    Native::WindowHandle other = Native::NoWindow;
    ChangeRecorder recorder;
};

// Walks through commits by Return and by focus loss, then an edit given up with Escape. The bounds
// 0 and 510 clamp 600 to 510 and -5 to 0, while equal bounds switch the clamping off, so the
// second editor takes both as typed.
TEST_F(CellEditors, IntegersAreClampedUnlessTheRangeIsEmptyAndEachCommitIsOneUndoGroup)
{
    auto* ranged = Show(new Int32UIProperty(String(u"Ranged"), first->PatchBase, 0, 510, nullptr, false));
    auto* free = Show(new Int32UIProperty(String(u"Free"), second->PatchBase, 0, 0, nullptr, false));
    struct Case
    {
        const char* label;
        Int32UIProperty* editor;
        std::u16string typed;
        int key; // Return, or 0 for a focus loss
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"above the range", ranged, u"600", Native::Keys::Return, 510},
        {"below the range", ranged, u"-5", Native::Keys::Return, 0},
        {"inside, by a focus loss", ranged, u"42", 0, 42},
        {"letters are not typed: no digits is 0", ranged, u"abc", Native::Keys::Return, 0},
        {"minimum = maximum: any value", free, u"600", Native::Keys::Return, 600},
        {"minimum = maximum: negative", free, u"-5", Native::Keys::Return, -5},
        {"a leading integer", free, u"12-3", Native::Keys::Return, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Taken inside the loop, since each case adds a group of its own.
        const std::uint32_t before = Groups();
        recorder.changes.clear();
        Edit(c.editor);
        ASSERT_NE(c.editor->GetEditBox(), nullptr);
        // The handle is kept because the edit box is gone after the commit, and IsWindow below
        // needs something to ask about.
        Native::WindowHandle box = c.editor->GetEditBox()->handle;
        EXPECT_EQ(Native::GetFocus(), box);
        Key(Native::Keys::Back); // the selected text goes
        Type(c.typed);
        if (c.key != 0)
            Key(c.key);
        else
        {
            Native::SetFocus(other);
            Pump();
        }
        EXPECT_EQ(c.editor->GetValue(), c.expected);
        EXPECT_EQ(Groups(), before + 1) << "one undo group per committed cell";
        EXPECT_FALSE(Native::IsWindow(box));
        EXPECT_EQ(recorder.changes, std::vector<std::string>{c.editor->GetName().ToUtf8String()})
            << "the trigger tells the editor's handlers";
        // Gives the focus back to the list, so the next case starts from the same place after a
        // focus loss as after Return.
        Native::SetFocus(list->GetListBox()->handle);
        Pump();
    }
    // Escape abandons; a box that loses the focus after Escape writes nothing either.
    const std::uint32_t before = Groups();
    // The value is still 0 from the "abc" case, as the later cases edited the other universe. A 7
    // here would mean that Escape, or the focus loss after it, had written.
    Edit(ranged);
    Type(u"7");
    Key(Native::Keys::Escape);
    Native::SetFocus(other);
    Pump();
    EXPECT_EQ(ranged->GetValue(), 0);
    EXPECT_EQ(Groups(), before);
}

TEST_F(CellEditors, ACommitInsideAnOpenChangeJoinsIt)
{
    auto* name = Show(new StringUIProperty(String(u"Name"), first->Name, nullptr, false));
    const std::uint32_t groups = Groups();
    const std::size_t steps = Steps();
    // Opened by the test itself, as a caller would that wants several edits to be undone together.
    project->BeginChange(Model::Base::Document::BeginNewGroup);
    Edit(name);
    ASSERT_NE(name->GetEditBox(), nullptr);
    // Replaces the selected "Main", so no Back is needed first.
    Type(u"Truss");
    Key(Native::Keys::Return);
    EXPECT_EQ(Groups(), groups) << "no group of its own while the change is open";
    EXPECT_EQ(Steps(), steps + 1) << "its step went into the open change";
    EXPECT_TRUE(recorder.changes.empty()) << "the trigger waits for the end of the change";
    project->EndChange(Model::Base::Document::EndCommit);
    EXPECT_EQ(Groups(), groups + 1);
    EXPECT_EQ(first->Name.Get().ToUtf8String(), "Truss");
    EXPECT_EQ(recorder.changes, std::vector<std::string>{"Name"});
}

// Channels are stored from 0 and typed from 1, so "Main:512" is channel 511, and both 0 and 513
// are refused. A text with two parts is matched by universe name before the first part is tried as
// a patch base. Refused text leaves universe, channel and undo count as they were.
TEST_F(CellEditors, PatchTextsAreReadByUniverseNameThenNumberAndBadTextWritesNothing)
{
    Model::Base::UniversePatchProperty& patch = project->PatchStartAddress;
    auto* editor = Show(new UniversePatchUIProperty(String(u"Patch"), patch, nullptr));
    struct Case
    {
        const char* label;
        std::u16string typed;
        Universe* universe;
        std::uint16_t channel;
        bool accepted;
    };
    // "Side" has patch base 2; renamed "2" below, it is found by its name first.
    Universe* named = AddUniverse(u"2", 7, Universe::Indexed);
    // The absolute address 520 lies 7 channels past 513, the first address of base 2, and so means
    // "Side" at channel 7. Its row holds no usable result; the loop checks that case on its own.
    const std::vector<Case> cases = {
        {"2.17 by name", u"2.17", named, 16, true},
        {"an absolute address", u"520", nullptr, 0, true}, // filled in below: base 2 at channel 7
        {"Main:512", u"Main:512", first, 511, true},
        {"channel 0", u"Main.0", nullptr, 0, false},
        {"channel 513", u"Main.513", nullptr, 0, false},
        {"an unknown universe", u"Nowhere.5", nullptr, 0, false},
        {"empty text unpatches", u"", nullptr, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A known patch to start from, as one undo group.
        patch.channel.Set(100, true);
        patch.universe.Set(first, true);
        // Read after the known patch is set, so those two writes don't count towards the edit.
        const std::uint32_t before = Groups();
        Edit(editor);
        ASSERT_NE(editor->GetEditBox(), nullptr);
        // Channel 100 is shown as 101, after the name of the universe and a dot.
        EXPECT_EQ(Native::GetWindowText(editor->GetEditBox()->handle), "Main.101");
        Key(Native::Keys::Back); // the selected text goes
        Type(c.typed);
        Key(Native::Keys::Return);
        // Return and focus loss differ for bad text: the first leaves the box open for a
        // correction, the second closes it and keeps the old patch.
        if (!c.accepted)
        {
            EXPECT_NE(editor->GetEditBox(), nullptr) << "Return keeps the box open";
            EXPECT_EQ(Groups(), before);
            // The focus leaving gives the edit up.
            Native::SetFocus(other);
            Pump();
            EXPECT_EQ(editor->GetEditBox(), nullptr);
            EXPECT_EQ(patch.universe.Get(), first);
            EXPECT_EQ(patch.channel.Get(), 100);
            EXPECT_EQ(Groups(), before);
        }
        else
        {
            EXPECT_EQ(editor->GetEditBox(), nullptr);
            EXPECT_EQ(Groups(), before + 1) << "channel and universe in one group";
            if (c.typed == u"520")
            {
                EXPECT_EQ(patch.universe.Get(), second);
                EXPECT_EQ(patch.channel.Get(), 7);
            }
            else
            {
                EXPECT_EQ(patch.universe.Get(), c.universe);
                EXPECT_EQ(patch.channel.Get(), c.channel);
            }
        }
        Native::SetFocus(list->GetListBox()->handle);
        Pump();
    }
    // Follows from the last case, whose empty text cleared the patch. The undo at the end returns
    // to this state, universe null and channel 0.
    EXPECT_EQ(editor->FormatValue().ToUtf8String(), "Unpatched");
    // Without a universe named "2", 2.17 is the universe whose patch base is 2.
    named->Name.Set(String(u"Two"), true);
    Edit(editor);
    ASSERT_NE(editor->GetEditBox(), nullptr);
    Type(u"2.17");
    Key(Native::Keys::Return);
    EXPECT_EQ(patch.universe.Get(), second);
    EXPECT_EQ(patch.channel.Get(), 16);
    // Base 2 starts after 512 channels, so its 17th channel is 512 + 17 = 529.
    EXPECT_EQ(editor->FormatValue().ToUtf8String(), "529") << "a contiguous universe shows the absolute address";
    // One undo takes the whole edit back.
    project->GetUndo().Undo();
    EXPECT_EQ(patch.universe.Get(), nullptr);
    EXPECT_EQ(patch.channel.Get(), 0);
}

// Both keys commit when the combo closes, even Escape: the unchanged base is written again, with
// an undo group and a notice. Code that counts groups has to expect this from a patch base cell,
// unlike from the integer cells, where Escape writes nothing.
TEST_F(CellEditors, ClosingAComboWithoutAnotherChoiceStillMakesOneChange)
{
    auto* base = Show(new PatchBaseUIProperty(String(u"Base"), *first, nullptr));
    for (int key : {Native::Keys::Return, Native::Keys::Escape})
    {
        SCOPED_TRACE(key == Native::Keys::Return ? "Return" : "Escape");
        const std::uint32_t before = Groups();
        recorder.changes.clear();
        Edit(base);
        ASSERT_NE(base->GetComboBox(), nullptr);
        // Kept for the IsWindow check, as closing destroys the combo.
        Native::WindowHandle combo = base->GetComboBox()->GetComboBox().handle;
        EXPECT_EQ(Native::SendMessage(combo, CB::GetDroppedState, 0, 0), 1) << "the list opens at once";
        Key(key);
        EXPECT_FALSE(Native::IsWindow(combo));
        EXPECT_EQ(first->PatchBase.Get(), 1);
        EXPECT_EQ(Groups(), before + 1) << "an undo step with the unchanged value";
        EXPECT_EQ(recorder.changes, std::vector<std::string>{"Base"});
    }
    // Another choice: Down then Return.
    Edit(base);
    // One step down from base 1 is the item for base 2, and a single undo brings 1 back.
    Key(Native::Keys::Down);
    Key(Native::Keys::Return);
    EXPECT_EQ(first->PatchBase.Get(), 2);
    project->GetUndo().Undo();
    EXPECT_EQ(first->PatchBase.Get(), 1);
}

// The expected lists hold a range for bases 1 and 2, and a base outside them gets an item of its
// own at the end. Base 5 covers (5 - 1) * 512 + 1 = 2049 to 5 * 512 = 2560 and so is the third
// item. Without it, opening and closing the cell would lose the base.
TEST_F(CellEditors, PatchBaseItemsAreTheUniverseRangesAndABaseBeyondThemIsKept)
{
    *second->PatchBase.GetValuePointer() = 5;
    auto* indexed = Show(new PatchBaseUIProperty(String(u"Indexed"), *first, nullptr));
    auto* contiguous = Show(new PatchBaseUIProperty(String(u"Contiguous"), *second, nullptr));
    struct Case
    {
        PatchBaseUIProperty* editor;
        std::vector<std::string> items;
        int selected;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {indexed, {"1.1-512", "2.1-512"}, 0, "1.1-512"},
        {contiguous, {"1-512", "513-1024", "2049-2560"}, 2, "2049-2560"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(c.editor->FormatValue().ToUtf8String(), c.shown);
        Edit(c.editor);
        ASSERT_NE(c.editor->GetComboBox(), nullptr);
        std::vector<std::string> items;
        for (Core::Windows::Controls::ComboBoxItem* item : c.editor->GetComboBox()->GetItems())
            items.push_back(item->caption.ToUtf8String());
        EXPECT_EQ(items, c.items);
        Native::WindowHandle combo = c.editor->GetComboBox()->GetComboBox().handle;
        EXPECT_EQ(Native::SendMessage(combo, CB::GetCurrentSelection, 0, 0), c.selected);
        // Closing writes the selected item back, so the last check would fail if the extra item
        // had not been the selected one.
        Key(Native::Keys::Return);
    }
    EXPECT_EQ(second->PatchBase.Get(), 5) << "the extra item stayed selected";
}

// The value 7 matches neither alternative, 0 nor 2. The combo then opens with no selection, and
// closing it has nothing to write: no undo group, and the 7 survives. This differs from the patch
// base cell, which always has an item to write back.
TEST_F(CellEditors, AValueWithoutAlternativeShowsNothingAndClosingItsListWritesNothing)
{
    auto* choice = Show(new AlternativesUIProperty<Universe::BlindModes>(String(u"Blind"), first->BlindMode, nullptr));
    choice->AddAlternative(String(u"Never"), 0);
    choice->AddAlternative(String(u"Always"), 2);
    *first->BlindMode.GetValuePointer() = static_cast<Universe::BlindModes>(7);
    EXPECT_EQ(choice->FormatValue().ToUtf8String(), "");
    const std::uint32_t before = Groups();
    Edit(choice);
    ASSERT_NE(choice->GetComboBox(), nullptr);
    Native::WindowHandle combo = choice->GetComboBox()->GetComboBox().handle;
    EXPECT_EQ(Native::SendMessage(combo, CB::GetCount, 0, 0), 2);
    EXPECT_EQ(Native::SendMessage(combo, CB::GetCurrentSelection, 0, 0), -1) << "nothing selected";
    Key(Native::Keys::Escape);
    EXPECT_EQ(Groups(), before);
    EXPECT_EQ(static_cast<int>(first->BlindMode.Get()), 7);
    // The empty text sorts first.
    auto* known = new AlternativesUIProperty<Universe::BlindModes>(String(u"Known"), second->BlindMode, nullptr);
    // The alternative is made for whatever mode the second universe has, so this editor is sure to
    // show a text.
    known->AddAlternative(String(u"Automatic"), static_cast<std::int32_t>(second->BlindMode.Get()));
    EXPECT_LT(choice->CompareValue(*known), 0);
    EXPECT_GT(known->CompareValue(*choice), 0);
    // Never given to the list, so the test has to delete it.
    delete known;
}

// Each case pairs two editors of one kind with setters that give them a lower and a higher value.
// Comparing must give opposite signs in the two directions and 0 for an editor with itself.
TEST_F(CellEditors, EachKindSortsByItsOwnOrder)
{
    // Not added to the project, so they are deleted at the end of the test.
    auto* b1 = new Universe(project.get());
    auto* b2 = new Universe(project.get());
    struct Case
    {
        const char* label;
        std::function<void()> setLow, setHigh;
        std::unique_ptr<Property> low, high;
    };
    std::vector<Case> cases;
    // Takes plain pointers and wraps them here. The cases are moved in one at a time because the
    // unique_ptr members can't be copied out of an initializer list.
    auto add = [&](const char* label, std::function<void()> setLow, std::function<void()> setHigh, Property* low,
                   Property* high) {
        cases.push_back(Case{label, std::move(setLow), std::move(setHigh), std::unique_ptr<Property>(low),
                             std::unique_ptr<Property>(high)});
    };
    add(
        "check box: false before true", [&] { *b1->ShowLevelsInDMX.GetValuePointer() = false; },
        [&] { *b2->ShowLevelsInDMX.GetValuePointer() = true; },
        new CheckBoxUIProperty(String(u"a"), b1->ShowLevelsInDMX, false, nullptr),
        new CheckBoxUIProperty(String(u"b"), b2->ShowLevelsInDMX, false, nullptr));
    // A plain comparison by character codes would reverse this pair twice over: "T" comes before
    // "t", and the "1" of 10 before the 9.
    add(
        "text: digit runs by value, case ignored", [&] { *b1->Name.GetValuePointer() = String(u"truss 9"); },
        [&] { *b2->Name.GetValuePointer() = String(u"Truss 10"); },
        new StringUIProperty(String(u"a"), b1->Name, nullptr, false),
        new StringUIProperty(String(u"b"), b2->Name, nullptr, false));
    add(
        "integer: by number", [&] { *b1->PatchBase.GetValuePointer() = 9; },
        [&] { *b2->PatchBase.GetValuePointer() = 10; },
        new Int32UIProperty(String(u"a"), b1->PatchBase, 0, 0, nullptr, false),
        new Int32UIProperty(String(u"b"), b2->PatchBase, 0, 0, nullptr, false));
    add(
        "patch base: by number, not by its text", [&] { *b1->PatchBase.GetValuePointer() = 9; },
        [&] { *b2->PatchBase.GetValuePointer() = 10; }, new PatchBaseUIProperty(String(u"a"), *b1, nullptr),
        new PatchBaseUIProperty(String(u"b"), *b2, nullptr));
    // Both editors get the same two alternatives and differ only in the universe they read.
    auto* upper = new AlternativesUIProperty<Universe::PatchStyles>(String(u"a"), b1->PatchStyle, nullptr);
    auto* lower = new AlternativesUIProperty<Universe::PatchStyles>(String(u"b"), b2->PatchStyle, nullptr);
    for (auto* alternatives : {upper, lower})
    {
        alternatives->AddAlternative(String(u"b"), 0);
        alternatives->AddAlternative(String(u"B"), 1);
    }
    // The texts differ in case alone. An order that ignored case would call them equal and fail
    // the check for less than 0.
    add(
        "alternatives: ordinal, upper case first", [&] { *b1->PatchStyle.GetValuePointer() = Universe::Contiguous; },
        [&] { *b2->PatchStyle.GetValuePointer() = Universe::Indexed; }, upper, lower);
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The values are set here and not when the case is added, because all cases write to the
        // same two universes and a later one would overwrite an earlier one.
        c.setLow();
        c.setHigh();
        EXPECT_LT(c.low->CompareValue(*c.high), 0);
        EXPECT_GT(c.high->CompareValue(*c.low), 0);
        EXPECT_EQ(c.low->CompareValue(*c.low), 0);
        auto* proxied = dynamic_cast<ProxiedProperty*>(c.low.get());
        ASSERT_NE(proxied, nullptr);
        EXPECT_FALSE(proxied->HasSameValue(*dynamic_cast<ProxiedProperty*>(c.high.get())));
        EXPECT_TRUE(proxied->HasSameValue(*proxied));
    }
    // The editors refer to properties of the two universes, so they have to go before these are
    // deleted.
    cases.clear();
    delete b1;
    delete b2;
}

// Editing a check box flips the value without opening a control: once through the list, then once
// through BeginInlineEdit, each with its own undo group and notice. The drawing part looks at
// single pixels to tell the two shapes, the mark and the disabled colour apart.
TEST_F(CellEditors, TheCheckBoxTogglesAtOnceAndIsDrawnAsASquareOrOverTheCell)
{
    auto* square = Show(new CheckBoxUIProperty(String(u"Square"), first->ShowLevelsInDMX, false, nullptr));
    const std::uint32_t before = Groups();
    Edit(square);
    EXPECT_EQ(list->GetEditingItem(), nullptr) << "no editing control opens";
    EXPECT_EQ(Groups(), before + 1);
    EXPECT_TRUE(first->ShowLevelsInDMX.Get());
    // The smallest host that BeginInlineEdit accepts; it just supplies a window.
    struct Recorder : Property::InlineEditingHost
    {
        WindowHandle window;
        WindowHandle GetInlineEditingWindow() override { return window; }
        void OnInlineEditEnded(Property&) override { ++ended; }
        int ended = 0;
    } editingHost;
    editingHost.window = WindowHandle(list->GetListBox()->handle);
    // The return value false means that no edit stays open, not that nothing happened: the value
    // is back to false after this call.
    EXPECT_FALSE(square->BeginInlineEdit(editingHost, Core::Types::Composite::Rectangle{0, 0, 99, 19, true}));
    EXPECT_FALSE(first->ShowLevelsInDMX.Get());
    EXPECT_EQ(Groups(), before + 2);
    EXPECT_EQ(recorder.changes.size(), 2u);

    // Drawn into a 100 x 20 cell: the square keeps to the left 20 pixels, the filled box reaches the right edge.
    auto* fill = new CheckBoxUIProperty(String(u"Fill"), first->ShowLevelsInDMX, true, nullptr);
    struct Look
    {
        CheckBoxUIProperty* editor;
        bool value;
        bool disabled;
        // One pixel inside the last column of the box: 19 - 1 = 18 for the 20 pixel square, 99 - 1
        // = 98 for the one across the cell.
        int frameRight;
        bool marked;
    };
    // The frame lies a pixel inside the box's square.
    for (const Look& look : std::vector<Look>{{square, true, false, 18, true},
                                              {square, false, false, 18, false},
                                              {fill, true, false, 98, true},
                                              {square, true, true, 18, true}})
    {
        SCOPED_TRACE(std::string(look.editor == fill ? "fill" : "square") + (look.value ? " on" : " off") +
                     (look.disabled ? " disabled" : ""));
        *first->ShowLevelsInDMX.GetValuePointer() = look.value;
        Platform::Paint::Bitmap bitmap(100, 20);
        Platform::Paint::Canvas canvas(bitmap);
        // A fill to check against: a pixel that still has this colour was not painted by
        // DrawValue.
        canvas.FillRect(Platform::Paint::Rect{0, 0, 100, 20}, 0x808000);
        Core::Windows::PaintContext context;
        context.deviceContext = &canvas;
        look.editor->DrawValue(context, Core::Types::Composite::Rectangle{0, 0, 99, 19, true}, 20, false, false,
                               look.disabled);
        // Column 50 lies right of the square but inside the filled box, so this one pixel tells
        // the two shapes apart.
        const std::uint32_t background = WindowTests::Rgb(bitmap, 50, 10);
        EXPECT_EQ(background != 0x808000, look.editor == fill) << std::hex << background;
        EXPECT_NE(WindowTests::Rgb(bitmap, look.frameRight, 10), 0x808000u) << "the frame's right edge";
        int ink = 0;
        // The mark is drawn in the text colour, or in grey when disabled. The mask drops the top
        // byte so that the colour can be compared with what Rgb returns.
        const std::uint32_t wanted =
            Platform::Paint::GetSystemColor(look.disabled ? Platform::Paint::SystemColor::GrayText
                                                          : Platform::Paint::SystemColor::WindowText) &
            0xFFFFFF;
        // Stays inside the frame, so the frame's own pixels don't count as a mark. For the square,
        // x runs from 2 to 16.
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < look.frameRight - 1; ++x)
                ink += WindowTests::Rgb(bitmap, x, y) == wanted ? 1 : 0;
        EXPECT_EQ(ink > 5, look.marked) << ink;
    }
    delete fill;
    // The context has no canvas set: the width comes from the height passed in, which keeps the
    // box square.
    EXPECT_EQ(square->MeasureValue(Core::Windows::PaintContext{}, 23), 23);
}

TEST_F(CellEditors, UndoAndChangesOnOtherThreadsReachTheCellWithoutTheOwner)
{
    auto* name = Show(new StringUIProperty(String(u"Name"), first->Name, nullptr, false));
    Edit(name);
    Type(u"Wash");
    Key(Native::Keys::Return);
    // Drops the notice of the commit, so the next entry can only come from the undo.
    recorder.changes.clear();
    recorder.threads.clear();
    project->GetUndo().Undo();
    EXPECT_EQ(recorder.changes, std::vector<std::string>{"Name"});
    EXPECT_EQ(name->FormatValue().ToUtf8String(), "Main");
    // The cell draws the value after the undo.
    Platform::Paint::Bitmap bitmap(200, 20);
    Platform::Paint::Canvas canvas(bitmap);
    Core::Windows::PaintContext context;
    context.deviceContext = &canvas;
    // Compares widths, which shows that the cell measures the restored "Main" and not a text kept
    // from the edit.
    EXPECT_EQ(name->MeasureValue(context, 20), context.MeasureText(String(u"Main")).x);

    // The writer is joined before the recorder is read, so the two threads don't touch its lists
    // at once. Entry 0 is from the undo, entry 1 from this write.
    std::thread writer([&] { first->Name.Set(String(u"Spot"), true); });
    writer.join();
    ASSERT_EQ(recorder.threads.size(), 2u);
    EXPECT_NE(recorder.threads[1], std::this_thread::get_id()) << "told on the changing thread";
    EXPECT_EQ(name->FormatValue().ToUtf8String(), "Spot");
}

// Two editors on different universes share a group, but just one is in the list. The typed 250 is
// clamped to 100 first, and the clamped value is what reaches the other member. One undo then
// restores both, since the copy was made in the same undo group.
TEST_F(CellEditors, AnEditOfAProxyGroupMemberIsCopiedToTheOthersInTheSameGroup)
{
    auto* shown = Show(new Int32UIProperty(String(u"Shown"), first->PatchBase, 0, 100, nullptr, false));
    Int32UIProperty hidden(String(u"Hidden"), second->PatchBase, 0, 100, nullptr, false);
    Core::Types::Ref<ProxyGroup> group(new ProxyGroup());
    shown->SetProxyGroup(group.Get());
    hidden.SetProxyGroup(group.Get());
    const std::uint32_t before = Groups();
    Edit(shown);
    Type(u"250");
    Key(Native::Keys::Return);
    EXPECT_EQ(first->PatchBase.Get(), 100);
    EXPECT_EQ(second->PatchBase.Get(), 100);
    EXPECT_EQ(Groups(), before + 1);
    EXPECT_TRUE(group->changed);
    project->GetUndo().Undo();
    EXPECT_EQ(second->PatchBase.Get(), 2);
    // Passing null takes the editor out of the group, which leaves the shown one as its single
    // member.
    hidden.SetProxyGroup(nullptr);
    EXPECT_EQ(group->members.size(), 1u);

    // A read-only condition makes the editor read-only while it says so.
    struct Switch : PropertyReadOnlyCondition
    {
        bool on = false;
        bool IsReadOnly() const override { return on; }
    };
    Core::Types::Ref<Switch> condition(new Switch());
    hidden.AddReadOnlyCondition(condition);
    EXPECT_FALSE(hidden.IsReadOnly());
    condition->on = true;
    // Tells those that use the condition that its answer is now different; the flag has to be set
    // before this call.
    condition->Changed();
    EXPECT_TRUE(hidden.IsReadOnly());
}

} // namespace
