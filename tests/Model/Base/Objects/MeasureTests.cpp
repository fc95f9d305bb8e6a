/*
 * Checks a measure, an object with two handles and a label, from its text and extents to its file
 * forms. Most tests run a table of cases through one loop and put the case's name or key value in
 * the failure message. MakeMeasure builds measures that the test itself owns, while the tests on
 * layers, undo, operation masks and traversal add theirs to a Project. The file tests go the other
 * way: they turn a MeasureRecord into bytes, read those back and compare the result, and the last
 * one writes a live measure and reads it again. Unit system and decimal character are set outside
 * any project, so tests that depend on them set them first.
 */
#include "Model/Base/Objects/Measure.h"

#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Expression.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectSerializationContext.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/MeasureRecords.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Extent;
using ProjectTesting::ExpectExtent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using TestFiles::MeasureRecord;

// A measure that records the codes it is notified with.
class RecordingMeasure : public Measure
{
public:
    // While the Measure constructor runs, virtual calls do not reach the override below and codes
    // does not exist yet, so nothing raised during construction is recorded.
    RecordingMeasure(Document* document, std::int32_t type) : Measure(document, type) {}
    void Notify(const Change& change) override
    {
        // The code is stored before the base class handles the change, so codes keeps the order of
        // arrival even if that handling raises further notifications. The base call has to stay,
        // or the measure under test would no longer react as a plain Measure does.
        codes.push_back(change.code);
        Measure::Notify(change);
    }
    // Answers for the time since codes was last cleared, so a test clears it before the step it
    // wants to judge.
    bool Heard(std::uint32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

    std::vector<std::uint32_t> codes;
};

// Replaces the whole transformation with a pure translation, so any earlier rotation or scale is
// lost. The false leaves the change out of undo; the layer test passes true where it wants to
// undo.
void Place(Object* object, Vector3f at)
{
    object->Transformation.Set(Matrix4f::Translation(at), false);
}

// The vertex becomes the measure's own position. The handles are given in the same space as the
// vertex, not relative to it: with vertex (1,1,1) and start (2,1,1) the first leg is (1,0,0). The
// caller owns the result, which is not added to the document's objects, and must destroy it before
// the document, hence the project is declared first in each test.
std::unique_ptr<Measure> MakeMeasure(Document* document, std::int32_t type, Vector3f vertex, Vector3f start,
                                     Vector3f end)
{
    auto measure = std::make_unique<Measure>(document, type);
    Place(measure.get(), vertex);
    Place(measure->GetStartHandle(), start);
    Place(measure->GetEndHandle(), end);
    return measure;
}

// A null String becomes an empty std::string, so a measure without text compares equal to "".
std::string Utf8(const String& text)
{
    return text.IsNotNull() ? text.ToUtf8String() : std::string();
}

TEST(MeasureTest, TextsOfDistancesAnglesAndUnits)
{
    // These settings belong to no project and outlast the test. The expected strings are metric
    // with a decimal point, so both are fixed before any text is made.
    Core::Types::Expression::SetImperial(false);
    Core::Types::Expression::SetDecimalCharacter(u'.');
    auto project = Project::Create(nullptr);
    struct Case
    {
        const char* name;
        std::int32_t type;
        Vector3f vertex, start, end;
        Object::Precisions precision;
        const char* unit;
        const char* text;
    };
    const Vector3f o(0, 0, 0);
    // Full splits 1.234 m into "1m 234mm", while the other precisions round to a decimal number of
    // metres: 0.006 m gives 0.01 at two places and 0 at one. Angles ignore the precision: legs
    // (1,0,0) and (1,0.5,0) enclose atan(0.5) = 26.565 degrees, shown as 26.6 even at
    // DecimeterOrFoot. A leg of zero length must give 0° and not an invalid number. A type that is
    // neither distance nor angle has no text, not even its unit.
    const Case cases[] = {
        {"1.234 m, full", Measure::Distance, o, {1, 2, 3}, {1, 2, 4.234f}, Object::Full, "", "1m 234mm"},
        {"1.234 m to centimetres", Measure::Distance, o, {1, 2, 3}, {1, 2, 4.234f}, Object::CentimeterOrInch, "",
         "1.23m"},
        {"1.234 m to decimetres", Measure::Distance, o, {1, 2, 3}, {1, 2, 4.234f}, Object::DecimeterOrFoot, "",
         "1.2m"},
        {"0.006 m, full", Measure::Distance, o, {0, 0, 0}, {0.006f, 0, 0}, Object::Full, "", "6mm"},
        {"0.006 m to centimetres", Measure::Distance, o, {0, 0, 0}, {0.006f, 0, 0}, Object::CentimeterOrInch, "",
         "0.01m"},
        {"0.006 m to decimetres", Measure::Distance, o, {0, 0, 0}, {0.006f, 0, 0}, Object::DecimeterOrFoot, "", "0m"},
        {"both handles at one point", Measure::Distance, o, {5, 5, 5}, {5, 5, 5}, Object::CentimeterOrInch, "", "0m"},
        {"a unit before the value", Measure::Distance, o, {0, 0, 0}, {0, 2, 0}, Object::CentimeterOrInch, "A",
         "A 2m"},
        {"braces in the unit stay", Measure::Distance, o, {0, 0, 0}, {0, 2, 0}, Object::CentimeterOrInch, "{1}",
         "{1} 2m"},
        {"a right angle", Measure::Angle, {1, 1, 1}, {2, 1, 1}, {1, 1, 3}, Object::DecimeterOrFoot, "", "90°"},
        {"an angle is not rounded", Measure::Angle, o, {1, 0, 0}, {1, 0.5f, 0}, Object::DecimeterOrFoot, "", "26.6°"},
        {"the vertex on a handle", Measure::Angle, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, Object::Full, "", "0°"},
        {"type 20", 20, o, {0, 0, 0}, {1, 0, 0}, Object::Full, "A", ""},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Measure> measure = MakeMeasure(project.get(), c.type, c.vertex, c.start, c.end);
        measure->Precision.Set(c.precision, false);
        measure->Unit.Set(String::FromUtf8(c.unit), false);
        EXPECT_EQ(Utf8(measure->GetText()), c.text) << c.name;
    }
}

TEST(MeasureTest, ExtentsOfTheMeasureAndItsHandles)
{
    auto project = Project::Create(nullptr);
    Model::Plots::PlotStyle style(project.get());
    style.MeasureTextSize.Set(0.2f, false);
    // Half of the text size 0.086 that applies when no style is passed. The styled row uses 0.2
    // instead, so its half size is 0.1.
    const float c = 0.043f;
    // The shift of 10 in y shows up in every valid expected box, which proves that the matrix
    // passed in is applied.
    const Matrix4f lift = Matrix4f::Translation(0, 10, 0);
    struct Case
    {
        const char* name;
        std::int32_t type;
        Vector3f vertex, start, end;
        std::uint32_t options;
        const Model::Plots::PlotStyle* plotStyle;
        // When false, min and max are left empty and are not compared.
        bool valid;
        Vector3f min, max; // of the start handle, under lift
    };
    // With options 0 the box starts at the handle, runs one text size towards the other handle and
    // reaches half a size to each side: from x = 1 to 1.086, and 0.043 either way in y and z. If
    // both handles coincide there is no direction, so the box is centred on the point. Options 1
    // shrinks it to the handle's position, and options 2 or an unknown type gives an invalid
    // extent.
    const Case cases[] = {
        {"distance, options 1", Measure::Distance, {}, {1, 0, 0}, {3, 0, 0}, 1, nullptr, true, {1, 10, 0}, {1, 10, 0}},
        {"distance, options 0", Measure::Distance, {}, {1, 0, 0}, {3, 0, 0}, 0, nullptr, true,
         {1, 10 - c, -c}, {1 + 2 * c, 10 + c, c}},
        {"distance, options 0, styled", Measure::Distance, {}, {1, 0, 0}, {3, 0, 0}, 0, &style, true,
         {1, 9.9f, -0.1f}, {1.2f, 10.1f, 0.1f}},
        {"one point", Measure::Distance, {}, {2, 2, 2}, {2, 2, 2}, 0, nullptr, true, {2 - c, 12 - c, 2 - c},
         {2 + c, 12 + c, 2 + c}},
        // Towards the vertex (-x) and across the leg within the angle's plane (+y).
        {"angle, options 0", Measure::Angle, {}, {1, 0, 0}, {0, 1, 0}, 0, nullptr, true, {1 - 2 * c, 10, -c},
         {1, 10 + 2 * c, c}},
        {"angle, options 1", Measure::Angle, {}, {1, 0, 0}, {0, 1, 0}, 1, nullptr, true, {1, 10, 0}, {1, 10, 0}},
        {"other options", Measure::Distance, {}, {1, 0, 0}, {3, 0, 0}, 2, nullptr, false, {}, {}},
        {"type 20", 20, {}, {1, 0, 0}, {3, 0, 0}, 1, nullptr, false, {}, {}},
    };
    for (const Case& k : cases)
    {
        std::unique_ptr<Measure> measure = MakeMeasure(project.get(), k.type, k.vertex, k.start, k.end);
        const Extent extent = measure->GetStartHandle()->GetExtent(3, lift, 0, k.options, k.plotStyle, nullptr);
        if (!k.valid)
        {
            EXPECT_FALSE(extent.Valid) << k.name;
            continue;
        }
        ExpectExtent(extent, k.min, k.max, k.name);
    }
    // The measure's own extent is just its vertex, (4,5,6) raised to (4,15,6), and exists for an
    // angle. A distance has no use for a vertex, so its own extent is invalid although its handles
    // have theirs.
    std::unique_ptr<Measure> angle = MakeMeasure(project.get(), Measure::Angle, {4, 5, 6}, {1, 0, 0}, {0, 1, 0});
    ExpectExtent(angle->GetExtent(3, lift, 0, 0, nullptr, nullptr), {4, 15, 6}, {4, 15, 6}, "the angle's vertex");
    std::unique_ptr<Measure> distance = MakeMeasure(project.get(), Measure::Distance, {4, 5, 6}, {1, 0, 0}, {0, 1, 0});
    EXPECT_FALSE(distance->GetExtent(3, lift, 0, 0, nullptr, nullptr).Valid);
}

TEST(MeasureTest, TheLabelSitsAtTheMidpointOfADistanceAndStartsAtTheVertexOfAnAngle)
{
    Core::Types::Expression::SetImperial(false);
    auto project = Project::Create(nullptr);
    const ObjectTesting::FixedAdvance metrics;
    Model::Plots::PlotStyle style(project.get());
    std::unique_ptr<Measure> distance =
        MakeMeasure(project.get(), Measure::Distance, {1, 1, 1}, {0, 0, 0}, {2, 0, 0}); // "2m"
    // Elements 12 to 14 hold the translation, relative to the measure. The midpoint of the handles
    // is (1,0,0) and the measure stands at (1,1,1), which leaves (0,-1,-1).
    const Matrix4f placed = distance->GetAnnotation()->GetLabelTransformation(3);
    EXPECT_FLOAT_EQ(placed[12], 0.0f);
    EXPECT_FLOAT_EQ(placed[13], -1.0f);
    EXPECT_FLOAT_EQ(placed[14], -1.0f);
    // Two characters: one text height wide.
    const float h = 0.086f;
    // The metrics make each character half a text height wide, so "2m" is h wide. A distance
    // centres its text on x = 0, and the box does not include the label translation checked above.
    ExpectExtent(distance->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics,
                                                           Matrix4f::Identity),
                 {-h / 2, 0, 0}, {h / 2, h, 0}, "a distance");
    style.ObjectTextSize.Set(0.5f, false);
    // At text size 0.5 the two characters are 0.5 wide, from -0.25 to 0.25, and the final matrix
    // moves them by 1 to 0.75 and 1.25.
    ExpectExtent(distance->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, 1, 0, &style, &metrics,
                                                           Matrix4f::Translation(1, 0, 0)),
                 {0.75f, 0, 0}, {1.25f, 0.5f, 0}, "a styled distance");
    // Switching labels off in the style must make the extent invalid, not merely empty at the
    // origin.
    style.ObjectLabels.Set(false, false);
    EXPECT_FALSE(distance->GetAnnotation()
                     ->GetLabelExtent(0, Matrix4f::Identity, 1, 0, &style, &metrics, Matrix4f::Identity)
                     .Valid);
    std::unique_ptr<Measure> angle = MakeMeasure(project.get(), Measure::Angle, {1, 1, 1}, {2, 1, 1}, {1, 1, 3});
    // An angle's label needs no offset, as the measure already stands at the vertex. Its text
    // starts at x = 0 instead of being centred, and the degree sign counts as one character
    // although it takes two bytes in UTF-8.
    EXPECT_TRUE(angle->GetAnnotation()->GetLabelTransformation(3).IsIdentity());
    // "90°": three characters.
    ExpectExtent(angle->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics,
                                                        Matrix4f::Identity),
                 {0, 0, 0}, {1.5f * h, h, 0}, "an angle");
    std::unique_ptr<Measure> other = MakeMeasure(project.get(), 20, {}, {0, 0, 0}, {2, 0, 0});
    EXPECT_FALSE(
        other->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, 1, 0, nullptr, &metrics, Matrix4f::Identity)
            .Valid);
}

TEST(MeasureTest, AHandleOffersOnlyToBeMoved)
{
    auto project = Project::Create(nullptr);
    auto* locked = new Layer(project.get());
    locked->Locked.Set(true, false);
    project->Layers.AddWithoutUndo(locked);
    struct Case
    {
        const char* name;
        std::int32_t view;
        bool locked;
        // Indices of the flags that must be set; every other index must be clear.
        std::vector<int> set;
    };
    const Case cases[] = {
        {"3D", OperationsMask::View3D, false, {14, 54}},
        {"top view", OperationsMask::ViewTop, false, {14, 54}},
        {"locked, top view", OperationsMask::ViewTop, true, {14, 54, 55}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new measure, so a locked layer from one case cannot affect another. The
        // layer is set on the measure while the mask is asked of its handle, so the lock has to
        // carry over.
        auto* measure = new Measure(project.get(), Measure::Distance);
        project->Objects.AddWithoutUndo(measure);
        if (c.locked)
            measure->Layer.Set(locked, false);
        OperationsMask mask;
        mask.viewKind = c.view;
        measure->GetStartHandle()->GetOperationsMask(mask);
        // Going through every index, not just the expected ones, makes a flag that is set by
        // mistake fail as well.
        for (int byte = 0; byte < OperationsMask::FlagCount; ++byte)
        {
            const bool expected = std::find(c.set.begin(), c.set.end(), byte) != c.set.end();
            EXPECT_EQ(mask.IsSet(byte), expected) << c.name << " byte " << byte;
        }
    }
}

TEST(MeasureTest, LayerAndPrecisionChanges)
{
    auto project = Project::Create(nullptr);
    auto* layer = new Layer(project.get());
    project->Layers.AddWithoutUndo(layer);
    auto* measure = new RecordingMeasure(project.get(), Measure::Distance);
    project->Objects.AddWithoutUndo(measure);
    {
        // The inner braces close the scope before Undo is called, so the layer change is a
        // finished step by then. Passing true to Set is what makes it undoable.
        Document::ChangeScope scope(project.get());
        measure->Layer.Set(layer, true);
    }
    EXPECT_EQ(measure->GetStartHandle()->Layer.Get(), layer);
    EXPECT_EQ(measure->GetEndHandle()->Layer.Get(), layer);
    project->GetUndo().Undo();
    EXPECT_EQ(measure->Layer.Get(), nullptr);
    EXPECT_EQ(measure->GetStartHandle()->Layer.Get(), nullptr) << "the handles follow the undo too";
    // Drops the codes from the layer change and its undo, so that DrawingChanged can only come
    // from the precision.
    measure->codes.clear();
    measure->Precision.Set(Object::Full, false);
    EXPECT_TRUE(measure->Heard(Object::DrawingChanged));
    measure->codes.clear();
    measure->Unit.Set(String(u"x"), false);
    measure->GetStartHandle()->Transformation.Set(Matrix4f::Translation(1, 0, 0), false);
    // Covers both steps since the last clear: neither the new unit nor the moved handle may reach
    // the measure as GeometryChanged.
    EXPECT_FALSE(measure->Heard(Object::GeometryChanged)) << "a handle's move is not the measure's";
}

// Counts what a walk reaches.
struct Counter : ProjectVisitor
{
    // The filter is fixed to selected items, so an unselected measure is passed over while its
    // selected handles and label can still be counted. Handles arrive through VisitObject, having
    // no visit method of their own here.
    explicit Counter(std::int32_t scope) : ProjectVisitor(FilterSelected, scope) {}
    void VisitMeasure(Measure*) override { ++measures; }
    void VisitObject(Object*) override { ++objects; }
    void VisitAnnotation(Annotation*) override { ++labels; }
    int measures = 0, objects = 0, labels = 0;
};

TEST(MeasureTest, TheWalkReachesTheHandlesAndTheLabelUnlessOnlyObjectsAreInScope)
{
    auto project = Project::Create(nullptr);
    auto* measure = new Measure(project.get(), Measure::Distance);
    project->Objects.AddWithoutUndo(measure);
    measure->GetStartHandle()->SetSelected(true);
    measure->GetEndHandle()->SetSelected(true);
    measure->GetAnnotation()->SetSelected(true);
    // The first entry spells out its pair type because the element type of the list cannot be
    // deduced from bare braces. The number is the count of handles expected; half of it, 1 or 0,
    // is the count of labels.
    for (const auto& [scope, expected] :
         {std::pair<std::int32_t, int>{ProjectVisitor::ScopeProject, 2}, {ProjectVisitor::ScopeObjectsAndViews, 2},
          {ProjectVisitor::ScopeObjects, 0}})
    {
        Counter counter(scope);
        measure->Traverse(counter);
        EXPECT_EQ(counter.measures, 0) << "the measure is not selected";
        EXPECT_EQ(counter.objects, expected) << scope;
        EXPECT_EQ(counter.labels, expected / 2) << scope;
    }
}

TEST(MeasureTest, ACopyTakesTheTypeHandlesAndPrecision)
{
    auto source = Project::Create(nullptr);
    // The copy goes into a second project to show that it belongs to the target document and not
    // to the source's. Both projects are declared before the measures, so they are destroyed after
    // them.
    auto target = Project::Create(nullptr);
    std::unique_ptr<Measure> measure = MakeMeasure(source.get(), Measure::Angle, {1, 0, 0}, {2, 0, 0}, {1, 3, 0});
    measure->Precision.Set(Object::DecimeterOrFoot, false);
    measure->GetAnnotation()->Visible.Set(false, false);
    std::unique_ptr<Measure> copy(dynamic_cast<Measure*>(measure->Clone(target.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), Measure::Angle);
    EXPECT_EQ(copy->GetDocument(), target.get());
    EXPECT_TRUE(copy->GetEndHandle()->Transformation.Get() == Matrix4f::Translation(1, 3, 0));
    EXPECT_TRUE(copy->GetStartHandle()->Transformation.Get() == Matrix4f::Translation(2, 0, 0));
    EXPECT_EQ(copy->Precision.Get(), Object::DecimeterOrFoot);
    EXPECT_FALSE(copy->GetAnnotation()->Visible.Get());
    EXPECT_EQ(measure->GetStartHandle()->Clone(target.get()), nullptr) << "a handle is not copied alone";
}

// The values differ from what a fresh measure holds where that matters, such as the hidden label
// and precision 2, which reads back as DecimeterOrFoot. The handles are 2.5 apart along z, giving
// the text "W 2.5m".
MeasureRecord FullMeasure()
{
    MeasureRecord r;
    r.object.transformation = TestFiles::TranslationMatrix(1, 2, 3);
    r.object.unit = "W";
    r.type = Measure::Distance;
    r.startHandle = TestFiles::TranslationMatrix(1, 0, 0);
    r.endHandle = TestFiles::TranslationMatrix(1, 0, 2.5f);
    r.precision = 2;
    r.labelVisible = 0;
    r.labelPlotFront = TestFiles::TranslationMatrix(0, 0.5f, 0);
    return r;
}

TEST(MeasureFilesTest, StreamFieldsByVersionInAProject)
{
    struct Case
    {
        std::uint32_t version;
        Object::Precisions precision;
        // Whether this version carries the label's visibility. The record always says hidden, so
        // the label reads as visible exactly when the field is absent.
        bool visibility;
    };
    // The versions come in neighbouring pairs around each change: precision is read from 230000013
    // on, visibility from 2020000003 on. Below those a measure keeps CentimeterOrInch and a
    // visible label. The fields that follow must still be read correctly, so a wrong limit would
    // also disturb them.
    const Case cases[] = {
        {230000012, Object::CentimeterOrInch, false},
        {230000013, Object::DecimeterOrFoot, false},
        {2020000002, Object::DecimeterOrFoot, false},
        {2020000003, Object::DecimeterOrFoot, true},
    };
    for (const Case& c : cases)
    {
        TestFiles::ProjectFileRecord record;
        record.version = c.version;
        record.measures = {FullMeasure()};
        ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
        ASSERT_NE(result.project, nullptr) << c.version << " error " << result.error;
        ASSERT_EQ(result.project->Objects.GetCount(), 1u);
        const auto* measure = dynamic_cast<const Measure*>(result.project->Objects[0]);
        ASSERT_NE(measure, nullptr) << c.version;
        EXPECT_EQ(measure->GetType(), Measure::Distance);
        EXPECT_EQ(measure->Precision.Get(), c.precision) << c.version;
        EXPECT_TRUE(measure->Transformation.Get() == Matrix4f::Translation(1, 2, 3));
        EXPECT_TRUE(measure->GetEndHandle()->Transformation.Get() == Matrix4f::Translation(1, 0, 2.5f));
        EXPECT_EQ(measure->GetAnnotation()->Visible.Get(), !c.visibility) << c.version;
        EXPECT_FLOAT_EQ(measure->GetAnnotation()->PlotFrontTransformation.Get()[13], 0.5f);
        // 2.5 m reads the same at one or two decimal places, so one expected text serves every
        // version.
        EXPECT_EQ(Utf8(measure->GetText()), "W 2.5m");
    }
}

TEST(MeasureFilesTest, TheTreeFormWithoutItsEndHandleKeepsTheIdentity)
{
    for (const bool endKey : {true, false})
    {
        MeasureRecord measure = FullMeasure();
        // False leaves the end handle's key out of the tree. The read must still succeed, with
        // that handle at the identity and the start handle and label unaffected.
        measure.endHandleKey = endKey;
        measure.type = Measure::Angle;
        TestFiles::ProjectFileRecord record;
        record.version = 1090000;
        record.treeForm = true;
        record.measures = {measure};
        ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
        ASSERT_NE(result.project, nullptr) << result.error;
        const auto* read = dynamic_cast<const Measure*>(result.project->Objects[0]);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetType(), Measure::Angle);
        EXPECT_EQ(read->Precision.Get(), Object::CentimeterOrInch) << "the tree has no precision";
        EXPECT_TRUE(read->GetStartHandle()->Transformation.Get() == Matrix4f::Translation(1, 0, 0));
        EXPECT_TRUE(read->GetEndHandle()->Transformation.Get() ==
                    (endKey ? Matrix4f::Translation(1, 0, 2.5f) : Matrix4f::Identity));
        EXPECT_FLOAT_EQ(read->GetAnnotation()->PlotFrontTransformation.Get()[13], 0.5f);
    }
}

TEST(MeasureFilesTest, BrokenRecordsFailTheRead)
{
    auto project = Project::Create(nullptr);
    const TestFiles::Bytes whole = TestFiles::MeasureStream(FullMeasure(), 2020000021);
    // Cuts the record near its start, further in and one byte before its end; even the last
    // missing byte must fail the read. Each cut must be no longer than the whole stream, or the
    // iterator range below would be invalid.
    for (const std::size_t cut : {std::size_t(10), std::size_t(200), whole.size() - 1})
    {
        // Failure is kept in the context, so each cut needs a new one; a shared context would
        // still report the previous cut's failure.
        ProjectDeserializationContext context;
        context.SetFileVersion(2020000021);
        const TestFiles::Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(ProjectTesting::ReadSelectableStreamAs<Selectable>(context, bytes, project.get()), nullptr) << cut;
        EXPECT_TRUE(context.HasFailed()) << cut;
    }
}

TEST(MeasureFilesTest, WrittenFormsReadBack)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Measure> measure = MakeMeasure(project.get(), Measure::Angle, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    measure->Precision.Set(Object::Full, false);
    measure->GetAnnotation()->PlotSectionTransformation.Set(Matrix4f::Translation(0, 0, 1), false);
    // A failed ASSERT in here leaves only the lambda, and the test goes on with the next form. The
    // parameter is a Selectable, so the cast also checks that the reader created a Measure.
    const auto check = [&](const Selectable* read, Object::Precisions precision, const char* what) {
        const auto* copy = dynamic_cast<const Measure*>(read);
        ASSERT_NE(copy, nullptr) << what;
        EXPECT_EQ(copy->GetType(), Measure::Angle) << what;
        EXPECT_EQ(copy->Precision.Get(), precision) << what;
        EXPECT_TRUE(copy->Transformation.Get() == Matrix4f::Translation(1, 2, 3)) << what;
        EXPECT_TRUE(copy->GetStartHandle()->Transformation.Get() == Matrix4f::Translation(4, 5, 6)) << what;
        EXPECT_TRUE(copy->GetEndHandle()->Transformation.Get() == Matrix4f::Translation(7, 8, 9)) << what;
        EXPECT_TRUE(copy->GetAnnotation()->PlotSectionTransformation.Get() == Matrix4f::Translation(0, 0, 1)) << what;
    };
    // The same version has to be used for writing and reading, since it decides which fields are
    // present. The older one has no place for the precision, so Full comes back as
    // CentimeterOrInch.
    for (const std::uint32_t version : {230000012u, 2020000021u})
    {
        ProjectSerializationContext writing(version);
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        ASSERT_TRUE(measure->WriteStream(writing, writer));
        ProjectDeserializationContext reading;
        reading.SetFileVersion(version);
        // Starts at 1 so that the 0 expected below has to come from the reader, showing that it
        // consumed exactly what was written.
        std::uint32_t left = 1;
        std::unique_ptr<Selectable> read = ProjectTesting::ReadSelectableStreamAs<Selectable>(
            reading, TestFiles::Bytes(bytes.Data(), bytes.Data() + bytes.Count()), project.get(), &left);
        check(read.get(), version > 230000012 ? Object::Full : Object::CentimeterOrInch, "stream");
        EXPECT_EQ(left, 0u) << version;
    }
    ProjectSerializationContext writing(1090000);
    // The root stays alive until the end of the test, so the element obtained from it is still
    // usable when ReadTree runs.
    auto root = std::unique_ptr<Core::IO::BlockTree>(Core::IO::BlockTree::Create(String(u"Project"), nullptr));
    Core::IO::BlockTree* element = measure->WriteTree(writing, root.get());
    ASSERT_NE(element, nullptr);
    ProjectDeserializationContext reading;
    reading.SetFileVersion(1090000);
    std::unique_ptr<Selectable> read(Selectable::ReadTree(reading, element, project.get()));
    check(read.get(), Object::CentimeterOrInch, "tree");
}

} // namespace
