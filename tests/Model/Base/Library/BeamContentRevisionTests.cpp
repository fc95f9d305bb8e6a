/*
 * Checks when the shared beam content count moves. An advance shows at once, except inside a hold
 * scope on the same thread, where any number of advances become a single step at the end of the
 * outermost scope. The last test applies this to a document: removing a frame from a wheel is
 * carried into its copies, and the count has to move after the last copy has changed. Expected
 * values are relative to counts read while the tests run, because the count carries over from one
 * test to the next.
 */
#include "Model/Base/Library/BeamContentRevision.h"

#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Project/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using Model::Base::BeamContentRevision;

namespace
{

using namespace Model::Base;

// A project with a library wheel and two copies of it: an open frame, a gobo, an open frame.
struct Copies
{
    Copies()
    {
        project = Project::Create(nullptr);
        auto* first = new FrameList(project.get(), false);
        for (int i = 0; i < 3; ++i)
        {
            auto* frame = new FrameList::Frame(project.get());
            if (i == 1)
                frame->FrameGobo.Set(new Gobo(project.get()), false);
            first->Frames.AddWithoutUndo(frame);
        }
        // The wheel is added once its three frames are in place, so the clones start with the same
        // three. It takes index 0 and the clones take 1 and 2.
        project->FrameLists.AddWithoutUndo(first);
        for (int i = 0; i < 2; ++i)
            project->FrameLists.AddWithoutUndo(first->Clone(project.get(), true, true));
    }
    std::unique_ptr<Project> project;
};

} // namespace

TEST(BeamContentRevisionTest, AHoldScopeMovesTheCountOnceAtItsEndWhenAnythingMoved)
{
    struct Case
    {
        const char* what;
        int moves;
        bool moved;
    };
    for (const Case& c : {Case{"nothing moved", 0, false}, Case{"one move", 1, true}, Case{"many moves", 50, true}})
    {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = BeamContentRevision::Current();
        {
            const BeamContentRevision::HoldScope hold;
            for (int i = 0; i < c.moves; ++i)
                BeamContentRevision::Advance();
            EXPECT_EQ(BeamContentRevision::Current(), before) << "held while the scope lives";
        }
        // Fifty advances under the scope still give before + 1, and an empty scope leaves the
        // count alone.
        EXPECT_EQ(BeamContentRevision::Current(), before + (c.moved ? 1 : 0));
    }
}

TEST(BeamContentRevisionTest, NestedScopesMoveAtTheOutermostEnd)
{
    const std::uint64_t before = BeamContentRevision::Current();
    {
        const BeamContentRevision::HoldScope outer;
        {
            const BeamContentRevision::HoldScope inner;
            BeamContentRevision::Advance();
        }
        // The inner scope has ended with an advance pending, but the outer one still holds it
        // back.
        EXPECT_EQ(BeamContentRevision::Current(), before);
    }
    EXPECT_EQ(BeamContentRevision::Current(), before + 1);
    // The held move is not made again by a later scope.
    {
        const BeamContentRevision::HoldScope again;
    }
    EXPECT_EQ(BeamContentRevision::Current(), before + 1);
}

TEST(BeamContentRevisionTest, AnotherThreadsMovesAreNotHeld)
{
    const std::uint64_t before = BeamContentRevision::Current();
    const BeamContentRevision::HoldScope hold;
    std::thread other([] { BeamContentRevision::Advance(); });
    // Joining first guarantees that the other thread's advance has happened before the count is
    // read, while this thread's hold is still open.
    other.join();
    EXPECT_EQ(BeamContentRevision::Current(), before + 1);
}

TEST(BeamContentRevisionTest, AChangeCarriedIntoCopiesMovesTheCountAfterTheLastCopyChanged)
{
    // Hears the last copy's change of its frames and notes the count then.
    struct Probe : DocumentNodeExtension
    {
        Probe() : DocumentNodeExtension(0x7E57) {}
        void OnNodeDetached(DocumentNode*) override {}
        void OnNodeNotified(DocumentNode*, const Change& change) override
        {
            if (change.code == FrameList::FramesId)
                heard = BeamContentRevision::Current();
        }
        void OnChildNotified(DocumentNode*, const Change&) override {}
        std::uint64_t heard = 0;
    };
    // The removal is tried both through RemoveAt and through DeleteAt, since either one has to
    // reach the copies.
    for (bool recorded : {true, false})
    {
        SCOPED_TRACE(recorded);
        // Declared before the project so that it is destroyed after it: a failed ASSERT leaves the
        // loop body with the probe still attached to the last copy.
        Probe probe;
        Copies c;
        FrameList& last = *c.project->FrameLists[2];
        last.AddExtension(&probe);
        FrameList& source = *c.project->FrameLists[0];
        if (recorded)
            source.Frames.RemoveAt(1);
        else
            source.Frames.DeleteAt(1);
        ASSERT_EQ(last.Frames.GetCount(), 2u) << "the last copy followed";
        // Zero is the probe's starting value, so it would mean that no change of the frames was
        // heard.
        ASSERT_NE(probe.heard, 0u);
        // A fixture that took its wheel's frames at the count the copy's change was heard under finds it moved.
        EXPECT_GT(BeamContentRevision::Current(), probe.heard);
        last.RemoveExtension(&probe);
    }
}
