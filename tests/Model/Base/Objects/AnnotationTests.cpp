/*
 * Checks that a label on a plot stays tied to the object that hosts it: how it is turned and
 * measured in each view, how it takes over its host's placement and layer, and how its own plot
 * adjustments are moved, reset and stored. Most tests build a Fixture, a project with one object
 * and the label hanging on it, then change the host and read the label. Setup is done without
 * undo, so a test that counts or replays undo steps sees just its own. Text is measured with
 * FixedAdvance, which makes the expected sizes plain arithmetic. Exact comparison is used where a
 * matrix must be taken over unchanged, a tolerance where it is computed.
 */
#include "Model/Base/Objects/Annotation.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/ProjectTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

// A quarter turn in radians.
constexpr float Quarter = 1.5707964f;
// Shared by the label's layout and the sizes the extent test expects, so both change together.
constexpr float TextHeight = 0.086f;

using ObjectTesting::FixedAdvance;

// A label whose text is its host's unit, laid out as a box about its origin.
class TestLabel : public Annotation
{
public:
    explicit TestLabel(Object* host) : Annotation(host, 1.5f, true) {}

    // Ignores the view and the mode: what differs between views must come from the label matrix
    // the base class hands in. The metrics pointer is dereferenced without a check, so callers
    // that reach the layout have to pass one.
    Extent GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t, const Model::Plots::PlotStyle*,
                          const TextMetrics* metrics, const Matrix4f& label) const override
    {
        const Vector2f size = MeasureBoxLabel(*metrics, GetHostObject()->Unit.Get(), TextHeight);
        Extent box;
        // The four corners lie at z = 0 in the label's own space, so the transformed box stays
        // flat and its thin axis shows which way the label faces.
        for (const float x : {-0.5f, 0.5f})
            for (const float y : {-0.5f, 0.5f})
                box.Include(Matrix4f::TransformPoint(label, Vector3f(x * size.x, y * size.y, 0.0f)));
        return box;
    }
    // Records the code before handing the change on, so the base class still reacts as it would
    // for an ordinary label.
    void Notify(const Change& change) override
    {
        codes.push_back(change.code);
        Annotation::Notify(change);
    }

    // Grows from construction on; a test that counts codes clears it first.
    std::vector<std::uint32_t> codes;
};

class LabelledObject : public ObjectTesting::TestObject
{
public:
    static constexpr std::uint32_t LabelId = Type + 3;
    // The label is made with a host that is not yet in a project. By the time the constructor body
    // runs the Label member is built, although it is declared further down.
    explicit LabelledObject(Document* document) : TestObject(document) { Label.Set(new TestLabel(this), false); }
    DocumentNodeProperty<TestLabel> Label{this, LabelId};
};

// The project takes over the host, so the two raw pointers are good for as long as the project
// keeps that object. Everything is added without undo, which leaves the undo history empty for the
// test.
struct Fixture
{
    Fixture()
    {
        project = Project::Create(nullptr);
        auto made = std::make_unique<LabelledObject>(project.get());
        host = made.get();
        project->Objects.AddWithoutUndo(made.release());
        label = host->Label.Get();
    }
    std::unique_ptr<Project> project;
    LabelledObject* host = nullptr;
    TestLabel* label = nullptr;
};

// For matrices that went through sines and products, where the last bits may differ.
void ExpectMatrixNear(const Matrix4f& a, const Matrix4f& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << "element " << i;
}

// Rotates first, then shifts, so the origin is where the object stands and is not itself turned.
Matrix4f Placed(const Matrix4f& rotation, const Vector3f& origin)
{
    return Matrix4f::Translation(origin) * rotation;
}

TEST(AnnotationTurnTest, TheLabelTurnsWithItsHostInEachView)
{
    // A host whose x axis points exactly along -x, with no z component.
    Matrix4f backwards = Matrix4f::Identity;
    // Flipping both the x and z entries gives a half turn about y that is still a proper rotation.
    // Writing it by hand keeps the off-diagonal entries at exactly zero, which RotationY of a
    // rounded pi would not.
    backwards[0] = -1.0f;
    backwards[10] = -1.0f;
    struct Case
    {
        const char* name;
        Matrix4f host;
        std::int32_t view;
        Matrix4f expected;
    };
    // Each view takes up the turn about one axis: y for top (0), z for front (1), x for section
    // (2). A half turn in the top view yields the identity, so the label does not end up facing
    // backwards, and a view number outside 0 to 2 yields the identity too.
    const Case cases[] = {
        {"unturned, top", Matrix4f::Identity, 0, Matrix4f::Identity},
        {"unturned, front", Matrix4f::Identity, 1, Matrix4f::Identity},
        {"unturned, section", Matrix4f::Identity, 2, Matrix4f::Identity},
        {"quarter turn about y, top", Matrix4f::RotationY(Quarter), 0, Matrix4f::RotationY(Quarter)},
        {"facing -x, top", backwards, 0, Matrix4f::Identity},
        {"turned about z, front", Matrix4f::RotationZ(0.5f), 1, Matrix4f::RotationZ(0.5f)},
        {"turned about x, section", Matrix4f::RotationX(0.5f), 2, Matrix4f::RotationX(0.5f)},
        {"no such view", Matrix4f::RotationY(Quarter), 3, Matrix4f::Identity},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The host stands away from the origin so that a shift leaking into the label's turn would
        // show: no expected matrix has one.
        f.host->Transformation.Set(Placed(c.host, Vector3f(4, 5, 6)), false);
        // The label has no plot adjustment of its own here, so both calls must agree.
        ExpectMatrixNear(f.label->GetLabelTransformation(c.view), c.expected);
        ExpectMatrixNear(f.label->GetLabelPlacement(c.view), c.expected);
    }
}

TEST(AnnotationExtentTest, TheLabelBoxLiesInTheViewPlaneAtItsHost)
{
    const FixedAdvance metrics;
    // "AB": 2 x 0.23 h + 1.0 h wide, 2 x 0.11 h + h high.
    const float width = (2 * 0.23f + 1.0f) * TextHeight;
    // With FixedAdvance two characters are 1.0 text height wide, so the box is 1.46 x 0.086 =
    // 0.12556 wide and 1.22 x 0.086 = 0.10492 high.
    const float height = (2 * 0.11f + 1.0f) * TextHeight;
    struct Case
    {
        std::int32_t view;
        // The spans of the box along x, y and z.
        Vector3f spans;
    };
    // The text runs along x in the top and front views and along z in section; its height runs
    // along z in the top view and along y in the others. The remaining axis has no thickness.
    const Case cases[] = {
        {0, Vector3f(width, 0, height)}, {1, Vector3f(width, height, 0)}, {2, Vector3f(0, height, width)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.view);
        Fixture f;
        f.host->Unit.Set(String(u"AB"), false);
        f.host->Transformation.Set(Matrix4f::Translation(2, 3, 4), false);
        const Extent box = f.label->GetExtent(c.view, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics);
        // Stops here if there is no box, since the spans of an invalid extent mean nothing.
        ASSERT_TRUE(box.Valid);
        EXPECT_NEAR(box.Max.x - box.Min.x, c.spans.x, 1e-5f);
        EXPECT_NEAR(box.Max.y - box.Min.y, c.spans.y, 1e-5f);
        EXPECT_NEAR(box.Max.z - box.Min.z, c.spans.z, 1e-5f);
        // The box is centred on the host's position (2, 3, 4), not on the project's origin.
        EXPECT_NEAR((box.Max.x + box.Min.x) / 2, 2.0f, 1e-5f);
        EXPECT_NEAR((box.Max.y + box.Min.y) / 2, 3.0f, 1e-5f);
        EXPECT_NEAR((box.Max.z + box.Min.z) / 2, 4.0f, 1e-5f);
    }
}

TEST(AnnotationExtentTest, HiddenLabelsAnd3DHaveNoBox)
{
    const FixedAdvance metrics;
    Fixture f;
    f.host->Unit.Set(String(u"AB"), false);
    // The label is visible, has text and gets its metrics, so the mode alone, 2 instead of
    // ModePlot, must leave the box empty. The next call keeps ModePlot and passes a view that does
    // not exist.
    EXPECT_FALSE(f.label->GetExtent(0, Matrix4f::Identity, 2, 0, nullptr, &metrics).Valid);
    EXPECT_FALSE(f.label->GetExtent(3, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics).Valid);
    f.label->Visible.Set(false, false);
    for (std::int32_t view = 0; view < 3; ++view)
        EXPECT_FALSE(f.label->GetExtent(view, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics).Valid);
}

TEST(AnnotationFollowTest, TheLabelFollowsItsHostWithoutUndoSteps)
{
    Fixture f;
    auto* layer = new Layer(f.project.get());
    f.project->Layers.AddWithoutUndo(layer);
    EXPECT_EQ(f.label->Host.Get(), f.host);
    const Matrix4f moved = Placed(Matrix4f::RotationY(0.4f), Vector3f(1, 2, 3));
    // Both host changes are undoable. The label's matching changes must not add steps of their
    // own, or one undo would no longer take back one user action.
    f.host->Transformation.Set(moved, true);
    f.host->Layer.Set(layer, true);
    EXPECT_EQ(f.label->Transformation.Get(), moved);
    EXPECT_EQ(f.label->Layer.Get(), layer);
    // Only the host's two changes are undone.
    EXPECT_EQ(f.project->GetUndo().GetUndoStepCount(), 2u);
    // Takes back the layer first, then the placement. The label has no steps to undo, so it can
    // only return to its old state by following the host again.
    f.project->GetUndo().Undo();
    f.project->GetUndo().Undo();
    EXPECT_EQ(f.label->Transformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(f.label->Layer.Get(), nullptr);
}

// Every way a host's layer and placement change reaches its label, the live one (no change, no triggers) too.
TEST(AnnotationFollowTest, EveryWayTheHostMovesReachesTheLabel)
{
    struct Case
    {
        const char* what;
        std::function<void(Object&, const Matrix4f&)> move;
    };
    // The ways of setting differ in whether they record undo and how they announce the change; the
    // label must end at the same matrix after each.
    const Case cases[] = {
        {"set with undo", [](Object& host, const Matrix4f& m) { host.Transformation.Set(m, true); }},
        {"set without undo", [](Object& host, const Matrix4f& m) { host.Transformation.Set(m, false); }},
        {"set live", [](Object& host, const Matrix4f& m) { host.Transformation.SetWithoutUndo(m); }},
    };
    float angle = 0.1f;
    for (const Case& c : cases)
    {
        Fixture f;
        // The angle grows to 0.3, 0.5 and 0.7, so each case checks a placement of its own.
        const Matrix4f moved = Placed(Matrix4f::RotationY(angle += 0.2f), Vector3f(1, 2, 3));
        c.move(*f.host, moved);
        EXPECT_EQ(f.label->Transformation.Get(), moved) << c.what;
        auto* layer = new Layer(f.project.get());
        f.project->Layers.AddWithoutUndo(layer);
        f.host->Layer.Set(layer, false);
        EXPECT_EQ(f.label->Layer.Get(), layer) << c.what;
    }
}

TEST(AnnotationFollowTest, AttachTakesTheHostsPlacementAndLayer)
{
    auto project = Project::Create(nullptr);
    auto* layer = new Layer(project.get());
    project->Layers.AddWithoutUndo(layer);
    // A plain test object without a label of its own, placed and layered before any label exists.
    // What the labels below know of it can therefore only come from Attach, not from hearing a
    // change.
    auto host = std::make_unique<ObjectTesting::TestObject>(project.get());
    host->Transformation.Set(Matrix4f::Translation(7, 0, 0), false);
    host->Layer.Set(layer, false);
    auto* raw = host.get();
    project->Objects.AddWithoutUndo(host.release());
    TestLabel quiet(raw);
    // The last argument makes the attach silent: the host reference is still set, but the layer is
    // not taken over.
    quiet.Attach(raw, false, true);
    EXPECT_EQ(quiet.Host.Get(), raw);
    EXPECT_EQ(quiet.Layer.Get(), nullptr) << "a silent attach takes nothing";
    TestLabel label(raw);
    label.Attach(raw, false, false);
    EXPECT_EQ(label.Layer.Get(), layer);
    EXPECT_EQ(label.Transformation.Get(), Matrix4f::Translation(7, 0, 0));
    label.Detach(false);
}

// A label takes its host and layer before it joins the tree; both references are live from then on: the label
// hears its host, and a layer that leaves the project leaves the label too, and comes back with an undo.
TEST(AnnotationFollowTest, ReferencesTakenOnAttachStayLive)
{
    auto project = Project::Create(nullptr);
    auto* layer = new Layer(project.get());
    project->Layers.AddWithoutUndo(layer);
    auto made = std::make_unique<LabelledObject>(project.get());
    // Set before the host joins the project, so the label's reference to the layer is taken while
    // it is still outside the tree.
    made->Layer.Set(layer, false);
    LabelledObject* host = made.get();
    project->Objects.AddWithoutUndo(made.release());
    TestLabel* label = host->Label.Get();
    ASSERT_EQ(label->Host.Get(), host);
    ASSERT_EQ(label->Layer.Get(), layer);
    host->Transformation.Set(Matrix4f::Translation(0, 4, 0), false);
    EXPECT_EQ(label->Transformation.Get(), Matrix4f::Translation(0, 4, 0)) << "the label hears its host";
    // The only undoable step so far, so the single Undo below brings back exactly this layer.
    project->Layers.RemoveAt(0);
    EXPECT_EQ(label->Layer.Get(), nullptr) << "the layer that left is no longer the label's";
    project->GetUndo().Undo();
    EXPECT_EQ(label->Layer.Get(), layer);
    // Detached and attached again, it points at its host once, not twice.
    const std::size_t handlers = host->GetHandlerCount();
    project->Objects.RemoveAt(0);
    project->GetUndo().Undo();
    EXPECT_EQ(host->GetHandlerCount(), handlers);
    EXPECT_EQ(label->Layer.Get(), layer);
}

TEST(AnnotationFollowTest, WhoeverHearsTheLabelArriveFindsItInPlace)
{
    // An extension of the host hears the label's arrival (code 1) and its GeometryChanged, and at that moment
    // the label already stands where its host does, on its host's layer.
    struct Listener : DocumentNodeExtension
    {
        Listener() : DocumentNodeExtension(77) {}
        void OnNodeDetached(DocumentNode*) override {}
        void OnNodeNotified(DocumentNode*, const Change&) override {}
        void OnChildNotified(DocumentNode* child, const Change& change) override
        {
            // Other codes say nothing about arrival and are passed over, as are children that are
            // not a TestLabel.
            if (change.code != NotifyCode::AttachedOrDetached && change.code != Object::GeometryChanged)
                return;
            const auto* label = dynamic_cast<const TestLabel*>(child);
            if (!label)
                return;
            // Copies the layer and placement at the moment of the call. Looking at the label after
            // Attach would show the final state even if the announcement had come too early.
            heard.push_back({change.code, label->Layer.Get(), label->Transformation.Get()});
        }
        struct Heard
        {
            std::uint32_t code;
            const Layer* layer;
            Matrix4f placement;
        };
        std::vector<Heard> heard;
    };
    auto project = Project::Create(nullptr);
    auto* layer = new Layer(project.get());
    project->Layers.AddWithoutUndo(layer);
    auto host = std::make_unique<ObjectTesting::TestObject>(project.get());
    const Matrix4f placement = Placed(Matrix4f::RotationY(0.3f), Vector3f(7, 1, -2));
    host->Transformation.Set(placement, false);
    host->Layer.Set(layer, false);
    auto* raw = host.get();
    project->Objects.AddWithoutUndo(host.release());
    Listener listener;
    // Has to be in place before Attach, or the arrival would go unheard.
    raw->AddExtension(&listener);
    TestLabel label(raw);
    label.Attach(raw, false, false);
    // Without this an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(listener.heard.empty());
    bool arrival = false;
    for (const Listener::Heard& heard : listener.heard)
    {
        // Geometry changes alone are not enough: the arrival itself must be among the codes heard.
        arrival = arrival || heard.code == NotifyCode::AttachedOrDetached;
        EXPECT_EQ(heard.layer, layer) << heard.code;
        EXPECT_EQ(heard.placement, placement) << heard.code;
    }
    EXPECT_TRUE(arrival);
    EXPECT_EQ(label.Host.Get(), raw);
    // The label and the listener are both locals, so they are taken off the host while all three
    // still exist.
    label.Detach(false);
    raw->RemoveExtension(&listener);
}

TEST(AnnotationFollowTest, ShowingAndHidingRedraws)
{
    Fixture f;
    const auto redraws = [&] {
        return std::count(f.label->codes.begin(), f.label->codes.end(), Object::DrawingChanged);
    };
    // Drops the codes left from building the fixture, so the count covers the one change that
    // follows.
    f.label->codes.clear();
    f.label->Visible.Set(false, false);
    EXPECT_EQ(redraws(), 1);
    f.label->codes.clear();
    // The counterpart: a change that does not affect what is drawn must not ask for a redraw.
    f.label->Note.Set(String(u"n"), false);
    EXPECT_EQ(redraws(), 0);
}

TEST(AnnotationTransformTest, ResetKeepsTheHostsShiftButNotItsTurn)
{
    Fixture f;
    f.host->PlotFrontTransformation.Set(Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationZ(0.7f), false);
    f.label->PlotFrontTransformation.Set(Matrix4f::RotationX(0.2f), false);
    f.label->PlotTopTransformation.Set(Matrix4f::RotationX(0.2f), false);
    // The label's own front adjustment is dropped and replaced by the host's with its rotation
    // removed: Translation(1, 2, 3) * RotationZ(0.7) becomes Translation(1, 2, 3). The top
    // adjustment stays, as only the named target is reset.
    f.label->ResetTransformation(Object::TargetPlotFront, false);
    EXPECT_EQ(f.label->PlotFrontTransformation.Get(), Matrix4f::Translation(1, 2, 3));
    EXPECT_EQ(f.label->PlotTopTransformation.Get(), Matrix4f::RotationX(0.2f));
    // The world target resets none of the plot adjustments, as the label's world placement is its
    // host's.
    f.label->ResetTransformation(Object::TargetWorld, false);
    EXPECT_EQ(f.label->PlotTopTransformation.Get(), Matrix4f::RotationX(0.2f));
}

TEST(AnnotationTransformTest, ModeZeroMovesTheLabelByTheMatrixAfterItsViewPlacement)
{
    Fixture f;
    const Vector3f origin(2, 0, 1);
    f.host->Transformation.Set(Placed(Matrix4f::RotationY(Quarter), origin), false);
    const Matrix4f before = Matrix4f::Translation(0.1f, 0.2f, 0.3f) * Matrix4f::RotationZ(0.25f);
    f.label->PlotTopTransformation.Set(before, false);
    // Shift and turn are combined here and in the other matrices so that multiplying in the wrong
    // order gives a visibly different result.
    const Matrix4f m = Matrix4f::Translation(0.5f, 0, 0.25f) * Matrix4f::RotationY(0.3f);
    const Matrix4f turn = f.label->GetLabelTransformation(Object::PlotViewTop);
    f.label->Transform(Object::TargetPlotTop, m, Object::ModeApply, false);
    // The matrix m acts in project space, while the adjustment is stored behind the host's origin
    // O and the view's turn T. The new adjustment P therefore has to satisfy O * T * P = m * O * T
    // * before, which means Transform must invert O * T to find it.
    ExpectMatrixNear(Matrix4f::Translation(origin) * turn * f.label->PlotTopTransformation.Get(),
                     m * Matrix4f::Translation(origin) * turn * before);
    // The world placement is the host's alone.
    f.label->Transform(Object::TargetWorld, m, Object::ModeApply, false);
    EXPECT_EQ(f.label->Transformation.Get(), f.host->Transformation.Get());
}

TEST(AnnotationTransformTest, ATurnThatCannotBeInvertedLeavesTheLabel)
{
    Fixture f;
    Matrix4f broken = Matrix4f::Identity;
    // A NaN in the host's matrix reaches the label's turn in the top view and leaves it without an
    // inverse. Transform must then change nothing, rather than spread the NaN into the stored
    // adjustment.
    broken[2] = std::numeric_limits<float>::quiet_NaN();
    f.host->Transformation.Set(broken, false);
    const Matrix4f before = Matrix4f::Translation(1, 0, 0);
    f.label->PlotTopTransformation.Set(before, false);
    f.label->Transform(Object::TargetPlotTop, Matrix4f::Translation(0, 0, 5), Object::ModeApply, false);
    EXPECT_EQ(f.label->PlotTopTransformation.Get(), before);
}

TEST(AnnotationMaskTest, OnlyTheTransformEntriesAndTheResetWhenTheLabelDiffers)
{
    Fixture f;
    auto* layer = new Layer(f.project.get());
    f.project->Layers.AddWithoutUndo(layer);
    // The label follows its host onto this locked layer, and the entries expected below are still
    // set.
    layer->Locked.Set(true, false);
    f.host->Layer.Set(layer, false);
    OperationsMask mask;
    mask.viewKind = OperationsMask::ViewFront;
    f.label->GetOperationsMask(mask);
    for (int byte : {14, 54, 55, 56, 57})
        EXPECT_TRUE(mask.IsSet(byte)) << byte;
    // Byte 58 is clear because the label's front adjustment still equals its host's. Once it is
    // moved by (0, 1, 0) below, the byte is set in the front view but stays clear in the top view,
    // where nothing differs.
    for (int byte : {0, 17, 26, 58, 66, 72, 76})
        EXPECT_FALSE(mask.IsSet(byte)) << byte;

    f.label->PlotFrontTransformation.Set(Matrix4f::Translation(0, 1, 0), false);
    OperationsMask differs;
    differs.viewKind = OperationsMask::ViewFront;
    f.label->GetOperationsMask(differs);
    EXPECT_TRUE(differs.IsSet(58));
    OperationsMask inTop;
    inTop.viewKind = OperationsMask::ViewTop;
    f.label->GetOperationsMask(inTop);
    EXPECT_FALSE(inTop.IsSet(58));
    // The view kind is left at its default: byte 14 remains set, while byte 54, set in the front
    // view, is not.
    OperationsMask in3D;
    f.label->GetOperationsMask(in3D);
    EXPECT_TRUE(in3D.IsSet(14));
    EXPECT_FALSE(in3D.IsSet(54));
}

TEST(AnnotationFilesTest, MissingPrefixedKeysTakeTheHostsAdjustments)
{
    Fixture f;
    f.host->PlotTopTransformation.Set(Matrix4f::Translation(1, 0, 0), false);
    f.host->PlotSectionTransformation.Set(Matrix4f::Translation(0, 0, 3), false);
    TestFiles::TreeNode element("TestObject");
    const Matrix4f front = Matrix4f::Translation(0, 2, 0);
    element.Floats("UnitAnnotationPlotFrontTransformation", std::vector<float>(front.m, front.m + 16));
    // A decoy under another prefix: were the prefix ignored, the top adjustment would be read as
    // sixteen nines instead of the host's.
    element.Floats("PlotBlockPlotTopTransformation", std::vector<float>(16, 9.0f));
    auto tree = ProjectTesting::ParseTree(element);
    Core::IO::StreamingContext context;
    f.label->ReadPlotTransformationsTree(context, tree.get(), String(u"UnitAnnotation"));
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(f.label->PlotTopTransformation.Get(), Matrix4f::Translation(1, 0, 0));
    EXPECT_EQ(f.label->PlotFrontTransformation.Get(), Matrix4f::Translation(0, 2, 0));
    EXPECT_EQ(f.label->PlotSectionTransformation.Get(), Matrix4f::Translation(0, 0, 3));

    // Written under a prefix and read back under it.
    std::unique_ptr<Core::IO::BlockTree> written(Core::IO::BlockTree::Create(String(u"Host"), nullptr));
    ASSERT_TRUE(f.label->WritePlotTransformationsTree(context, written.get(), String(u"PlotBlock")));
    EXPECT_NE(written->FindChild(String(u"PlotBlockPlotSectionTransformation")), nullptr);
    // A fresh host without adjustments, so the front shift can only come from the element just
    // written, not from the fallback to the host.
    Fixture g;
    g.label->ReadPlotTransformationsTree(context, written.get(), String(u"PlotBlock"));
    EXPECT_EQ(g.label->PlotFrontTransformation.Get(), Matrix4f::Translation(0, 2, 0));
}

TEST(AnnotationFilesTest, TheVisibilityByteComesAfter2020000002)
{
    struct Case
    {
        std::uint32_t version;
        std::uint32_t size;
        bool visibleAfterRead;
    };
    // Three adjustments of 16 four-byte floats make 192 bytes; the visibility byte makes 193. The
    // label is written hidden, but the older record cannot say so, and the label read from it
    // keeps its default of visible.
    for (const Case& c : {Case{2020000002u, 192u, true}, Case{2020000003u, 193u, false}})
    {
        SCOPED_TRACE(c.version);
        Fixture f;
        f.label->Visible.Set(false, false);
        f.label->PlotSectionTransformation.Set(Matrix4f::Translation(0, 0, 8), false);
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        Core::IO::StreamingContext context(c.version);
        ASSERT_TRUE(f.label->WriteStream(context, writer));
        EXPECT_EQ(bytes.Count(), c.size);
        Fixture g;
        Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
        Annotation::ReadStreamFields(*g.label, context, reader);
        EXPECT_FALSE(reader.HasFailed());
        // Nothing may be left over: reader and writer have to agree on the version's layout, or
        // whatever follows in a stream would be read from the wrong place.
        EXPECT_EQ(reader.GetRemaining(), 0u);
        EXPECT_EQ(g.label->Visible.Get(), c.visibleAfterRead);
        EXPECT_EQ(g.label->PlotSectionTransformation.Get(), Matrix4f::Translation(0, 0, 8));
    }
}

TEST(AnnotationMeasureTest, LabelShapes)
{
    const FixedAdvance metrics;
    Fixture f;
    const float h = 0.1f;
    struct Case
    {
        const char* text;
        int shape; // 0 box, 1 rounded, 2 square
        Vector2f expected;
    };
    // With h = 0.1 this is 0.122, the height of the box and rounded shapes.
    const float box = 2 * 0.11f * h + h;
    // "ABCD" is 0.2 wide, so its box is 0.046 + 0.2 = 0.246 and its rounded label 0.0732 + 0.2 =
    // 0.2732. The square's side follows the larger of text width and height: "A" is only 0.05
    // wide, so the height gives 0.146, while "ABCDEF" is 0.3 wide and gives 0.346.
    const Case cases[] = {
        {"ABCD", 0, Vector2f(2 * 0.23f * h + 2.0f * h, box)},
        {"ABCD", 1, Vector2f(0.6f * box + 2.0f * h, box)},
        {"", 1, Vector2f(0.8f * box, box)},
        {"A", 2, Vector2f(2 * 0.23f * h + h, 2 * 0.23f * h + h)},
        {"ABCDEF", 2, Vector2f(2 * 0.23f * h + 3.0f * h, 2 * 0.23f * h + 3.0f * h)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const String text = String::FromUtf8(c.text);
        const Vector2f size = c.shape == 0   ? f.label->MeasureBoxLabel(metrics, text, h)
                              : c.shape == 1 ? f.label->MeasureRoundedLabel(metrics, text, h)
                                             : f.label->MeasureSquareLabel(metrics, text, h);
        EXPECT_NEAR(size.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(size.y, c.expected.y, 1e-6f);
    }
}

TEST(AnnotationVisitTest, LabelsAreVisitedAsAnnotationsOrObjects)
{
    struct Labels : ProjectVisitor
    {
        void VisitAnnotation(Annotation* annotation) override { seen.push_back(annotation); }
        std::vector<Annotation*> seen;
    };
    // Overrides only the object hook, so receiving the label shows that an annotation falls back
    // to it when a visitor has no annotation hook.
    struct Objects : ProjectVisitor
    {
        void VisitObject(Object* object) override { seen.push_back(object); }
        std::vector<Object*> seen;
    };
    Fixture f;
    Labels labels;
    Objects objects;
    f.label->Accept(labels);
    f.label->Accept(objects);
    ASSERT_EQ(labels.seen.size(), 1u);
    EXPECT_EQ(labels.seen[0], f.label);
    ASSERT_EQ(objects.seen.size(), 1u);
    EXPECT_EQ(objects.seen[0], f.label);
    Labels selected;
    // The label is not selected, so Accept must report false and call no hook.
    selected.filter = ProjectVisitor::FilterSelected;
    EXPECT_FALSE(f.label->Accept(selected));
    EXPECT_TRUE(selected.seen.empty());
}

TEST(AnnotationCopyTest, CopiesTakeTheVisibility)
{
    Fixture f;
    Fixture g;
    f.label->Visible.Set(false, false);
    // The target starts visible in a project of its own, so the hidden state can only have come
    // from the copy.
    g.label->CopyObjectProperties(*f.label);
    EXPECT_FALSE(g.label->Visible.Get());
    // TestLabel does not override Clone, so this is the inherited answer: a label is not cloned by
    // itself.
    EXPECT_EQ(f.label->Clone(g.project.get()), nullptr);
}

} // namespace
