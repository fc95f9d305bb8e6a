#include "Core/Types/Expression.h"

#include "UnitSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Core::Types::Expression;
using Core::Types::String;
using Showdeck::Tests::UnitSettings;

std::string Utf8(const String& text)
{
    return text.IsNotNull() ? text.ToUtf8String() : std::string("<null>");
}

struct TextRow
{
    int kind;
    float value;
    bool both;
    bool compound;
    char16_t decimal;
    const char* metric;   // imperial switch off
    const char* imperial; // imperial switch on
};

// Every row of the value-text table, each in both unit systems. Only lengths and masses depend on the switch.
const TextRow TextRows[] = {
    {1, 2, true, true, u'.', "2m", "6' 6.7\" (2m)"},
    {1, 2.5f, true, true, u'.', "2.5m", "8' 2.4\" (2.5m)"},
    {1, 2.25f, true, true, u'.', "2.25m", "7' 4.6\" (2.25m)"},
    {1, 2.345f, true, true, u'.', "2m 345mm", "7' 8.3\" (2m 345mm)"},
    {1, 0.0125f, true, true, u'.', "12.5mm", "0.5\" (12.5mm)"},
    {1, 12.3456f, true, true, u'.', "12m 346mm", "40' 6.0\" (12m 346mm)"},
    {1, 0.3048f, true, true, u'.', "304.8mm (1')", "1'"},
    {1, 1.524f, true, true, u'.', "1m 524mm (5')", "5'"},
    {1, 0.0254f, true, true, u'.', "25.4mm (1\")", "1\""},
    {1, 0.3048f, false, true, u'.', "304.8mm", "1'"},
    {1, 2.345f, true, false, u'.', "2.345m", "7.69' (2.345m)"},
    {1, 0.0125f, true, false, u'.', "0.013m", "0.04' (0.013m)"},
    {1, 2, false, true, u'.', "2m", "6' 6.7\""},
    {1, 2, false, false, u'.', "2m", "6.56'"},
    {3, 2.5f, false, true, u'.', "2.5kg", "5.5lbs"},
    {3, 2.345f, false, true, u'.', "2kg 345g", "5.2lbs"},
    {3, 2.5f, true, true, u'.', "2.5kg (5.5lbs)", "5.5lbs"},
    {3, 10, true, true, u'.', "10kg (22.0lbs)", "22.0lbs"},
    {3, 2, true, true, u'.', "2kg (4.4lbs)", "4.4lbs"},
    {4, 500, true, true, u'.', "500W", "500W"},
    {4, 1000, true, true, u'.', "1kW", "1kW"},
    {4, 1500, true, true, u'.', "1.5KW", "1.5KW"},
    {4, 2345, true, true, u'.', "2kW 345W", "2kW 345W"},
    {8, 0.5f, true, true, u'.', "50%", "50%"},
    {8, 0.125f, true, true, u'.', "12.5%", "12.5%"},
    {9, 0.25f, true, true, u'.', "1:4", "1:4"},
    {9, 0.3f, true, true, u'.', "1:3.33", "1:3.33"},
    {9, 1, true, true, u'.', "1:1", "1:1"},
    {9, 2.5f, true, true, u'.', "2.50:1", "2.50:1"},
    {9, 3, true, true, u'.', "3:1", "3:1"},
    {13, 1.5f, true, true, u'.', "+1.50EV", "+1.50EV"},
    {13, -1, true, true, u'.', "-1EV", "-1EV"},
    {13, 0, true, true, u'.', "0EV", "0EV"},
    {1, 2.5f, true, true, u',', "2,5m", "8' 2,4\" (2,5m)"},
    // The other kinds, one fractional and one whole value each.
    {0, 2.345f, true, true, u'.', "2.35", "2.35"},
    {0, -3, true, true, u'.', "-3", "-3"},
    {2, -2.345f, true, true, u'.', "-2m 345mm", "-7' 8.3\" (-2m 345mm)"},
    {5, 1.5f, true, true, u'.', "1.500s", "1.500s"},
    {5, 2, true, true, u'.', "2s", "2s"},
    {6, 12.25f, true, true, u'.', "12.2°", "12.2°"},
    {6, -0.0f, true, true, u'.', "0°", "0°"},
    {7, 50, true, true, u'.', "50Hz", "50Hz"},
    {10, 12.5f, true, true, u'.', "12.50pt", "12.50pt"},
    {11, 400, true, true, u'.', "400nit", "400nit"},
    {12, 1234.5f, true, true, u'.', "1234.50lm", "1234.50lm"},
    {14, 3200, true, true, u'.', "3200K", "3200K"},
    {15, 0.5f, true, true, u',', "0,5lx", "0,5lx"},
};

TEST(ValueTextTests, EveryTableRowInBothUnitSystems)
{
    for (const TextRow& row : TextRows)
    {
        for (bool imperial : {false, true})
        {
            UnitSettings settings(imperial, row.decimal);
            EXPECT_EQ(Utf8(Expression::FormatValue(row.value, row.kind, row.both, row.compound)),
                      imperial ? row.imperial : row.metric)
                << "kind " << row.kind << " value " << row.value << " both " << row.both << " compound " << row.compound
                << (imperial ? " imperial" : " metric");
        }
    }
}

TEST(ValueTextTests, KindsWithoutTextGiveNull)
{
    UnitSettings settings(false);
    struct Row
    {
        int kind;
        float value;
    };
    for (const Row& row : {Row{16, 1}, Row{-1, 1}, Row{9, 0}, Row{9, -2}})
        EXPECT_FALSE(Expression::FormatValue(row.value, row.kind, true, true).IsNotNull()) << row.kind;
}

TEST(ValueTextTests, NearlyWholeNumbersShowTheNearestWholeNumber)
{
    // Values just below a whole number within the tolerance count as that number, and close-to-whole
    // millimetres and feet round to the nearest one instead of dropping to the integer part.
    struct Row
    {
        int kind;
        double value;
        bool imperial;
        const char* text;
    };
    const Row rows[] = {
        {1, 2.99996, false, "3m"},
        {3, 2.99996, false, "3kg"},
        {4, 2999.96, false, "3kW"},
        {1, 0.012996, false, "13mm"},
        {2, -0.012996, false, "-13mm"},
        {1, 0.3048 * 3 - 0.00004, true, "3'"},
        {1, 0.3048 * 3 + 0.00004, true, "3'"},
    };
    for (const Row& row : rows)
    {
        UnitSettings settings(row.imperial);
        EXPECT_EQ(Utf8(Expression::FormatValue(static_cast<float>(row.value), row.kind, false, true)), row.text)
            << row.value;
    }
}

TEST(ValueTextTests, RemainderWithToleranceSnapsNearZeroAndNearTheDivisor)
{
    struct Row
    {
        double a, b, expected;
    };
    for (const Row& row : {Row{2.5, 1, 0.5}, Row{-2.5, 1, -0.5}, Row{3.00004, 1, 0}, Row{2.99996, 1, 0},
                           Row{-2.99996, 1, 0}, Row{0.30, 0.1, 0}, Row{0.35, 0.1, 0.05}, Row{0.0001, 1, 0.0001}})
        EXPECT_NEAR(Core::Types::RemainderWithTolerance(row.a, row.b, 0.00005), row.expected, 1e-9)
            << row.a << " by " << row.b;
}

TEST(ValueTextTests, AllowedCharactersByKind)
{
    const char* expected[] = {
        ".,-0123456789 \t\b+-*/()",      ".,-0123456789 \t\b+-*/()mcd'\"", ".,-0123456789 \t\b+-*/()mcd'\"",
        ".,-0123456789 \t\b+-*/()kglbs", ".,-0123456789 \t\b+-*/()kwva",   ".,-0123456789 \t\b+-*/()s",
        ".,-0123456789 \t\b+-*/()°",     ".,-0123456789 \t\b+-*/()Hz",     ".,-0123456789 \t\b+-*/()%",
        ".,-0123456789 \t\b:",           ".,-0123456789 \t\bpt",           ".,-0123456789 \t\bnit",
        ".,-0123456789 \t\blm",          ".,-0123456789 \t\bEV",           ".,-0123456789 \t\bK",
        ".,-0123456789 \t\blx",
    };
    for (int kind = 0; kind < 16; ++kind)
        EXPECT_EQ(Utf8(Expression::AllowedCharacters(kind)), expected[kind]) << "kind " << kind;
    EXPECT_FALSE(Expression::AllowedCharacters(16).IsNotNull());
    EXPECT_FALSE(Expression::AllowedCharacters(-1).IsNotNull());
}

} // namespace
