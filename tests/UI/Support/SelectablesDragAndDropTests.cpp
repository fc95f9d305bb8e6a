// A drag of the project's selected objects: what it carries, and how a view that takes no drop answers it when
// the drag passes over it on the view's own thread (refused once, no drop, every highlight cleared on leaving).

#include "UI/Support/SelectablesDragAndDrop.h"

#include "Core/WindowThread.h"
#include "Core/Windows/Window.h"
#include "Core/Windows/WindowFixture.h"
#include "Core/Windows/WindowThreadTesting.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Project/HighlightMarking.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace UI::Support;
using Core::Types::String;
using Core::Windows::DragAndDrop;
using Core::Windows::WindowHandle;
using Model::Base::Project;
using Model::Base::Selectable;
using ObjectTesting::TestObject;
using WindowTests::Settle;
namespace Native = Platform::Windowing;
namespace Cursors = Platform::Windowing::Cursors;

// The kind is four ASCII characters packed with the first in the highest byte: 'S' 0x53, 'e' 0x65,
// 'l' 0x6C and 's' 0x73 give 0x53656C73.
TEST(SelectablesDragAndDropTests, TheKindSpellsSels)
{
    EXPECT_EQ(SelectablesDragAndDrop::Kind,
              std::uint32_t('S') << 24 | std::uint32_t('e') << 16 | std::uint32_t('l') << 8 | std::uint32_t('s'));
    // A null project is enough here, because the kind has to be set by construction alone and not
    // by Create.
    SelectablesDragAndDrop drag(nullptr);
    EXPECT_EQ(drag.kind, SelectablesDragAndDrop::Kind) << "what a drop target reads";
}

TEST(SelectablesDragAndDropTests, CarriesTheSelectedTopLevelObjectsInListOrder)
{
    struct Case
    {
        const char* name;
        // Of the project's top-level list: four objects, then a group holding two more.
        std::vector<int> selectTopLevel; // in the order they are selected
        // Indexes into the group's own members, so 0 and 1 here are not the objects 0 and 1 of the
        // top-level list.
        std::vector<int> selectMembers;
        std::vector<int> carried; // top-level indexes, 4 the group
    };
    // The last row selects the group (4) before object 2, and member 1 besides. The expected {2,
    // 4} shows both rules at once: list order wins over selection order, and a selected member
    // adds no entry of its own.
    const Case cases[] = {
        {"nothing selected", {}, {}, {}},
        {"selected last to first, carried first to last", {3, 1, 0}, {}, {0, 1, 3}},
        {"members of an unselected group are not looked into", {}, {0, 1}, {}},
        {"a selected group, not its selected members", {4, 2}, {1}, {2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh project, so a selection made for one row cannot show up in the
        // next.
        std::unique_ptr<Project> project = Project::Create(nullptr);
        ASSERT_TRUE(project);
        // Mirrors the project's top-level list index for index, which lets the rows name objects
        // by number.
        std::vector<Selectable*> topLevel;
        for (int i = 0; i < 4; ++i)
        {
            topLevel.push_back(new TestObject(project.get()));
            project->Objects.AddWithoutUndo(topLevel.back());
        }
        auto* group = new Model::Base::Group(project.get());
        std::vector<Selectable*> members;
        for (int i = 0; i < 2; ++i)
        {
            members.push_back(new TestObject(project.get()));
            group->Members.AddWithoutUndo(members.back());
        }
        // The group has to be added after the four objects, since the rows count on finding it at
        // index 4.
        project->Objects.AddWithoutUndo(group);
        topLevel.push_back(group);
        for (int i : c.selectTopLevel)
            topLevel[i]->SetSelected(true);
        for (int i : c.selectMembers)
            members[i]->SetSelected(true);

        // A drag is expected even for the row with nothing selected: its object list is then
        // empty, but the pointer is not null.
        std::unique_ptr<SelectablesDragAndDrop> drag = SelectablesDragAndDrop::Create(*project);
        ASSERT_TRUE(drag);
        EXPECT_EQ(drag->kind, SelectablesDragAndDrop::Kind);
        EXPECT_EQ(drag->sourceProject, project.get());
        std::vector<Selectable*> expected;
        for (int i : c.carried)
            expected.push_back(topLevel[i]);
        // Copied out entry by entry so that the comparison covers count, identity and order
        // together.
        std::vector<Selectable*> carried;
        for (std::uint32_t i = 0; i < drag->objects.Count(); ++i)
            carried.push_back(drag->objects[i]);
        EXPECT_EQ(carried, expected);
        // The drag is destroyed while the project still lives, so the list is read after the
        // drag's destructor has run.
        drag.reset();
        EXPECT_TRUE(project->Objects[0] != nullptr) << "the drag owns none of its objects";
    }
}

TEST(SelectablesDragAndDropTests, TheRefusalTakesNothingAndLeavesNoHighlight)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    ASSERT_TRUE(project);
    // Supplies SimulatorViews[0], whose camera is lit below. That camera is reached through the
    // view and not through the project's object list, so clearing has to cover both places.
    project->AddDefaultSimulatorViews();
    auto* object = new TestObject(project.get());
    project->Objects.AddWithoutUndo(object);
    object->Highlighted.Set(true, false);
    project->SimulatorViews[0]->ViewCamera.Get()->Highlighted.Set(true, false);

    SelectablesDropRefusal refusal(project.get());
    SelectablesDragAndDrop drag(project.get());
    // A kind different from SelectablesDragAndDrop::Kind, to show that the refusal does not depend
    // on what is dragged.
    DragAndDrop other(0x4F424A53);
    // The cast gives both list elements the same pointer type, without which the braced list has
    // no deducible type. Two drags at three points make six refusals, among them points with a
    // negative or very large coordinate.
    for (DragAndDrop* d : {static_cast<DragAndDrop*>(&drag), &other})
        for (auto [x, y] : {std::pair{0, 0}, {200, 100}, {-5, 9000}})
            EXPECT_EQ(refusal.OnDragOver(d, x, y), Core::Windows::DragEffects::Refused);
    refusal.OnDrop(&drag, 10, 10);
    EXPECT_TRUE(object->IsHighlighted()) << "a drop changes nothing";
    refusal.OnDragLeave();
    EXPECT_FALSE(Model::Base::Highlight::HasAny(*project)) << "the view cameras' highlights go too";

    // Without a project nothing is cleared and nothing breaks.
    object->Highlighted.Set(true, false);
    SelectablesDropRefusal alone;
    alone.OnDragLeave();
    EXPECT_TRUE(object->IsHighlighted());
}

// The window of the universe view as far as a drag goes: starts a drag of the selection once the mouse moves with
// the left button down.
class SourceWindow : public Core::Windows::Window
{
public:
    explicit SourceWindow(Project& project) : project(project) {}
    // A press only arms the window; the drag starts with the first move after it. A release before
    // that move disarms it, so a plain click starts nothing.
    void OnMouse(WindowHandle& window, int kind, Core::Types::Composite::Vector2i, float, float, int) override
    {
        namespace Kinds = Core::Windows::MouseKinds;
        if (kind == Kinds::LeftDown)
        {
            down = true;
            return;
        }
        if (kind == Kinds::LeftUp)
        {
            down = false;
            return;
        }
        if (kind == Kinds::Move && down)
        {
            // Cleared before the drag is created, so one press gives at most one attempt, even if
            // creating or beginning the drag fails.
            down = false;
            std::unique_ptr<SelectablesDragAndDrop> drag = SelectablesDragAndDrop::Create(project);
            if (!drag)
                return;
            // The drag keeps a plain pointer to a member of this window, so the window has to
            // outlive the drag.
            drag->dropHandler = &ends;
            if (BeginDrag(drag.get()))
            {
                // Ownership is given up only once BeginDrag has succeeded. If it fails, the
                // unique_ptr still holds the drag and destroys it on return.
                drag.release();
                began = true;
            }
            return;
        }
        // Reached by every other mouse message, including moves without an armed press, and marks
        // them as not handled here.
        window.handled = false;
    }

    struct Ends : DragAndDrop::DropHandler
    {
        void OnDropped(DragAndDrop*) override { ++dropped; }
        void OnDragEnded(DragAndDrop*) override { ++ended; }
        std::atomic<int> dropped{0};
        std::atomic<int> ended{0};
    };

    Project& project;
    Ends ends;
    // Atomic because the window's thread sets it while the test's thread reads it.
    std::atomic<bool> began{false};
    bool down = false;
};

// A view as far as a drag goes: its answers are the refusal's, counted.
class ViewWindow : public Core::Windows::Window
{
public:
    explicit ViewWindow(Project& project) : refusal(&project) {}
    int OnDragOver(DragAndDrop* drag, int x, int y) override
    {
        ++asked;
        return refusal.OnDragOver(drag, x, y);
    }
    void OnDrop(DragAndDrop* drag, int x, int y) override
    {
        ++drops;
        refusal.OnDrop(drag, x, y);
    }
    void OnDragLeave() override
    {
        ++left;
        refusal.OnDragLeave();
    }

    SelectablesDropRefusal refusal;
    std::atomic<int> asked{0};
    std::atomic<int> drops{0};
    std::atomic<int> left{0};
};

// Puts the drag's source and the view on two window threads over one project, so that a drag
// between them crosses threads as well as windows.
class SelectablesDragOverAViewTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = Project::Create(nullptr);
        ASSERT_TRUE(project);
        project->AddDefaultSimulatorViews();
        for (int i = 0; i < 3; ++i)
        {
            objects.push_back(new TestObject(project.get()));
            project->Objects.AddWithoutUndo(objects.back());
        }
        // Objects 0 and 2 are selected and object 1 is not, so the drag has to carry exactly two
        // of the three.
        objects[0]->SetSelected(true);
        objects[2]->SetSelected(true);
        ASSERT_TRUE(sourceThread.Start());
        ASSERT_TRUE(viewThread.Start());
        // A known starting cursor, which the test expects to find again once the drag has ended.
        Native::SetCursor(Cursors::Arrow);
        source = new SourceWindow(*project);
        view = new ViewWindow(*project);
        // The source spans x 100 to 400 and the view x 500 to 800, so the windows do not overlap
        // and a point in one is never over the other.
        ASSERT_TRUE(source->CreateOnThread(&sourceThread, WindowHandle(), String(u"Universe"), 0, 100, 100, 300, 200));
        ASSERT_TRUE(view->CreateOnThread(&viewThread, WindowHandle(), String(u"View"), 0, 500, 100, 300, 200));
        // Each window is shown from the thread it was created on.
        WindowTests::RunOn(sourceThread, [&] { Native::ShowWindow(source->handle, Native::ShowCommands::Show); });
        WindowTests::RunOn(viewThread, [&] { Native::ShowWindow(view->handle, Native::ShowCommands::Show); });
        // The handles are copied so that the test and TearDown can use them without going through
        // the window objects.
        sourceWindow = source->handle;
        viewWindow = view->handle;
    }
    void TearDown() override
    {
        // The stored handle is asked first, since SetUp may have stopped early and left the window
        // pointer null.
        if (Native::IsWindow(sourceWindow))
            source->Destroy();
        if (Native::IsWindow(viewWindow))
            view->Destroy();
        // The windows go first, then their threads, and the project last, because both windows
        // refer to it.
        sourceThread.Stop();
        viewThread.Stop();
        project.reset();
    }
    // Waits for both threads after the move, so that counters and highlights read next include its
    // effects. A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void MoveTo(int x, int y)
    {
        Native::Input::MouseMove(x, y);
        ASSERT_TRUE(Settle(sourceWindow));
        ASSERT_TRUE(Settle(viewWindow));
    }
    // What the universe view does while its drag moves: it lights the objects it points at.
    void Highlight()
    {
        // Lights one dragged object and one that is not dragged, so clearing just the drag's own
        // objects would not be enough.
        objects[0]->Highlighted.Set(true, false);
        objects[1]->Highlighted.Set(true, false);
        ASSERT_TRUE(Model::Base::Highlight::HasAny(*project));
    }

    std::unique_ptr<Project> project;
    std::vector<TestObject*> objects;
    Core::WindowThread sourceThread{String(u"Universe view"), 0};
    Core::WindowThread viewThread{String(u"Simulator views"), 0};
    SourceWindow* source = nullptr;
    ViewWindow* view = nullptr;
    Native::WindowHandle sourceWindow = Native::NoWindow;
    Native::WindowHandle viewWindow = Native::NoWindow;
};

} // namespace

TEST_F(SelectablesDragOverAViewTests, RefusedOnceInsideAndHighlightsClearedOnLeaving)
{
    int sx = 0, sy = 0, vx = 0, vy = 0;
    WindowTests::ClientCentre(sourceWindow, sx, sy);
    WindowTests::ClientCentre(viewWindow, vx, vy);
    Native::Input::AdvanceTime(1000);
    Native::Input::MouseDown(sx, sy);
    // Twenty pixels keep the pointer inside the source window, so the drag begins before the view
    // is involved.
    ASSERT_NO_FATAL_FAILURE(MoveTo(sx + 20, sy));
    ASSERT_TRUE(source->began.load());
    DragAndDrop* drag = source->GetDrag();
    ASSERT_NE(drag, nullptr);
    // The cast holds because SourceWindow begins no other type of drag.
    ASSERT_EQ(static_cast<SelectablesDragAndDrop*>(drag)->objects.Count(), 2u);

    ASSERT_NO_FATAL_FAILURE(Highlight());
    ASSERT_NO_FATAL_FAILURE(MoveTo(vx, vy));
    EXPECT_EQ(view->asked.load(), 1);
    EXPECT_EQ(Native::GetCursor(), Cursors::NoDrop) << "the refusing cursor over the view";
    // Moving on inside the view does not ask again.
    ASSERT_NO_FATAL_FAILURE(MoveTo(vx + 30, vy + 10));
    ASSERT_NO_FATAL_FAILURE(MoveTo(vx - 40, vy - 20));
    EXPECT_EQ(view->asked.load(), 1);
    EXPECT_EQ(view->left.load(), 0);
    EXPECT_TRUE(Model::Base::Highlight::HasAny(*project)) << "still over the view";

    // Back over the universe view: the view heard the leave and no object stays lit.
    ASSERT_NO_FATAL_FAILURE(MoveTo(sx, sy));
    EXPECT_EQ(view->left.load(), 1);
    EXPECT_FALSE(Model::Base::Highlight::HasAny(*project));

    // Released over the view after lighting objects again: no drop, and the leave that ends the drag clears them.
    ASSERT_NO_FATAL_FAILURE(Highlight());
    // The second entry into the view, so the count of questions goes from 1 to 2.
    ASSERT_NO_FATAL_FAILURE(MoveTo(vx, vy));
    EXPECT_EQ(view->asked.load(), 2) << "asked again after coming back";
    Native::Input::MouseUp(vx, vy);
    ASSERT_TRUE(Settle(sourceWindow));
    ASSERT_TRUE(Settle(viewWindow));
    EXPECT_EQ(view->drops.load(), 0);
    EXPECT_EQ(source->ends.dropped.load(), 0);
    // The handler hears the end of the drag even though nothing was dropped, and hears it once.
    EXPECT_EQ(source->ends.ended.load(), 1);
    // One leave came from moving back to the source, the second from the release over the view.
    EXPECT_EQ(view->left.load(), 2);
    EXPECT_FALSE(Model::Base::Highlight::HasAny(*project));
    EXPECT_EQ(source->GetDrag(), nullptr);
    EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);
    EXPECT_TRUE(objects[0]->IsSelected() && objects[2]->IsSelected()) << "the selection stays as it was";
}
