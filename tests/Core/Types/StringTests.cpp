/*
 * Pins down a UTF-16 string type whose copies share one buffer until one of them changes. The
 * tests cover null against empty text, decoding and encoding, sharing, ordering, cutting and
 * placeholder formatting, largely as tables whose results are read through Units. Comparing Text()
 * pointers shows whether a buffer was shared or copied. The raw buffers that ToUtf8, ToAscii,
 * ToLatin1 and ToUtf16 return belong to the caller, who releases them with std::free.
 */
#include "Core/Types/String.h"

#include "Core/Types/Collections/PtrList.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using Core::Types::String;

namespace
{

// The units up to the NUL; also checks that the length the string reports agrees with them.
std::u16string Units(const String& text)
{
    // A null string has no buffer, and building std::u16string from a null pointer is undefined.
    // Null and empty therefore look alike here, and tests that need the difference also check
    // IsNotNull.
    std::u16string units = text.Text() == nullptr ? std::u16string() : std::u16string(text.Text());
    EXPECT_EQ(text.Length(), static_cast<int>(units.size()));
    return units;
}

String Utf8(const std::string& bytes)
{
    return String(bytes.data(), static_cast<int>(bytes.size()), String::Encoding::Utf8);
}

// Copies the allocated bytes and frees them, so callers have nothing to release. A null result is
// reported as a failure but still yields an empty string, because std::string must not be built
// from a null pointer.
std::string ToUtf8Bytes(const String& text, int* length = nullptr)
{
    char* bytes = text.ToUtf8(length);
    EXPECT_NE(bytes, nullptr);
    std::string result = bytes != nullptr ? std::string(bytes) : std::string();
    std::free(bytes);
    return result;
}

} // namespace

// ---- states and construction ----

TEST(String, NullEmptyAndTextAreDistinctStates)
{
    const String null;
    const String empty(u"");
    const String text(u"x");
    EXPECT_FALSE(null.IsNotNull());
    // A null string counts as empty as well, so IsEmpty cannot tell the two states apart;
    // IsNotNull can.
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_EQ(null.Length(), 0);
    EXPECT_EQ(null.Text(), nullptr);

    EXPECT_TRUE(empty.IsNotNull());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Length(), 0);

    EXPECT_TRUE(text.IsNotNull());
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.Length(), 1);
}

TEST(String, NullSourcePointersGiveNullStrings)
{
    // The cast selects the wide-pointer constructor. The forms below that pass a length of 3 show
    // that a null source wins over the length and is not read.
    const String fromWide(static_cast<const char16_t*>(nullptr));
    const String fromConstant(nullptr, String::Constant);
    const String fromEightBit(nullptr, 3, String::Encoding::EightBit);
    const String fromLatin1(nullptr, 3, String::Encoding::Latin1);
    const String fromUtf8(nullptr, -1, String::Encoding::Utf8);
    const String fromUtf16(static_cast<const char16_t*>(nullptr), 3);
    const String fromUnchanged(nullptr, 3, String::Unchanged);
    for (const String* text :
         {&fromWide, &fromConstant, &fromEightBit, &fromLatin1, &fromUtf8, &fromUtf16, &fromUnchanged})
        EXPECT_FALSE(text->IsNotNull());
}

TEST(String, EightBitSignExtendsAndLatin1ZeroExtends)
{
    // EightBit widens the byte as a signed value: 0xE9 is -23 and becomes 0xFFE9. Latin1 widens it
    // as unsigned and gives 0x00E9. Up to 0x7F the two agree.
    struct Case
    {
        unsigned char byte;
        char16_t eightBit;
        char16_t latin1;
    };
    const Case cases[] = {
        {0x41, u'A', u'A'}, {0x7F, 0x7F, 0x7F}, {0x80, 0xFF80, 0x80}, {0xE9, 0xFFE9, 0xE9}, {0xFF, 0xFFFF, 0xFF}};
    for (const Case& c : cases)
    {
        // A single char has no NUL after it, so the length of 1 passed below is what keeps the
        // constructor from reading on.
        const char byte = static_cast<char>(c.byte);
        EXPECT_EQ(Units(String(&byte, 1, String::Encoding::EightBit)), std::u16string(1, c.eightBit)) << int(c.byte);
        EXPECT_EQ(Units(String(&byte, 1, String::Encoding::Latin1)), std::u16string(1, c.latin1)) << int(c.byte);
    }
}

TEST(String, LengthBoundsAndNulEndTheByteForms)
{
    // Six bytes with the literal's own terminator. A length of 5 covers "cd" too, yet the text
    // ends at the inner NUL; -1 means the NUL alone ends it, and 0 gives an empty string that is
    // not null.
    const char bytes[] = "ab\0cd";
    struct Case
    {
        int length;
        const char16_t* expected;
    };
    const Case cases[] = {{-1, u"ab"}, {0, u""}, {1, u"a"}, {5, u"ab"}};
    for (String::Encoding encoding : {String::Encoding::EightBit, String::Encoding::Latin1, String::Encoding::Utf8})
    {
        for (const Case& c : cases)
        {
            const String text(bytes, c.length, encoding);
            EXPECT_TRUE(text.IsNotNull());
            EXPECT_EQ(Units(text), c.expected) << c.length;
        }
    }
}

TEST(String, SingleCharacterAndHexBytes)
{
    EXPECT_EQ(Units(String(u'\u00E9')), u"\u00E9");
    // Each byte becomes two uppercase hex digits in array order with its leading zero kept, so
    // 0x00 0x01 gives "0001" and sixteen bytes give 32 characters.
    const std::uint8_t bytes[16] = {0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD,
                                    0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x3F};
    EXPECT_EQ(Units(String(bytes)), u"000123456789ABCDEFFEDCBA9876543F");
}

// ---- UTF-8 ----

TEST(String, Utf8DecodingTable)
{
    struct Case
    {
        const char* name;
        // Some literals below are split in two because a hex escape takes in every hex digit that
        // follows; "\x80b" would be read as one oversized escape.
        std::string bytes;
        std::u16string expected;
    };
    // Stands for each malformed piece. A cut-off but valid start counts once: E2 82 before 'A'
    // gives one. Bytes that cannot begin or continue a valid sequence count singly, so C0 AF gives
    // two and F4 90 80 80 gives four. A lone surrogate in three-byte form counts once for all its
    // bytes, while a high and a low one in that form join into a pair.
    const char16_t R = 0xFFFD;
    const Case cases[] = {
        {"ascii", "Hello", u"Hello"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
        {"four bytes", "A\xF0\x9F\x98\x80", u"A\U0001F600"},
        {"six-byte pair form", "A\xED\xA0\xBD\xED\xB8\x80", u"A\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"stray continuation",
         std::string("a\x80"
                     "b"),
         std::u16string{u'a', R, u'b'}},
        {"truncated at the end", "x\xE2\x82", std::u16string{u'x', R}},
        {"sequence broken by ascii",
         "\xE2\x82"
         "A",
         std::u16string{R, u'A'}},
        {"overlong slash", "\xC0\xAF", std::u16string{R, R}},
        {"overlong NUL",
         std::string("\xC0\x80"
                     "z"),
         std::u16string{R, R, u'z'}},
        {"overlong three bytes", "\xE0\x80\xAF", std::u16string{R, R, R}},
        {"lone high surrogate",
         "\xED\xA0\xBD"
         "A",
         std::u16string{R, u'A'}},
        {"lone low surrogate", "\xED\xB8\x80", std::u16string{R}},
        {"high then high", "\xED\xA0\xBD\xED\xA0\xBD", std::u16string{R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::u16string{R, R, R, R}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", std::u16string(5, R)},
        {"FE and FF",
         "\xFE\xFF"
         "a",
         std::u16string{R, R, u'a'}},
    };
    for (const Case& c : cases)
    {
        const String text = Utf8(c.bytes);
        ASSERT_TRUE(text.IsNotNull()) << c.name;
        EXPECT_EQ(Units(text), c.expected) << c.name;
        EXPECT_EQ(text.Length(), static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(String, Utf8NulInsideSequenceEndsTheText)
{
    // The NUL at index 3 cuts the three-byte sequence begun by E2, which leaves one replacement
    // character. The bytes after it are ignored although the length covers all six.
    const char bytes[] = {'a', '\xE2', '\x82', '\0', '\xAC', 'b'};
    EXPECT_EQ(Units(String(bytes, sizeof bytes, String::Encoding::Utf8)), (std::u16string{u'a', 0xFFFD}));
}

TEST(String, Utf8SequenceCutByTheLengthIsNotReadPastIt)
{
    // The euro sign needs three bytes; a limit of two must not read the third.
    const char bytes[] = "\xE2\x82\xAC";
    EXPECT_EQ(Units(String(bytes, 2, String::Encoding::Utf8)), std::u16string(1, 0xFFFD));
    EXPECT_EQ(Units(String(bytes, 3, String::Encoding::Utf8)), u"\u20AC");
    // A pair in the six-byte form cut after its first half.
    const char pair[] = "\xED\xA0\xBD\xED\xB8\x80";
    // The limit leaves ED A0 BD, a high half without its partner, and ED B8, a cut-off sequence.
    // Each gives its own replacement character.
    EXPECT_EQ(Units(String(pair, 5, String::Encoding::Utf8)), (std::u16string{0xFFFD, 0xFFFD}));
}

TEST(String, Utf8EncodingTable)
{
    struct Case
    {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {u"", ""},
        {u"\u007F", "\x7F"},
        {u"\u0080", "\xC2\x80"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {u"A\U0001F600", "A\xF0\x9F\x98\x80"},
        {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},
        {std::u16string{0xDE00}, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        // Unchanged lets lone surrogates reach the encoder, so the EF BF BD bytes in the last two
        // rows are produced by ToUtf8 and not by an earlier repair on construction.
        const String text(c.units.c_str(), -1, String::Unchanged);
        // A length no conversion can produce, so a call that forgets to write it is noticed.
        int length = -5;
        EXPECT_EQ(ToUtf8Bytes(text, &length), c.bytes);
        // The reported length counts the terminating NUL: "\xC2\x80" reports 3, and the empty text
        // reports 1.
        EXPECT_EQ(length, static_cast<int>(c.bytes.size()) + 1);
        EXPECT_EQ(text.ToUtf8String(), c.bytes);
    }
    // Null converts to a null pointer, unlike the empty text in the first row, which gives an
    // allocated "".
    EXPECT_EQ(String().ToUtf8(), nullptr);
}

TEST(String, Utf8RoundTripOfEveryCharacter)
{
    std::u16string all;
    // Starts at 1 because a NUL would end the text when it is built from c_str(). Surrogate values
    // are left out since they are not characters on their own and would come back replaced.
    for (char32_t point = 1; point <= 0xFFFF; ++point)
    {
        if (point < 0xD800 || point > 0xDFFF)
            all.push_back(static_cast<char16_t>(point));
    }
    // A sample of the characters above U+FFFF. The step is one less than the 0x400 low surrogates,
    // so both halves change: 0x10000 gives D800 DC00, 0x103FF gives D800 DFFF and 0x107FE gives
    // D801 DFFE.
    for (char32_t point = 0x10000; point <= 0x10FFFF; point += 0x3FF)
    {
        all.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
        all.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    }
    const String text(all.c_str());
    const std::string bytes = text.ToUtf8String();
    const String back = String::FromUtf8(bytes);
    EXPECT_EQ(Units(back), all);
    EXPECT_TRUE(back == text);
}

TEST(String, Utf8DecodingOfArbitraryBytesIsStable)
{
    // Bytes drawn mostly from the ones that start, continue or break sequences.
    const unsigned char alphabet[] = {'a',  '{',  0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                      0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF, 0x90, 0x8F};
    // A fixed seed produces the same byte strings in every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, the lowest one
        // merely alternating, so the bottom eight are dropped before the modulo operations below.
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round)
    {
        std::string bytes;
        // Sizes run from 0 to 39, so empty input can occur, and the decoded text must still not be
        // null. The alphabet has no NUL, so nothing ends a text early.
        const std::uint32_t size = next() % 40;
        for (std::uint32_t index = 0; index < size; ++index)
            bytes.push_back(static_cast<char>(alphabet[next() % sizeof alphabet]));
        const String decoded = Utf8(bytes);
        ASSERT_TRUE(decoded.IsNotNull());
        const std::u16string units = Units(decoded);
        for (std::size_t index = 0; index < units.size(); ++index)
        {
            const char16_t unit = units[index];
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            // Only whole pairs: a high surrogate is always followed by a low one and a low one preceded by a high.
            if (high)
            {
                // The bound is tested first, so a high surrogate in last place fails the assertion
                // instead of reading past the units.
                ASSERT_TRUE(index + 1 < units.size() && units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF);
            }
            if (low)
            {
                ASSERT_TRUE(index > 0 && units[index - 1] >= 0xD800 && units[index - 1] <= 0xDBFF);
            }
        }
        // Decoding cannot yield more units than bytes: a bad byte costs one replacement character,
        // and a pair takes at least four bytes. A buffer sized by the byte count is therefore
        // large enough.
        ASSERT_LE(units.size(), bytes.size());
        // The first decoding leaves only valid text, with U+FFFD as an ordinary character in it,
        // so encoding and decoding again must change nothing.
        const String again = String::FromUtf8(decoded.ToUtf8String());
        ASSERT_EQ(Units(again), units);
    }
}

// ---- UTF-16 ----

TEST(String, Utf16DecodingKeepsPairsAndReplacesLoneSurrogates)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        int length;
        std::u16string expected;
    };
    // A lone half is replaced by itself and scanning goes on with the very next unit. In D800 D800
    // DC00 the first high half is replaced, while the second still pairs with DC00. A length that
    // splits a pair leaves a lone half as well.
    const char16_t R = 0xFFFD;
    const Case cases[] = {
        {"pair", {u'A', 0xD83D, 0xDE00}, -1, {u'A', 0xD83D, 0xDE00}},
        {"lone low", {u'A', 0xDC00}, -1, {u'A', R}},
        {"lone high at end", {u'A', 0xD800}, -1, {u'A', R}},
        {"high before a letter", {0xD800, u'B'}, -1, {R, u'B'}},
        {"two highs then low", {0xD800, 0xD800, 0xDC00}, -1, {R, 0xD800, 0xDC00}},
        {"pair cut by length", {0xD83D, 0xDE00}, 1, {R}},
        {"bounded", {u'a', u'b', u'c'}, 2, {u'a', u'b'}},
    };
    for (const Case& c : cases)
    {
        const String text(c.units.c_str(), c.length);
        EXPECT_EQ(Units(text), c.expected) << c.name;
    }
}

TEST(String, UnchangedUnitsKeepLoneSurrogates)
{
    const std::u16string units{u'A', 0xDC00, 0xD800};
    EXPECT_EQ(Units(String(units.c_str(), -1, String::Unchanged)), units);
    // The temporary string is gone at the end of this statement, so the copy has to be a separate
    // allocation. It also shows that ToUtf16 passes lone surrogates through.
    char16_t* copy = String(units.c_str(), -1, String::Unchanged).ToUtf16();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), units);
    std::free(copy);
}

TEST(String, NarrowConversionsReplaceWhatDoesNotFit)
{
    // Six units around the two limits. ASCII keeps values up to 0x7F and turns the other four into
    // spaces; Latin-1 keeps values up to 0xFF and turns two into spaces. Each unit gives one byte,
    // so the length stays six.
    const String text(u"A\u007F\u0080\u00E9\u0100\u20AC");
    char* ascii = text.ToAscii();
    char* latin1 = text.ToLatin1();
    ASSERT_NE(ascii, nullptr);
    ASSERT_NE(latin1, nullptr);
    EXPECT_EQ(std::string(ascii), "A\x7F    ");
    EXPECT_EQ(std::string(latin1), "A\x7F\x80\xE9  ");
    std::free(ascii);
    std::free(latin1);
    EXPECT_EQ(String().ToAscii(), nullptr);
    EXPECT_EQ(String().ToLatin1(), nullptr);
    EXPECT_EQ(String().ToUtf16(), nullptr);

    // Latin-1 round trip of every byte but NUL.
    std::string bytes;
    // NUL is skipped because the conversion below finds its end by it; a zero in first place would
    // leave nothing to compare.
    for (int byte = 1; byte < 256; ++byte)
        bytes.push_back(static_cast<char>(byte));
    char* back = String(bytes.c_str(), -1, String::Encoding::Latin1).ToLatin1();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), bytes);
    std::free(back);
}

// ---- sharing ----

TEST(String, CopiesShareOneBufferAndChangesNeverWriteIt)
{
    String original(u"a-b-c");
    String copy = original;
    // Equal pointers prove that copying took a reference and did not duplicate the text.
    EXPECT_EQ(copy.Text(), original.Text());
    // The buffer is shared at this point, so Replace has to move to a buffer of its own before
    // writing, or the original would change too.
    copy.Replace(u'-', u'+');
    EXPECT_EQ(Units(copy), u"a+b+c");
    EXPECT_EQ(Units(original), u"a-b-c");

    String appended = original;
    appended += u"!";
    EXPECT_EQ(Units(appended), u"a-b-c!");
    EXPECT_EQ(Units(original), u"a-b-c");

    String moved = std::move(copy);
    // Reading the moved-from string is deliberate. The move must leave it null, a stronger promise
    // than the unspecified state that moved-from standard strings have.
    EXPECT_FALSE(copy.IsNotNull());
    EXPECT_EQ(Units(moved), u"a+b+c");
}

TEST(String, ConstantIsWrappedAndCopiesOutliveTheWrapper)
{
    // Constant stores the pointer and copies nothing, so the array must outlive every string that
    // refers to it; static storage ensures that.
    static const char16_t constant[] = u"pattern {0}";
    String outlived;
    {
        const String wrapper(constant, String::Constant);
        EXPECT_EQ(wrapper.Text(), constant);
        outlived = wrapper;
    }
    // The copy points at the array and not at anything the destroyed wrapper held.
    EXPECT_EQ(outlived.Text(), constant);
    EXPECT_EQ(Units(outlived), u"pattern {0}");

    String unique = outlived;
    // The units lie in a const array that must not be written. MakeUnique moves the text to a
    // buffer of its own, and the Replace below may then change it.
    ASSERT_TRUE(unique.MakeUnique());
    EXPECT_NE(unique.Text(), constant);
    unique.Replace(u'p', u'P');
    EXPECT_EQ(Units(unique), u"Pattern {0}");
    EXPECT_EQ(std::u16string(constant), u"pattern {0}");
}

TEST(String, EmptyTextsOfEveryFormStandAlone)
{
    // Empty texts share no block, whatever made them: each is empty but not null, keeps its state through
    // copies, moves and reassignment, and a change of one touches no other. Bytes that decode to something are
    // not empty.
    static const char16_t none[] = u"";
    // Nine empties follow, each made another way: a NUL character, a zero length that leaves "x"
    // unread, an assignment over existing text and so on. The % 9 further down relies on that
    // count.
    std::vector<String> empties;
    empties.emplace_back(u"");
    empties.emplace_back(char16_t(0));
    empties.emplace_back("", 0, String::Encoding::Utf8);
    empties.emplace_back("x", 0, String::Encoding::Latin1);
    empties.emplace_back("", -1, String::Encoding::EightBit);
    empties.emplace_back(none, 0);
    empties.emplace_back(none, -1, String::Unchanged);
    String assigned(u"text");
    assigned = u"";
    empties.push_back(assigned);
    empties.push_back(String::FromUtf8(""));
    for (std::size_t i = 0; i < empties.size(); ++i)
    {
        EXPECT_TRUE(empties[i].IsNotNull()) << i;
        EXPECT_TRUE(empties[i].IsEmpty()) << i;
        // Even an empty text has a buffer with a terminator, so callers may read its first unit.
        ASSERT_NE(empties[i].Text(), nullptr) << i;
        EXPECT_EQ(empties[i].Text()[0], u'\0') << i;
    }
    // Growing the list moves every text; then each is changed in turn.
    for (int i = 0; i < 50; ++i)
        empties.push_back(empties[std::size_t(i) % 9]);
    // With the 50 copies there are 59 entries, several made from the same source. Checking each
    // against its own number shows that filling one did not spill into another.
    for (std::size_t i = 0; i < empties.size(); ++i)
    {
        // Taken before the entry grows; it must still be empty and not null afterwards, and
        // MakeUnique must work on it as well.
        String copy = empties[i];
        empties[i] += String(u"#{0}").Format(int(i));
        EXPECT_EQ(Units(empties[i]), Units(String(u"#{0}").Format(int(i)))) << i;
        EXPECT_TRUE(copy.IsNotNull() && copy.IsEmpty()) << i;
        ASSERT_TRUE(copy.MakeUnique());
        EXPECT_TRUE(copy == String(u"")) << i;
    }
    EXPECT_EQ(String("\x80", 1, String::Encoding::Utf8).Length(), 1) << "a stray continuation byte is a character";
}

TEST(String, MovesCarryHeapBuffersAndConstantsAlike)
{
    static const char16_t constant[] = u"constant";
    // No capacity is reserved, so the vector moves its strings several times while growing to 100.
    // A constant must keep the very same pointer through that, and heap text must keep its units.
    std::vector<String> texts;
    for (int index = 0; index < 100; ++index)
    {
        if (index % 2 == 0)
            texts.emplace_back(constant, String::Constant);
        else
            texts.push_back(String(u"heap {0}").Format(index));
    }
    for (int index = 0; index < 100; ++index)
    {
        if (index % 2 == 0)
            EXPECT_EQ(texts[index].Text(), constant);
        else
            EXPECT_EQ(Units(texts[index]), Units(String(u"heap {0}").Format(index)));
    }
    String target(u"old");
    // The target owned "old" before. It must take over the constant's pointer without a copy and
    // leave the source null.
    target = std::move(texts[0]);
    EXPECT_EQ(target.Text(), constant);
    EXPECT_FALSE(texts[0].IsNotNull());
    target = std::move(texts[1]);
    EXPECT_EQ(Units(target), u"heap 1");
    EXPECT_FALSE(texts[1].IsNotNull());
}

TEST(String, MakeUniqueCopiesOnlyWhenShared)
{
    String alone(u"abc");
    const char16_t* before = alone.Text();
    // A sole owner already has its own buffer, so the pointer stays the same and no copy is made.
    ASSERT_TRUE(alone.MakeUnique());
    EXPECT_EQ(alone.Text(), before);

    String shared = alone;
    ASSERT_TRUE(shared.MakeUnique());
    EXPECT_NE(shared.Text(), alone.Text());
    EXPECT_TRUE(shared == alone);
}

TEST(String, AssignmentsKeepTheirTextWhenSourceIsTheirOwn)
{
    String text(u"self");
    String& same = text;
    // Going through a reference makes this a real self-assignment. Dropping the old buffer before
    // taking the new one would release the only reference to the text.
    text = same;
    EXPECT_EQ(Units(text), u"self");
    // The source has to be copied, or kept alive, before the old buffer is let go; otherwise the
    // assignment would read freed memory.
    text = text.Text(); // the wide text lies in the string's own buffer
    EXPECT_EQ(Units(text), u"self");
    // Source and target are one buffer, so the old units must stay readable while the longer text
    // is built, and the source's end must not move as the target grows.
    text += text;
    EXPECT_EQ(Units(text), u"selfself");
    // Assigning a null pointer gives a null string, not an empty one; the cast selects the
    // wide-pointer assignment.
    text = static_cast<const char16_t*>(nullptr);
    EXPECT_FALSE(text.IsNotNull());
}

TEST(String, BufferSharedAcrossThreadsIsReleasedOnce)
{
    const String shared(u"shared across threads");
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
    {
        // Capturing by reference is sound because all threads are joined before the shared string
        // goes out of scope.
        threads.emplace_back([&shared] {
            for (int round = 0; round < 20000; ++round)
            {
                // Each round takes two references to one buffer and drops both, 160,000 times over
                // the four threads. A reference count that is not atomic would lose updates, and
                // the buffer would be freed too early or never.
                String copy = shared;
                String second(copy);
                copy.Clear();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Units(shared), u"shared across threads");
    String last = shared;
    EXPECT_EQ(last.Text(), shared.Text());
}

// ---- comparison ----

TEST(String, EqualityAndCompareTable)
{
    struct Case
    {
        String a;
        String b;
        // Two null strings are not equal, although Compare returns 0 for them in both modes. The
        // operator and a zero from Compare are therefore not interchangeable.
        bool equal;
        // Results are exactly -1, 0 or 1. Null sorts before empty, and a text sorts before any
        // longer one it begins.
        int sensitive;
        // Folding goes to lower case. "[" is 0x5B and lies above 'A' at 0x41, but below 'a' at
        // 0x61, so the row "[" against "A" turns from 1 to -1.
        int insensitive;
    };
    const Case cases[] = {
        {String(), String(), false, 0, 0},
        {String(), String(u""), false, -1, -1},
        {String(u""), String(), false, 1, 1},
        {String(u""), String(u""), true, 0, 0},
        {String(u""), String(u"a"), false, -1, -1},
        {String(u"abc"), String(u"abc"), true, 0, 0},
        {String(u"abc"), String(u"ABC"), false, 1, 0},
        {String(u"ab"), String(u"abc"), false, -1, -1},
        {String(u"b"), String(u"A"), false, 1, 1},
        {String(u"["), String(u"a"), false, -1, -1}, // '[' lies between 'Z' and 'a'
        {String(u"["), String(u"A"), false, 1, -1},
        {String(u"\uFFFF"), String(u"a"), false, 1, 1},        // units compare unsigned
        {String(u"\u00C9"), String(u"\u00E9"), false, -1, -1}, // only A-Z fold
    };
    for (const Case& c : cases)
    {
        const std::string label = c.a.ToUtf8String() + " / " + c.b.ToUtf8String();
        EXPECT_EQ(c.a == c.b, c.equal) << label;
        EXPECT_EQ(c.a != c.b, !c.equal) << label;
        EXPECT_EQ(c.a.Compare(c.b, true), c.sensitive) << label;
        EXPECT_EQ(String::Compare(c.a, c.b, false), c.insensitive) << label;
    }
}

TEST(String, NaturalOrderTable)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        // Digit runs compare by value and letters without case: "item2" precedes "item10" and ties
        // with "item02". After equal runs the comparison goes on, so "x010y3" follows "x10y2"
        // because 10 ties with 10 and then 3 exceeds 2.
        int expected;
    };
    const Case cases[] = {
        {u"item2", u"item10", -1},
        {u"Item2", u"item02", 0},
        {u"a", u"a1", -1},
        {u"a", u"1", -1},
        {u"ab", u"a1", 1},
        {u"file", u"FILE", 0},
        {u"x10y2", u"x10y10", -1},
        {u"x010y3", u"x10y2", 1},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"99999999999", u"2147483647", 0}, // digit runs saturate at the largest 32-bit value
        {u"2147483646", u"99999999999", -1},
        {u"B", u"a", 1},
        {u"Zeta", u"alpha", 1},
    };
    for (const Case& c : cases)
    {
        const String a(c.a), b(c.b);
        EXPECT_EQ(String::CompareNatural(a, b), c.expected) << a.ToUtf8String() << " / " << b.ToUtf8String();
        // Swapping the operands must exactly reverse the sign, which sorting depends on.
        EXPECT_EQ(String::CompareNatural(b, a), -c.expected) << b.ToUtf8String() << " / " << a.ToUtf8String();
    }
    // Natural order treats null and empty as equal, whereas Compare puts null first.
    EXPECT_EQ(String::CompareNatural(String(), String(u"")), 0);
    EXPECT_EQ(String::CompareNatural(String(), String(u"a")), -1);
}

// ---- cutting and searching ----

TEST(String, SubstringTable)
{
    const String text(u"abcdef");
    struct Case
    {
        int start;
        // The end index is inclusive: 1 to 3 gives "bcd". A range that is reversed or leaves the
        // text gives null and is not clamped, so 0 to 6 fails on six characters.
        int end;
        const char16_t* expected; // null: a null string
    };
    const Case cases[] = {{0, 5, u"abcdef"}, {1, 3, u"bcd"},   {5, 5, u"f"}, {2, 1, nullptr},
                          {0, 6, nullptr},   {-1, 2, nullptr}, {3, 3, u"d"}};
    for (const Case& c : cases)
    {
        const String part = text.Substring(c.start, c.end);
        if (c.expected == nullptr)
            EXPECT_FALSE(part.IsNotNull()) << c.start << ".." << c.end;
        else
            EXPECT_EQ(Units(part), c.expected) << c.start << ".." << c.end;
    }
    // The full range returns the same buffer, so no copy is made.
    EXPECT_EQ(text.Substring(0, 5).Text(), text.Text());
    EXPECT_FALSE(String().Substring(0, 0).IsNotNull());
}

TEST(String, TrimStartTable)
{
    struct Case
    {
        const char16_t* text;
        // Text made only of blanks trims to null, while text that was empty to begin with stays
        // empty. The no-break space U+00A0 is not trimmed.
        const char16_t* expected;
    };
    const Case cases[] = {
        {u" \t", nullptr}, {u"x", u"x"}, {u"\r\n\t x y ", u"x y "}, {u"", u""}, {u"\u00A0x", u"\u00A0x"}};
    for (const Case& c : cases)
    {
        const String result = String(c.text).TrimStart();
        if (c.expected == nullptr)
            EXPECT_FALSE(result.IsNotNull());
        else
            EXPECT_EQ(Units(result), c.expected);
    }
    const String untouched(u"x");
    // With nothing to trim, the result shares the source's buffer.
    EXPECT_EQ(untouched.TrimStart().Text(), untouched.Text());
}

TEST(String, TakeFirstWordTable)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* word; // null: null string
        // What stays in the string after the call. Without a space there is no word and the text
        // is kept whole. A leading space is removed but also yields no word, and a space at the
        // very end leaves null rather than an empty rest.
        const char16_t* rest;
    };
    const Case cases[] = {{u"one two three", u"one", u"two three"},
                          {u"word", nullptr, u"word"},
                          {u" lead", nullptr, u"lead"},
                          {u"last ", u"last", nullptr},
                          {u" ", nullptr, nullptr}};
    for (const Case& c : cases)
    {
        String text(c.text);
        const String word = text.TakeFirstWord();
        if (c.word == nullptr)
            EXPECT_FALSE(word.IsNotNull()) << text.ToUtf8String();
        else
            EXPECT_EQ(Units(word), c.word);
        if (c.rest == nullptr)
            EXPECT_FALSE(text.IsNotNull());
        else
            EXPECT_EQ(Units(text), c.rest);
    }
}

TEST(String, ContainsIndexAndReplace)
{
    String text(u"a.b.c");
    EXPECT_TRUE(text.Contains(u'.'));
    EXPECT_FALSE(text.Contains(u','));
    // The terminator does not count as part of the text, so searching for NUL finds nothing.
    EXPECT_FALSE(text.Contains(0));
    EXPECT_FALSE(String().Contains(u'a'));
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(text[4], u'c');
    // Index 5 is the length. Reading there, far beyond it or at a negative index gives 0 instead
    // of touching memory outside the text.
    EXPECT_EQ(text[5], 0);
    EXPECT_EQ(text[99], 0);
    EXPECT_EQ(text[-1], 0);
    const char16_t* before = text.Text();
    // No comma is present, so Replace must leave the buffer alone; the unchanged pointer shows
    // that it made no copy.
    text.Replace(u',', u';');
    EXPECT_EQ(text.Text(), before);
    text.Replace(u'.', u',');
    EXPECT_EQ(Units(text), u"a,b,c");
    text.Replace(u',', 0); // a NUL ends the text
    // "a,b,c" now has its first NUL at index 1, and the stored length must follow it down from 5
    // to 1, or it would disagree with the visible text.
    EXPECT_EQ(text.Length(), 1);
    EXPECT_EQ(text[1], 0);
    EXPECT_TRUE(text == String(u"a"));
}

TEST(String, StartsWithComparesUnitByUnit)
{
    const struct
    {
        String text;
        // An empty or null prefix matches every text here, a null one included. A null text
        // matches no prefix that has characters.
        String prefix;
        bool starts;
    } cases[] = {
        {String(u"Rigging Point 2"), String(u"Rigging Point"), true},
        {String(u"Rigging Point"), String(u"Rigging Point"), true},
        {String(u"rigging point 2"), String(u"Rigging Point"), false},
        {String(u"Rigging Poin"), String(u"Rigging Point"), false},
        {String(u"A Rigging Point"), String(u"Rigging Point"), false},
        {String(u"x"), String(u""), true},
        {String(u"x"), String(), true},
        {String(), String(u"x"), false},
        {String(), String(), true},
    };
    // Null is printed as a marker of its own, so a failing row can be told from one with an empty
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(c.text.StartsWith(c.prefix), c.starts)
            << (c.text.IsNotNull() ? c.text.ToUtf8String() : "<null>") << " / "
            << (c.prefix.IsNotNull() ? c.prefix.ToUtf8String() : "<null>");
}

TEST(String, AppendTable)
{
    String null;
    // A null pointer adds nothing and leaves the string null, but the empty text appended next
    // turns null into empty.
    null.Append(static_cast<const char16_t*>(nullptr));
    EXPECT_FALSE(null.IsNotNull());
    null.Append(u"");
    EXPECT_TRUE(null.IsNotNull());
    EXPECT_TRUE(null.IsEmpty());

    String text(u"ab");
    // Appending a null string changes nothing, so the pieces that follow still join up to "abcde".
    text.Append(String());
    text += u"cd";
    text += String(u"e");
    EXPECT_EQ(Units(text), u"abcde");
}

TEST(String, JoinTable)
{
    struct Case
    {
        std::vector<const char16_t*> items; // null: a null string item
        // No items give null, but a single null item gives an empty text. Null items count as
        // empty and keep their separators, so "a", null and "c" become "a, , c".
        const char16_t* expected;           // null: a null result
    };
    const Case cases[] = {
        {{}, nullptr},    {{u"one"}, u"one"},  {{u"a", u"b", u"c"}, u"a, b, c"}, {{u"a", nullptr, u"c"}, u"a, , c"},
        {{nullptr}, u""}, {{u"", u""}, u", "},
    };
    for (const Case& c : cases)
    {
        // The strings created below are handed over to this list; the test itself does not delete
        // them.
        Core::Types::Collections::PtrList<String> list;
        for (const char16_t* item : c.items)
            list.AppendOwned(new String(item));
        const String joined = String::Join(String(u", "), list);
        if (c.expected == nullptr)
            EXPECT_FALSE(joined.IsNotNull());
        else
            EXPECT_EQ(Units(joined), c.expected);
    }
    Core::Types::Collections::PtrList<String> list;
    list.AppendOwned(new String(u"x"));
    list.AppendOwned(new String(u"y"));
    // A null separator puts nothing between the items.
    EXPECT_EQ(Units(String::Join(String(), list)), u"xy");
    // Join also takes the list first and the separator second, with the same result.
    EXPECT_EQ(Units(String::Join(list, String(u"+"))), u"x+y");
}

TEST(String, ComparerFollowsItsCaseFlag)
{
    const String::Comparer sensitive(true);
    const String::Comparer insensitive(false);
    // Calls through the base interface must reach the same case-insensitive comparison, since that
    // is the form generic code uses.
    const Core::Comparer<String>& asInterface = insensitive;
    EXPECT_EQ(sensitive.Compare(String(u"abc"), String(u"ABC")), 1);
    EXPECT_EQ(asInterface.Compare(String(u"abc"), String(u"ABC")), 0);
    EXPECT_EQ(asInterface.Compare(String(), String(u"")), -1);

    Core::Types::Collections::PtrList<String> list;
    for (const char16_t* name : {u"b", u"C", u"a"})
        list.AppendOwned(new String(name));
    // Ignoring case gives a, b, C. A case-sensitive order would put 'C' (0x43) ahead of both
    // lower-case letters.
    list.Sort(insensitive);
    std::u16string order;
    for (auto* node = list.Head(); node != nullptr; node = node->Next())
        order += Units(*node->Item());
    EXPECT_EQ(order, u"abC");
}

// ---- placeholder formatting ----

TEST(String, FormatFillsTheLowestPlaceholderFirst)
{
    struct Case
    {
        const char16_t* pattern;
        // Each argument is one Format call and fills one placeholder: the lowest number left, the
        // leftmost on a tie. For "{1} of {0}", "a" gives "{1} of a" and "b" then gives "b of a".
        // Numbers only rank, so "{10}-{2}" takes its first argument at {2}. A null argument uses
        // up no placeholder, an empty one does, and surplus arguments are ignored.
        std::vector<String> arguments;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"{1} of {0}", {String(u"a"), String(u"b")}, u"b of a"},
        {u"{1}{0}", {String(u"a"), String(u"b")}, u"ba"},
        {u"{0}{0}", {String(u"x")}, u"x{0}"},
        {u"{0}{0}", {String(u"x"), String(u"y")}, u"xy"},
        {u"{10}-{2}", {String(u"two"), String(u"ten")}, u"ten-two"},
        {u"{} {a} {0}", {String(u"x")}, u"{} {a} x"},
        {u"{{0}}", {String(u"x")}, u"{x}"},
        {u"{0", {String(u"x")}, u"{0"},
        {u"a{0}b", {String()}, u"a{0}b"},
        {u"a{0}b", {String(), String(u"z")}, u"azb"},
        {u"a{0}b", {String(u"")}, u"ab"},
        {u"{0}", {String(u"{0}"), String(u"y")}, u"{0}"}, // the argument's "{0}" is text
        {u"{2}{1}{0}", {String(u"a"), String(u"b"), String(u"c"), String(u"d")}, u"cba"},
        {u"no placeholder", {String(u"x")}, u"no placeholder"},
    };
    for (const Case& c : cases)
    {
        String text(c.pattern);
        for (const String& argument : c.arguments)
            text.Format(argument);
        EXPECT_EQ(Units(text), c.expected) << String(c.pattern).ToUtf8String();
    }
}

// Text an argument brought in stays text for every later call: a path or a name holding "{1}" never takes a later
// argument's place, while the pattern's own placeholders are filled in their order around it.
TEST(String, FormatNeverReadsAnArgumentsTextAsAPlaceholder)
{
    struct Case
    {
        const char16_t* pattern;
        // The last argument in several rows is a probe that must find nothing left. "{", "5" and
        // "}" spell "{5}" in the result, but all three came from arguments, so "q" has no place to
        // go.
        std::vector<String> arguments;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"The project {0} could not be opened (error {1}).",
         {String(u"/shows/{0}.k4p"), String(u"3")},
         u"The project /shows/{0}.k4p could not be opened (error 3)."},
        {u"{0} at {1}", {String(u"{1}"), String(u"x")}, u"{1} at x"},
        {u"{1}-{0}", {String(u"{2}"), String(u"b"), String(u"c")}, u"b-{2}"}, // a span before and after
        {u"{0}{1}{2}", {String(u"{"), String(u"5"), String(u"}"), String(u"q")}, u"{5}"},
        {u"{{0}", {String(u"1}"), String(u"z")}, u"{1}"}, // half pattern, half argument: no placeholder
        {u"{0}}", {String(u"{7"), String(u"z")}, u"{7}"},
        {u"{0}{1}", {String(u""), String(u"{0}"), String(u"x")}, u"{0}"},
        {u"{2}{0}{1}", {String(u"{1}"), String(u"{0}"), String(u"{2}"), String(u"w")}, u"{2}{1}{0}"},
    };
    for (const Case& c : cases)
    {
        String text(c.pattern);
        for (const String& argument : c.arguments)
            text.Format(argument);
        EXPECT_EQ(Units(text), c.expected) << String(c.pattern).ToUtf8String();
    }

    // The number and 8-bit forms, and copies of a filled text, keep the argument's text as text too.
    String numbers(u"{1}{0}");
    // The 7 fills {0}, then the text "{0}" fills {1} and gives "{0}7". The 8 finds no placeholder,
    // since the one still visible came from an argument.
    numbers.Format(7).Format("{0}").Format(8);
    EXPECT_EQ(Units(numbers), u"{0}7");
    const String filled = String(u"[{0}] {1}").Format(String(u"{1}"));
    // The copy has to carry the record of which part was filled in, not just the units. Otherwise
    // "y" would land in the bracketed "{1}", which stands first.
    String copy = filled;
    copy.Format(String(u"y"));
    EXPECT_EQ(Units(copy), u"[{1}] y");
    EXPECT_EQ(Units(filled), u"[{1}] {1}");
    int first = -1, last = -1;
    ASSERT_TRUE(filled.FindLowestPlaceholder(first, last));
    // In "[{1}] {1}" the filled text at 1 to 3 is passed over, and the pattern's own placeholder
    // is reported at 6 to 8.
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 8);
    EXPECT_FALSE(String(u"{0}").Format(String(u"{0}")).FindLowestPlaceholder(first, last));

    // Appending keeps both sides' filled text as text, and what is appended as plain text is a pattern.
    String joined = String(u"{0} and ").Format(String(u"{1}"));
    // The "{1}" already there came from an argument; the one appended here is pattern text, so "x"
    // goes into the second.
    joined += u"{1}";
    joined.Format(String(u"x"));
    EXPECT_EQ(Units(joined), u"{1} and x");
    String left(u"{0} ");
    // The appended filled part moves right by the length of the left side, and its mark must move
    // with it. After "z" fills the first {0}, "again" finds nothing to fill.
    left += String(u"[{0}]").Format(String(u"{0}"));
    left.Format(String(u"z")).Format(String(u"again"));
    EXPECT_EQ(Units(left), u"z [{0}]");
    // Another change makes a plain text again, read as a pattern.
    String cut = String(u"<{0}>").Format(String(u"{0}")).Substring(1, 3);
    // The cut is just "{0}", and the mark that made it argument text is gone, so it is filled like
    // any pattern.
    cut.Format(String(u"now"));
    EXPECT_EQ(Units(cut), u"now");
}

TEST(String, FormatLeavesSharedPatternsAlone)
{
    const String pattern(u"{0} fps");
    String filled = pattern;
    // Format changes the string it is called on, which shares its buffer with the pattern here, so
    // it has to write to a new buffer.
    filled.Format(60);
    EXPECT_EQ(Units(filled), u"60 fps");
    EXPECT_EQ(Units(pattern), u"{0} fps");

    String unchanged = pattern;
    // Null arguments of either kind fill nothing, and the text goes on sharing the pattern's
    // buffer.
    unchanged.Format(String()).Format(static_cast<const char*>(nullptr));
    EXPECT_EQ(unchanged.Text(), pattern.Text());
    String plain(u"plain");
    const char16_t* before = plain.Text();
    // Without a placeholder the argument is dropped and the buffer stays as it was.
    plain.Format(String(u"x"));
    EXPECT_EQ(plain.Text(), before);

    String constant(u"{0}:{1}", String::Constant);
    // The first call has to leave the constant array for a buffer of its own. The 8-bit argument
    // is widened as Latin-1, so 0xE9 becomes U+00E9 and not the sign-extended 0xFFE9.
    constant.Format(String(u"a")).Format("b\xE9");
    EXPECT_EQ(Units(constant), u"a:b\u00E9");
    EXPECT_FALSE(String().Format(String(u"x")).IsNotNull());

    String self(u"<{0}>");
    // Argument and target are the same object, so the old text must be read before it is replaced.
    // "<{0}>" put into its own placeholder gives "<<{0}>>".
    self.Format(self);
    EXPECT_EQ(Units(self), u"<<{0}>>");
}

TEST(String, FindLowestPlaceholderReportsItsBounds)
{
    struct Case
    {
        const char16_t* text;
        bool found;
        // Both bounds are inclusive unit indexes covering the braces: in "ab{3}c{1}" the lower
        // number 1 stands at 6 to 8. On a tie the leftmost is reported, and only digits between
        // braces count.
        int first;
        int last;
    };
    const Case cases[] = {{u"ab{3}c{1}", true, 6, 8}, {u"{0}{0}", true, 0, 2}, {u"{12}", true, 0, 3},
                          {u"{x}", false, 0, 0},      {u"", false, 0, 0},      {u"{{7}", true, 1, 3}};
    for (const Case& c : cases)
    {
        int first = -1, last = -1;
        EXPECT_EQ(String(c.text).FindLowestPlaceholder(first, last), c.found) << String(c.text).ToUtf8String();
        // The zeros in the rows without a placeholder are fillers; nothing is asked of the bounds
        // when the search fails.
        if (c.found)
        {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
    int first = 0, last = 0;
    EXPECT_FALSE(String().FindLowestPlaceholder(first, last));
}

TEST(String, NumberTextsTable)
{
    // Runs one formatting call on a fresh pattern. The angle brackets make missing or surplus
    // characters at either end visible, even when the number's text is empty.
    auto fill = [](auto&& apply) {
        String text(u"<{0}>");
        apply(text);
        return Units(text);
    };
    // The braced type selects the overload. The second argument is a minimum digit count: 5 is
    // padded to "005", while 1234 with a minimum of 2 is not cut.
    EXPECT_EQ(fill([](String& t) { t.Format(std::uint16_t{5}, 3); }), u"<005>");
    EXPECT_EQ(fill([](String& t) { t.Format(std::uint16_t{65535}); }), u"<65535>");
    EXPECT_EQ(fill([](String& t) { t.Format(std::uint16_t{1234}, 2); }), u"<1234>");
    // Zero with a minimum of no digits gives no text at all, whereas the plain int 0 on the next
    // line gives "0".
    EXPECT_EQ(fill([](String& t) { t.Format(std::uint16_t{0}, 0); }), u"<>");
    EXPECT_EQ(fill([](String& t) { t.Format(0); }), u"<0>");
    EXPECT_EQ(fill([](String& t) { t.Format(-42); }), u"<-42>");
    // The smallest int has no positive counterpart in 32 bits, so an implementation that simply
    // negates the value would overflow.
    EXPECT_EQ(fill([](String& t) { t.Format(INT32_MIN); }), u"<-2147483648>");
    EXPECT_EQ(fill([](String& t) { t.Format(std::uint32_t{4294967295u}); }), u"<4294967295>");
    EXPECT_EQ(fill([](String& t) { t.Format(std::uint32_t{7}, 2); }), u"<07>");
    EXPECT_EQ(fill([](String& t) { t.FormatHex(255); }), u"<0xFF>");
    EXPECT_EQ(fill([](String& t) { t.FormatHex(0); }), u"<0x0>");
    EXPECT_EQ(fill([](String& t) { t.FormatHex(0xDEADBEEF); }), u"<0xDEADBEEF>");
}

TEST(String, FloatTextsTable)
{
    struct Case
    {
        float value;
        // A negative count falls back to six decimals, as the 7.0 row shows.
        int decimals;
        const char16_t* expected;
    };
    // Ties round to the even digit: 2.5 gives 2, 3.5 gives 4 and 0.125 gives 0.12. Rounding uses
    // the exact stored value, and 1.005f lies just below 1.005, so it gives 1.00. A negative value
    // that rounds to zero keeps its sign.
    const Case cases[] = {
        {2.5f, 2, u"2.50"},
        {2.5f, 0, u"2"},
        {3.5f, 0, u"4"},
        {-0.0f, 1, u"-0.0"},
        {-0.4f, 0, u"-0"},
        {-0.04f, 1, u"-0.0"},
        {0.125f, 2, u"0.12"},
        {1.005f, 2, u"1.00"},
        {-1.25f, 1, u"-1.2"},
        {1e10f, 0, u"10000000000"},
        {0.1f, 9, u"0.100000001"},
        {7.0f, -1, u"7.000000"},
        {std::numeric_limits<float>::infinity(), 2, u"inf"},
        {-std::numeric_limits<float>::infinity(), 0, u"-inf"},
        {std::numeric_limits<float>::quiet_NaN(), 1, u"nan"},
        {3.4028235e38f, 1, u"340282346638528859811704183484516925440.0"},
    };
    for (const Case& c : cases)
    {
        String text(u"{0}");
        text.Format(c.value, c.decimals);
        EXPECT_EQ(Units(text), c.expected) << c.value << " with " << c.decimals;
    }
}

TEST(String, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer setlocale returns may be invalidated by the next call, so the name is copied
    // before the locale changes.
    const std::string saved = previous != nullptr ? previous : "C";
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    bool changed = false;
    // The short circuit stops at the first locale that can be set. A failed setlocale changes
    // nothing, so skipping below needs no restore.
    for (const char* name : names)
        changed = changed || std::setlocale(LC_NUMERIC, name) != nullptr;
    if (!changed)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    String text(u"{0}");
    text.Format(1.5f, 1);
    // The locale belongs to the whole process, so it is restored before the check and later tests
    // run under the original one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(Units(text), u"1.5");
}

TEST(String, FromLocaleInfoGivesTheSettingOrNull)
{
    using Platform::System::Locale;
    using Platform::System::LocaleInformation;
    EXPECT_EQ(Units(String::FromLocaleInfo(Locale::Neutral, LocaleInformation::DecimalSeparator)), u".");
    EXPECT_EQ(Units(String::FromLocaleInfo(Locale::Neutral, LocaleInformation::Measurement)), u"0");
    // A setting the neutral locale does not provide comes back as null, not as empty text.
    EXPECT_FALSE(String::FromLocaleInfo(Locale::Neutral, LocaleInformation::LanguageName).IsNotNull());
}

TEST(String, IPv4AddressesTable)
{
    // The highest byte is written first: C0, A8, 01 and 14 become 192, 168, 1 and 20.
    EXPECT_EQ(Units(String::FormatIPv4Address(0xC0A80114)), u"192.168.1.20");
    EXPECT_EQ(Units(String::FormatIPv4Address(0)), u"0.0.0.0");
    EXPECT_EQ(Units(String::FormatIPv4Address(0xFFFFFFFF)), u"255.255.255.255");

    struct Case
    {
        String text;
        // Parsing is lenient about form but strict about count and range. Empty pieces between
        // dots are skipped, a piece is read as a leading integer with blanks, signs and trailing
        // letters tolerated, and one without digits counts as 0. There must be exactly four
        // pieces, each from 0 to 255, and a very long number must be refused rather than wrap into
        // range.
        bool ok;
        std::uint32_t address;
    };
    const Case cases[] = {
        {String(u"10.0.0.1"), true, 0x0A000001},
        {String(u".1..2.3.4"), true, 0x01020304},
        {String(u"a.b.c.d"), true, 0},
        {String(u" 1.+2.3x.4"), true, 0x01020304},
        {String(u"-0.0.0.1"), true, 1},
        {String(u"10.0.0"), false, 0},
        {String(u"1.2.3.4.5"), false, 0},
        {String(u"256.1.1.1"), false, 0},
        {String(u"-1.1.1.1"), false, 0},
        {String(u"99999999999999999999.1.1.1"), false, 0},
        {String(u""), false, 0},
        {String(), false, 0},
    };
    for (const Case& c : cases)
    {
        // A filler pattern that no row expects, so a successful parse that fails to store its
        // result is caught, even where the right address is 0.
        std::uint32_t address = 0xA5A5A5A5;
        EXPECT_EQ(String::ParseIPv4Address(c.text, address), c.ok) << c.text.ToUtf8String();
        // The address is compared only after success; what a refused text leaves in it is not
        // pinned down here.
        if (c.ok)
        {
            EXPECT_EQ(address, c.address) << c.text.ToUtf8String();
        }
    }
}
