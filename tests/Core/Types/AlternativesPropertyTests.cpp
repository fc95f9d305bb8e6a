/*
 * Checks a property that holds an integer and takes its text from the alternative carrying that
 * integer. The tests drive it through SetValue, through settings under the fixture's key and
 * through BlockTree nodes. On each of these paths a value that no alternative carries is refused
 * and the old one stays. The fixture's recorder is passed in as the observer, and log shows
 * whether a change was announced.
 */
#include "Core/Types/AlternativesProperty.h"

#include "PropertyTestSupport.h"

#include <memory>

namespace
{
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::AlternativesProperty;
using Core::Types::String;

class AlternativesProperties : public PropertyTesting::SettingsFixture
{
protected:
    // "Yes" (1) before "No" (0), as yes/no settings list them, and a third choice.
    void Fill(AlternativesProperty& property)
    {
        property.AddAlternative(String(u"Yes"), 1);
        property.AddAlternative(String(u"No"), 0);
        property.AddAlternative(String(u"Maybe"), 7);
    }
};

TEST_F(AlternativesProperties, SelectedTextFollowsTheAlternativeWithTheValue)
{
    // The constructor keeps the value 0 although no alternative exists yet, so both texts are null
    // until Fill adds "No".
    AlternativesProperty property(String(u"Enabled"), 0, &recorder, false);
    EXPECT_FALSE(property.GetSelectedText().IsNotNull());
    EXPECT_FALSE(property.GetText().IsNotNull());
    Fill(property); // "No" was added with the selected value
    EXPECT_EQ(property.GetSelectedText().ToUtf8String(), "No");
    EXPECT_EQ(property.GetText().ToUtf8String(), "No");
    EXPECT_EQ(property.GetAlternatives().Count(), 3u);
    EXPECT_TRUE(property.GetAlternatives().Head()->Item()->enabled);
    // Adding the alternative that matches gives the property a text, but its value has not
    // changed, so nothing is announced.
    EXPECT_TRUE(log.empty());

    // The second argument silences the announcement: this call with false adds one log entry,
    // while the later SetValue(1, true) changes the value and leaves the count at 1.
    property.SetValue(7, false);
    EXPECT_EQ(property.GetValue(), 7);
    EXPECT_EQ(property.GetSelectedText().ToUtf8String(), "Maybe");
    EXPECT_EQ(log.size(), 1u);

    property.SetValue(42, false); // no alternative has it: nothing changes, nobody told
    EXPECT_EQ(property.GetValue(), 7);
    EXPECT_EQ(property.GetSelectedText().ToUtf8String(), "Maybe");
    EXPECT_EQ(log.size(), 1u);

    property.SetValue(1, true);
    EXPECT_EQ(property.GetSelectedText().ToUtf8String(), "Yes");
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(AlternativesProperties, FirstAlternativeWithAValueWins)
{
    AlternativesProperty property(String(u"Mode"), 3, nullptr, true);
    EXPECT_TRUE(property.IsReadOnly());
    property.AddAlternative(String(u"First"), 3);
    property.AddAlternative(String(u"Second"), 3);
    EXPECT_EQ(property.GetText().ToUtf8String(), "First");
    // Setting the shared value again must not move the selection on to "Second".
    property.SetValue(3, true);
    EXPECT_EQ(property.GetSelectedText().ToUtf8String(), "First");
}

TEST_F(AlternativesProperties, CompareOrdersTheChosenTexts)
{
    // The value goes in through the constructor, before Fill, because SetValue would refuse 42 and
    // 43 and the cases with a missing text could not be built.
    auto make = [&](std::int32_t value) {
        auto property = std::make_unique<AlternativesProperty>(String(u"P"), value, nullptr, false);
        Fill(*property);
        return property;
    };
    // The order comes from the texts, not the numbers: 0 against 7 gives 1, since "No" sorts after
    // "Maybe". A missing text sorts before a present one, and two missing texts are equal even
    // when their values differ.
    const struct
    {
        std::int32_t a, b;
        int order;
    } cases[] = {{1, 1, 0},  {1, 0, 1} /* "Yes" > "No" */,       {0, 7, 1} /* "No" > "Maybe" */,
                 {7, 1, -1}, {42, 1, -1} /* this one missing */, {1, 42, 1},
                 {42, 43, 0} /* both missing */};
    for (const auto& c : cases)
    {
        auto a = make(c.a), b = make(c.b);
        EXPECT_EQ(a->CompareValue(*b), c.order) << c.a << " " << c.b;
    }
}

TEST_F(AlternativesProperties, SettingRoundTripKeepsOnlyKnownValues)
{
    AlternativesProperty written(String(u"Choice"), -2, nullptr, false);
    written.AddAlternative(String(u"Minus two"), -2);
    ASSERT_TRUE(written.WriteSetting(key, String(u"Choice")));
    // The value is stored lowest byte first: -2 is 0xFFFFFFFE, which gives FE FF FF FF.
    EXPECT_EQ(Raw("Choice"), std::string("\xFE\xFF\xFF\xFF", 4));

    AlternativesProperty read(String(u"Choice"), 0, &recorder, false);
    Fill(read);
    EXPECT_FALSE(read.ReadSetting(key, String(u"Choice"))); // -2 is not among these alternatives
    EXPECT_EQ(read.GetValue(), 0);
    // The length has to be given, as a string built from the literal alone would end at the first
    // zero byte and hold just one byte.
    Plant("Known", std::string("\x07\x00\x00\x00", 4));
    ASSERT_TRUE(read.ReadSetting(key, String(u"Known")));
    EXPECT_EQ(read.GetValue(), 7);
    EXPECT_EQ(read.GetSelectedText().ToUtf8String(), "Maybe");
    // The value went from 0 to 7, yet the log is empty: reading a setting does not announce the
    // change.
    EXPECT_TRUE(log.empty());
    // The first four bytes spell 1, a known value here, so it is the fifth byte that makes the
    // read fail.
    Plant("Wide", std::string("\x01\x00\x00\x00\x00", 5));
    EXPECT_FALSE(read.ReadSetting(key, String(u"Wide")));
    EXPECT_EQ(read.GetValue(), 7);
}

TEST_F(AlternativesProperties, BlockTreeFormIsTheFourByteValue)
{
    StreamingContext context;
    AlternativesProperty saved(String(u"Kind"), 7, nullptr, false);
    Fill(saved);
    std::unique_ptr<BlockTree> node(BlockTree::Create(String(u"Kind"), nullptr));
    ASSERT_TRUE(saved.Save(context, node.get()));
    // This has to stop the test on a mismatch, because the next line reads four bytes from the
    // node's data.
    ASSERT_EQ(node->GetSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(node->GetData()), 4), std::string("\x07\0\0\0", 4));

    AlternativesProperty loaded(String(u"Kind"), 1, &recorder, false);
    Fill(loaded);
    ASSERT_TRUE(loaded.Load(context, node.get()));
    EXPECT_EQ(loaded.GetValue(), 7);
    EXPECT_EQ(loaded.GetSelectedText().ToUtf8String(), "Maybe");
    EXPECT_TRUE(log.empty());

    // The two nodes fail for different reasons: 9 has the right size but no alternative, while the
    // single byte 1 would name "Yes" but is too short.
    std::unique_ptr<BlockTree> unknown(BlockTree::CreateWithData(String(u"Kind"), nullptr, "\x09\0\0\0", 4));
    std::unique_ptr<BlockTree> shortNode(BlockTree::CreateWithData(String(u"Kind"), nullptr, "\x01", 1));
    EXPECT_FALSE(loaded.Load(context, unknown.get()));
    EXPECT_FALSE(loaded.Load(context, shortNode.get()));
    EXPECT_EQ(loaded.GetValue(), 7);
}

} // namespace
