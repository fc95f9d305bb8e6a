// The snapshot strip: cards in natural name order with "(external)" last, one card width per item and the scroll
// range of all of them, a press that selects and a release that plays (another card, none when the card plays
// already, a stop for "(external)"), and a card whose snapshot has left the project.

#include "UI/Windows/SnapshotPane.h"

#include "Core/Windows/Controls/ScrollWindow.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ProjectCoordinator.h"

#include "Core/Windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Core::Types::String;
using Core::Windows::WindowHandle;
using Model::Base::Snapshot;
using UI::Windows::SnapshotPane;
using WindowTests::Pump;
namespace Native = Platform::Windowing;

struct CoordinatorRecorder : UI::Support::ProjectCoordinatorHandler
{
    void HandleSnapshotPlaybackChanged(bool playing) override { told.push_back(playing); }
    std::vector<bool> told;
};

class SnapshotPaneTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(project, nullptr);
        for (const char16_t* name : {u"Song 10", u"Song 2", u"intro"})
        {
            Snapshot* snapshot = Snapshot::Create(project.get());
            *snapshot->Name.GetValuePointer() = String(name);
            snapshot->AddFrame(new Snapshot::Frame);
            project->Snapshots.AddWithoutUndo(snapshot);
        }
        coordinator.AddHandler(&recorder);
        auto* host = new Core::Windows::Window();
        ASSERT_TRUE(host->Create(WindowHandle(), String(u"Host"), 0, 100, 100, 700, 200));
        parent = host;
        Native::ShowWindow(parent->handle, Native::ShowCommands::Show);
        pane = SnapshotPane::Create(WindowHandle(parent->handle), project.get(), &coordinator);
        ASSERT_NE(pane, nullptr);
        Native::MoveWindow(pane->handle, 0, 0, 300, 127, true);
        Pump();
        content = pane->GetContentView();
        ASSERT_NE(content, nullptr);
    }
    void TearDown() override
    {
        if (parent != nullptr && Native::IsWindow(parent->handle))
            parent->Destroy();
        Pump();
        coordinator.RemoveHandler(&recorder);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SnapshotPane::Item& item : content->GetItems())
            names.push_back(item.snapshot ? item.snapshot->Name.Get().ToUtf8String() : "(external)");
        return names;
    }
    // The screen point in the middle of card i.
    void CardCentre(std::size_t i, int& x, int& y) const
    {
        const auto& r = content->GetItems()[i].rectangle;
        x = (r.Left + r.Right) / 2;
        y = (r.Top + r.Bottom) / 2;
        Native::ClientToScreen(content->handle, x, y);
    }
    void Click(std::size_t down, std::size_t up)
    {
        int x = 0, y = 0;
        CardCentre(down, x, y);
        Native::Input::MouseDown(x, y);
        Pump();
        CardCentre(up, x, y);
        Native::Input::MouseMove(x, y);
        Native::Input::MouseUp(x, y);
        Pump();
    }
    Snapshot* Playing() const { return pane->GetPlayback()->GetCurrentSnapshot(); }

    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    UI::Support::ProjectCoordinator coordinator;
    CoordinatorRecorder recorder;
    Core::Windows::Window* parent = nullptr;
    SnapshotPane* pane = nullptr;
    SnapshotPane::ContentView* content = nullptr;
};

} // namespace

TEST_F(SnapshotPaneTests, CardsStandInNaturalNameOrderWithExternalLast)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"intro", "Song 2", "Song 10", "(external)"}));
    // One card a 120 pixels at 96 DPI, the full height of the strip; the view is as wide as all of them.
    const int w = content->GetItemWidth();
    EXPECT_EQ(w, 120);
    for (std::size_t i = 0; i < content->GetItems().size(); ++i)
    {
        const auto& r = content->GetItems()[i].rectangle;
        EXPECT_EQ(r.Left, int(i) * w);
        EXPECT_EQ(r.Right, int(i) * w + w - 1);
    }
    EXPECT_EQ(Native::GetClientRect(content->handle).Width(), 4 * w);
    // The scroll range is the cards' whole width; the page, the strip's.
    auto* scroll = dynamic_cast<Core::Windows::Controls::ScrollWindow*>(
        Core::Windows::Window::FromHandle(Native::GetParent(content->handle)));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetMaximum(), 4 * w - 1);
    EXPECT_EQ(int(scroll->GetPage()), Native::GetClientRect(scroll->handle).Width());
}

TEST_F(SnapshotPaneTests, APressSelectsAndAReleasePlaysTheCardUnderTheCursor)
{
    // Wide enough for every card.
    Native::MoveWindow(pane->handle, 0, 0, 600, 127, true);
    Pump();
    const std::vector<SnapshotPane::Item> items = content->GetItems();
    // Pressed on the first card, released on the second: the second plays, the first stays selected.
    Click(0, 1);
    EXPECT_EQ(Playing(), items[1].snapshot);
    EXPECT_EQ(content->GetSelectedIndex(), 0);
    // Releasing over the card that plays already changes nothing.
    Click(1, 1);
    EXPECT_EQ(Playing(), items[1].snapshot);
    EXPECT_EQ(content->GetSelectedIndex(), 1);
    // "(external)" stops playback; a second click there does nothing more.
    Click(3, 3);
    EXPECT_EQ(Playing(), nullptr);
    Click(3, 3);
    EXPECT_EQ(recorder.told, (std::vector<bool>{true, false}));
    // A right press only selects.
    int x = 0, y = 0;
    CardCentre(2, x, y);
    Native::Input::Click(x, y, Native::Input::Button::Right);
    Pump();
    EXPECT_EQ(content->GetSelectedIndex(), 2);
    EXPECT_EQ(Playing(), nullptr);
}

TEST_F(SnapshotPaneTests, ACardWhoseSnapshotLeftTheProjectPlaysNothing)
{
    const std::vector<SnapshotPane::Item> items = content->GetItems();
    // "intro" is the third snapshot of the list.
    ASSERT_EQ(items[0].snapshot, project->Snapshots[2]);
    project->Snapshots.DeleteAt(2);
    Click(0, 0);
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_TRUE(recorder.told.empty());
    Click(1, 1);
    EXPECT_EQ(Playing(), items[1].snapshot);
}
