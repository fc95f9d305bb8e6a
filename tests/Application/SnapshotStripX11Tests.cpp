// The snapshot strip in the whole program on a private X server: the first card plays at once (its universe shows
// the frame's levels), a real click on "(external)" gives the channels back to the live input, and a click on the
// card plays it again.

#include "Core/Windows/Window.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Model/Base/Settings/Universe.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/SnapshotPlayback.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/SnapshotPane.h"

#include "ProgramOnX11.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using TestSupport::WaitFor;
namespace Native = Platform::Windowing;

// These ids tie the project's records together: the controller names its universe by the first,
// and the snapshot's levels name their shape and mode by the other two. Change one here and each
// record that refers to it follows.
constexpr const char* UniverseId = "6b2f0d4c-0000-4000-8000-000000000001";
constexpr const char* FixtureId = "6b2f0d4c-0000-4000-8000-000000000002";
constexpr const char* ModeId = "6b2f0d4c-0000-4000-8000-000000000003";

class SnapshotStripOnX11 : public ProgramTesting::ProgramOnX11
{
protected:
    TestFiles::ProjectFileRecord Project() const override
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = "Xvfb snapshots";
        TestFiles::UniverseRecord universe;
        universe.identifier = UniverseId;
        universe.name = "1";
        universe.patchBase = 1;
        record.universes.push_back(universe);
        TestFiles::LightingShapeRecord shape;
        shape.base.object.identifier = FixtureId;
        TestFiles::ControllerRecord controller;
        controller.universe = UniverseId;
        // The controller starts at 4 and its mode has two parameters, so it occupies channels 4
        // and 5. The frame's bytes 200 and 100 belong to these, which is why the test reads
        // exactly those two levels.
        controller.channel = 4;
        TestFiles::ModeRecord mode;
        mode.identifier = ModeId;
        mode.parameters.resize(2);
        controller.modes.push_back(mode);
        shape.base.controllers.push_back(controller);
        record.lightingShapes.push_back(shape);
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        TestFiles::SnapshotRecord snapshot;
        snapshot.name = "Opening";
        TestFiles::SnapshotFrameRecord frame;
        frame.levels.push_back(TestFiles::SnapshotLevelsRecord{FixtureId, ModeId, TestFiles::Bytes{200, 100}});
        snapshot.frames.push_back(frame);
        record.snapshots.push_back(snapshot);
        return record;
    }
};

} // namespace

TEST_F(SnapshotStripOnX11, ACardClickedPlaysAndExternalGivesTheChannelsBack)
{
    // Results are kept outside the lambda because a failed ASSERT in it returns from the lambda
    // alone. Their starting values fail the checks at the end, for example an empty atStart is not
    // {200, 100}.
    std::vector<int> atStart, afterExternal, afterCard;
    bool stopped = false, playingAgain = false;
    const int code = Run([&](Native::WindowHandle main) {
        UI::Windows::SnapshotPane* pane = nullptr;
        Model::Base::Project* project = nullptr;
        // The cast holds because Run hands over the main window, which is a PresentationWindow
        // here. Pane and project are fetched on that window's own thread.
        Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
            auto& window = static_cast<UI::Windows::PresentationWindow&>(target);
            pane = window.GetSnapshotPane();
            project = window.GetProject();
        });
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(project, nullptr);
        Model::Base::Universe* universe = project->Universes[0];
        ASSERT_NE(universe, nullptr);
        // Reads the universe's output anew at each call, so the same lambda serves as the
        // condition to wait for and as the value to record.
        auto levels = [&] { return std::vector<int>{universe->GetOutputLevel(4), universe->GetOutputLevel(5)}; };
        // The first card plays from the start; its frame comes with the playback's next tick.
        WaitFor([&] { return levels() == std::vector<int>{200, 100}; });
        // The result of the wait is not used: after a timeout the levels recorded here differ from
        // {200, 100}, and the check after Run prints what they were.
        atStart = levels();
        Screenshot(Native::GetWindowRect(main), "SnapshotStripX11Tests-playing.png");

        // The cards as the user sees them: "Opening", then "(external)".
        auto cardCentre = [&](std::size_t index) {
            // The item's rectangle is relative to the content view, while Click takes screen
            // coordinates. A card from 10 to 110 has its centre at 60, and ClientToScreen then
            // shifts x and y in place.
            const auto& r = pane->GetContentView()->GetItems()[index].rectangle;
            int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
            Native::ClientToScreen(pane->GetContentView()->handle, x, y);
            return std::pair<int, int>{x, y};
        };
        auto [externalX, externalY] = cardCentre(1);
        Click(externalX, externalY);
        // Playback stopping and the levels dropping are awaited separately, since the output may
        // follow the stop a little later. The test sends no live input, so the channels are
        // expected to fall to 0 and 0.
        stopped = WaitFor([&] { return pane->GetPlayback()->GetCurrentSnapshot() == nullptr; });
        WaitFor([&] { return levels() == std::vector<int>{0, 0}; });
        afterExternal = levels();
        Screenshot(Native::GetWindowRect(main), "SnapshotStripX11Tests-external.png");

        auto [cardX, cardY] = cardCentre(0);
        Click(cardX, cardY);
        playingAgain = WaitFor([&] { return pane->GetPlayback()->GetCurrentSnapshot() != nullptr; });
        WaitFor([&] { return levels() == std::vector<int>{200, 100}; });
        afterCard = levels();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(atStart, (std::vector<int>{200, 100})) << "the first card plays at once";
    EXPECT_TRUE(stopped) << "a click on \"(external)\" stops playback";
    EXPECT_EQ(afterExternal, (std::vector<int>{0, 0})) << "the live input has the channels again";
    EXPECT_TRUE(playingAgain);
    EXPECT_EQ(afterCard, (std::vector<int>{200, 100}));
}
