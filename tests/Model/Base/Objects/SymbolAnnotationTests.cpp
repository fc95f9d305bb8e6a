/*
 * Checks the label that a Symbol hands out through GetAnnotation: which texts it holds, how large
 * its box is, where it sits, and whether measures it has kept stay right after changes and under
 * concurrent readers. The cases set properties on a symbol, ask the annotation for texts, offset
 * or extent, and compare with values worked out by hand or taken from a symbol that has not
 * measured before. Text widths come from fake metrics, so the expected sizes are plain arithmetic
 * and depend on no font. Lengths are written through the process-wide unit and decimal settings of
 * Expression, so the tests that rely on them assert the starting state, and the one that changes
 * them puts them back.
 */
#include "Model/Base/Objects/Symbol.h"

#include "Core/Types/Expression.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/SymbolTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using ObjectTesting::FixedAdvance;
using SymbolTesting::ExpectBox;
using SymbolTesting::MakePlotSymbol;
using Shape = Model::Plots::PlotSymbol::Shape;

// Every character as wide as its code times the factor, so that any change of a text changes its width.
class CodeWidths : public TextMetrics
{
public:
    explicit CodeWidths(float factor) : factor(factor) {}
    Core::Types::Composite::Vector2f MeasureText(const String& text) const override
    {
        // The widths add up character by character: at factor 0.01 "12" measures (49 + 50) x 0.01
        // = 0.99 and "13" measures 1.0, so even a text of the same length gives another width. The
        // height stays 1 for any text, including an empty one, whose width is 0.
        float width = 0.0f;
        for (int i = 0; i < text.Length(); ++i)
            width += factor * static_cast<float>(text[i]);
        return {width, 1.0f};
    }

private:
    float factor;
};

bool SameBox(const Extent& a, const Extent& b)
{
    return a.Valid == b.Valid && std::memcmp(&a.Min, &b.Min, sizeof a.Min) == 0 &&
           std::memcmp(&a.Max, &b.Max, sizeof a.Max) == 0;
}

// Used only in failure messages. It prints x and y with six decimals, so boxes that differ only in
// z, or by less than that, read alike even though SameBox tells them apart.
std::string Describe(const Extent& box)
{
    if (!box.Valid)
        return "none";
    return std::to_string(box.Min.x) + " " + std::to_string(box.Min.y) + " " + std::to_string(box.Max.x) + " " +
           std::to_string(box.Max.y);
}

// A symbol that is given its project but is not added to the project's Objects. The project is
// declared first because the symbol is built from its pointer; members are destroyed in reverse
// order, so the project also outlives the symbol.
struct Loose
{
    Loose() : project(Project::Create(nullptr)), symbol(std::make_unique<Symbol>(project.get())) {}
    std::unique_ptr<Project> project;
    std::unique_ptr<Symbol> symbol;
};

TEST(SymbolAnnotationTest, TheTextLineIsTheUnitAndTheAnnotation)
{
    struct Case
    {
        const char* unit;
        const char* annotation;
        // None: no plot symbol; else whether it shows instrument numbers.
        std::optional<bool> numbers;
        const char* text;
    };
    // The separator ", " appears only when both parts are present, so an empty unit or annotation
    // leaves no stray comma. A plot symbol that shows instrument numbers removes the unit from the
    // line, which with an empty annotation leaves nothing.
    const Case cases[] = {
        {"12", "Spare", std::nullopt, "12, Spare"},
        {"12", "Spare", false, "12, Spare"},
        {"", "Spare", std::nullopt, "Spare"},
        // Such a plot symbol draws the unit inside itself.
        {"12", "Spare", true, "Spare"},
        {"12", "", true, ""},
        {"12", "", false, "12"},
        {"", "", std::nullopt, ""},
    };
    for (const Case& c : cases)
    {
        Loose loose;
        loose.symbol->Unit.Set(String::FromUtf8(c.unit), false);
        loose.symbol->Annotation.Set(String::FromUtf8(c.annotation), false);
        if (c.numbers)
            loose.symbol->PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0, 0}, {1, 0}}}}, *c.numbers), false);
        const SymbolAnnotation::Texts texts = loose.symbol->GetAnnotation()->GetTexts();
        EXPECT_EQ(texts.text.ToUtf8String(), c.text) << c.unit << "/" << c.annotation;
        // Without the switch there is no coordinate line.
        EXPECT_EQ(texts.coordinates.ToUtf8String(), "") << c.unit << "/" << c.annotation;
    }
}

TEST(SymbolAnnotationTest, CoordinatesAreRoundedAndWrittenInTheirStyle)
{
    // The expected texts are in metres; with imperial lengths switched on none of them would
    // match.
    ASSERT_FALSE(Core::Types::Expression::IsImperial());
    struct Case
    {
        Vector3f at;
        Object::Precisions precision;
        // A plain integer rather than the enum, so that a row can carry the number 7, for which
        // the text is expected to be the same as for XYZ.
        std::int32_t style;
        const char* text;
    };
    // XZ and XYZ write a minus in the place of the blank after the axis letter, as in "X 1.23m"
    // and "X-1.5m". Stage and House put the sign into the side instead and write the magnitude: x
    // gives SL or SR, and HR or HL, while a negative z gives US and any other z DS. Only XYZ shows
    // y. The precision sets the decimals, so 1.234 becomes 1.23, 1.2 or 1.234, and trailing zeros
    // are dropped: -2.5 stays 2.5, not 2.50.
    const Case cases[] = {
        {{1.234f, 0.0f, -2.5f}, Object::CentimeterOrInch, Object::XZ, "X 1.23m Z-2.5m"},
        {{1.234f, 0.0f, -2.5f}, Object::CentimeterOrInch, Object::Stage, "SL 1.23m US 2.5m"},
        {{1.234f, 0.0f, -2.5f}, Object::CentimeterOrInch, Object::House, "HR 1.23m US 2.5m"},
        {{1.234f, 0.0f, -2.5f}, Object::CentimeterOrInch, Object::XYZ, "X 1.23m Y 0m Z-2.5m"},
        {{1.234f, 0.0f, -2.5f}, Object::CentimeterOrInch, 7, "X 1.23m Y 0m Z-2.5m"},
        // x = 0 counts as not negative in every style.
        {{0.0f, 3.0f, 1.0f}, Object::CentimeterOrInch, Object::XZ, "X 0m Z 1m"},
        {{0.0f, 3.0f, 1.0f}, Object::CentimeterOrInch, Object::Stage, "SL 0m DS 1m"},
        {{0.0f, 3.0f, 1.0f}, Object::CentimeterOrInch, Object::House, "HR 0m DS 1m"},
        // The sides are told by the rounded values: -0.004 is 0.
        {{-0.004f, 0.0f, -0.004f}, Object::CentimeterOrInch, Object::Stage, "SL 0m DS 0m"},
        {{-1.5f, -2.0f, 2.0f}, Object::CentimeterOrInch, Object::Stage, "SR 1.5m DS 2m"},
        {{-1.5f, -2.0f, 2.0f}, Object::CentimeterOrInch, Object::House, "HL 1.5m DS 2m"},
        {{-1.5f, -2.0f, 2.0f}, Object::CentimeterOrInch, Object::XYZ, "X-1.5m Y-2m Z 2m"},
        {{1.234f, 0.0f, -2.5f}, Object::DecimeterOrFoot, Object::XZ, "X 1.2m Z-2.5m"},
        {{1.234f, 0.0f, -2.5f}, Object::Full, Object::XZ, "X 1.234m Z-2.5m"},
    };
    for (const Case& c : cases)
    {
        Loose loose;
        loose.symbol->Transformation.Set(Matrix4f::Translation(c.at), false);
        loose.symbol->CoordinatePrecision.Set(c.precision, false);
        loose.symbol->CoordinateStyle.Set(static_cast<Object::CoordinateStyles>(c.style), false);
        // Asked before ShowCoordinate is set: the symbol's own text does not depend on the switch,
        // which only decides whether the annotation takes it up as its coordinate line.
        EXPECT_EQ(loose.symbol->GetCoordinateText().ToUtf8String(), c.text) << c.text;
        loose.symbol->ShowCoordinate.Set(true, false);
        EXPECT_EQ(loose.symbol->GetAnnotation()->GetTexts().coordinates.ToUtf8String(), c.text) << c.text;
    }
}

TEST(SymbolAnnotationTest, TheLabelStacksTheTextLineAboveTheCoordinateLine)
{
    // At text height h = 0.086 with every character 0.5 h wide: "12, Spare" is a box 4.96 h wide and 1.22 h
    // high; "X 1.23m Z-2.5m" a rounded box 0.6 x 1.22 h + 7 h wide and 1.22 h high; the text line starts
    // 0.45 h above the coordinate line.
    const float h = 0.086f;
    // "12, Spare" has 9 characters: 9 x 0.5 h plus a margin of 0.23 h on both sides gives 4.96 h.
    // "X 1.23m Z-2.5m" has 14, so 7 h, plus 0.6 x 1.22 h = 0.732 h for the rounded ends.
    const float textWidth = 4.96f * h, lineHeight = 1.22f * h, coordinateWidth = 0.732f * h + 7.0f * h;
    struct Case
    {
        const char* name;
        const char* annotation;
        bool coordinates;
        bool styleSwitch;
        bool valid;
        // The box is centred on x = 0 and stands on y = 0, so half the width and the top describe
        // it completely. With both lines the wider coordinate line (7.732 h against 4.96 h) sets
        // the width, and the top is 1.22 h + 0.45 h + 1.22 h = 2.89 h.
        float halfWidth;
        float top;
    };
    const Case cases[] = {
        {"text only", "Spare", false, true, true, textWidth / 2, lineHeight},
        {"coordinates only", "", true, true, true, coordinateWidth / 2, lineHeight},
        {"both", "Spare", true, true, true, coordinateWidth / 2, lineHeight + 0.45f * h + lineHeight},
        {"nothing to say", "", false, true, false, 0, 0},
        {"switched off", "Spare", true, false, false, 0, 0},
    };
    const FixedAdvance metrics;
    for (const Case& c : cases)
    {
        // Both passes expect the same numbers, so a null style and a style with an untouched text
        // size must both lead to a text height of 0.086.
        for (const bool withStyle : {false, true})
        {
            Loose loose;
            // An empty annotation empties the unit too; otherwise "12" alone would still make a
            // text line and the rows without text would not be without text.
            loose.symbol->Unit.Set(String(c.annotation[0] ? u"12" : u""), false);
            loose.symbol->Annotation.Set(String::FromUtf8(c.annotation), false);
            loose.symbol->ShowCoordinate.Set(c.coordinates, false);
            loose.symbol->Transformation.Set(Matrix4f::Translation(1.234f, 0.0f, -2.5f), false);
            Model::Plots::PlotStyle style(loose.project.get());
            style.SymbolAnnotations.Set(c.styleSwitch, false);
            // The switch belongs to the style, so without a style there is nothing that could turn
            // the label off and the row has no meaning.
            if (!withStyle && !c.styleSwitch)
                continue;
            const Extent box = loose.symbol->GetAnnotation()->GetLabelExtent(
                0, Matrix4f::Identity, Object::ModePlot, 0, withStyle ? &style : nullptr, &metrics,
                Matrix4f::Identity);
            const std::string what = std::string(c.name) + (withStyle ? ", with a style" : "");
            if (!c.valid)
            {
                EXPECT_FALSE(box.Valid) << what;
                continue;
            }
            ExpectBox(box, {-c.halfWidth, 0, 0}, {c.halfWidth, c.top, 0}, what);
        }
    }
}

TEST(SymbolAnnotationTest, TheStylesTextSizeSizesTheLabel)
{
    Loose loose;
    loose.symbol->Annotation.Set(String(u"Spare"), false);
    Model::Plots::PlotStyle style(loose.project.get());
    style.FixtureTextSize.Set(0.1f, false);
    const FixedAdvance metrics;
    const Extent box = loose.symbol->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, Object::ModePlot, 0,
                                                                      &style, &metrics, Matrix4f::Identity);
    // "Spare" at h = 0.1: 2 x 0.23 h + 2.5 h wide, 1.22 h high.
    ExpectBox(box, {-0.148f, 0, 0}, {0.148f, 0.122f, 0}, "text size 0.1");
    // Same symbol and style as above, so only the null metrics can account for the invalid box.
    EXPECT_FALSE(loose.symbol->GetAnnotation()
                     ->GetLabelExtent(0, Matrix4f::Identity, Object::ModePlot, 0, &style, nullptr, Matrix4f::Identity)
                     .Valid)
        << "without metrics";
}

TEST(SymbolAnnotationTest, TheLabelSitsAboveTheSymbolUnturned)
{
    struct Case
    {
        const char* name;
        bool plotSymbol;
        float scale;
        bool withStyle;
        float offset;
    };
    // Outline y grows downwards, so the highest point is the smallest y, and -0.4 gives an offset
    // of +0.4. That makes 0.4 x 2 x 1.5 = 1.2 with the style and 0.4 x 2 = 0.8 without it. The
    // first row keeps the scale of 2 to show that without an outline there is nothing to scale.
    const Case cases[] = {
        {"no plot symbol", false, 2.0f, true, 0.0f},
        // The highest point of the outline (stored y = -0.4) times Scale times the style's symbol scale.
        {"scale 2, style 1.5", true, 2.0f, true, 1.2f},
        {"scale 2, no style", true, 2.0f, false, 0.8f},
    };
    for (const Case& c : cases)
    {
        Loose loose;
        if (c.plotSymbol)
            loose.symbol->PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0.0f, 0.1f}, {0.2f, -0.4f}}}}), false);
        loose.symbol->Scale.Set(c.scale, false);
        Model::Plots::PlotStyle style(loose.project.get());
        style.SymbolScale.Set(1.5f, false);
        const Vector3f offset = loose.symbol->GetAnnotation()->GetLabelOffset(c.withStyle ? &style : nullptr);
        EXPECT_EQ(offset.x, 0.0f) << c.name;
        // Only y is a product of rounded floats and needs a tolerance; x and z have to be exactly
        // 0.
        EXPECT_NEAR(offset.y, c.offset, 1e-6f) << c.name;
        EXPECT_EQ(offset.z, 0.0f) << c.name;
    }
    // A turned symbol keeps its label unturned in every view.
    Loose loose;
    // Turned about two axes, so a label transformation that took over either rotation would differ
    // from the identity.
    loose.symbol->Transformation.Set(Matrix4f::RotationY(0.5f) * Matrix4f::RotationZ(0.3f), false);
    for (std::int32_t view = 0; view < 3; ++view)
        EXPECT_EQ(loose.symbol->GetAnnotation()->GetLabelTransformation(view), Matrix4f::Identity) << view;
}

TEST(SymbolAnnotationTest, ATopViewPutsTheLabelAboveTheSymbolOnThePlan)
{
    // The symbol at (1, 2, 3) with its outline's top at 0.4: the label "Spare" (2.96 h wide, 1.22 h high) starts
    // 0.4 above the origin in the label plane, which the top view lays onto +z.
    const float h = 0.086f;
    auto project = Project::Create(nullptr);
    // Unlike the symbols in Loose, this one is added to the project's Objects, before its
    // properties are set.
    auto* symbol = new Symbol(project.get());
    project->Objects.AddWithoutUndo(symbol);
    symbol->PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0.0f, 0.1f}, {0.2f, -0.4f}}}}), false);
    symbol->Annotation.Set(String(u"Spare"), false);
    // The rotation about y must leave no trace in the expected box: a label that turned with its
    // symbol would no longer lie along x.
    symbol->Transformation.Set(Matrix4f::Translation(1.0f, 2.0f, 3.0f) * Matrix4f::RotationY(0.5f), false);
    const FixedAdvance metrics;
    const Extent box = symbol->GetAnnotation()->GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr,
                                                          &metrics);
    // The label is 5 x 0.5 h + 2 x 0.23 h = 2.96 h wide, so it reaches 1.48 h = 0.127 to either
    // side of x = 1. In z it runs from 3 + 0.4 = 3.4 up by 1.22 h to about 3.505. The box is flat,
    // with both corners at the symbol's height y = 2.
    ExpectBox(box, {1.0f - 1.48f * h, 2.0f, 3.4f}, {1.0f + 1.48f * h, 2.0f, 3.4f + 1.22f * h}, "top view");
    // A hidden label has no box.
    symbol->GetAnnotation()->Visible.Set(false, false);
    EXPECT_FALSE(symbol->GetAnnotation()->GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics).Valid);
}

// A symbol with a label of both lines, its style and the metrics it is measured with: the metrics live in storage
// of their own so that a case can put other metrics at the same address. The box is as wide as the wider line,
// the text line with a long annotation, else the coordinate line.
struct Labelled
{
    explicit Labelled(bool longText)
    {
        metrics = new (storage) CodeWidths(0.01f);
        loose.symbol->Unit.Set(String(u"12"), false);
        loose.symbol->Annotation.Set(String(longText ? u"Spare dimmer rack" : u"Spare"), false);
        loose.symbol->ShowCoordinate.Set(true, false);
        loose.symbol->Transformation.Set(Matrix4f::Translation(1.234f, 0.0f, -2.5f), false);
        loose.symbol->PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0.0f, 0.1f}, {0.2f, -0.4f}}}}), false);
    }
    // The storage is a plain byte array, so no destructor runs by itself. The pointer names
    // whichever metrics object lives there at the end, including one that a case has put in later.
    ~Labelled() { metrics->~TextMetrics(); }

    // Asks with the same arguments on each call, so two boxes can differ only through the symbol,
    // the style, the metrics or the global settings. The last matrix is a translation, not the
    // identity, so the compared boxes are also shifted ones.
    Extent Box() const
    {
        return loose.symbol->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, Object::ModePlot, 0, &style,
                                                             metrics, Matrix4f::Translation(0.5f, 0.25f, 0.0f));
    }

    Loose loose;
    // Has to stay below loose, because its initializer reads loose.project; the reverse order of
    // destruction then also ends the style before the project.
    Model::Plots::PlotStyle style{loose.project.get()};
    // Aligned and sized for exactly one CodeWidths, as placement new requires.
    alignas(CodeWidths) unsigned char storage[sizeof(CodeWidths)];
    TextMetrics* metrics = nullptr;
};

// The label remembers what it measured; whatever it was made of changes after it has measured, it must give the
// box a label that never measured before gives.
TEST(SymbolAnnotationTest, TheKeptLabelFollowsEverythingItIsMadeOf)
{
    // These two asserts state the settings that the end of each loop pass restores; starting from
    // others, the restore would itself change them for whatever runs next.
    ASSERT_FALSE(Core::Types::Expression::IsImperial());
    ASSERT_EQ(Core::Types::Expression::DecimalCharacter(), u'.');
    struct Case
    {
        const char* name;
        // Whether the text line is the wider one, so that a change of it shows.
        bool longText;
        // Runs once on the label that has measured and once on a fresh one, so it may touch only
        // the object it is given or set a global to a fixed value; a change that toggled or added
        // up would leave the two in different states.
        std::function<void(Labelled&)> change;
    };
    // The rows that write through GetValuePointer, flip a field of the plot symbol or assign to
    // the metrics bypass Set, so a label that waited to be told of a change would miss them. New
    // texts differ as little as possible: "rack" to "rock" swaps one letter, which adds 14 x 0.01
    // = 0.14 to the measured width.
    const Case cases[] = {
        {"unit", true, [](Labelled& l) { l.loose.symbol->Unit.Set(String(u"345"), false); }},
        {"unit written in place", true, [](Labelled& l) { *l.loose.symbol->Unit.GetValuePointer() = String(u"13"); }},
        {"annotation", true, [](Labelled& l) { l.loose.symbol->Annotation.Set(String(u"Spare dimmer rock"), false); }},
        {"annotation emptied", true, [](Labelled& l) { l.loose.symbol->Annotation.Set(String(u""), false); }},
        {"annotation written in place", true,
         [](Labelled& l) { *l.loose.symbol->Annotation.GetValuePointer() = String(u"Spare dimmer racks"); }},
        {"plot symbol that draws the unit", true,
         [](Labelled& l) {
             // Same outline as before, so only the second argument is new. The text line loses
             // "12, ", whose codes 49 + 50 + 44 + 32 = 175 make it 1.75 narrower at factor 0.01.
             l.loose.symbol->PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0.0f, 0.1f}, {0.2f, -0.4f}}}}, true),
                                            false);
         }},
        {"plot symbol switched to draw the unit", true,
         [](Labelled& l) { l.loose.symbol->PlotSymbol.Get()->FixtureShowInstrumentNumber = true; }},
        {"coordinates switched off", false, [](Labelled& l) { l.loose.symbol->ShowCoordinate.Set(false, false); }},
        {"moved", false,
         [](Labelled& l) { l.loose.symbol->Transformation.Set(Matrix4f::Translation(-1.5f, 0, 2), false); }},
        {"moved in place", false,
         [](Labelled& l) {
             *l.loose.symbol->Transformation.GetValuePointer() = Matrix4f::Translation(10.25f, 0.0f, -2.5f);
         }},
        {"precision", false,
         [](Labelled& l) { l.loose.symbol->CoordinatePrecision.Set(Object::DecimeterOrFoot, false); }},
        {"coordinate style", false, [](Labelled& l) { l.loose.symbol->CoordinateStyle.Set(Object::Stage, false); }},
        {"imperial lengths", false, [](Labelled&) { Core::Types::Expression::SetImperial(true); }},
        {"decimal comma", false, [](Labelled&) { Core::Types::Expression::SetDecimalCharacter(u','); }},
        {"text size", false, [](Labelled& l) { l.style.FixtureTextSize.Set(0.12f, false); }},
        {"other metrics", true,
         [](Labelled& l) {
             // The old object has to end before another is built in its bytes. The address stays
             // the same while the widths double, so comparing the metrics by pointer alone would
             // find no difference.
             l.metrics->~TextMetrics();
             l.metrics = new (l.storage) CodeWidths(0.02f);
         }},
        {"metrics assigned other widths", false,
         [](Labelled& l) { *static_cast<CodeWidths*>(l.metrics) = CodeWidths(0.015f); }},
    };
    for (const Case& c : cases)
    {
        Labelled kept(c.longText);
        // This first call makes the label measure before anything changes; without it the later
        // call would have no older measures to get wrong.
        const Extent before = kept.Box();
        ASSERT_TRUE(before.Valid) << c.name;
        // Asked twice, the kept measures give what they were made from.
        EXPECT_TRUE(SameBox(kept.Box(), before)) << c.name;
        c.change(kept);
        const Extent after = kept.Box();
        // Built and changed before its first Box call, so its box cannot rest on anything measured
        // earlier.
        Labelled fresh(c.longText);
        c.change(fresh);
        const Extent expected = fresh.Box();
        // Must come after both boxes, since two of the changes work through these globals, and
        // before the next row. No assertion that leaves the test stands between the change and
        // this point, so the settings are restored in either outcome.
        Core::Types::Expression::SetImperial(false);
        Core::Types::Expression::SetDecimalCharacter(u'.');
        // Guards the row itself: if the change made no difference to the box, an outdated label
        // would pass the next check unnoticed.
        EXPECT_FALSE(SameBox(expected, before)) << c.name << ": the change does not show";
        EXPECT_TRUE(SameBox(after, expected)) << c.name << ": " << Describe(after) << " for " << Describe(expected);
    }
}

// Several readers asking the same labels for their boxes at once, with two metrics in turn so that the kept
// measures keep being replaced while others read them: every box is the one a single reader gets.
TEST(SymbolLabelConcurrencyTest, ReadersAtOnceGetTheBoxesOfOneReader)
{
    constexpr int Symbols = 16;
    auto project = Project::Create(nullptr);
    std::vector<std::unique_ptr<Symbol>> symbols;
    for (int i = 0; i < Symbols; ++i)
    {
        auto symbol = std::make_unique<Symbol>(project.get());
        // Units run from "1" to "16". Together with an annotation on every second symbol and
        // coordinates on every third, all four combinations occur: 0 has both, 1 neither, 2 only
        // the annotation, 3 only the coordinates.
        symbol->Unit.Set(String(u"{0}").Format(i + 1), false);
        if (i % 2 == 0)
            symbol->Annotation.Set(String(u"Spare"), false);
        symbol->ShowCoordinate.Set(i % 3 == 0, false);
        symbol->Transformation.Set(Matrix4f::Translation(0.5f * static_cast<float>(i), 0.0f, -1.0f), false);
        symbols.push_back(std::move(symbol));
    }
    const CodeWidths narrow(0.01f), wide(0.02f);
    const TextMetrics* const metrics[] = {&narrow, &wide};
    // Called from all threads. It only asks the symbols, whose properties are not set again once
    // the readers start.
    const auto box = [&](int symbol, int which) {
        return symbols[symbol]->GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr,
                                                                metrics[which], Matrix4f::Identity);
    };
    // Worked out on separate symbols, one for each symbol and metrics. The shared labels are not
    // asked here, so their very first measuring also happens while the readers compete.
    Extent expected[Symbols][2];
    for (int i = 0; i < Symbols; ++i)
    {
        for (int which = 0; which < 2; ++which)
        {
            // From a label that has not measured before.
            Symbol single(project.get());
            single.Unit.Set(symbols[i]->Unit.Get(), false);
            single.Annotation.Set(symbols[i]->Annotation.Get(), false);
            single.ShowCoordinate.Set(symbols[i]->ShowCoordinate.Get(), false);
            single.Transformation.Set(symbols[i]->Transformation.Get(), false);
            expected[i][which] = single.GetAnnotation()->GetLabelExtent(0, Matrix4f::Identity, Object::ModePlot, 0,
                                                                        nullptr, metrics[which], Matrix4f::Identity);
        }
    }
    // The threads only count mismatches; the one expectation is checked on the main thread after
    // they have finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest is captured by reference and stays alive until the joins below.
        readers.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round)
            {
                for (int i = 0; i < Symbols; ++i)
                {
                    // In the same round, threads with neighbouring numbers ask a given symbol with
                    // opposite metrics: for round 0 and symbol 0, threads 0 and 2 use narrow while
                    // 1 and 3 use wide. The next round swaps them, so a label keeps meeting
                    // metrics other than those it last measured with.
                    const int which = (round + i + t) % 2;
                    if (!SameBox(box(i, which), expected[i][which]))
                        wrong.fetch_add(1);
                }
            }
        });
    }
    // Destroying a thread that has not been joined ends the program, and the count is final only
    // once all four have finished.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
