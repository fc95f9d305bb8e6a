/*
 * Checks how typed expressions become numbers and how shown numbers become text that can be typed
 * back. Text is split into tokens, the units are checked against the kind of value, and the tokens
 * are then evaluated; the tests cover each stage and the whole path. The tables give a kind, a
 * text and either a value or an error code. In them 2 is a division by zero, 3 a value out of
 * range, 4 unreadable text, 5 a unit of the wrong kind and 6 a surplus closing parenthesis. The
 * error argument must be 0 on entry, and the unit settings must be in place before a text is read
 * or formatted.
 */
#include "Core/Types/Expression.h"

#include "UnitSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using Core::Types::Expression;
using Core::Types::String;
using Showdeck::Tests::UnitSettings;

// The rows are written in UTF-8, which matters for characters outside ASCII such as the degree
// sign.
String Text(const char* utf8)
{
    return String::FromUtf8(utf8);
}

struct EvaluationRow
{
    int kind;
    const char* text;
    // Decides the unit of a bare length or mass: "10" is 10 feet = 3.048 m, or 10 pounds = 4.54
    // kg. A written unit wins, so "2m" stays 2 in either system.
    bool imperial;
    double value; // checked when error is 0
    std::uint32_t error;
};

// Numbers without an operator between them reuse the last one, which starts as plus: "2m 35cm"
// adds up to 2.35, "2*3 4" is 6 * 4 = 24, and in "-2m 345mm" the minus applies to both parts,
// giving -2.345. Unit case matters for "50hz" but not for kW. "1e39" fits a double but not a
// float, so it is out of range, while "1e999" does not even fit a double and counts as unreadable.
const EvaluationRow EvaluationRows[] = {
    {1, "2m 35cm", false, 2.35, 0},
    {1, "2,5", false, 2.5, 0},
    {1, "250mm", false, 0.25, 0},
    {1, "3' 6\"", false, 1.0668, 0},
    {1, "1m / 4", false, 0.25, 0},
    {1, "-1", false, 0, 3},
    {2, "-1", false, -1, 0},
    {3, "1.5kg + 200g", false, 1.7, 0},
    {3, "2 lbs", false, 0.908, 0},
    {3, "2 oz", false, 0, 4},
    {4, "1.5kw", false, 1500, 0},
    // Power reads back the way power values are shown.
    {4, "1.5kW", false, 1500, 0},
    {4, "1.5KW", false, 1500, 0},
    {4, "500W", false, 500, 0},
    {4, "2kW 345W", false, 2345, 0},
    {4, "2kva", false, 2000, 0},
    {8, "50", false, 0.5, 0},
    {8, "50%", false, 0.5, 0},
    {9, "1:4", false, 0.25, 0},
    {9, "4:1", false, 4, 0},
    {9, "0", false, 0, 3},
    {0, "1/0", false, 0, 2},
    {1, "1/0", false, 0, 2},
    {0, "2*(1+2)", false, 6, 0},
    {0, "(1+2)*(3+4)", false, 21, 0},
    {0, "((1+2))", false, 3, 0},
    {0, "1)", false, 0, 6},
    {0, "(1", false, 1, 0},
    {5, "2m", false, 0, 5},
    {1, "10", true, 3.048, 0},
    {3, "10", true, 4.54, 0},
    // Strictly left to right, and the pending operator stays for the next number.
    {0, "1+2*3", false, 9, 0},
    {0, "2*3 4", false, 24, 0},
    {0, "-5", false, -5, 0},
    {0, "10-(2+3)", false, 5, 0},
    {0, "8/(4-4)", false, 0, 2},
    {0, "", false, 0, 0},
    {0, "1.5e2", false, 150, 0},
    {0, "2 x", false, 0, 4},
    {0, "1 + ", false, 1, 0},
    {0, "2m", false, 0, 5},
    {9, "4", false, 4, 0},
    {9, "1:1m", false, 0, 5},
    {6, "-90°", false, -90, 0},
    {13, "+1.50EV", false, 1.5, 0},
    {14, "5600K", false, 5600, 0},
    {7, "50Hz", false, 50, 0},
    {7, "50hz", false, 0, 4},
    {2, "-2m 345mm", false, -2.345, 0},
    {1, "2m", true, 2, 0},
    {8, "-5%", false, 0, 3},
    {0, "inf", false, 0, 4},
    {0, "nan", false, 0, 4},
    {0, "1e39", false, 0, 3},
    {0, "1e999", false, 0, 4},
    // Number texts: an exponent needs digits, so the E of EV stays a unit.
    {13, "1.5EV", false, 1.5, 0},
    {13, "2E1EV", false, 20, 0},
    {0, ".5", false, 0.5, 0},
    {0, "1.", false, 1, 0},
    {0, "1e-2", false, 0.01, 0},
    {0, "+", false, 0, 4},
    {0, "1..2", false, 1.2, 0}, // "1." and then ".2", added by the pending operator
};

// Evaluates the row's text in its kind and settings and checks the value or the error.
void ExpectEvaluation(const EvaluationRow& row)
{
    // Declared before the call so that the row's unit system is in force when the text is
    // evaluated.
    UnitSettings settings(row.imperial);
    std::uint32_t error = 0;
    const float value = Expression::Evaluate(Text(row.text), row.kind, error);
    EXPECT_EQ(error, row.error) << "kind " << row.kind << " text " << row.text;
    if (row.error == 0)
    {
        // The tolerance is relative above 1 and absolute below: 1500 may be off by 0.015, and 0.25
        // by 0.00001.
        EXPECT_NEAR(value, row.value, 1e-5 * std::max(1.0, std::fabs(row.value)))
            << "kind " << row.kind << " text " << row.text;
    }
}

TEST(ExpressionTests, EvaluationTableWithErrorCodes)
{
    for (const EvaluationRow& row : EvaluationRows)
        ExpectEvaluation(row);
}

TEST(ExpressionTests, AnErrorOnEntryReadsNothing)
{
    // "5" is valid, yet the result is 0 and the code 7 survives. Calls that share one error
    // variable therefore keep the first failure.
    std::uint32_t error = 7;
    EXPECT_EQ(Expression::Evaluate(Text("5"), 0, error), 0.0f);
    EXPECT_EQ(error, 7u);
}

TEST(ExpressionTests, OutOfRangeStillGivesTheValue)
{
    std::uint32_t error = 0;
    // A length may not be negative, but the caller still gets the computed -2 next to the error
    // and can use or limit it.
    EXPECT_EQ(Expression::Evaluate(Text("1-3"), Expression::Length, error), -2.0f);
    EXPECT_EQ(error, 3u);
}

TEST(ExpressionTests, ValidateChecksTokensAndUnitsButNotTheValue)
{
    struct Row
    {
        int kind;
        const char* text;
        bool valid;
        std::uint32_t error;
    };
    // The first three rows pass here although evaluating the same texts gives the errors 2, 3 and
    // 3, because those depend on the result. An unclosed "(1" is accepted, while the surplus
    // parenthesis in "1)" is not.
    for (const Row& row :
         {Row{0, "1/0", true, 0}, Row{1, "-1", true, 0}, Row{9, "0", true, 0}, Row{5, "2m", false, 5},
          Row{0, "1)", false, 6}, Row{3, "2 oz", false, 4}, Row{4, "1.5kW", true, 0}, Row{0, "(1", true, 0}})
    {
        std::uint32_t error = 0;
        EXPECT_EQ(Expression::Validate(Text(row.text), row.kind, error), row.valid) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
    }
}

// White space before a number is read as the standard text-to-double conversion reads it, also right after a
// '(' and before a signed number; a blank never hides a wrong unit or a stray character.
const EvaluationRow BlankRows[] = {
    {0, "( 1)", false, 1, 0},
    {0, "(\t1)", false, 1, 0},
    {0, "(\n1)", false, 1, 0},
    {0, "( -1)", false, -1, 0},
    {0, "( +1)", false, 1, 0},
    {0, "2*( -1)", false, -2, 0},
    {0, "2*(\t-1)", false, -2, 0},
    {0, "( 1 + 2 )*3", false, 9, 0},
    {0, " ( 1 ) ", false, 1, 0},
    {0, "(( 1))", false, 1, 0},
    {0, "10-( 2+3)", false, 5, 0},
    {0, "( 1.5e2)", false, 150, 0},
    {0, "( 2,5)", false, 2.5, 0},
    {0, "( 1)/( 0)", false, 0, 2},
    {0, "( x)", false, 0, 4},
    {0, "( -x)", false, 0, 4},
    {0, "( 2m)", false, 0, 5},
    {1, "( 2m)", false, 2, 0},
    {1, "( 2 m + 35cm )", false, 2.35, 0},
    {1, "(\t250mm)*2", false, 0.5, 0},
    {1, "( 3' 6\")", false, 1.0668, 0},
    {1, "( 10)", true, 3.048, 0},
    {1, "( -1m)", false, 0, 3},
    {2, "( -1m)", false, -1, 0},
    {2, "1m + ( -25cm)", false, 0.75, 0},
    {3, "( 1.5kg + 200g )", false, 1.7, 0},
    {3, "( 10)", true, 4.54, 0},
    {4, "( 1.5kw)", false, 1500, 0},
    {5, "( 2s)*2", false, 4, 0},
    {5, "( 2m)", false, 0, 5},
    {6, "( -90°)", false, -90, 0},
    {7, "(\t50Hz)", false, 50, 0},
    {8, "( 50%)", false, 0.5, 0},
    {8, "( 50)", false, 0.5, 0},
    {8, "( -5%)", false, 0, 3},
    {9, "( 1:4)", false, 0.25, 0},
    {9, "( -4)", false, 0, 3},
    {13, "( +1.5EV)", false, 1.5, 0},
    {13, "( -1EV)", false, -1, 0},
    {14, "( 5600K)", false, 5600, 0},
};

TEST(ExpressionTests, BlanksAndTabsBeforeNumbersInEveryKind)
{
    for (const EvaluationRow& row : BlankRows)
    {
        ExpectEvaluation(row);
        // An edit box shows the text in red only for errors found without computing the value.
        const bool shownInRed = row.error == 4 || row.error == 5 || row.error == 6;
        std::uint32_t validation = 0;
        EXPECT_EQ(Expression::Validate(Text(row.text), row.kind, validation), !shownInRed)
            << "kind " << row.kind << " text " << row.text;
        // For "( 1)/( 0)" evaluating reports 2, but validation must succeed and leave the code at
        // 0.
        EXPECT_EQ(validation, shownInRed ? row.error : 0u) << "kind " << row.kind << " text " << row.text;
    }
}

TEST(ExpressionTests, TokenizeGivesNumbersUnitsAndOperators)
{
    std::uint32_t error = 0;
    // One text covers a decimal comma, two units, parentheses and blanks. The blanks leave no
    // token of their own, and each unit becomes a token after its number.
    auto tokens = Expression::Tokenize(Text("(2,5m - 3\")*2"), error);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(error, 0u);
    std::vector<std::string> seen;
    for (const Expression::Token* token : *tokens)
    {
        switch (token->type)
        {
        case Expression::Token::NumberToken:
            // std::to_string prints six decimals, hence "2.500000" in the expected list.
            seen.push_back(std::to_string(token->number));
            break;
        case Expression::Token::UnitToken:
            seen.push_back("unit " + std::to_string(token->unit));
            break;
        default:
            // Narrowing to char loses nothing here, as the operators and parentheses in this text
            // are ASCII.
            seen.push_back(std::string(1, static_cast<char>(token->character)));
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"(", "2.500000", "unit 1", "-", "3.000000", "unit 6", ")", "*", "2.000000"}));
    // A null string gives no token list at all and an empty one gives an empty list. Neither is an
    // error, so a caller has to test the pointer as well as the code.
    EXPECT_FALSE(Expression::Tokenize(String(), error));
    EXPECT_EQ(error, 0u);
    auto empty = Expression::Tokenize(Text(""), error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->IsEmpty());
}

TEST(ExpressionTests, EvaluateTokensTakesARangeOfTokens)
{
    std::uint32_t error = 0;
    auto tokens = Expression::Tokenize(Text("1+2*3"), error);
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->Count(), 5u);
    // Both ends of the range are included: tokens 0 to 2 are 1 + 2 and tokens 2 to 4 are 2 * 3. An
    // end beyond the last token is cut to it, so 0 to 99 evaluates everything from left to right
    // and gives 9.
    EXPECT_EQ(Expression::EvaluateTokens(*tokens, 0, 2, error), 3);
    EXPECT_EQ(Expression::EvaluateTokens(*tokens, 2, 4, error), 6);
    EXPECT_EQ(Expression::EvaluateTokens(*tokens, 0, 99, error), 9);
    EXPECT_EQ(error, 0u);
}

TEST(ExpressionTests, CheckUnitsByKind)
{
    struct Row
    {
        const char* text;
        int kind;
        std::uint32_t error;
    };
    // The texts use known units only, so splitting them succeeds and a mismatch shows up first in
    // the unit check. A bare percent sign is refused even for a plain number and a ratio. The
    // surplus parenthesis in the last row is also found at this stage and not while splitting.
    for (const Row& row : {Row{"1mm 2cm 3dm 4m 5' 6\"", 2, 0}, Row{"1kgs 2gs 3lbs 4lb 5kg 6g", 3, 0},
                           Row{"1kw 2kva 3w 4va", 4, 0}, Row{"1s", 5, 0}, Row{"1pt", 10, 0}, Row{"1nit", 11, 0},
                           Row{"1lm", 12, 0}, Row{"1lx", 15, 0}, Row{"1kg", 1, 5}, Row{"1m", 3, 5}, Row{"1%", 0, 5},
                           Row{"1%", 9, 5}, Row{"1K", 13, 5}, Row{"1s", 16, 5}, Row{"(1))", 0, 6}})
    {
        std::uint32_t error = 0;
        auto tokens = Expression::Tokenize(Text(row.text), error);
        ASSERT_TRUE(tokens);
        ASSERT_EQ(error, 0u) << row.text;
        EXPECT_EQ(Expression::CheckUnits(*tokens, row.kind, error), row.error == 0) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
    }
}

// How far a value may move through its text and back: half a step of the last digit shown, in the stored unit.
double PrintedPrecision(int kind, bool imperial, bool compound)
{
    switch (kind)
    {
    case Expression::Length:
    case Expression::SignedLength:
        // The compound form shows feet and inches to a tenth of an inch, so half a step is 0.05
        // inch = 0.00127 m. The simple form shows feet to two decimals, where half a step is 0.005
        // feet = 0.001524 m.
        if (imperial)
            return compound ? 0.05 * 0.0254 : 0.005 * 0.3048;
        return 0.0005;
    case Expression::Mass:
        return imperial ? 0.05 * 0.454 : 0.0005;
    case Expression::Power:
        return 0.5;
    case Expression::Time:
        return 0.0005;
    case Expression::Angle:
    case Expression::Frequency:
    case Expression::ColorTemperature:
    case Expression::Illuminance:
        return 0.05;
    case Expression::Percentage:
        // The stored value is a fraction, so 0.0005 is 0.05 percentage points, half of the last
        // shown tenth.
        return 0.0005;
    case Expression::Ratio:
        // The shown quotient drops its two decimals when it lies within 0.0099 of a whole number.
        return 0.0099;
    default:
        return 0.005;
    }
}

// For the other kinds a negative result is an error, so the round trip below leaves out their
// negative values. A kind wrongly listed here would fail that test with error 3.
bool AcceptsNegative(int kind)
{
    return kind == Expression::PlainNumber || kind == Expression::SignedLength || kind == Expression::Angle ||
           kind == Expression::ExposureValue;
}

TEST(ExpressionTests, EveryShownTextReadsBackToItsValue)
{
    // Several values lie just below a round number, where rounding carries over: 2.9996 with three
    // decimals becomes 3.000. Others are one inch (0.0254) and one foot (0.3048).
    std::vector<double> values = {0,     0.0004, 0.001, 0.0125, 0.0254, 0.3048,  0.5,  0.999,   1,
                                  1.5,   2,      2.25,  2.345,  2.9996, 2.99996, 3.7,  12.3456, 99.99,
                                  999.5, 999.7,  1000,  1500,   1999.6, 1999.99, 2345, 9999.5,  12345.678};
    // The fixed seed repeats the same values from run to run, so a failure can be reproduced. Half
    // of them lie below 3, where decimals matter most, and half reach up to 20000.
    std::mt19937 random(20261227);
    std::uniform_real_distribution<double> small(0, 3), large(0, 20000);
    for (int i = 0; i < 300; ++i)
        values.push_back(i % 2 ? small(random) : large(random));

    int checked = 0;
    for (int kind = 0; kind < 16; ++kind)
    {
        for (bool imperial : {false, true})
        {
            for (char16_t decimal : {u'.', u','})
            {
                UnitSettings settings(imperial, decimal);
                for (bool compound : {true, false})
                {
                    for (double magnitude : values)
                    {
                        for (double sign : {1.0, -1.0})
                        {
                            // Zero is tested once, as its negative would only repeat it.
                            if (sign < 0 && (magnitude == 0 || !AcceptsNegative(kind)))
                                continue;
                            // A ratio of zero is out of range and has no inverse to compare.
                            if (kind == Expression::Ratio && magnitude == 0)
                                continue;
                            // The comparison starts from the float that was formatted, so rounding
                            // the double to a float does not count as an error of the text.
                            const float value = static_cast<float>(sign * magnitude);
                            const String text = Expression::FormatValue(value, kind, false, compound);
                            ASSERT_TRUE(text.IsNotNull()) << kind << " " << value;
                            std::uint32_t error = 0;
                            const float back = Expression::Evaluate(text, kind, error);
                            ASSERT_EQ(error, 0u) << "kind " << kind << ": " << text.ToUtf8String();
                            double expected = value, actual = back;
                            // 0.25 is shown as 1:4, so the text rounds the 4 and not the 0.25. The
                            // allowed error therefore applies to the inverses.
                            if (kind == Expression::Ratio && value < 1)
                            {
                                // A ratio below 1 shows its inverse.
                                expected = 1 / expected;
                                actual = 1 / actual;
                            }
                            // The relative part covers single-precision rounding of large values:
                            // at 12345.678 it adds about 0.012, more than the printed step of many
                            // kinds.
                            const double allowed =
                                PrintedPrecision(kind, imperial, compound) + 1e-6 * std::fabs(expected);
                            ASSERT_LE(std::fabs(actual - expected), allowed)
                                << "kind " << kind << (imperial ? " imperial" : " metric") << ": "
                                << text.ToUtf8String() << " reads back as " << back << ", shown for " << value;
                            ++checked;
                        }
                    }
                }
            }
        }
    }
    // Guards against conditions above that skip too much. Each of the 16 kinds runs under 8
    // settings with at least 326 positive values (27 fixed and 300 random, less the zero for
    // ratios), so more than 38400 checks must have run.
    EXPECT_GT(checked, 16 * 2 * 2 * 2 * 300);
}

TEST(ExpressionTests, ALocaleDecimalCharacterReadsBack)
{
    // The separator U+066B is neither a point nor a comma, so it reads back only if the reader
    // accepts the decimal character of the settings.
    UnitSettings settings(false, u'\u066B');
    const String text = Expression::FormatValue(2.5f, Expression::Length, false, true);
    EXPECT_EQ(text.ToUtf8String(), "2\u066B5m");
    std::uint32_t error = 0;
    EXPECT_FLOAT_EQ(Expression::Evaluate(text, Expression::Length, error), 2.5f);
    EXPECT_EQ(error, 0u);
}

} // namespace
