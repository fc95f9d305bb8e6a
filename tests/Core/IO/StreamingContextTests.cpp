// The reason a failed read gives: kept from the first failure only, placed by the readers around it, formatted
// without taking memory and cut to fit.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamingContext.h"

#include "Core/IO/ChunkedReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using Core::IO::StreamingContext;
using Core::Types::String;

std::string Reason(const StreamingContext& context)
{
    const std::u16string_view reason = context.GetFailureReason();
    return String(reason.data(), static_cast<int>(reason.size()), String::Unchanged).ToUtf8String();
}

TEST(StreamingContext, TheFirstFailureGivesTheReason)
{
    // What happens to a read, in order, and the reason it ends with.
    struct Case
    {
        const char* what;
        void (*run)(StreamingContext&);
        const char* reason;
    };
    const Case cases[] = {
        {"one failure", [](StreamingContext& c) { c.Fail(u"scene", u"its name is cut short"); },
         "scene: its name is cut short"},
        {"a second failure is a consequence",
         [](StreamingContext& c) {
             c.Fail(u"layer", u"first");
             c.Fail(u"scene", u"second");
             c.Explain(u"list", u"third");
         },
         "layer: first"},
        {"a failure after one without words says nothing",
         [](StreamingContext& c) {
             c.SetFailed();
             c.Fail(u"scene", u"a consequence");
         },
         ""},
        {"an unexplained failure is explained by the readers around it",
         [](StreamingContext& c) {
             c.SetFailed();
             c.Explain(u"", u"the file ends early");
         },
         "the file ends early"},
        {"places come outermost first",
         [](StreamingContext& c) {
             c.Fail(u"object", u"kind {0}", 6);
             c.Locate(u"group, member {0} of {1}", 2, 4);
             c.Locate(u"objects, element {0} of {1}", 3, 7);
         },
         "objects, element 3 of 7: group, member 2 of 4: object: kind 6"},
        {"a place without a reason stands alone", [](StreamingContext& c) { c.Locate(u"the body at byte {0}", 9); },
         "the body at byte 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StreamingContext context;
        c.run(context);
        EXPECT_EQ(Reason(context), c.reason);
        EXPECT_EQ(context.HasFailureReason(), *c.reason != 0);
    }
}

TEST(StreamingContext, AFailureOnceTheBudgetIsSpentGivesNoWrongReason)
{
    // The budget fails the read before any reader notices; the reader that notices next must not pass its own
    // guess off as the cause, and the words of the budget are given where the read is placed.
    Core::IO::ReadBudget budget(16);
    EXPECT_FALSE(budget.Take(17));
    StreamingContext context;
    context.SetBudget(&budget);
    ASSERT_TRUE(context.HasFailed());
    context.Fail(u"layer", u"its name is cut short");
    EXPECT_FALSE(context.HasFailureReason());
    context.Explain(u"", u"the read needs more memory than the {0} bytes it may take", budget.GetLimit());
    EXPECT_EQ(Reason(context), "the read needs more memory than the 16 bytes it may take");
}

TEST(StreamingContext, ValuesFillTheirPlaceholders)
{
    const String name(u"Truss \"A\"");
    StreamingContext context;
    context.Fail(name, u"{0} {1} {2} {3} {4} {5} {0}", std::uint64_t(18446744073709551615u),
                 std::int32_t(-2147483647 - 1), StreamingContext::Hex{0x4D0000}, u"text", std::int16_t(0), String());
    EXPECT_EQ(Reason(context), "Truss \"A\": 18446744073709551615 -2147483648 0x4D0000 text 0  18446744073709551615");

    // Braces that are no placeholder of a given value stay as they are.
    StreamingContext other;
    other.Fail(u"", u"{1} {x} {} {0", 5);
    EXPECT_EQ(Reason(other), "{1} {x} {} {0");
}

TEST(StreamingContext, ALongReasonIsCutWithoutSplittingACharacter)
{
    // A name of characters outside the 16-bit range, each two units: wherever the cut falls, no half of a pair
    // is left, and the cut shows.
    for (std::size_t prefix = 0; prefix < 2; ++prefix)
    {
        SCOPED_TRACE(prefix);
        std::u16string name(prefix, u'x');
        for (int i = 0; i < 400; ++i)
            name += u"\U0001F3AD";
        StreamingContext context;
        context.Fail(u"", u"{0}", std::u16string_view(name));
        const std::u16string_view reason = context.GetFailureReason();
        ASSERT_LE(reason.size(), StreamingContext::ReasonCapacity);
        EXPECT_GE(reason.size(), StreamingContext::ReasonCapacity - 1);
        EXPECT_EQ(reason.back(), u'\u2026');
        const char16_t beforeCut = reason[reason.size() - 2];
        EXPECT_FALSE(beforeCut >= 0xD800 && beforeCut < 0xDC00) << "half a pair before the cut";
        // A place put in front pushes the end out, and the cut stays whole.
        context.Locate(u"scenes, element {0} of {1}", 1, 2);
        EXPECT_EQ(Reason(context).rfind("scenes, element 1 of 2: ", 0), 0u);
        EXPECT_EQ(context.GetFailureReason().back(), u'\u2026');
    }
}

TEST(StreamingContext, ACountTheBytesLeftCannotHoldFailsWithWhereItWasRead)
{
    // Eight bytes: a count at byte 0, then four bytes.
    const std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 1, 2, 3, 4};
    struct Case
    {
        std::uint32_t count;
        std::uint32_t bytesEach;
        bool fits;
    };
    const Case cases[] = {{4, 1, true}, {5, 1, false}, {1, 4, true}, {2, 4, false}, {0, 0, true}, {5, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.bytesEach));
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        reader.ReadUInt32();
        StreamingContext context;
        EXPECT_EQ(context.CountFits(reader, c.count, c.bytesEach, u"gobos"), c.fits);
        EXPECT_EQ(context.HasFailed(), !c.fits);
        if (!c.fits)
        {
            EXPECT_EQ(Reason(context), "gobos: a count of " + std::to_string(c.count) +
                                           " at byte 0, but the 4 bytes left hold at most " +
                                           std::to_string(4 / std::max<std::uint32_t>(c.bytesEach, 1)));
        }
    }
    // A reader that cannot tell what is left passes any count: the budget bounds that read.
    CoreIOTests::ChunkedReader hidden(bytes, 0xFFFFFFFF, false);
    hidden.ReadUInt32();
    StreamingContext context;
    EXPECT_TRUE(context.CountFits(hidden, 0xFFFFFFFF, 16, u"gobos"));
    EXPECT_FALSE(context.HasFailed());
}

} // namespace
