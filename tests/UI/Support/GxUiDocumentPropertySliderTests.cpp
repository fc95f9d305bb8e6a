/*
 * Checks a slider bound to a float property of a document node in both directions: mouse input
 * that writes the property, and property changes that move the knob. Each test builds a document
 * with one node, a space without a host and the slider, then compares the property, the slider's
 * value or the undo count after some input. Mouse events enter through the space, which routes
 * them to the slider. A change made on another thread shows in the slider after the next draw, so
 * that test draws a frame itself.
 */
#include "UI/Support/GxUiDocumentPropertySlider.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace WidgetTesting;
using Model::Base::Document;
using UI::Support::GxUiDocumentPropertySlider;
using UI::Support::PrimitiveBuffer;
namespace Mouse = UI::Support::GxUiMouse;

class Dimmer : public Model::Base::DocumentNode
{
public:
    static constexpr std::int32_t Type = 0x7E0000;
    static constexpr std::uint32_t LevelId = Type + 1;
    explicit Dimmer(Document* document) : DocumentNode(document, Type) {}
    Model::Base::DocumentProperty<float> Level{this, LevelId, 0.25f};
};

class Rig : public Document
{
public:
    Rig() { Attach(nullptr, false, false); }
    Model::Base::DocumentNodeList<Dimmer> dimmers{this, TypeId + 1};
};

// A slider 204 pixels wide (a 200-pixel track) bound to a dimmer's level.
struct Bound
{
    // Members are destroyed in reverse order, so the document outlives the slider, the panel and
    // the space.
    Rig rig;
    Dimmer* dimmer = nullptr;
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<GxUiWindow> panel{new GxUiWindow(space.Get(), nullptr, 0)};
    Ref<GxUiDocumentPropertySlider> slider;
    Bound()
    {
        dimmer = new Dimmer(&rig);
        {
            // The scope closes before the slider is built, so the slider binds to a node that is
            // already in the document.
            Document::ChangeScope change(&rig);
            // Adding without undo keeps the step count at 0, and the exact counts in the tests
            // rely on that.
            rig.dimmers.AddWithoutUndo(dimmer);
        }
        panel->SetBounds(Box(0, 0, 299, 99));
        slider = new GxUiDocumentPropertySlider(panel.Get(), dimmer->Level);
        slider->SetBounds(Box(0, 0, 203, 16));
    }
    // The panel and the slider both start at (0, 0), so the knob's rectangle can serve as a point
    // in the space without any offset.
    Vector2i KnobCentre() const
    {
        const Rectangle knob = slider->GetKnobRectangle();
        return Vector2i((knob.Left + knob.Right) / 2, (knob.Top + knob.Bottom) / 2);
    }
    void Draw()
    {
        PrimitiveBuffer buffer(false);
        space->Draw(buffer, 300, 100);
    }
};

TEST(WidgetDocumentSliderTests, TheSliderStartsWithThePropertysValueAndDragsWriteItWithoutUndoSteps)
{
    Bound b;
    EXPECT_EQ(b.slider->HasValue, 1);
    EXPECT_FLOAT_EQ(b.slider->Value, 0.25f);
    const Vector2i grab = b.KnobCentre();
    b.space->Mouse(Mouse::LeftDown, grab, {}, 0);
    b.space->Mouse(Mouse::Move, {grab.x + 100, grab.y}, {}, 0);
    // A knob drag moves the value at half the pointer's speed: 100 pixels on the 200-pixel track
    // add 0.25, not 0.5.
    EXPECT_FLOAT_EQ(b.dimmer->Level.Get(), 0.5f);
    b.space->Mouse(Mouse::Move, {grab.x + 140, grab.y}, {}, 0);
    b.space->Mouse(Mouse::LeftUp, {grab.x + 140, grab.y}, {}, 0);
    // 140 pixels from the grab point add 140 / 400 = 0.35 to the starting 0.25.
    EXPECT_FLOAT_EQ(b.dimmer->Level.Get(), 0.6f);
    EXPECT_FLOAT_EQ(b.slider->Value, 0.6f) << "its own writes do not move it back";
    EXPECT_EQ(b.rig.GetUndo().GetUndoStepCount(), 0u) << "drag steps record nothing";
    EXPECT_EQ(b.slider->Writing, 0);
}

TEST(WidgetDocumentSliderTests, TheTrackClickRecordsAnUndoStepAndTheKnobFollowsTheUndo)
{
    Bound b;
    // The owner cleared the value (the fixtures disagree): a press sets it from the press point.
    b.slider->HasValue = 0;
    // The track starts 2 pixels inside the slider, so this press is 150 / 200 = 0.75 along it.
    b.space->Mouse(Mouse::LeftDown, {2 + 150, 8}, {}, 0);
    b.space->Mouse(Mouse::LeftUp, {2 + 150, 8}, {}, 0);
    EXPECT_FLOAT_EQ(b.dimmer->Level.Get(), 0.75f);
    EXPECT_EQ(b.rig.GetUndo().GetUndoStepCount(), 1u);

    b.rig.GetUndo().Undo();
    EXPECT_FLOAT_EQ(b.dimmer->Level.Get(), 0.25f);
    EXPECT_FLOAT_EQ(b.slider->Value, 0.25f) << "the knob follows the undo";
    EXPECT_EQ(b.slider->HasValue, 1);
    b.rig.GetUndo().Redo();
    EXPECT_FLOAT_EQ(b.slider->Value, 0.75f);
}

TEST(WidgetDocumentSliderTests, AChangeOnAnotherThreadIsTakenOverAtTheNextFrame)
{
    Bound b;
    std::thread writer([&b] { b.dimmer->Level.Set(0.9f, true); });
    // Joining first means that the write is complete before the slider is read, so the old value
    // below is not a matter of timing.
    writer.join();
    EXPECT_FLOAT_EQ(b.slider->Value, 0.25f) << "not touched from the other thread";
    b.Draw();
    EXPECT_FLOAT_EQ(b.slider->Value, 0.9f);
    // A change on the slider's own thread is taken over at once.
    b.dimmer->Level.Set(0.1f, false);
    EXPECT_FLOAT_EQ(b.slider->Value, 0.1f);
}

TEST(WidgetDocumentSliderTests, OnceTheNodeIsGoneTheSliderWritesNothing)
{
    Bound b;
    {
        Document::ChangeScope change(&b.rig);
        b.rig.dimmers.DeleteAt(0);
    }
    const Vector2i grab = b.KnobCentre();
    b.space->Mouse(Mouse::LeftDown, grab, {}, 0);
    b.space->Mouse(Mouse::Move, {grab.x + 100, grab.y}, {}, 0);
    b.space->Mouse(Mouse::LeftUp, {grab.x + 100, grab.y}, {}, 0);
    // 0.25 + 100 / 400: the drag arithmetic is the same without a node.
    EXPECT_FLOAT_EQ(b.slider->Value, 0.5f) << "the slider itself still moves";
    b.slider = nullptr; // and goes without touching the node
}

} // namespace
