/*
 * Checks a bounded number property from setting and typing through to storing and loading. Values
 * set, typed or loaded pass through the same limits, while the listener hears only of loud sets
 * and committed text. The tests pass the fixture's recorder as listener and read its log to tell
 * loud changes from quiet ones. Stored data is checked as raw bytes, and data that cannot be used
 * must leave the value as it was.
 */
#include "Core/Types/ExpressionProperty.h"

#include "Core/Types/Expression.h"
#include "PropertyTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Expression;
using Core::Types::ExpressionProperty;
using Core::Types::String;

// The empty class only gives these tests their suite name; the set-up comes from the base, and
// each test gets a fresh object.
class ExpressionProperties : public PropertyTesting::SettingsFixture
{
};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ExpressionProperties, ClampsUnlessTheBoundsAreEqual)
{
    // Equal bounds mean no limit, so 7 with 3..3 stays 7. A NaN bound switches off its own side
    // only: with NaN..10, 20 becomes 10 but -20 is kept.
    const struct
    {
        float minimum, maximum, set, stored;
    } cases[] = {{0, 0, 1e6f, 1e6f},  {0, 0, -4, -4},          {0.5f, 2, 3, 2},
                 {0.5f, 2, -1, 0.5f}, {0.5f, 2, 1.25f, 1.25f}, {NaN, 10, 20, 10},
                 {NaN, 10, -20, -20}, {-1, NaN, -5, -1},       {3, 3, 7, 7}};
    for (const auto& c : cases)
    {
        ExpressionProperty property(String(u"Size"), Expression::Length, 1, c.minimum, c.maximum, nullptr);
        property.SetValue(c.set, true);
        EXPECT_EQ(property.GetValue(), c.stored) << c.minimum << ".." << c.maximum << " set " << c.set;
    }
}

TEST_F(ExpressionProperties, PreviousValueIsTheOneBeforeTheLastChange)
{
    ExpressionProperty property(String(u"Zoom"), Expression::PlainNumber, 0.5f, 0, 0, &recorder);
    // Before any change the previous value equals the initial one.
    EXPECT_EQ(property.GetPreviousValue(), 0.5f);
    property.SetValue(1, false);
    // A quiet set still moves the previous value on: 0.5, 1, 2 leaves 1 as the previous one.
    property.SetValue(2, true);
    EXPECT_EQ(property.GetValue(), 2.0f);
    EXPECT_EQ(property.GetPreviousValue(), 1.0f);
    EXPECT_EQ(log.size(), 1u); // only the first call was loud
}

TEST_F(ExpressionProperties, TextsUseTheValueKindsFormatter)
{
    ExpressionProperty length(String(u"Width"), Expression::Length, 1.25f, 0, 0, nullptr);
    // The expected texts come from the formatter itself, so this checks which flags are passed and
    // not how a length looks.
    EXPECT_TRUE(length.GetText() == Expression::FormatValue(1.25f, Expression::Length, false, true));
    EXPECT_TRUE(length.GetDisplayText() == Expression::FormatValue(1.25f, Expression::Length, true, true));
    EXPECT_TRUE(length.GetText().IsNotNull());
    // A kind the formatter does not know gives a null text, not a plain number.
    ExpressionProperty unknownKind(String(u"X"), 99, 1, 0, 0, nullptr);
    EXPECT_FALSE(unknownKind.GetText().IsNotNull());
}

TEST_F(ExpressionProperties, CommittedTextIsEvaluatedAndFailuresCountAsZero)
{
    const struct
    {
        const char16_t* text;
        float minimum, maximum, stored;
    } cases[] = {
        {u"2+3", 0, 100, 5},
        {u"1/0", 2, 10, 2},   // division by zero: 0, clamped to the minimum above 0
        {u"1/0", -5, 5, 0},   // 0 lies in the range
        {u"abc", 0, 0, 0},    // not an expression
        {u"500", 0, 100, 100} // evaluates, then clamps
    };
    for (const auto& c : cases)
    {
        log.clear();
        ExpressionProperty property(String(u"Value"), Expression::PlainNumber, 7, c.minimum, c.maximum, &recorder);
        // The commit succeeds even when the text fails to evaluate, and it still records the old
        // value 7 and notifies once.
        EXPECT_TRUE(property.CommitText(String(c.text)));
        EXPECT_EQ(property.GetValue(), c.stored) << String(c.text).ToUtf8String();
        EXPECT_EQ(property.GetPreviousValue(), 7.0f);
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(ExpressionProperties, SettingIsTheFloatsBitsAndRejectsNonNumbers)
{
    ExpressionProperty written(String(u"Gamma"), Expression::PlainNumber, 2.5f, 0, 0, nullptr);
    ASSERT_TRUE(written.WriteSetting(key, String(u"Gamma")));
    // The length 4 is needed: the text starts with a zero byte, so a string built without it would
    // be empty.
    EXPECT_EQ(Raw("Gamma"), std::string("\x00\x00\x20\x40", 4)); // 2.5f

    ExpressionProperty read(String(u"Gamma"), Expression::PlainNumber, 1, 0, 2, &recorder);
    ASSERT_TRUE(read.ReadSetting(key, String(u"Gamma")));
    EXPECT_EQ(read.GetValue(), 2.0f); // clamped to the maximum
    EXPECT_TRUE(log.empty());

    // The first two have the right size and are refused for their content, the third for its size.
    // A fourth name below was never stored.
    Plant("NaN", std::string("\x00\x00\xC0\x7F", 4));
    Plant("Infinite", std::string("\x00\x00\x80\x7F", 4));
    Plant("Short", std::string("\x00\x00\x20", 3));
    for (const char16_t* name : {u"NaN", u"Infinite", u"Short", u"Missing"})
    {
        EXPECT_FALSE(read.ReadSetting(key, String(name))) << String(name).ToUtf8String();
        EXPECT_EQ(read.GetValue(), 2.0f);
    }
}

TEST_F(ExpressionProperties, BlockTreeFormIsTheFourByteFloat)
{
    // The node written by the first property is loaded by a second one with narrower bounds, so
    // -90.5 arrives as -45.
    StreamingContext context;
    ExpressionProperty saved(String(u"Angle"), Expression::Angle, -90.5f, 0, 0, nullptr);
    std::unique_ptr<BlockTree> node(BlockTree::Create(String(u"Angle"), nullptr));
    ASSERT_TRUE(saved.Save(context, node.get()));
    ASSERT_EQ(node->GetSize(), 4u);
    float bits;
    std::memcpy(&bits, node->GetData(), 4);
    EXPECT_EQ(bits, -90.5f);

    ExpressionProperty loaded(String(u"Angle"), Expression::Angle, 0, -45, 45, &recorder);
    ASSERT_TRUE(loaded.Load(context, node.get()));
    EXPECT_EQ(loaded.GetValue(), -45.0f);
    EXPECT_TRUE(log.empty());
    // A block of two bytes is refused, and the value from the earlier load stays.
    std::unique_ptr<BlockTree> wrong(BlockTree::CreateWithData(String(u"Angle"), nullptr, "\x01\x02", 2));
    EXPECT_FALSE(loaded.Load(context, wrong.get()));
    EXPECT_EQ(loaded.GetValue(), -45.0f);
}

TEST_F(ExpressionProperties, CompareOrdersTheValues)
{
    ExpressionProperty a(String(u"A"), 0, -1.5f, 0, 0, nullptr), b(String(u"B"), 0, 2, 0, 0, nullptr);
    // The result is three-way: -1.5 against 2 gives -1, the reverse gives 1, and equal values give
    // 0.
    EXPECT_EQ(a.CompareValue(b), -1);
    EXPECT_EQ(b.CompareValue(a), 1);
    EXPECT_EQ(a.CompareValue(a), 0);
}

} // namespace
