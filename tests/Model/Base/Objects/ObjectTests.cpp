/*
 * Checks how a scene object keeps its placement, its three plot adjustments, its layer and its
 * flags, and what the project hears when they change. Most tests put objects into a TestProject,
 * change them and then read three things: the property itself, the event codes collected in
 * childCodes, and the number of undo groups. Set-up also raises events, so childCodes must be
 * cleared between set-up and the change under test. Further tests cover the operations mask,
 * rounding, copies and the log dump. Rounding and logging depend on global settings, which small
 * guard objects change and put back.
 */
#include "Core/Log.h"
#include "Core/Types/Expression.h"
#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/SelectableTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace
{

using namespace SelectableTesting;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Kind = Object::Kind;

constexpr float QuarterTurn = std::numbers::pi_v<float> / 2;

// A concrete object of any kind, with a type id of its own.
class TestObject : public Object
{
public:
    // Passed on to the base constructor, from which GetTypeId reports it; the first test compares
    // the two.
    static constexpr std::int32_t Type = 0x7E0000;
    TestObject(Document* document, Kind kind = Kind::Static, bool plotEditable = true)
        : Object(kind, plotEditable, document, Type)
    {
    }
};

// The object joins without an undo step, so the undo group count of a new project is still zero
// when the test itself begins.
TestObject* AddObject(TestProject& project, Kind kind = Kind::Static, bool plotEditable = true)
{
    auto* object = new TestObject(&project, kind, plotEditable);
    project.objects.AddWithoutUndo(object);
    return object;
}

void ExpectNear(const Matrix4f& actual, const Matrix4f& expected, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
}

// The translation sits in elements 12 to 14, so Translation(1, 2, 3) has 1, 2 and 3 there. Points
// are multiplied from the right, and the rightmost factor of a product is applied first.
Vector3f Origin(const Matrix4f& m)
{
    return Vector3f(m[12], m[13], m[14]);
}

TEST(ObjectTest, ANewObjectHasIdentityPlacementNoLayerAndClearFlags)
{
    TestProject project;
    TestObject object(&project, Kind::Truss);
    EXPECT_EQ(object.GetKind(), Kind::Truss);
    EXPECT_EQ(object.GetSelectableKind(), Selectable::ObjectKind);
    EXPECT_EQ(object.GetTypeId(), TestObject::Type);
    EXPECT_EQ(object.Layer.Get(), nullptr);
    for (const DocumentProperty<bool>* flag : {&object.IncludeInScenes, &object.Hidden, &object.AffectsLight})
        EXPECT_FALSE(flag->Get());
    for (const DocumentProperty<String>* text : {&object.Unit, &object.Note, &object.AuxiliaryText})
        EXPECT_TRUE(text->Get().IsEmpty());
    for (const DocumentProperty<Matrix4f>* matrix :
         {&object.Transformation, &object.MotionTransformation, &object.LiveMotionTransformation,
          &object.PlotTopTransformation, &object.PlotFrontTransformation, &object.PlotSectionTransformation})
        EXPECT_TRUE(matrix->Get() == Matrix4f::Identity);
    EXPECT_TRUE(object.GetPendingMotionFixtureIdentifier().IsNil());
    // Asks for the adjusted top view of an untouched object; placement and adjustment are both the
    // identity, and so is the result.
    EXPECT_TRUE(object.GetPlotViewTransformation(Object::PlotViewTop, Object::ModePlot, true) == Matrix4f::Identity);
    // The test class has no Clone of its own, and the base has nothing to build a copy with, so it
    // returns null.
    EXPECT_EQ(object.Clone(&project), nullptr);
    // The base has no shape: empty extents and no edges.
    EXPECT_FALSE(object.GetExtent(0, Matrix4f::Identity, 1, 0, nullptr, nullptr).Valid);
    EXPECT_FALSE(object.GetMaterialMappingExtent(0, Matrix4f::Identity, 0, 0, nullptr, nullptr).Valid);
    // Lines and triangles go to one counter, so a single emitted primitive of either sort makes
    // the check fail.
    struct Edges : EdgeSink
    {
        void AddLine(const Vector3f&, const Vector3f&) override { ++count; }
        void AddTriangle(const Core::Types::Composite::Polygon3f&, std::uint8_t) override { ++count; }
        int count = 0;
    } edges;
    object.EmitEdges(edges, Matrix4f::Identity);
    EXPECT_EQ(edges.count, 0);
}

TEST(ObjectTest, TheVisitorsObjectOperationSeesEveryKindWithTheSameNode)
{
    TestProject project;
    std::vector<Object*> added;
    // Runs through the kind values 0 to 12. The dump test at the end uses 13 as a value without a
    // name.
    for (int kind = 0; kind <= 12; ++kind)
        added.push_back(AddObject(project, static_cast<Kind>(kind)));
    auto* group = new Group(&project);
    auto* member = new TestObject(&project, Kind::Fixture);
    // The member is expected in the visitor's list but the group is not: VisitObject is called for
    // the objects inside a group and not for the group itself. The member comes last because the
    // group was added last.
    group->Members.AddWithoutUndo(member);
    project.objects.AddWithoutUndo(group);
    added.push_back(member);

    struct ObjectsOnly : ProjectVisitor
    {
        void VisitObject(Object* object) override { seen.push_back(object); }
        std::vector<Object*> seen;
    } visitor;
    TraverseSelectables(project.objects, visitor);
    EXPECT_EQ(visitor.seen, added);

    // The filter decides the object's visit.
    added[3]->SetSelected(true);
    // A second visitor starts with an empty list. With the filter set, the traversal calls
    // VisitObject for the one selected object out of fourteen.
    ObjectsOnly selected;
    selected.filter = ProjectVisitor::FilterSelected;
    TraverseSelectables(project.objects, selected);
    EXPECT_EQ(selected.seen, std::vector<Object*>{added[3]});
}

// Pairs of target and mode that Transform has to ignore; either the target or the mode is one it
// does not handle.
struct TransformCase
{
    const char* name;
    std::int32_t target;
    std::int32_t mode;
};

TEST(ObjectTransformTest, WorldTargetByMode)
{
    // An object at (1, 0, 0), turned a quarter about x; the matrix turns a quarter about the world's y axis.
    const Matrix4f start = Matrix4f::Translation(1, 0, 0) * Matrix4f::RotationX(QuarterTurn);
    // Quarter turns about x and y do not commute, so a mode that multiplies on the wrong side ends
    // with a different orientation. This turn takes the point (1, 0, 0) to (0, 0, -1).
    const Matrix4f turn = Matrix4f::RotationY(QuarterTurn);
    TestProject project;
    struct Case
    {
        std::int32_t mode;
        Matrix4f expected;
    };
    // The second product shows how turning in place works: the translation is left outermost, and
    // the turn goes between it and the object's own rotation. With the turn outermost, as in the
    // first product, the origin would travel as well.
    const Case cases[] = {
        // Applied after the placement: position and orientation both turn about the world origin.
        {Object::ModeApply, turn * start},
        // About the object's own origin: it turns in place.
        {Object::ModeAboutOrigin, Matrix4f::Translation(1, 0, 0) * turn * Matrix4f::RotationX(QuarterTurn)},
        // Only the displacement of the origin: it moves along the arc to (0, 0, -1) and keeps its orientation.
        {Object::ModeDisplaceOrigin, Matrix4f::Translation(0, 0, -1) * Matrix4f::RotationX(QuarterTurn)},
    };
    for (const Case& c : cases)
    {
        // A new object for each mode, so that each one starts from the same placement and no
        // result builds on another.
        TestObject* object = AddObject(project);
        object->Transformation.Set(start, false);
        object->Transform(Object::TargetWorld, turn, c.mode, false);
        ExpectNear(object->Transformation.Get(), c.expected, "mode");
    }
    // In place: the origin stays where it was.
    TestObject* object = AddObject(project);
    object->Transformation.Set(start, false);
    object->Transform(Object::TargetWorld, turn, Object::ModeAboutOrigin, false);
    // Looks at the position separately and more strictly, with 1e-6 instead of 1e-5: turning about
    // the origin must not let the object drift.
    const Vector3f origin = Origin(object->Transformation.Get());
    EXPECT_NEAR(origin.x, 1, 1e-6f);
    EXPECT_NEAR(origin.z, 0, 1e-6f);
}

// A plot target changes the adjustment stored for one view and leaves the placement alone, so
// whatever the view transformation has to become must be reached through the adjustment. The three
// modes run one after another on the same object, each from the result of the one before.
TEST(ObjectTransformTest, PlotTargetsMoveTheViewTransformation)
{
    const Matrix4f start = Matrix4f::Translation(2, 1, 0) * Matrix4f::RotationZ(QuarterTurn);
    // The shift is applied first and the turn second, so this matrix takes the world origin to
    // (0.5, 0, 0) and then to (0, 0, -0.5).
    const Matrix4f move = Matrix4f::RotationY(QuarterTurn) * Matrix4f::Translation(0.5f, 0, 0);
    struct Case
    {
        std::int32_t target;
        std::int32_t view;
        // A pointer to member lets one loop body read and write whichever of the three adjustments
        // the case is about.
        DocumentProperty<Matrix4f> TestObject::*property;
    };
    const Case cases[] = {
        {Object::TargetPlotTop, Object::PlotViewTop, &TestObject::PlotTopTransformation},
        {Object::TargetPlotFront, Object::PlotViewFront, &TestObject::PlotFrontTransformation},
        {Object::TargetPlotSection, Object::PlotViewSection, &TestObject::PlotSectionTransformation},
    };
    TestProject project;
    for (const Case& c : cases)
    {
        TestObject* object = AddObject(project);
        object->Transformation.Set(start, false);
        (object->*c.property).Set(Matrix4f::Translation(0, 0, 3), false);
        // Read after an adjustment of 3 along z has been set, so mode 0 must build on an existing
        // adjustment and may not simply replace it.
        const Matrix4f before = object->GetPlotViewTransformation(c.view, Object::ModePlot, true);

        // Mode 0: the view transformation becomes M x the one before; the placement stays.
        object->Transform(c.target, move, Object::ModeApply, false);
        ExpectNear(object->GetPlotViewTransformation(c.view, Object::ModePlot, true), move * before, "mode 0");
        EXPECT_TRUE(object->Transformation.Get() == start);

        // Mode 2: the view transformation's origin moves as M moves it, its orientation stays.
        const Matrix4f w = object->GetPlotViewTransformation(c.view, Object::ModePlot, true);
        // The expected matrix is the current one with elements 12 to 14 replaced by the moved
        // origin, so a change in the rotation part shows up as an error too.
        object->Transform(c.target, move, Object::ModeDisplaceOrigin, false);
        const Matrix4f after = object->GetPlotViewTransformation(c.view, Object::ModePlot, true);
        const Vector3f expectedOrigin = Matrix4f::TransformPoint(move, Origin(w));
        Matrix4f expected = w;
        expected[12] = expectedOrigin.x;
        expected[13] = expectedOrigin.y;
        expected[14] = expectedOrigin.z;
        ExpectNear(after, expected, "mode 2");

        // Mode 1: the adjustment is followed by M (M applied first).
        const Matrix4f adjustment = (object->*c.property).Get();
        // Mode 1 is checked on the stored adjustment and not on the view transformation: the
        // matrix is multiplied on from the right.
        object->Transform(c.target, move, Object::ModeAboutOrigin, false);
        ExpectNear((object->*c.property).Get(), adjustment * move, "mode 1");

        // The other views, the other modes and the switch off give the placement.
        EXPECT_TRUE(object->GetPlotViewTransformation(c.view, 0, true) == start);
        // With the last argument false the adjustment is left out even for its own view in plot
        // mode, although by now it is far from the identity.
        EXPECT_TRUE(object->GetPlotViewTransformation(c.view, Object::ModePlot, false) == start);
    }
    TestObject* object = AddObject(project);
    object->Transformation.Set(start, false);
    EXPECT_TRUE(object->GetPlotViewTransformation(3, Object::ModePlot, true) == start);
}

TEST(ObjectTransformTest, OtherTargetsAndModesChangeNothingAndRecordNothing)
{
    // The first three cases have a valid mode and an unknown target, the last two a valid target
    // and an unknown mode. Neither half may be enough to change something.
    const TransformCase cases[] = {
        {"target 1", 1, Object::ModeApply},
        {"target 5", 5, Object::ModeApply},
        {"target -1", -1, Object::ModeApply},
        {"mode 3 on the world", Object::TargetWorld, 3},
        {"mode -1 on a plot", Object::TargetPlotTop, -1},
    };
    TestProject project;
    TestObject* object = AddObject(project);
    const Matrix4f start = Matrix4f::Translation(1, 2, 3);
    object->Transformation.Set(start, false);
    for (const TransformCase& c : cases)
    {
        // Recording is switched on here so that an ignored call which still opened an undo group
        // would show in the count at the end.
        object->Transform(c.target, Matrix4f::RotationY(1.0f), c.mode, true);
        EXPECT_TRUE(object->Transformation.Get() == start) << c.name;
        EXPECT_TRUE(object->PlotTopTransformation.Get() == Matrix4f::Identity) << c.name;
    }
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u);
}

TEST(ObjectTransformTest, ARecordedTransformIsUndone)
{
    TestProject project;
    TestObject* object = AddObject(project);
    // Applied to an identity placement, the result is exactly the matrix passed in, so it can be
    // compared without a tolerance.
    object->Transform(Object::TargetWorld, Matrix4f::Translation(4, 0, 0), Object::ModeApply, true);
    EXPECT_TRUE(object->Transformation.Get() == Matrix4f::Translation(4, 0, 0));
    ASSERT_EQ(project.GetUndo().GetUndoGroupCount(), 1u);
    project.GetUndo().Undo();
    EXPECT_TRUE(object->Transformation.Get() == Matrix4f::Identity);
}

TEST(ObjectTransformTest, ResetTransformationRestoresOnlyPlotAdjustments)
{
    TestProject project;
    TestObject* object = AddObject(project);
    const Matrix4f moved = Matrix4f::Translation(1, 1, 1);
    object->Transformation.Set(moved, false);
    object->PlotTopTransformation.Set(moved, false);
    object->PlotFrontTransformation.Set(moved, false);
    object->PlotSectionTransformation.Set(moved, false);
    // The world placement is not something a reset touches, and target 1 is unknown. Both calls
    // ask for undo, yet the group count stays at zero.
    object->ResetTransformation(Object::TargetWorld, true);
    object->ResetTransformation(1, true);
    EXPECT_TRUE(object->Transformation.Get() == moved);
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u);

    // The three adjustments were given the same value, so only the one belonging to the target may
    // differ afterwards.
    object->ResetTransformation(Object::TargetPlotFront, true);
    EXPECT_TRUE(object->PlotFrontTransformation.Get() == Matrix4f::Identity);
    EXPECT_TRUE(object->PlotTopTransformation.Get() == moved);
    EXPECT_TRUE(object->PlotSectionTransformation.Get() == moved);
    project.GetUndo().Undo();
    EXPECT_TRUE(object->PlotFrontTransformation.Get() == moved);
    // The same reset without recording: the adjustment goes back to the identity for the remaining
    // two targets as well.
    object->ResetTransformation(Object::TargetPlotTop, false);
    object->ResetTransformation(Object::TargetPlotSection, false);
    EXPECT_TRUE(object->PlotTopTransformation.Get() == Matrix4f::Identity);
    EXPECT_TRUE(object->PlotSectionTransformation.Get() == Matrix4f::Identity);
}

// What reaches the project from an object when one of its properties changes.
struct NotifyCase
{
    const char* name;
    bool affectsLight;
    bool hidden;
    // Runs after the two flags have been set and the earlier events cleared, so the codes it
    // causes are the whole of what is compared.
    std::function<void(TestObject&)> change;
    std::vector<std::uint32_t> codes;
};

TEST(ObjectNotifyTest, PropertyChangesAnnounceTheirFollowUpEvents)
{
    constexpr std::uint32_t Geometry = Object::GeometryChanged;
    constexpr std::uint32_t Light = Object::LightObstructionChanged;
    constexpr std::uint32_t Drawing = Object::DrawingChanged;
    const Matrix4f moved = Matrix4f::Translation(1, 0, 0);
    // The property's own identifier comes first and the follow-up events after it. Light is
    // announced when the object affects light and is visible, which is why the hidden case of the
    // placement has no light event. Hiding is the exception: an obstructing object announces light
    // although it is hidden afterwards, because the obstruction has just gone. A change of the
    // motion announces light without geometry, and the live motion announces neither.
    const NotifyCase cases[] = {
        {"hidden, obstructing",
         true,
         false,
         [](TestObject& o) { o.Hidden.Set(true, false); },
         {Object::HiddenId, Geometry, Light}},
        {"hidden, not obstructing",
         false,
         false,
         [](TestObject& o) { o.Hidden.Set(true, false); },
         {Object::HiddenId, Geometry}},
        {"unit", true, false, [](TestObject& o) { o.Unit.Set(String(u"12"), false); }, {Object::UnitId, Drawing}},
        {"note", true, false, [](TestObject& o) { o.Note.Set(String(u"n"), false); }, {Object::NoteId}},
        {"auxiliary text",
         true,
         false,
         [](TestObject& o) { o.AuxiliaryText.Set(String(u"a"), false); },
         {Object::AuxiliaryTextId}},
        {"affects light, visible",
         false,
         false,
         [](TestObject& o) { o.AffectsLight.Set(true, false); },
         {Object::AffectsLightId, Light}},
        {"affects light, hidden",
         false,
         true,
         [](TestObject& o) { o.AffectsLight.Set(true, false); },
         {Object::AffectsLightId}},
        {"placement, obstructing",
         true,
         false,
         [&](TestObject& o) { o.Transformation.Set(moved, false); },
         {Object::TransformationId, Geometry, Light}},
        {"placement, hidden obstructing",
         true,
         true,
         [&](TestObject& o) { o.Transformation.Set(moved, false); },
         {Object::TransformationId, Geometry}},
        {"placement, not obstructing",
         false,
         false,
         [&](TestObject& o) { o.Transformation.Set(moved, false); },
         {Object::TransformationId, Geometry}},
        {"motion, obstructing",
         true,
         false,
         [&](TestObject& o) { o.MotionTransformation.SetWithoutUndo(moved); },
         {Object::MotionTransformationId, Light}},
        {"motion, not obstructing",
         false,
         false,
         [&](TestObject& o) { o.MotionTransformation.SetWithoutUndo(moved); },
         {Object::MotionTransformationId}},
        {"live motion",
         true,
         false,
         [&](TestObject& o) { o.LiveMotionTransformation.SetWithoutUndo(moved); },
         {Object::LiveMotionTransformationId}},
        {"plot top",
         true,
         false,
         [&](TestObject& o) { o.PlotTopTransformation.Set(moved, false); },
         {Object::PlotTopTransformationId, Geometry}},
        {"plot front",
         false,
         false,
         [&](TestObject& o) { o.PlotFrontTransformation.Set(moved, false); },
         {Object::PlotFrontTransformationId, Geometry}},
        {"plot section",
         false,
         false,
         [&](TestObject& o) { o.PlotSectionTransformation.Set(moved, false); },
         {Object::PlotSectionTransformationId, Geometry}},
        {"scenes flag",
         true,
         false,
         [](TestObject& o) { o.IncludeInScenes.Set(true, false); },
         {Object::IncludeInScenesId}},
    };
    for (const NotifyCase& c : cases)
    {
        TestProject project;
        TestObject* object = AddObject(project);
        *object->AffectsLight.GetValuePointer() = c.affectsLight;
        *object->Hidden.GetValuePointer() = c.hidden;
        // Adding the object has already raised events, which must not be mixed with those of the
        // change. The two flags were written straight into the stored values, so setting them up
        // does not go through the property's Set.
        project.childCodes.clear();
        c.change(*object);
        // Compares complete lists, so a wrong order, a missing event and an extra one all fail.
        EXPECT_EQ(project.childCodes, c.codes) << c.name;
    }
}

TEST(ObjectNotifyTest, AttachingAndDetachingAnnounceGeometryAndLight)
{
    struct Case
    {
        bool affectsLight, hidden;
        std::vector<std::uint32_t> codes;
    };
    const Case cases[] = {
        {true, false, {Object::GeometryChanged, Object::LightObstructionChanged, NotifyCode::AttachedOrDetached}},
        {true, true, {Object::GeometryChanged, NotifyCode::AttachedOrDetached}},
        {false, false, {Object::GeometryChanged, NotifyCode::AttachedOrDetached}},
    };
    for (const Case& c : cases)
    {
        TestProject project;
        // The flags are written before the object is added, because the events raised on attaching
        // depend on them: a hidden object, or one that does not affect light, leaves the light
        // event out.
        auto* object = new TestObject(&project);
        *object->AffectsLight.GetValuePointer() = c.affectsLight;
        *object->Hidden.GetValuePointer() = c.hidden;
        project.objects.AddWithoutUndo(object);
        EXPECT_EQ(project.childCodes, c.codes);
        project.childCodes.clear();
        project.objects.RemoveAt(0);
        // Detaching first clears the selection flags (each announced), then announces as attaching did.
        std::vector<std::uint32_t> expected = {Selectable::SelectedId, Selectable::HighlightedId, Selectable::MarkedId};
        // The selection codes appear although nothing ever selected this object. After them comes
        // exactly the list that attaching produced, in the same order.
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        EXPECT_EQ(project.childCodes, expected);
    }
}

// Each of these changes would raise a follow-up event in an attached object. This one names the
// project as its document but is in none of its lists, so nothing reaches the project.
TEST(ObjectNotifyTest, ADetachedObjectAnnouncesNothing)
{
    TestProject project;
    TestObject object(&project);
    object.AffectsLight.Set(true, false);
    object.Transformation.Set(Matrix4f::Translation(1, 0, 0), false);
    object.Unit.Set(String(u"3"), false);
    EXPECT_TRUE(project.childCodes.empty());
}

TEST(ObjectNotifyTest, LayerChangesAreRelayed)
{
    struct Case
    {
        const char* name;
        std::function<void(Layer&)> change;
        std::vector<std::uint32_t> codes;
    };
    // The screen colour counts as a change of geometry for the objects on the layer, and the paper
    // properties as a change of the drawing. The name and the lock concern no object's appearance
    // here and are not passed on.
    const Case cases[] = {
        {"screen colour",
         [](Layer& l) { l.ScreenColor.Set(Core::Types::Color(1, 2, 3, 4), false); },
         {Object::GeometryChanged}},
        {"paper weight", [](Layer& l) { l.PaperWeight.Set(0.5f, false); }, {Object::DrawingChanged}},
        {"paper colour", [](Layer& l) { l.PaperColor.Set(Core::Types::Color(), false); }, {Object::DrawingChanged}},
        {"paper fill", [](Layer& l) { l.PaperSolidColor.Set(Core::Types::Color(), false); }, {Object::DrawingChanged}},
        {"paper text", [](Layer& l) { l.PaperTextColor.Set(Core::Types::Color(), false); }, {Object::DrawingChanged}},
        {"paper priority", [](Layer& l) { l.PaperPriority.Set(Layer::High, false); }, {Object::DrawingChanged}},
        {"name", [](Layer& l) { l.Name.Set(String(u"x"), false); }, {}},
        {"locked", [](Layer& l) { l.Locked.Set(true, false); }, {}},
    };
    for (const Case& c : cases)
    {
        TestProject project;
        Layer* layer = project.AddLayer(u"L");
        TestObject* object = AddObject(project);
        object->Layer.Set(layer, false);
        project.childCodes.clear();
        c.change(*layer);
        // The layer's own change travels up as well; only the object's relays are counted here.
        std::vector<std::uint32_t> relayed;
        for (std::uint32_t code : project.childCodes)
        {
            // The upper 16 bits of a property code hold the type id, so masking the lower half
            // tells the layer's own properties from the codes the object raises.
            if ((code & 0xFFFF0000u) != static_cast<std::uint32_t>(Layer::TypeId))
                relayed.push_back(code);
        }
        EXPECT_EQ(relayed, c.codes) << c.name;
    }
}

TEST(ObjectNotifyTest, SettingTheLayerAnnouncesGeometryAndALayerThatGoesEmptiesTheReference)
{
    TestProject project;
    Layer* layer = project.AddLayer(u"L");
    TestObject* object = AddObject(project);
    project.childCodes.clear();
    // Recorded, unlike most set-up in these tests. The Undo below takes back the later step, the
    // removal of the layer, and so the reference returns to the layer and not to the null it had
    // at first.
    object->Layer.Set(layer, true);
    EXPECT_EQ(project.childCodes, (std::vector<std::uint32_t>{Object::LayerId, Object::GeometryChanged}));
    project.layers.RemoveAt(0);
    EXPECT_EQ(object->Layer.Get(), nullptr);
    project.GetUndo().Undo();
    // The same pointer is expected, so the removed layer has to be kept for the undo step; a new
    // layer with equal values would not pass.
    EXPECT_EQ(object->Layer.Get(), layer);
}

// Operations mask.

std::vector<int> SetBytes(const OperationsMask& mask)
{
    // The indices are collected in rising order, so the expected lists in the table must be sorted
    // as well.
    std::vector<int> bytes;
    for (int i = 0; i < OperationsMask::FlagCount; ++i)
    {
        if (mask.flags[i])
            bytes.push_back(i);
    }
    return bytes;
}

struct MaskCase
{
    const char* name;
    Kind kind;
    bool plotEditable;
    // An input to the query: it is copied into the mask's viewKind before the object is asked.
    std::int32_t view;
    // 0 no layer, 1 a layer, 2 a locked layer.
    int layer;
    bool plotAdjusted;
    // The complete set of entries that are set, so an unexpected additional entry fails just as a
    // missing one does.
    std::vector<int> bytes;
};

TEST(ObjectOperationsMaskTest, EntriesByKindViewAndLayer)
{
    // The rows are best read as differences. A layer adds entry 0, and locking it adds 17, 19, 27,
    // 29, 55, 57, 59, 75 and 77. An annotation lacks 54 and 56 in 3D and gets them in a top view.
    // Kinds that are not plot-editable gain 55, 57 and 59 in a plot view. An adjusted object gains
    // 58 in its plot view but not in 3D. Entry 78 appears for static, truss, snapper and fixture.
    const MaskCase cases[] = {
        {"static in 3D", Kind::Static, true, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76, 78}},
        {"static on a layer", Kind::Static, true, 0, 1, false, {0, 14, 26, 28, 54, 56, 66, 72, 74, 76, 78}},
        {"static on a locked layer", Kind::Static, true, 0, 2, false, {0,  14, 17, 19, 26, 27, 28, 29, 54, 55,
                                                                       56, 57, 59, 66, 72, 74, 75, 76, 77, 78}},
        {"annotation in 3D", Kind::Registrant, true, 0, 0, false, {14, 26, 28, 66, 72, 74, 76}},
        {"annotation in a top view", Kind::Registrant, true, 2, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76}},
        {"camera in a front view", Kind::Camera, false, 3, 0, false, {14, 26, 28, 54, 55, 56, 57, 59, 66, 72, 74, 76}},
        {"adjusted static in its view", Kind::Static, true, 4, 0, true, {14, 26, 28, 54, 56, 58, 66, 72, 74, 76, 78}},
        {"adjusted static in 3D", Kind::Static, true, 0, 0, true, {14, 26, 28, 54, 56, 66, 72, 74, 76, 78}},
        {"truss", Kind::Truss, true, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76, 78}},
        {"symbol", Kind::Symbol, true, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76}},
        {"smoke", Kind::Smoke, false, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76}},
        {"report item", Kind::ReportItem, false, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76}},
        {"focus plane", Kind::FocusPlane, false, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76}},
        {"reflection plane", Kind::ReflectionPlane, false, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76}},
        {"snapper", Kind::Snapper, false, 0, 0, false, {14, 26, 28, 54, 56, 66, 72, 74, 76, 78}},
        {"fixture in a section view",
         Kind::Fixture,
         false,
         4,
         0,
         false,
         {14, 26, 28, 54, 55, 56, 57, 59, 66, 72, 74, 76, 78}},
    };
    for (const MaskCase& c : cases)
    {
        TestProject project;
        TestObject* object = AddObject(project, c.kind, c.plotEditable);
        if (c.layer != 0)
        {
            Layer* layer = project.AddLayer(u"L");
            *layer->Locked.GetValuePointer() = c.layer == 2;
            object->Layer.Set(layer, false);
        }
        if (c.plotAdjusted)
        {
            // All three views are adjusted, so the row's view kind alone decides whether the
            // adjustment shows in the mask.
            for (std::int32_t target : {Object::TargetPlotTop, Object::TargetPlotFront, Object::TargetPlotSection})
                object->GetPlotTransformation(target)->Set(Matrix4f::Translation(0, 1, 0), false);
        }
        // A new mask for each row: the query adds to what the mask already holds, so a reused one
        // would carry entries over from the row before.
        OperationsMask mask;
        mask.viewKind = c.view;
        object->GetOperationsMask(mask);
        EXPECT_EQ(SetBytes(mask), c.bytes) << c.name;
    }
}

// One mask is passed to several objects in turn, as for a selection. The first object whose kind
// takes part records its orientation, and later ones are compared with it.
TEST(ObjectOperationsMaskTest, OrientationsOfTheSelectionAreCompared)
{
    TestProject project;
    TestObject* first = AddObject(project, Kind::Static);
    TestObject* sameTurn = AddObject(project, Kind::Truss);
    TestObject* otherTurn = AddObject(project, Kind::Static);
    TestObject* camera = AddObject(project, Kind::Camera);
    // The first two objects differ in position and share the rotation of 0.5, so a comparison that
    // included the translation would wrongly tell them apart.
    first->Transformation.Set(Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationY(0.5f), false);
    sameTurn->Transformation.Set(Matrix4f::Translation(-4, 0, 0) * Matrix4f::RotationY(0.5f), false);
    otherTurn->Transformation.Set(Matrix4f::RotationY(0.25f), false);
    camera->Transformation.Set(Matrix4f::RotationX(1.0f), false);

    OperationsMask mask;
    first->GetOperationsMask(mask);
    EXPECT_TRUE(mask.IsSet(78));
    // The recorded orientation is the placement without its translation, so the (1, 2, 3) of the
    // first object must not appear in it.
    Matrix4f expected = Matrix4f::RotationY(0.5f);
    EXPECT_TRUE(mask.orientation == expected);
    sameTurn->GetOperationsMask(mask);
    camera->GetOperationsMask(mask);
    // The camera is turned about x and would not match, but its kind takes no part in the
    // comparison, so no difference is noted.
    EXPECT_FALSE(mask.IsSet(79));
    EXPECT_TRUE(mask.IsEnabled(OperationsMask::OrientationRecorded));
    otherTurn->GetOperationsMask(mask);
    // The rotation of 0.25 differs from the recorded 0.5. This sets entry 79, after which the
    // orientation no longer counts as enabled, while the matrix recorded from the first object
    // stays in the mask.
    EXPECT_TRUE(mask.IsSet(79));
    EXPECT_FALSE(mask.IsEnabled(OperationsMask::OrientationRecorded));
    EXPECT_TRUE(mask.orientation == expected);
}

// Rounding.

class MeasurementSystem
{
public:
    // The measurement system is a global setting. The old value is read in the initialiser, before
    // the body overwrites it.
    explicit MeasurementSystem(bool imperial) : saved(Core::Types::Expression::IsImperial())
    {
        Core::Types::Expression::SetImperial(imperial);
    }
    // Runs when the scope is left in whatever way, so a test that ends early does not pass its
    // system on to the next.
    ~MeasurementSystem() { Core::Types::Expression::SetImperial(saved); }

private:
    bool saved;
};

TEST(ObjectTest, RoundToPrecisionByMeasurementSystem)
{
    struct Case
    {
        bool imperial;
        float value;
        Object::Precisions precision;
        float expected;
    };
    // The steps are 0.01 and 0.1 in the metric system and 0.0254 and 0.3048 in the imperial one.
    // For example 1.0 / 0.3048 is about 3.28, rounded to 3 steps or 0.9144, and -0.2 / 0.3048 is
    // about -0.66, rounded away from zero to one step or -0.3048. Full precision returns the value
    // unchanged. For the large values, 3.0e7 / 0.01 is 3.0e9 steps, more than the 2147483647 a
    // signed 32-bit number can hold.
    const Case cases[] = {
        {false, 1.234f, Object::CentimeterOrInch, 1.23f},
        {false, -0.26f, Object::DecimeterOrFoot, -0.3f},
        {false, 0.26f, Object::DecimeterOrFoot, 0.3f},
        // A half step lands below the half in binary (0.25 / 0.1 + 0.5 is just under 3): rounded down.
        {false, 0.25f, Object::DecimeterOrFoot, 0.2f},
        {false, -0.25f, Object::DecimeterOrFoot, -0.2f},
        {false, 0.5f, Object::DecimeterOrFoot, 0.5f},
        {false, -0.016f, Object::CentimeterOrInch, -0.02f},
        {false, 0.04f, Object::DecimeterOrFoot, 0.0f},
        {false, 1.005f, Object::CentimeterOrInch, 1.0f},
        {false, 12.3456f, Object::Full, 12.3456f},
        {true, 1.0f, Object::DecimeterOrFoot, 0.9144f},
        {true, 0.05f, Object::CentimeterOrInch, 0.0508f},
        {true, -0.2f, Object::DecimeterOrFoot, -0.3048f},
        {true, -7.77f, Object::Full, -7.77f},
        // Beyond a 32-bit number of steps the value is left as it is.
        {false, 3.0e7f, Object::CentimeterOrInch, 3.0e7f},
        {false, -1.0e30f, Object::DecimeterOrFoot, -1.0e30f},
    };
    for (const Case& c : cases)
    {
        // Created anew for each row and destroyed at the end of it, so metric and imperial rows
        // can stand in any order.
        MeasurementSystem system(c.imperial);
        EXPECT_FLOAT_EQ(Object::RoundToPrecision(c.value, c.precision), c.expected)
            << c.value << " precision " << c.precision << (c.imperial ? " imperial" : " metric");
    }
    // Values that have no number of steps pass through unchanged in kind. NaN is unequal even to
    // itself, so it needs isnan and not a comparison.
    MeasurementSystem metric(false);
    EXPECT_TRUE(std::isnan(Object::RoundToPrecision(std::nanf(""), Object::CentimeterOrInch)));
    EXPECT_TRUE(std::isinf(Object::RoundToPrecision(INFINITY, Object::DecimeterOrFoot)));
}

// Copies.

TestObject* MakeSource(TestProject& project, Layer* layer)
{
    // Each property set below gets a value that a new object does not have, so one that the copy
    // forgets is noticed. The three plot adjustments differ from each other (1, 2 and 3 along x),
    // which also reveals a mix-up between them.
    TestObject* source = AddObject(project);
    source->AuxiliaryText.Set(String(u"aux"), false);
    source->Transformation.Set(Matrix4f::Translation(1, 2, 3), false);
    source->PlotTopTransformation.Set(Matrix4f::Translation(1, 0, 0), false);
    source->PlotFrontTransformation.Set(Matrix4f::Translation(2, 0, 0), false);
    source->PlotSectionTransformation.Set(Matrix4f::Translation(3, 0, 0), false);
    // The motion is set by hand and no fixture is followed, so a copy that has it must have taken
    // the value itself.
    source->MotionTransformation.Set(Matrix4f::Translation(4, 0, 0), false);
    source->LiveMotionTransformation.Set(Matrix4f::Translation(5, 0, 0), false);
    source->Layer.Set(layer, false);
    source->IncludeInScenes.Set(true, false);
    source->Hidden.Set(true, false);
    source->AffectsLight.Set(true, false);
    source->Unit.Set(String(u"7"), false);
    source->Note.Set(String(u"note"), false);
    return source;
}

// Covers what is copied whatever the target is. The layer and the two motions depend on where the
// copy lives, so the callers check those. The flags are compared with true because MakeSource sets
// them all.
void ExpectCommonCopy(const TestObject& copy, const TestObject& source)
{
    EXPECT_TRUE(copy.AuxiliaryText.Get() == source.AuxiliaryText.Get());
    EXPECT_TRUE(copy.Transformation.Get() == source.Transformation.Get());
    EXPECT_TRUE(copy.PlotTopTransformation.Get() == source.PlotTopTransformation.Get());
    EXPECT_TRUE(copy.PlotFrontTransformation.Get() == source.PlotFrontTransformation.Get());
    EXPECT_TRUE(copy.PlotSectionTransformation.Get() == source.PlotSectionTransformation.Get());
    EXPECT_TRUE(copy.IncludeInScenes.Get());
    EXPECT_TRUE(copy.Hidden.Get());
    EXPECT_TRUE(copy.AffectsLight.Get());
    EXPECT_TRUE(copy.Unit.Get() == source.Unit.Get());
    EXPECT_TRUE(copy.Note.Get() == source.Note.Get());
}

TEST(ObjectCopyTest, WithinAProjectTheLayerAndTheMotionAreCopiedWithoutUndo)
{
    TestProject project;
    Layer* layer = project.AddLayer(u"L");
    TestObject* source = MakeSource(project, layer);
    TestObject* copy = AddObject(project);
    // Taken right before the copy, so the comparison at the end covers the copying alone and not
    // the set-up.
    const std::uint32_t groups = project.GetUndo().GetUndoGroupCount();
    copy->CopyProperties(*source);
    ExpectCommonCopy(*copy, *source);
    EXPECT_EQ(copy->Layer.Get(), layer);
    // Neither object follows a fixture, so deriving the motion anew would give the identity; the
    // expected result is the source's stored value.
    EXPECT_TRUE(copy->MotionTransformation.Get() == source->MotionTransformation.Get());
    EXPECT_TRUE(copy->LiveMotionTransformation.Get() == source->LiveMotionTransformation.Get());
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), groups);
}

TEST(ObjectCopyTest, IntoAnotherProjectTheLayerGoesByIdentifierElseToTheCurrentDrawingLayer)
{
    TestProject source;
    Layer* sourceLayer = source.AddLayer(u"Rig");
    TestObject* original = MakeSource(source, sourceLayer);

    struct Case
    {
        const char* name;
        bool targetHasLayer;
        bool sourceHasLayer;
    };
    // In the last case the target does have the matching layer, but the source object is on none,
    // so there is nothing to look up and the copy goes to the current layer.
    const Case cases[] = {
        {"matching layer", true, true}, {"no matching layer", false, true}, {"no layer at all", true, false}};
    for (const Case& c : cases)
    {
        // The source object is shared by all cases, so its layer is set afresh for each one.
        original->Layer.Set(c.sourceHasLayer ? sourceLayer : nullptr, false);
        TestProject target;
        Layer* current = target.AddLayer(u"Current");
        target.currentLayer = current;
        Layer* matching = nullptr;
        if (c.targetHasLayer)
        {
            // The match is a separate node that belongs to the target project. The copy has to
            // point at this one and not at sourceLayer, which the other project holds.
            matching = sourceLayer->Clone(&target, true);
            target.layers.AddWithoutUndo(matching);
        }
        TestObject* copy = AddObject(target);
        copy->CopyObjectProperties(*original);
        ExpectCommonCopy(*copy, *original);
        // The matching layer is expected when both flags are true; if either is missing, the
        // current drawing layer takes its place.
        EXPECT_EQ(copy->Layer.Get(), c.targetHasLayer && c.sourceHasLayer ? matching : current) << c.name;
        // The motion does not cross projects.
        EXPECT_TRUE(copy->MotionTransformation.Get() == Matrix4f::Identity) << c.name;
        EXPECT_TRUE(copy->LiveMotionTransformation.Get() == Matrix4f::Identity) << c.name;
    }
}

TEST(ObjectCopyTest, OutsideAProjectTheLayerIsLeftAlone)
{
    TestProject project;
    TestObject* source = MakeSource(project, project.AddLayer(u"L"));
    // A plain document is no project and has no layers to search, so the copy keeps the null layer
    // it was created with, while the common properties are still taken over.
    Document plain;
    TestObject copy(&plain);
    copy.CopyObjectProperties(*source);
    ExpectCommonCopy(copy, *source);
    EXPECT_EQ(copy.Layer.Get(), nullptr);
}

TEST(ObjectTest, IsInFilterSetAsksTheSetAboutTheLayerOnly)
{
    TestProject project;
    TestObject* object = AddObject(project);
    Layer* layer = project.AddLayer(u"L");
    int asked = 0;
    // Counts its calls and refuses, so the test can tell an object that passes because it was
    // never asked about from one that the set accepted.
    const auto none = [&](const Layer&) {
        ++asked;
        return false;
    };
    EXPECT_TRUE(object->IsInFilterSet(none));
    EXPECT_EQ(asked, 0);
    object->Layer.Set(layer, false);
    EXPECT_FALSE(object->IsInFilterSet(none));
    // The set receives the object's own layer by reference and not a copy, so it may be recognised
    // by its address.
    EXPECT_TRUE(object->IsInFilterSet([&](const Layer& l) { return &l == layer; }));
}

TEST(ObjectTest, AnUnresolvableMotionFixtureReferenceIsReportedAndCleared)
{
    TestProject project;
    TestObject* object = AddObject(project);
    EXPECT_TRUE(object->ResolveMotionFixtureReference());
    // The identifier belongs to the project itself, which is no motion fixture, so it cannot be
    // bound.
    object->SetPendingMotionFixtureIdentifier(project.GetIdentifier());
    EXPECT_FALSE(object->ResolveMotionFixtureReference());
    EXPECT_TRUE(object->GetPendingMotionFixtureIdentifier().IsNil());
    // The failure above has cleared the identifier, and with nothing pending the call succeeds
    // again.
    EXPECT_TRUE(object->ResolveMotionFixtureReference());
}

// The debug description goes to the log.

class CapturingSink : public Core::LogSink
{
public:
    // The lock keeps the list intact if several threads log at once. The texts are stored as UTF-8
    // so they can be compared with plain literals.
    void Write(std::uint32_t level, String source, String message) override
    {
        std::lock_guard<std::mutex> guard(section);
        lines.push_back({level, source.ToUtf8String(), message.ToUtf8String()});
    }
    struct Line
    {
        std::uint32_t level;
        std::string source, message;
        // Needed to compare whole vectors of lines in one expectation.
        bool operator==(const Line&) const = default;
    };
    std::mutex section;
    std::vector<Line> lines;
};

class LogCapture
{
public:
    // The sink is installed before logging is switched on, so no entry can go elsewhere in
    // between.
    LogCapture() : wasEnabled(Core::IsLogEnabled())
    {
        Core::SetLogSink(&sink);
        Core::SetLogEnabled(true);
    }
    // Detaches the sink before the member itself is destroyed. It leaves no sink installed and
    // does not bring back an earlier one, so captures must not be nested.
    ~LogCapture()
    {
        Core::SetLogEnabled(wasEnabled);
        Core::SetLogSink(nullptr);
    }
    CapturingSink sink;

private:
    bool wasEnabled;
};

TEST(ObjectTest, AppendDescriptionDumpsTheTreeIndented)
{
    TestProject project;
    Group group(&project);
    auto* inner = new Group(&project);
    inner->Members.AddWithoutUndo(new TestObject(&project, Kind::ReportItem));
    group.Members.AddWithoutUndo(new TestObject(&project, Kind::Camera));
    group.Members.AddWithoutUndo(inner);
    TestObject odd(&project, static_cast<Kind>(13));
    // Started after the tree is built, so that the captured lines come from the two dumps alone.
    LogCapture capture;
    group.AppendDescription(String(u"Dump"), 0);
    // The number is the indent in spaces, and a group passes it on to its members increased by 2:
    // the group at 0, the camera at 2, the report item at 4. A kind without a name writes just its
    // indent, here three spaces, with neither plus sign nor text.
    odd.AppendDescription(String(u"Dump"), 3);
    using Line = CapturingSink::Line;
    // A group's line comes before those of its members, and the members follow in the order in
    // which they were added.
    const std::vector<Line> expected = {
        {Core::LogDump, "Dump", "+ Group"},   {Core::LogDump, "Dump", "  + Camera"},
        {Core::LogDump, "Dump", "  + Group"}, {Core::LogDump, "Dump", "    + Report Item"},
        {Core::LogDump, "Dump", "   "},
    };
    EXPECT_EQ(capture.sink.lines, expected);
}

} // namespace
