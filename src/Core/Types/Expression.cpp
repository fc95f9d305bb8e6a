// Typed expressions with units: tokens, unit checks and strict left-to-right evaluation.
#include "Core/Types/Expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace Core::Types
{

namespace
{

// One spelling of a unit and its code. In the table a longer word has to come before a word it
// starts with: with "m" ahead of "mm", the text "5 mm" would match "m" and leave a stray "m" where
// a number is expected.
struct UnitWord
{
    const char16_t* word;
    std::uint32_t code;
};

// Tried in this order; the first word that starts the rest of the text wins. Matching is case-sensitive.
// The power words "kW", "KW" and "W" are the ones power texts are shown with, so that a shown power reads
// back.
const UnitWord UnitWords[] = {
    {u"mm", Expression::Millimetre}, {u"cm", Expression::Centimetre}, {u"dm", Expression::Decimetre},
    {u"m", Expression::Metre},       {u"'", Expression::Foot},        {u"\"", Expression::Inch},
    {u"kgs", Expression::Kilogram},  {u"kg", Expression::Kilogram},   {u"gs", Expression::Gram},
    {u"g", Expression::Gram},        {u"lbs", Expression::Pound},     {u"lb", Expression::Pound},
    {u"kw", Expression::Kilowatt},   {u"kva", Expression::Kilowatt},  {u"kW", Expression::Kilowatt},
    {u"KW", Expression::Kilowatt},   {u"w", Expression::Watt},        {u"va", Expression::Watt},
    {u"W", Expression::Watt},        {u"s", Expression::Second},      {u"\u00B0", Expression::Degree},
    {u"Hz", Expression::Hertz},      {u"%", Expression::Percent},     {u"pt", Expression::Point},
    {u"nit", Expression::Nit},       {u"lm", Expression::Lumen},      {u"EV", Expression::ExposureStep},
    {u"K", Expression::Kelvin},      {u"lx", Expression::Lux},
};

// Factor from a unit to its kind's stored unit.
double UnitFactor(std::uint32_t unit)
{
    switch (unit)
    {
    case Expression::Millimetre:
        return 0.001;
    case Expression::Centimetre:
        return 0.01;
    case Expression::Decimetre:
        return 0.1;
    case Expression::Foot:
        return 0.3048;
    case Expression::Inch:
        return 0.0254;
    case Expression::Gram:
        return 0.001;
    case Expression::Pound:
        // The factors 0.3048 and 0.454 also stand in Evaluate for numbers without a unit in
        // imperial mode, so both places must change together for "10" and "10 lb" to stay equal.
        return 0.454;
    case Expression::Kilowatt:
        return 1000;
    case Expression::Percent:
        return 0.01;
    default:
        return 1;
    }
}

// Decides whether a unit fits a kind. Lengths and masses are tested as ranges, which ties them to
// the numeric order of the unit codes: a code added between Metre and Inch would be accepted as a
// length. A kind without a case here, such as Ratio, takes no unit at all.
bool UnitAllowed(std::uint32_t unit, int kind)
{
    switch (kind)
    {
    case Expression::Length:
    case Expression::SignedLength:
        return unit >= Expression::Metre && unit <= Expression::Inch;
    case Expression::Mass:
        return unit >= Expression::Kilogram && unit <= Expression::Pound;
    case Expression::Power:
        return unit == Expression::Kilowatt || unit == Expression::Watt;
    case Expression::Time:
        return unit == Expression::Second;
    case Expression::Angle:
        return unit == Expression::Degree;
    case Expression::Frequency:
        return unit == Expression::Hertz;
    case Expression::Percentage:
        return unit == Expression::Percent;
    case Expression::Points:
        return unit == Expression::Point;
    case Expression::Luminance:
        return unit == Expression::Nit;
    case Expression::LuminousFlux:
        return unit == Expression::Lumen;
    case Expression::ExposureValue:
        return unit == Expression::ExposureStep;
    case Expression::ColorTemperature:
        return unit == Expression::Kelvin;
    case Expression::Illuminance:
        return unit == Expression::Lux;
    default:
        return false;
    }
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Tokenize asks this after the unit and any directly following ')'. A '%' behind a number has been
// taken as the percent unit by then, and a ')' gets here when blanks separate it from a unit, as
// in "(5 m )".
bool IsOperator(char16_t c)
{
    switch (c)
    {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'(':
    case u')':
    case u'%':
    case u':':
        return true;
    default:
        return false;
    }
}

bool StartsWith(const std::u16string& text, std::size_t at, const char16_t* word)
{
    for (std::size_t i = 0; word[i]; ++i)
    {
        if (at + i >= text.size() || text[at + i] != word[i])
            return false;
    }
    return true;
}

std::size_t WordLength(const char16_t* word)
{
    std::size_t n = 0;
    while (word[n])
        ++n;
    return n;
}

// White space as the standard wide-text-to-double conversion skips it before a number: blank, tab, line feed,
// vertical tab, form feed and carriage return.
bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Reads a number as the standard wide-text-to-double conversion does, in the C locale whatever the process
// locale is: leading white space, an optional sign, digits with an optional point, an optional exponent. Returns
// the number of units read (white space included), 0 when no number starts there or the number does not fit a
// double.
std::size_t ReadNumber(const std::u16string& text, std::size_t at, double& number)
{
    std::size_t i = at;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    const std::size_t digitsStart = i;
    std::string ascii;
    // Gathers more than the number itself: for "5mm" the run is "5mm" and from_chars stops after
    // the 5. A sign continues the run only straight after an e or E, so "1e-3" is one number while
    // "2-1" stops at the '-'. The 0x80 test comes first to keep the argument of isalnum in its
    // valid range and the cast to char exact.
    while (i < text.size() && text[i] < 0x80 &&
           (std::isalnum(static_cast<int>(text[i])) || text[i] == u'.' ||
            ((text[i] == u'+' || text[i] == u'-') && i > digitsStart && (text[i - 1] == u'e' || text[i - 1] == u'E'))))
    {
        ascii.push_back(static_cast<char>(text[i]));
        ++i;
    }
    // "inf" and "nan" are not numbers of an expression, and neither is a second sign.
    if (ascii.empty() || !(std::isdigit(static_cast<unsigned char>(ascii[0])) || ascii[0] == '.'))
        return 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(number))
        return 0;
    if (negative)
        number = -number;
    // Counted from `at`, so white space and sign are included: " -1" has digitsStart - at = 2 and
    // one digit, which gives 3.
    return (digitsStart - at) + static_cast<std::size_t>(result.ptr - ascii.data());
}

// Takes the null that the Make functions return when memory runs out, so a failed allocation and a
// refused append both end as TokenNotStored.
bool AddToken(Expression::TokenList& tokens, Expression::Token* token, std::uint32_t& error)
{
    if (!token || !tokens.AppendOwned(token))
    {
        error = Expression::TokenNotStored;
        return false;
    }
    return true;
}

// Combines a value into the result by the pending operator; false (error 2) when dividing by zero.
bool Combine(double& result, char16_t pending, double value, std::uint32_t& error)
{
    switch (pending)
    {
    case u'+':
        result += value;
        return true;
    case u'-':
        result -= value;
        return true;
    case u'*':
        result *= value;
        return true;
    default: // '/' and ':'
        if (value == 0)
        {
            error = Expression::DivisionByZero;
            return false;
        }
        result /= value;
        return true;
    }
}

// Works from left to right without precedence, carrying a running result and the operator that
// waits for its right-hand value: "2+3*4" goes 0+2 = 2, 2+3 = 5, 5*4 = 20. Starting from 0 with
// '+' pending adds the first number as it is and lets a leading '-' negate it. The range is
// [first, end), and a group is evaluated by a recursive call.
double EvaluateRange(const std::vector<const Expression::Token*>& tokens, std::size_t first, std::size_t end,
                     std::uint32_t& error)
{
    double result = 0;
    char16_t pending = u'+';
    for (std::size_t i = first; i < end && error == 0;)
    {
        const Expression::Token& token = *tokens[i];
        if (token.type == Expression::Token::NumberToken)
        {
            // The pending operator is kept after use, so lengths in a row add up: 5' 6" arrives
            // from Evaluate as 1.524 and 0.1524 and gives 1.6764.
            Combine(result, pending, token.number, error);
            ++i;
            continue;
        }
        // Unit tokens are passed over, so a caller must have applied them to the numbers first, as
        // Evaluate does.
        if (token.type != Expression::Token::OperatorToken)
        {
            ++i;
            continue;
        }
        switch (token.character)
        {
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u':':
            pending = token.character;
            ++i;
            break;
        case u'(': {
            // The group runs to the first ')' after the '(' (not the matching one), or to the end.
            std::size_t close = i + 1;
            while (close < end &&
                   !(tokens[close]->type == Expression::Token::OperatorToken && tokens[close]->character == u')'))
                ++close;
            const double group = EvaluateRange(tokens, i + 1, close, error);
            if (error == 0)
                Combine(result, pending, group, error);
            i = close + 1;
            break;
        }
        default: // '%' and ')'
            ++i;
            break;
        }
    }
    return result;
}

// Gives index access to the linked list. The array borrows the tokens, so the list has to outlive
// it.
std::vector<const Expression::Token*> TokenArray(const Expression::TokenList& tokens)
{
    std::vector<const Expression::Token*> array;
    array.reserve(tokens.Count());
    for (const Expression::Token* token : tokens)
        array.push_back(token);
    return array;
}

} // namespace

Expression::Token* Expression::Token::MakeNumber(double number)
{
    Token* token = new (std::nothrow) Token;
    if (token)
    {
        token->type = NumberToken;
        token->number = number;
    }
    return token;
}

Expression::Token* Expression::Token::MakeUnit(std::uint32_t unit)
{
    Token* token = new (std::nothrow) Token;
    if (token)
    {
        token->type = UnitToken;
        token->unit = unit;
    }
    return token;
}

Expression::Token* Expression::Token::MakeOperator(char16_t character)
{
    Token* token = new (std::nothrow) Token;
    if (token)
    {
        token->type = OperatorToken;
        token->character = character;
    }
    return token;
}

// Splits the text in rounds of blanks, any '(', a number, an optional unit, any ')' and an
// optional operator. The caller passes `error` as 0, since another value keeps the loop from
// starting. A null source gives a null list without an error. After an error the list may hold the
// tokens found so far, so `error` has to be checked before the list is used. An empty text gives
// an empty list, while one of blanks alone gives NumberExpected.
Ref<Expression::TokenList> Expression::Tokenize(String source, std::uint32_t& error)
{
    if (!source.IsNotNull())
        return nullptr;
    Ref<TokenList> tokens(new (std::nothrow) TokenList);
    if (!tokens)
    {
        error = TokenNotStored;
        return nullptr;
    }
    // Both decimal characters read as a point, and so does a locale's own decimal character that value texts
    // may show.
    const char16_t decimal = DecimalCharacter();
    std::u16string text(source.Text(), static_cast<std::size_t>(source.Length()));
    for (char16_t& c : text)
    {
        // A locale character is replaced only above 0x7F, so it cannot rewrite a digit, an
        // operator or an ASCII unit, and the degree sign is spared because it is a unit itself.
        // "2,5" becomes "2.5".
        if (c == u',' || (decimal > 0x7F && decimal != u'\u00B0' && c == decimal))
            c = u'.';
    }

    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
    };
    while (at < text.size() && error == 0)
    {
        skipBlanks();
        while (at < text.size() && text[at] == u'(')
        {
            if (!AddToken(*tokens, Token::MakeOperator(u'('), error))
                return tokens;
            ++at;
        }
        // A '-' right here becomes an operator, so -5 is 0 - 5. The number reader skips white space first, as
        // the standard conversion does: "( 1)" and "( -1)" read the numbers 1 and -1.
        if (at >= text.size() || text[at] != u'-')
        {
            double number = 0;
            const std::size_t read = at < text.size() ? ReadNumber(text, at, number) : 0;
            // Also reached for an operator where a number belongs, such as "*3", and for a text
            // that ends after '('.
            if (read == 0)
            {
                error = NumberExpected;
                return tokens;
            }
            if (!AddToken(*tokens, Token::MakeNumber(number), error))
                return tokens;
            at += read;
        }
        skipBlanks();
        // At most one unit is taken per round. When the round stands at a '-', no word matches, so
        // a unit token comes only straight after a number token, which Evaluate relies on.
        for (const UnitWord& unit : UnitWords)
        {
            if (StartsWith(text, at, unit.word))
            {
                if (!AddToken(*tokens, Token::MakeUnit(unit.code), error))
                    return tokens;
                at += WordLength(unit.word);
                break;
            }
        }
        while (at < text.size() && text[at] == u')')
        {
            if (!AddToken(*tokens, Token::MakeOperator(u')'), error))
                return tokens;
            ++at;
        }
        skipBlanks();
        // A '-' that made the round skip its number is stored and stepped over here, so each round
        // consumes something and the loop ends.
        if (at < text.size() && IsOperator(text[at]))
        {
            if (!AddToken(*tokens, Token::MakeOperator(text[at]), error))
                return tokens;
            ++at;
        }
        // Without this, the trailing blank of "5+ " would start another round and fail with
        // NumberExpected.
        skipBlanks();
    }
    return tokens;
}

// Checks units against the kind, and that no ')' comes without a '(' before it: a lone ")" takes
// the depth to -1. A '(' that is never closed passes, as evaluation lets such a group run to the
// end: "(2+3" gives 5.
bool Expression::CheckUnits(const TokenList& tokens, int kind, std::uint32_t& error)
{
    int depth = 0;
    for (const Token* token : tokens)
    {
        if (error != 0)
            break;
        if (token->type == Token::UnitToken)
        {
            if (token->unit < Metre || token->unit > Lux || !UnitAllowed(token->unit, kind))
                error = UnitNotAllowed;
        }
        else if (token->type == Token::OperatorToken)
        {
            if (token->character == u'(')
                ++depth;
            else if (token->character == u')' && --depth < 0)
                error = UnopenedParenthesis;
        }
    }
    return error == 0;
}

// Evaluates the tokens first to last, both included, counted from 0. An empty list or a start
// outside it gives 0 without an error.
double Expression::EvaluateTokens(const TokenList& tokens, std::uint32_t first, std::uint32_t last,
                                  std::uint32_t& error)
{
    const std::vector<const Token*> array = TokenArray(tokens);
    if (array.empty() || first > last || first >= array.size())
        return 0;
    // Widened before adding 1, so that the largest 32-bit `last` does not wrap to 0 where size_t
    // has 64 bits.
    const std::size_t end = std::min<std::size_t>(std::size_t(last) + 1, array.size());
    return EvaluateRange(array, first, end, error);
}

// Checks the form of a text only: "1/0" passes here, and Evaluate then reports DivisionByZero. A
// null text counts as valid.
bool Expression::Validate(String text, int kind, std::uint32_t& error)
{
    Ref<TokenList> tokens = Tokenize(std::move(text), error);
    if (error != 0)
        return false;
    if (!tokens)
        return true;
    return CheckUnits(*tokens, kind, error);
}

// Tokenizes, checks the units, converts the numbers inside the list, then evaluates and checks the
// range. Errors before the range check return 0, but OutOfRange still returns the value, so the
// caller must look at `error`.
float Expression::Evaluate(String text, int kind, std::uint32_t& error)
{
    if (error != 0)
        return 0;
    Ref<TokenList> tokens = Tokenize(std::move(text), error);
    if (error != 0 || !tokens || !CheckUnits(*tokens, kind, error))
        return 0;

    // Units convert the number before them; a number without a unit is read in the kind's default unit.
    for (TokenList::Node* node = tokens->Head(); node; node = node->Next())
    {
        Token* token = node->Item();
        if (token->type != Token::NumberToken)
            continue;
        TokenList::Node* next = node->Next();
        if (next && next->Item()->type == Token::UnitToken)
        {
            // "5 cm" becomes 0.05. The unit node goes only after its factor has been read; `node`
            // itself stays in the list, so the loop carries on with what followed the unit.
            token->number *= UnitFactor(next->Item()->unit);
            tokens->RemoveNode(next);
        }
        else if ((kind == Length || kind == SignedLength) && IsImperial())
            token->number *= 0.3048;
        else if (kind == Mass && IsImperial())
            token->number *= 0.454;
        else if (kind == Percentage)
            token->number /= 100;
    }

    // Count() - 1 would wrap for an empty list, so that case is settled first and counts as 0.
    double result = tokens->IsEmpty() ? 0 : EvaluateTokens(*tokens, 0, tokens->Count() - 1, error);
    if (error != 0)
        return 0;

    const float value = static_cast<float>(result);
    switch (kind)
    {
    case Ratio:
        // 0 is refused as well, and the negated test also catches NaN.
        if (!(result > 0))
            error = OutOfRange;
        break;
    case Length:
    case Mass:
    case Power:
    case Time:
    case Frequency:
    case Percentage:
    case Points:
    case Luminance:
    case LuminousFlux:
    case ColorTemperature:
    case Illuminance:
        if (result < 0)
            error = OutOfRange;
        break;
    // SignedLength, Angle and ExposureValue end here and may be negative.
    default:
        break;
    }
    // A result beyond the float range cannot be stored.
    if (error == 0 && !std::isfinite(value))
        error = OutOfRange;
    return value;
}

} // namespace Core::Types
