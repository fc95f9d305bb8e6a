/*
 * Checks which texts a symbol's annotation writes, how large its label is and where the label lies
 * relative to the symbol. The table-driven tests build a fresh symbol for each row, set its
 * properties directly and read the result back through GetAnnotation. The tests go from the bare
 * texts to the label's box in its own plane, then to its offset above the outline, and end with
 * the box in a top view, which combines all of these. Label sizes are worked out by hand from the
 * FixedAdvance metrics, so the expected boxes depend on text height and character count alone.
 */
#include "Model/Base/Symbol.h"

#include "Core/Types/Expression.h"
#include "Model/Base/Project.h"
#include "Model/Plots/PlotStyle.h"
#include "ObjectTesting.h"
#include "SymbolTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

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

// A symbol that belongs to a project but is not added to its Objects, so the unique_ptr here owns
// it. The members are destroyed in reverse order of declaration, so the symbol goes before the
// project it was given. Swapping the two fields would reverse that and would also hand the symbol
// a project pointer that is not yet set.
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
        // This asks whether the optional holds a value, not whether the value is true. A row with
        // false therefore still gets a plot symbol, one that shows no instrument number, and its
        // unit stays in the text line.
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
    // The expected texts are in metres, so the test stops here if the expression settings are
    // imperial.
    ASSERT_FALSE(Core::Types::Expression::IsImperial());
    struct Case
    {
        Vector3f at;
        Object::Precisions precision;
        // Kept as a plain integer so that a row can pass 7, which is none of the styles named in
        // the table. Such a value is written like XYZ.
        std::int32_t style;
        const char* text;
    };
    // At CentimeterOrInch, 1.234 becomes 1.23 and 2.50 is written 2.5, without trailing zeros. In
    // the axis styles a minus takes the place of the space after the letter, as in "Z-2.5m". Stage
    // and House give the side in letters and write the number without its sign, so z = -2.5
    // becomes "US 2.5m" and z = 2 becomes "DS 2m".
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
        // Read before ShowCoordinate is set: the symbol gives its coordinate text regardless, and
        // the switch matters only to the annotation's texts.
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
    // "12, Spare" has 9 characters, so 4.5 h of text plus 0.23 h on either side. The coordinate
    // line has 14 characters, so 7 h plus 0.6 x 1.22 h = 0.732 h for the rounded box.
    const float textWidth = 4.96f * h, lineHeight = 1.22f * h, coordinateWidth = 0.732f * h + 7.0f * h;
    struct Case
    {
        const char* name;
        const char* annotation;
        bool coordinates;
        bool styleSwitch;
        bool valid;
        // The label is centred on x = 0 and stands on y = 0, so half the width and the top
        // describe the whole box. Rows that are not valid leave both at 0, and these are not
        // compared.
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
        for (const bool withStyle : {false, true})
        {
            Loose loose;
            // A row without an annotation drops the unit too, otherwise "12" alone would still
            // give a text line.
            loose.symbol->Unit.Set(String(c.annotation[0] ? u"12" : u""), false);
            loose.symbol->Annotation.Set(String::FromUtf8(c.annotation), false);
            loose.symbol->ShowCoordinate.Set(c.coordinates, false);
            loose.symbol->Transformation.Set(Matrix4f::Translation(1.234f, 0.0f, -2.5f), false);
            Model::Plots::PlotStyle style(loose.project.get());
            style.SymbolAnnotations.Set(c.styleSwitch, false);
            // The switch is part of the style, so a row that turns it off can only be tried with a
            // style.
            if (!withStyle && !c.styleSwitch)
                continue;
            // The same box is expected without a style and with one whose text size was not set,
            // so both must come to the text height 0.086.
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
    // Without metrics the text cannot be measured, and the answer is an extent that is not valid
    // rather than an empty box.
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
        // The expected y offset. The outline's smallest stored y is -0.4, so the rows give 0.4 x 2
        // x 1.5 = 1.2 and 0.4 x 2 = 0.8. Without an outline there is nothing to clear, and neither
        // scale has an effect.
        float offset;
    };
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
        EXPECT_NEAR(offset.y, c.offset, 1e-6f) << c.name;
        EXPECT_EQ(offset.z, 0.0f) << c.name;
    }
    // A turned symbol keeps its label unturned in every view.
    Loose loose;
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
    auto* symbol = new Symbol(project.get());
    project->Objects.AddWithoutUndo(symbol);
    symbol->PlotSymbol.Set(MakePlotSymbol({{Shape::Polyline, {{0.0f, 0.1f}, {0.2f, -0.4f}}}}), false);
    symbol->Annotation.Set(String(u"Spare"), false);
    // The turn about y must not show in the result: the box stays parallel to the axes, 1.48 h to
    // either side of x = 1. Its lower edge is at z = 3 + 0.4 = 3.4, and it is flat at the symbol's
    // height y = 2.
    symbol->Transformation.Set(Matrix4f::Translation(1.0f, 2.0f, 3.0f) * Matrix4f::RotationY(0.5f), false);
    const FixedAdvance metrics;
    const Extent box = symbol->GetAnnotation()->GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr,
                                                          &metrics);
    ExpectBox(box, {1.0f - 1.48f * h, 2.0f, 3.4f}, {1.0f + 1.48f * h, 2.0f, 3.4f + 1.22f * h}, "top view");
    // A hidden label has no box.
    symbol->GetAnnotation()->Visible.Set(false, false);
    EXPECT_FALSE(symbol->GetAnnotation()->GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr, &metrics).Valid);
}

} // namespace
