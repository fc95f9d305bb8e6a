/*
 * Checks how materials connect to video streams, using fake streams that publish known frames and
 * count their consumers. A material holds its stream only while it is attached to the project,
 * whether in the list or inside an object; the stored path stays when the connection goes. The
 * tests attach, detach, rename, undo and withdraw, and after each step compare the frame shown and
 * the consumer counts. Frames are compared by pointer.
 */
#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/Manager.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"

#include "Model/Base/MaterialTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace CommunicationFakes;
using namespace Model::Base;
using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::String;

MediaStreamBinding StreamBinding(const char16_t* path)
{
    MediaStreamBinding binding;
    binding.path = String(path);
    return binding;
}

// The tests pass different widths, though they tell frames apart by object and not by size.
Ref<Image> Frame(std::uint32_t width)
{
    return Ref<Image>(Image::Create(width, 2, false));
}

// A project on a manager that knows a server with the streams "Fake/A" and "Fake/B", each publishing a frame of
// its own. The project goes first, so its materials leave their streams while the streams are still there.
struct MaterialStreams : testing::Test, TwoAnnouncedStreams
{
    // The frames are member initializers, so they exist before this body publishes them. Without a
    // manager it returns early and leaves the project null.
    MaterialStreams()
    {
        if (!manager)
            return;
        a->GetConduit()->SetVideoFrame(frameA);
        b->GetConduit()->SetVideoFrame(frameB);
        project = Project::Create(manager.get());
    }
    // The setup is checked here because a fatal assertion cannot be used in a constructor. A null
    // project stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(manager);
        ASSERT_TRUE(project);
    }

    // A material of the project's list showing the stream.
    Material* ListedMaterial(const char16_t* path)
    {
        // The path is written straight into the value before the material is listed, so it is the
        // attaching that makes the connection. Nothing is recorded for undo, which leaves the
        // first undo step to the test.
        auto* material = new Material(project.get());
        material->VideoStream.GetValuePointer()->path = String(path);
        project->Materials.AddWithoutUndo(material);
        return material;
    }

    Ref<Image> frameA = Frame(4);
    Ref<Image> frameB = Frame(6);
    // Declared last and therefore destroyed first, ahead of the frames and the base that holds the
    // streams.
    std::unique_ptr<Project> project;
};

TEST_F(MaterialStreams, AnAttachedMaterialShowsTheFrameItsStreamPublishes)
{
    Material* material = ListedMaterial(u"Fake/A");
    EXPECT_TRUE(material->GetVideoStreamBroker().IsConnected());
    EXPECT_EQ(a->GetConsumerCount(0), 1u);
    EXPECT_EQ(material->GetShadingTexture().Get(), frameA.Get());
    EXPECT_FALSE(material->HasGeneratedTexture());

    // A newer frame of the stream replaces the one shown.
    const Ref<Image> newer = Frame(8);
    a->GetConduit()->SetVideoFrame(newer);
    // The material is not touched in between, so it has to ask the stream for the current frame
    // and not keep the first one.
    EXPECT_EQ(material->GetShadingTexture().Get(), newer.Get());
}

TEST_F(MaterialStreams, AMaterialThatIsNotAttachedHoldsNoStream)
{
    // Made and filled but never attached (a reader's material before it is listed, a clone).
    Material loose(project.get());
    // Setting the path alone connects nothing: the consumer count stays at zero until a material
    // is attached.
    loose.VideoStream.Set(StreamBinding(u"Fake/A"), false);
    EXPECT_FALSE(loose.GetVideoStreamBroker().IsConnected());
    EXPECT_EQ(a->GetConsumerCount(0), 0u);
    EXPECT_TRUE(loose.GetShadingTexture().IsNull()) << "a named stream hides the generator and the image";

    // A copy attached inside an object's assignment connects.
    auto* owner = new MaterialTesting::MaterialObject(project.get());
    // Passing false keeps the identifier, so this is a copy of the same family. The loose original
    // stays unconnected, which is why the count below is one and not two.
    owner->Assignment.SetMaterial(loose.Clone(project.get(), false), false);
    project->Objects.AddWithoutUndo(owner);
    EXPECT_EQ(owner->Assignment.GetMaterial()->GetShadingTexture().Get(), frameA.Get());
    EXPECT_EQ(a->GetConsumerCount(0), 1u);
}

TEST_F(MaterialStreams, DetachingDropsTheStreamAndUndoBringsItBack)
{
    Material* material = ListedMaterial(u"Fake/A");
    ASSERT_EQ(a->GetConsumerCount(0), 1u);
    // This removal is recorded for undo, and the removed material stays alive for it, so the
    // pointer may still be used below.
    project->Materials.RemoveAt(0);
    EXPECT_EQ(a->GetConsumerCount(0), 0u);
    EXPECT_FALSE(material->GetVideoStreamBroker().IsConnected());
    EXPECT_TRUE(material->GetShadingTexture().IsNull());
    // The binding the material stores is untouched: the file keeps the stream.
    EXPECT_EQ(material->GetVideoStreamPath().ToUtf8String(), "Fake/A");

    project->GetUndo().Undo();
    ASSERT_EQ(project->Materials.GetCount(), 1u);
    // Undo puts back the same object, not a copy.
    EXPECT_EQ(project->Materials[0], material);
    EXPECT_EQ(a->GetConsumerCount(0), 1u);
    EXPECT_EQ(material->GetShadingTexture().Get(), frameA.Get());
}

TEST_F(MaterialStreams, ChangingTheStreamRebindsThroughUndoAndRedo)
{
    Material* material = ListedMaterial(u"Fake/A");
    struct Step
    {
        const char* name;
        std::function<void()> act;
        const Image* shown;
        std::uint32_t consumersOfA;
        std::uint32_t consumersOfB;
    };
    // The steps build on one another and must run in this order. Clearing follows the missing
    // stream Fake/C, so the first undo after it returns to Fake/C with no frame, and the second
    // returns to Fake/B and connects again.
    const Step steps[] = {
        {"renamed to B", [&] { material->VideoStream.Set(StreamBinding(u"Fake/B"), true); }, frameB.Get(), 0, 1},
        {"undone", [&] { project->GetUndo().Undo(); }, frameA.Get(), 1, 0},
        {"redone", [&] { project->GetUndo().Redo(); }, frameB.Get(), 0, 1},
        {"renamed to a stream that is not there", [&] { material->VideoStream.Set(StreamBinding(u"Fake/C"), true); },
         nullptr, 0, 0},
        // No stream: the generator or the image would show, and there is neither.
        {"cleared", [&] { material->VideoStream.Set(MediaStreamBinding{}, true); }, nullptr, 0, 0},
        {"undone to the missing stream", [&] { project->GetUndo().Undo(); }, nullptr, 0, 0},
        {"undone to B", [&] { project->GetUndo().Undo(); }, frameB.Get(), 0, 1},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(material->GetShadingTexture().Get(), step.shown) << step.name;
        // Checking both counts shows that the old stream was left, not just that the new one was
        // joined.
        EXPECT_EQ(a->GetConsumerCount(0), step.consumersOfA) << step.name;
        EXPECT_EQ(b->GetConsumerCount(0), step.consumersOfB) << step.name;
    }
}

TEST_F(MaterialStreams, CopiesFollowAStreamChangeOfOneOfThem)
{
    Material* first = ListedMaterial(u"Fake/A");
    auto* owner = new MaterialTesting::MaterialObject(project.get());
    // The clone keeps the identifier, which makes the two materials one family; with a new
    // identity the change below would not reach it.
    owner->Assignment.SetMaterial(first->Clone(project.get(), false), false);
    project->Objects.AddWithoutUndo(owner);
    Material* second = owner->Assignment.GetMaterial();
    ASSERT_EQ(a->GetConsumerCount(0), 2u);

    first->VideoStream.Set(StreamBinding(u"Fake/B"), true);
    EXPECT_EQ(second->GetVideoStreamPath().ToUtf8String(), "Fake/B");
    EXPECT_EQ(second->GetShadingTexture().Get(), frameB.Get());
    // Both copies move: the first stream goes from two consumers to none, and the other from none
    // to two.
    EXPECT_EQ(a->GetConsumerCount(0), 0u);
    EXPECT_EQ(b->GetConsumerCount(0), 2u);
}

TEST_F(MaterialStreams, TheReResolutionConnectsMaterialsToStreamsThatAppeared)
{
    Material* listed = ListedMaterial(u"Fake/Later");
    auto* owner = new MaterialTesting::MaterialObject(project.get());
    auto* embedded = new Material(project.get());
    embedded->VideoStream.GetValuePointer()->path = String(u"Fake/Later");
    owner->Assignment.SetMaterial(embedded, false);
    project->Objects.AddWithoutUndo(owner);
    Material* detached = ListedMaterial(u"Fake/Later");
    // Index 1 is the material listed last; the one at index 0 stays attached.
    project->Materials.RemoveAt(1);
    EXPECT_FALSE(listed->GetVideoStreamBroker().IsConnected());
    EXPECT_FALSE(embedded->GetVideoStreamBroker().IsConnected());

    // The stream is made but not yet announced, and its frame is set first, so the first
    // connection already has something to show.
    FakeMediaStream later(*server, u"Later", u"Fake/Later");
    const Ref<Image> frame = Frame(10);
    later.GetConduit()->SetVideoFrame(frame);
    later.Announce();
    project->RecreateVideoStreams();
    EXPECT_EQ(listed->GetShadingTexture().Get(), frame.Get());
    EXPECT_EQ(embedded->GetShadingTexture().Get(), frame.Get());
    EXPECT_FALSE(detached->GetVideoStreamBroker().IsConnected()) << "only attached materials are visited";
    // Two consumers: the listed and the embedded material, without the detached one.
    EXPECT_EQ(later.GetConsumerCount(0), 2u);

    // A stream that goes leaves the binding; when it comes back, the next re-resolution connects again.
    later.Withdraw();
    EXPECT_FALSE(listed->GetVideoStreamBroker().IsConnected());
    EXPECT_TRUE(listed->GetShadingTexture().IsNull());
    later.Announce();
    // The stream's return does not rely on the materials noticing it; this call looks up the
    // stored paths again.
    project->RecreateVideoStreams();
    EXPECT_EQ(listed->GetShadingTexture().Get(), frame.Get());
    EXPECT_EQ(later.GetConsumerCount(0), 2u);
    // The later stream is a local and would be destroyed before the fixture's project. Ending the
    // project here lets its materials leave the stream while it still exists.
    project.reset();
}

} // namespace
