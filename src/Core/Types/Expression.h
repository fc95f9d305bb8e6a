#pragma once
// Value kinds, the texts that show values of each kind with their units, and the small arithmetic
// expressions with units that numeric edit boxes read back into values.

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::Types
{

// The floating-point remainder of a by b (truncated division, sign of a), taken as 0 when its magnitude is
// below tolerance or within tolerance of b.
double RemainderWithTolerance(double a, double b, double tolerance);

class Expression
{
public:
    // What a value measures, and so its stored unit.
    enum ValueKind : int
    {
        PlainNumber = 0,
        Length = 1,       // metre, not negative
        SignedLength = 2, // metre (positions, offsets)
        Mass = 3,         // kilogram
        Power = 4,        // watt
        Time = 5,         // second
        Angle = 6,        // degree
        Frequency = 7,    // hertz
        Percentage = 8,   // fraction: 0.5 is 50 %
        Ratio = 9,        // quotient: 0.25 is 1:4, above 0
        Points = 10,
        Luminance = 11,        // nit
        LuminousFlux = 12,     // lumen
        ExposureValue = 13,    // EV
        ColorTemperature = 14, // kelvin
        Illuminance = 15,      // lux
    };

    // Error codes of tokenizing and evaluating; 0 is no error.
    enum Error : std::uint32_t
    {
        NoError = 0,
        TokenNotStored = 1,
        DivisionByZero = 2,
        OutOfRange = 3,
        NumberExpected = 4,
        UnitNotAllowed = 5,
        UnopenedParenthesis = 6,
    };

    // Unit codes of unit tokens.
    enum Unit : std::uint32_t
    {
        Metre = 1,
        Decimetre = 2,
        Centimetre = 3,
        Millimetre = 4,
        Foot = 5,
        Inch = 6,
        Kilogram = 7,
        Gram = 8,
        Pound = 9,
        Kilowatt = 10,
        Watt = 11,
        Second = 12,
        Degree = 13,
        Hertz = 14,
        Percent = 15,
        Point = 16,
        Nit = 17,
        Lumen = 18,
        ExposureStep = 19,
        Kelvin = 20,
        Lux = 21,
    };

    class Token : public Core::Destructable
    {
    public:
        enum Type : std::uint32_t
        {
            NumberToken = 0,
            UnitToken = 1,
            OperatorToken = 2,
        };

        static Token* MakeNumber(double number);
        static Token* MakeUnit(std::uint32_t unit);
        static Token* MakeOperator(char16_t character);

        std::uint32_t type = NumberToken;
        double number = 0;
        std::uint32_t unit = 0;
        char16_t character = 0;
    };
    using TokenList = Collections::PtrList<Token>;

    // Process-wide display settings, set once at start-up: lengths and masses in feet, inches and pounds,
    // and the character that value texts use as decimal point.
    static void SetImperial(bool imperial) noexcept;
    static bool IsImperial() noexcept;
    static void SetDecimalCharacter(char16_t character) noexcept;
    static char16_t DecimalCharacter() noexcept;

    // The text of a value of a kind with its unit; null for a kind outside 0-15 and for a ratio not above 0.
    // bothSystems adds the other measurement system in parentheses (for display only: the added text is not
    // meant to be read back); compound allows mixed units (metres with millimetres, feet with inches).
    static String FormatValue(float value, int kind, bool bothSystems, bool compound);

    // The characters an edit box of the kind lets the user type; null for a kind outside 0-15.
    static String AllowedCharacters(int kind);

    // The tokens of a text (an owning list), or null for a null text (error untouched). Stops at the first
    // error, which is set in error.
    static Ref<TokenList> Tokenize(String text, std::uint32_t& error);

    // True when the unit tokens suit the kind and no ')' comes before its '('; sets error otherwise.
    static bool CheckUnits(const TokenList& tokens, int kind, std::uint32_t& error);

    // Evaluates tokens first..last (indexes, inclusive) strictly left to right.
    static double EvaluateTokens(const TokenList& tokens, std::uint32_t first, std::uint32_t last,
                                 std::uint32_t& error);

    // Tokenizes and checks the units without computing the value.
    static bool Validate(String text, int kind, std::uint32_t& error);

    // The value of a typed text in the kind's stored unit. The caller sets error to 0 first; when it is not 0
    // on entry the result is 0 and nothing is read. Any error means failure, although the value is returned
    // with error 3 (out of range) too.
    static float Evaluate(String text, int kind, std::uint32_t& error);
};

} // namespace Core::Types
