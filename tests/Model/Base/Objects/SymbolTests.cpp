/*
 * Exercises a symbol in memory: its defaults, the change codes it announces, the label it owns,
 * cloning, selection, visitor walks, and the geometry and texts it gives for drawing. Tests that
 * need a symbol inside a document use Attached, which adds a RecordingSymbol to a project and
 * empties its record; the others build a Symbol on the stack that knows the project but is not
 * part of it. Small visitor and sink classes log the calls they get, and the tests compare these
 * logs with tables of expected results.
 */
#include "Model/Base/Objects/Symbol.h"

#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Base/SymbolTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using SymbolTesting::ExpectBox;
using SymbolTesting::MakePlotSymbol;
using SymbolTesting::RecordingSymbol;
using Shape = Model::Plots::PlotSymbol::Shape;

// A project holding one attached symbol.
struct Attached
{
    // Leaves a symbol that is already in the project and has no codes pending. The project takes
    // over ownership, and the symbol member stays as a plain pointer for the tests to use.
    Attached()
    {
        project = Project::Create(nullptr);
        // The unique_ptr holds the symbol until release hands it to the project, and the raw
        // pointer is kept beforehand because the unique_ptr is empty afterwards.
        auto made = std::make_unique<RecordingSymbol>(project.get());
        symbol = made.get();
        project->Objects.AddWithoutUndo(made.release());
        // Drops the codes heard while the symbol was being added, so that a test sees only those
        // of its own change.
        symbol->Take();
    }
    std::unique_ptr<Project> project;
    RecordingSymbol* symbol = nullptr;
};

TEST(SymbolTest, ANewSymbolHasItsDefaultsAndALabelOfItsOwn)
{
    auto project = Project::Create(nullptr);
    Symbol symbol(project.get());
    EXPECT_EQ(symbol.GetKind(), Object::Kind::Symbol);
    EXPECT_TRUE(symbol.IsPlotEditable());
    EXPECT_EQ(symbol.GetTypeId(), Symbol::TypeId);
    EXPECT_FALSE(symbol.PlotSymbol.Get());
    EXPECT_EQ(symbol.Scale.Get(), 1.0f);
    EXPECT_FALSE(symbol.ShowCoordinate.Get());
    EXPECT_EQ(symbol.CoordinatePrecision.Get(), Object::CentimeterOrInch);
    EXPECT_EQ(symbol.CoordinateStyle.Get(), Object::XZ);
    EXPECT_EQ(symbol.Annotation.Get().ToUtf8String(), "");
    EXPECT_EQ(symbol.ExtraText.Get().ToUtf8String(), "");
    EXPECT_EQ(symbol.ExtraValue1.Get(), 0.0f);
    EXPECT_EQ(symbol.ExtraValue2.Get(), 0.0f);
    SymbolAnnotation* label = symbol.GetAnnotation();
    ASSERT_NE(label, nullptr);
    // The label must point back at the symbol that made it, both as its symbol and as its host,
    // even before anything is added to the project.
    EXPECT_EQ(label->GetSymbol(), &symbol);
    EXPECT_EQ(label->GetHostObject(), &symbol);
    EXPECT_EQ(label->GetLabelDistance(), 1.5f);
    EXPECT_TRUE(label->GetPlacementFlag());
    // Without a plot symbol there is nothing to measure or to draw.
    EXPECT_FALSE(symbol.GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr, nullptr).Valid);
}

// Every change announces the property's own id first. An attached symbol may add one general code
// after it: the scale adds GeometryChanged, the annotation and the coordinate settings add
// DrawingChanged, and the plot symbol and the extra fields add nothing.
TEST(SymbolTest, ChangesAnnounceGeometryOrDrawingByWhatTheyChange)
{
    // The plot symbol that the row of that name sets; the other rows ignore the parameter.
    const auto symbol = MakePlotSymbol({{Shape::Polyline, {{0, 0}, {1, 0}}}});
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table may not capture anything. That is
        // why the plot symbol reaches them as an argument.
        void (*change)(Symbol&, const Core::Types::Ref<Model::Plots::PlotSymbol>&);
        std::vector<std::uint32_t> codes;
    };
    const Case cases[] = {
        {"scale", [](Symbol& s, const auto&) { s.Scale.Set(2.0f, true); }, {Symbol::ScaleId, Object::GeometryChanged}},
        {"annotation",
         [](Symbol& s, const auto&) { s.Annotation.Set(String(u"Spare"), true); },
         {Symbol::AnnotationId, Object::DrawingChanged}},
        {"show coordinate",
         [](Symbol& s, const auto&) { s.ShowCoordinate.Set(true, true); },
         {Symbol::ShowCoordinateId, Object::DrawingChanged}},
        {"precision",
         [](Symbol& s, const auto&) { s.CoordinatePrecision.Set(Object::Full, true); },
         {Symbol::CoordinatePrecisionId, Object::DrawingChanged}},
        {"style",
         [](Symbol& s, const auto&) { s.CoordinateStyle.Set(Object::Stage, true); },
         {Symbol::CoordinateStyleId, Object::DrawingChanged}},
        // The label shares its id with the coordinate style.
        {"new label",
         [](Symbol& s, const auto&) { s.UnitAnnotation.Set(new SymbolAnnotation(&s), true); },
         {Symbol::UnitAnnotationId, Object::DrawingChanged}},
        {"plot symbol", [](Symbol& s, const auto& p) { s.PlotSymbol.Set(p, true); }, {Symbol::PlotSymbolId}},
        {"extra value", [](Symbol& s, const auto&) { s.ExtraValue1.Set(3.0f, true); }, {Symbol::ExtraValue1Id}},
        {"extra text",
         [](Symbol& s, const auto&) { s.ExtraText.Set(String(u"x"), true); },
         {Symbol::ExtraTextId}},
    };
    for (const Case& c : cases)
    {
        // A new project and symbol for each row, so that a value set by one row cannot hide or add
        // a code in the next.
        Attached attached;
        c.change(*attached.symbol, symbol);
        EXPECT_EQ(attached.symbol->Take(), c.codes) << c.name;
        // A symbol outside the document only hears its own id.
        RecordingSymbol loose(attached.project.get());
        loose.Take();
        c.change(loose, symbol);
        // Takes the first code as the expected one, so each row of the table has to list the
        // property's own id in front.
        EXPECT_EQ(loose.Take(), std::vector<std::uint32_t>{c.codes.front()}) << c.name << ", detached";
    }
}

TEST(SymbolTest, TheLabelFollowsTheSymbolInAndOutOfTheDocument)
{
    Attached attached;
    SymbolAnnotation* label = attached.symbol->GetAnnotation();
    EXPECT_TRUE(label->IsAttached());
    EXPECT_EQ(label->Host.Get(), attached.symbol);
    // The label has to take over the very matrix set on the symbol, without a call on the label
    // itself.
    attached.symbol->Transformation.Set(Matrix4f::Translation(1.0f, 2.0f, 3.0f), true);
    EXPECT_EQ(label->Transformation.Get(), Matrix4f::Translation(1.0f, 2.0f, 3.0f));
    // The removal's undo step keeps the symbol, with its label.
    attached.project->Objects.RemoveAt(0);
    EXPECT_FALSE(attached.symbol->IsAttached());
    EXPECT_FALSE(label->IsAttached());
}

TEST(SymbolTest, ACloneHasTheSamePlotSymbolValuesAndLabelAdjustments)
{
    // Two projects, because the clone is made for another document than the one its source belongs
    // to.
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    const auto plotSymbol = MakePlotSymbol({{Shape::Polygon, {{0, 0}, {1, 0}, {0, 1}}}});
    Symbol symbol(source.get());
    symbol.PlotSymbol.Set(plotSymbol, false);
    symbol.Scale.Set(2.5f, false);
    symbol.ExtraText.Set(String(u"extra"), false);
    symbol.ExtraValue1.Set(1.5f, false);
    symbol.ExtraValue2.Set(-4.0f, false);
    symbol.Annotation.Set(String(u"Spare"), false);
    symbol.ShowCoordinate.Set(true, false);
    symbol.CoordinatePrecision.Set(Object::DecimeterOrFoot, false);
    symbol.CoordinateStyle.Set(Object::House, false);
    symbol.Unit.Set(String(u"12"), false);
    symbol.Transformation.Set(Matrix4f::Translation(1.0f, 0.0f, -2.0f), false);
    // Set on the label and not on the symbol, so these two values reach the copy only if Clone
    // carries over the label's state as well.
    symbol.GetAnnotation()->PlotFrontTransformation.Set(Matrix4f::Translation(0.0f, 0.5f, 0.0f), false);
    symbol.GetAnnotation()->Visible.Set(false, false);

    // Clone returns a plain pointer that the caller owns. It is declared after the target project
    // and so is destroyed before it.
    std::unique_ptr<Selectable> cloned(symbol.Clone(target.get()));
    auto* copy = dynamic_cast<Symbol*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDocument(), target.get());
    // Compares addresses: the copy refers to the same plot symbol object and does not get a
    // duplicate.
    EXPECT_EQ(copy->PlotSymbol.Get().Get(), plotSymbol.Get());
    EXPECT_EQ(copy->Scale.Get(), 2.5f);
    EXPECT_EQ(copy->ExtraText.Get().ToUtf8String(), "extra");
    EXPECT_EQ(copy->ExtraValue1.Get(), 1.5f);
    EXPECT_EQ(copy->ExtraValue2.Get(), -4.0f);
    EXPECT_EQ(copy->Annotation.Get().ToUtf8String(), "Spare");
    EXPECT_TRUE(copy->ShowCoordinate.Get());
    EXPECT_EQ(copy->CoordinatePrecision.Get(), Object::DecimeterOrFoot);
    EXPECT_EQ(copy->CoordinateStyle.Get(), Object::House);
    EXPECT_EQ(copy->Unit.Get().ToUtf8String(), "12");
    EXPECT_EQ(copy->Transformation.Get(), Matrix4f::Translation(1.0f, 0.0f, -2.0f));
    ASSERT_NE(copy->GetAnnotation(), nullptr);
    // Unlike the plot symbol, the label is not shared. The copy has one of its own that points
    // back at the copy, with the adjustments and the visibility taken over.
    EXPECT_NE(copy->GetAnnotation(), symbol.GetAnnotation());
    EXPECT_EQ(copy->GetAnnotation()->GetSymbol(), copy);
    EXPECT_EQ(copy->GetAnnotation()->PlotFrontTransformation.Get(), Matrix4f::Translation(0.0f, 0.5f, 0.0f));
    EXPECT_FALSE(copy->GetAnnotation()->Visible.Get());
    EXPECT_NE(copy->GetIdentifier(), symbol.GetIdentifier());
}

// The second argument of SetSelected decides whether the label goes along. With false the label
// stays as it was, here unselected.
TEST(SymbolTest, SelectingWithTheLabelSelectsBoth)
{
    struct Case
    {
        bool withAnnotation;
        bool labelSelected;
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        Attached attached;
        attached.symbol->SetSelected(true, c.withAnnotation);
        EXPECT_TRUE(attached.symbol->IsSelected());
        EXPECT_EQ(attached.symbol->GetAnnotation()->IsSelected(), c.labelSelected);
        if (c.withAnnotation)
        {
            // The label is stamped first, the symbol after it.
            EXPECT_LT(attached.symbol->GetAnnotation()->GetSelectionOrder(), attached.symbol->GetSelectionOrder());
            // Clearing with the label is tried only in the case that selected it, since in the
            // other one there would be nothing to clear.
            attached.symbol->SetSelected(false, true);
            EXPECT_FALSE(attached.symbol->GetAnnotation()->IsSelected());
        }
    }
}

// The visits of a walk, as "symbol" and "label".
class VisitLog : public ProjectVisitor
{
public:
    // Filter and scope go to the base class; the overrides below just note the calls that get
    // through, in the order they come.
    VisitLog(std::int32_t filter, std::int32_t scope) : ProjectVisitor(filter, scope) {}
    void VisitSymbol(Symbol*) override { visits.push_back("symbol"); }
    void VisitAnnotation(Annotation*) override { visits.push_back("label"); }
    std::vector<std::string> visits;
};

// Overrides VisitObject but not VisitSymbol, so a symbol ends up here by the default handling. It
// runs with the default filter and scope of the base.
class ObjectLog : public ProjectVisitor
{
public:
    void VisitObject(Object* object) override { objects.push_back(object); }
    std::vector<Object*> objects;
};

// Each row walks a new project with one symbol in it. The label comes after its symbol, and it
// drops out when the scope covers objects alone.
TEST(SymbolTest, AWalkVisitsTheSymbolAndItsLabelByScopeAndFilter)
{
    struct Case
    {
        std::int32_t filter;
        std::int32_t scope;
        bool labelSelected;
        std::vector<std::string> visits;
    };
    const Case cases[] = {
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject, false, {"symbol", "label"}},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjectsAndViews, false, {"symbol", "label"}},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjects, false, {"symbol"}},
        // The label is walked whatever the filter says of the symbol.
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject, true, {"label"}},
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject, false, {}},
    };
    for (const Case& c : cases)
    {
        Attached attached;
        // Selects the label by itself and leaves the symbol unselected, which lets the rows with
        // FilterSelected tell the two apart.
        attached.symbol->GetAnnotation()->SetSelected(c.labelSelected);
        VisitLog log(c.filter, c.scope);
        attached.project->Accept(log, true);
        EXPECT_EQ(log.visits, c.visits) << c.filter << " " << c.scope;
    }
    // Without an override the symbol falls to VisitObject as itself.
    Attached attached;
    ObjectLog objects;
    EXPECT_TRUE(attached.symbol->Accept(objects));
    // The list holds the symbol and nothing else, so its label is not reported through
    // VisitObject.
    EXPECT_EQ(objects.objects, std::vector<Object*>{attached.symbol});
}

TEST(SymbolTest, TheMaskOffersSelectingOnlyLabels)
{
    auto project = Project::Create(nullptr);
    Symbol symbol(project.get());
    // Value-initialized, so the two bits checked below can come only from the call.
    OperationsMask mask{};
    symbol.GetOperationsMask(mask);
    EXPECT_TRUE(mask.IsSet(OperationsMask::SelectOnlyAnnotations));
    EXPECT_TRUE(mask.IsSet(OperationsMask::AnyObject));
}

TEST(SymbolTest, TheExtentPlacesTheScaledSymbolInEachView)
{
    // A symbol of the points (0, 0) and (1, 2), y growing downwards as stored, at (3, 4, 5) with Scale 2; the
    // style's symbol scale 1.5 counts only for plot views with mode 1, and so does the top view's adjustment.
    auto project = Project::Create(nullptr);
    Symbol symbol(project.get());
    symbol.PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0, 0}, {1, 2}}}}), false);
    symbol.Scale.Set(2.0f, false);
    // The turn of the placement is not used.
    symbol.Transformation.Set(Matrix4f::Translation(3.0f, 4.0f, 5.0f) * Matrix4f::RotationY(0.7f), false);
    // Only the top view gets an adjustment, so the front and section rows still begin at x = 3 and
    // not at 3.5.
    symbol.PlotTopTransformation.Set(Matrix4f::Translation(0.5f, 0.0f, 0.0f), false);
    Model::Plots::PlotStyle style(project.get());
    style.SymbolScale.Set(1.5f, false);
    struct Case
    {
        const char* name;
        std::int32_t view;
        std::int32_t mode;
        bool withStyle;
        Matrix4f matrix;
        Vector3f min;
        Vector3f max;
    };
    // The first row in numbers: the scale is 2 x 1.5 = 3, so (1, 2) lands at (3, 0, -6) and (0, 0)
    // stays. The adjustment adds 0.5 to x and the position adds (3, 4, 5), which gives (3.5, 4, 5)
    // and (6.5, 4, -1). Without the style the scale is 2, and the second point becomes (5.5, 4,
    // 1).
    const Case cases[] = {
        // Top: (x, y) lies at (x, 0, -y) times 2 x 1.5, shifted by the adjustment.
        {"top, plot", 0, Object::ModePlot, true, Matrix4f::Identity, {3.5f, 4, -1}, {6.5f, 4, 5}},
        {"top, plot without style", 0, Object::ModePlot, false, Matrix4f::Identity, {3.5f, 4, 1}, {5.5f, 4, 5}},
        {"top, 3D", 0, 2, true, Matrix4f::Identity, {3, 4, 1}, {5, 4, 5}},
        {"top, plot, matrix last", 0, Object::ModePlot, true, Matrix4f::Translation(10, 0, 0), {13.5f, 4, -1},
         {16.5f, 4, 5}},
        // Front: (x, y) lies at (x, y, 0).
        {"front, plot", 1, Object::ModePlot, true, Matrix4f::Identity, {3, 4, 5}, {6, 10, 5}},
        // Section: (x, y) lies at (0, y, -x).
        {"section, plot", 2, Object::ModePlot, true, Matrix4f::Identity, {3, 4, 2}, {3, 10, 5}},
        // Other views: laid as in the top view, unscaled, without adjustment.
        {"other view", 5, Object::ModePlot, true, Matrix4f::Identity, {3, 4, 3}, {4, 4, 5}},
    };
    for (const Case& c : cases)
    {
        // The row with a matrix moves 3.5 to 13.5. Had the matrix been applied before the scaling,
        // its 10 would have counted as 30.
        const Extent box = symbol.GetExtent(c.view, c.matrix, c.mode, 0, c.withStyle ? &style : nullptr, nullptr);
        ExpectBox(box, c.min, c.max, c.name);
    }
}

// Keeps the lines in the order they are emitted, so a test can compare them one by one, and merely
// counts the triangles, of which a symbol should give none.
class EdgeLog : public EdgeSink
{
public:
    void AddLine(const Vector3f& start, const Vector3f& end) override { lines.push_back({start, end}); }
    void AddTriangle(const Core::Types::Composite::Polygon3f&, std::uint8_t) override { ++triangles; }
    std::vector<std::pair<Vector3f, Vector3f>> lines;
    int triangles = 0;
};

// A polyline of n points gives n - 1 segments and is not closed. Polygons, single points and other
// shape types give none.
TEST(SymbolTest, PolylinesGiveTheirSegmentsInTheSymbolsOwnSpace)
{
    using Segment = std::pair<Vector3f, Vector3f>;
    struct Case
    {
        const char* name;
        std::vector<SymbolTesting::ShapeData> shapes;
        float scale;
        std::vector<Segment> lines;
    };
    // In the first row (1, 1) and (2, 1) are laid as in the top view, (x, 0, -y), and doubled, so
    // the segment runs from (2, 0, -2) to (4, 0, -2).
    const Case cases[] = {
        {"scale 2", {{Shape::Polyline, {{1, 1}, {2, 1}}}}, 2.0f, {{{2, 0, -2}, {4, 0, -2}}}},
        {"three points", {{Shape::Polyline, {{0, 0}, {1, 0}, {1, 1}}}}, 1.0f,
         {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, -1}}}},
        {"a polygon and a lone point", {{Shape::Polygon, {{0, 0}, {1, 0}, {1, 1}}}, {Shape::Polyline, {{5, 5}}}},
         1.0f, {}},
        {"other types", {{7, {{0, 0}, {1, 0}}}}, 1.0f, {}},
    };
    for (const Case& c : cases)
    {
        auto project = Project::Create(nullptr);
        Symbol symbol(project.get());
        symbol.PlotSymbol.Set(MakePlotSymbol(c.shapes), false);
        symbol.Scale.Set(c.scale, false);
        // The caller places the edges: the matrix is not applied.
        EdgeLog log;
        // The shift of 100 on every axis would show in each expected coordinate if the symbol
        // applied the matrix itself.
        symbol.EmitEdges(log, Matrix4f::Translation(100, 100, 100));
        // Has to be an ASSERT, because the loop below indexes both lists up to the expected count.
        ASSERT_EQ(log.lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(log.lines[i].first, c.lines[i].first) << c.name << " " << i;
            EXPECT_EQ(log.lines[i].second, c.lines[i].second) << c.name << " " << i;
        }
        EXPECT_EQ(log.triangles, 0) << c.name;
    }
    auto project = Project::Create(nullptr);
    // A symbol without a plot symbol must get through the call and emit nothing.
    Symbol empty(project.get());
    EdgeLog log;
    empty.EmitEdges(log, Matrix4f::Identity);
    EXPECT_TRUE(log.lines.empty());
}

// Runs the same symbol twice and changes only the flag handed to MakePlotSymbol. Unit is "12" both
// times, so an empty UnitText can come only from the plot symbol not asking for the number.
TEST(SymbolTest, ThePlotLabelsCarryTheUnitOnlyForInstrumentNumbers)
{
    for (const bool numbers : {true, false})
    {
        auto project = Project::Create(nullptr);
        Symbol symbol(project.get());
        symbol.Unit.Set(String(u"12"), false);
        symbol.PlotSymbol.Set(MakePlotSymbol({{Shape::Polygon, {{0, 0}, {1, 0}, {0, 1}}}}, numbers), false);
        const Model::Plots::PlotSymbolLabels labels = symbol.GetPlotLabels();
        EXPECT_EQ(labels.UnitText.ToUtf8String(), numbers ? "12" : "") << numbers;
        // The offset stays zero whether or not the labels carry the unit.
        EXPECT_EQ(labels.Offset, 0.0f);
    }
}

} // namespace
