// Value texts: how a value of each kind is shown with its unit, and which characters its edit box accepts.
#include "Core/Types/Expression.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace Core::Types
{

namespace
{

std::atomic<bool> imperialUnits{false};
std::atomic<char16_t> decimalCharacter{u'.'};

// The formatter's conversion constants are single precision, so that values typed in feet or inches (and
// stored as floats) divide back into whole numbers.
const double FootInMetres = 0.3048f;
const double InchInMetres = 0.0254f;
const double PoundInKilograms = 0.454f;
const double TenthInchInMetres = 0.00254;
const double Tolerance = 0.00005;

bool IsWholeMultiple(double value, double step)
{
    return RemainderWithTolerance(value, step, Tolerance) == 0;
}

// The integer part, except that a value within the tolerance below the next whole number away from zero
// counts as that number.
double Whole(double value)
{
    const double integer = std::trunc(value);
    if (std::fabs(integer) + 1 - std::fabs(value) < Tolerance)
        return integer + (value < 0 ? -1 : 1);
    return integer;
}

bool IsFractional(double value)
{
    return std::fmod(value, 1.0) != 0;
}

String Pattern(const char16_t* pattern)
{
    return String(pattern, String::Constant);
}

// "%d" of a whole number; numbers beyond the 32-bit range keep all their digits.
String WholeText(double whole)
{
    if (std::fabs(whole) < 2147483647.0)
        return String(u"{0}", String::Constant).Format(static_cast<int>(whole));
    return String(u"{0}", String::Constant).Format(static_cast<float>(whole), 0);
}

String Decimals(double value, int decimals)
{
    return String(u"{0}", String::Constant).Format(static_cast<float>(value), decimals);
}

String Simple(const char16_t* pattern, double value, int decimals)
{
    return Pattern(pattern).Format(Decimals(value, IsFractional(value) ? decimals : 0));
}

String RatioText(double x)
{
    if (!(x > 0))
        return String();
    if (x == 1)
        return Pattern(u"1:1");
    const double r = x < 1 ? 1 / x : x;
    const double remainder = std::fmod(r, 1.0);
    const int decimals = remainder < 0.0099 || remainder > 0.9901 ? 0 : 2;
    return Pattern(x < 1 ? u"1:{0}" : u"{0}:1").Format(Decimals(r, decimals));
}

String PowerText(double x)
{
    const double k = x / 1000;
    if (k < 1)
        return Pattern(u"{0}W").Format(Decimals(x, 0));
    if (IsWholeMultiple(k, 1))
        return Pattern(u"{0}kW").Format(WholeText(Whole(k)));
    if (IsWholeMultiple(k, 0.1))
        return Pattern(u"{1}KW").Format(Decimals(k, 1));
    const double whole = Whole(k);
    return Pattern(u"{0}kW {1}W").Format(WholeText(whole)).Format(Decimals(std::fabs(k - whole) * 1000, 0));
}

String MassText(double kg, bool bothSystems)
{
    const double lb = kg / PoundInKilograms;
    String pounds = IsWholeMultiple(lb, 1) ? Pattern(u"{0}lbs").Format(WholeText(Whole(lb)))
                                           : Pattern(u"{0}lbs").Format(Decimals(lb, 1));
    if (Expression::IsImperial())
        return pounds;
    String metric;
    if (IsWholeMultiple(kg, 1))
        metric = Pattern(u"{0}kg").Format(WholeText(Whole(kg)));
    else if (IsWholeMultiple(kg, 0.1))
        metric = Pattern(u"{0}kg").Format(Decimals(kg, 1));
    else
    {
        const double whole = Whole(kg);
        metric = Pattern(u"{0}kg {1}g").Format(WholeText(whole)).Format(Decimals(std::fabs(kg - whole) * 1000, 0));
    }
    if (bothSystems)
        return Pattern(u"{0} ({1})").Format(metric).Format(pounds);
    return metric;
}

String MetricLengthText(double m, bool compound)
{
    if (IsWholeMultiple(m, 1))
        return Pattern(u"{0}m").Format(WholeText(Whole(m)));
    if (IsWholeMultiple(m, 0.1))
        return Pattern(u"{0}m").Format(Decimals(m, 1));
    if (IsWholeMultiple(m, 0.01))
        return Pattern(u"{0}m").Format(Decimals(m, 2));
    if (!compound)
        return Pattern(u"{0}m").Format(Decimals(m, 3));
    const double whole = Whole(m);
    if (whole != 0)
        return Pattern(u"{0}m {1}mm").Format(WholeText(whole)).Format(Decimals(std::fabs(m - whole) * 1000, 0));
    const double millimetres = m * 1000;
    // Close to a whole number of millimetres: that number, rounded to the nearest (the integer part would show
    // 12.996 mm as 12mm).
    if (std::fabs(millimetres - std::round(millimetres)) < 0.01)
        return Pattern(u"{0}mm").Format(WholeText(std::round(millimetres)));
    return Pattern(u"{0}mm").Format(Decimals(millimetres, 1));
}

String ImperialLengthText(double m, bool compound)
{
    const double feet = m / FootInMetres;
    const double inches = RemainderWithTolerance(m, FootInMetres, Tolerance) / InchInMetres;
    if (inches == 0)
    {
        // m lies within the tolerance of a whole number of feet, on either side: that number is the nearest
        // one (the integer part would show a value just below 3 feet as 2').
        return Pattern(u"{0}'").Format(WholeText(std::round(feet)));
    }
    if (!compound)
        return Pattern(u"{0}'").Format(Decimals(feet, 2));
    const double wholeFeet = Whole(feet);
    const int inchDecimals = IsFractional(inches) ? 1 : 0;
    if (wholeFeet != 0)
        return Pattern(u"{0}' {1}\"").Format(WholeText(wholeFeet)).Format(Decimals(std::fabs(inches), inchDecimals));
    return Pattern(u"{0}\"").Format(Decimals(inches, inchDecimals));
}

String LengthText(double m, bool bothSystems, bool compound)
{
    const bool onGrid = m != 0 && IsWholeMultiple(m, TenthInchInMetres);
    const bool imperial = Expression::IsImperial();
    String metric = imperial && onGrid ? String() : MetricLengthText(m, compound);
    String feetAndInches = imperial || onGrid ? ImperialLengthText(m, compound) : String();
    if (!imperial)
        return onGrid && bothSystems ? Pattern(u"{0} ({1})").Format(metric).Format(feetAndInches) : metric;
    return !onGrid && bothSystems ? Pattern(u"{0} ({1})").Format(feetAndInches).Format(metric) : feetAndInches;
}

String Text(double x, int kind, bool bothSystems, bool compound)
{
    switch (kind)
    {
    case Expression::PlainNumber:
        return Simple(u"{0}", x, 2);
    case Expression::Length:
    case Expression::SignedLength:
        return LengthText(x, bothSystems, compound);
    case Expression::Mass:
        return MassText(x, bothSystems);
    case Expression::Power:
        return PowerText(x);
    case Expression::Time:
        return Simple(u"{0}s", x, 3);
    case Expression::Angle:
        return Simple(u"{0}\u00B0", x == 0 ? 0.0 : x, 1);
    case Expression::Frequency:
        return Simple(u"{0}Hz", x, 1);
    case Expression::Percentage:
        return Pattern(u"{0}%").Format(Decimals(x * 100, IsWholeMultiple(x, 0.01) ? 0 : 1));
    case Expression::Ratio:
        return RatioText(x);
    case Expression::Points:
        return Simple(u"{0}pt", x, 2);
    case Expression::Luminance:
        return Simple(u"{0}nit", x, 2);
    case Expression::LuminousFlux:
        return Simple(u"{0}lm", x, 2);
    case Expression::ExposureValue:
        return Pattern(u"{0}{1}EV")
            .Format(x > 0 ? Pattern(u"+") : Pattern(u""))
            .Format(Decimals(x, IsFractional(x) ? 2 : 0));
    case Expression::ColorTemperature:
        return Simple(u"{0}K", x, 1);
    case Expression::Illuminance:
        return Simple(u"{0}lx", x, 1);
    default:
        return String();
    }
}

} // namespace

double RemainderWithTolerance(double a, double b, double tolerance)
{
    const double remainder = std::fmod(a, b);
    if (std::fabs(remainder) < tolerance || std::fabs(std::fabs(remainder) - std::fabs(b)) < tolerance)
        return 0;
    return remainder;
}

void Expression::SetImperial(bool imperial) noexcept
{
    imperialUnits.store(imperial, std::memory_order_relaxed);
}

bool Expression::IsImperial() noexcept
{
    return imperialUnits.load(std::memory_order_relaxed);
}

void Expression::SetDecimalCharacter(char16_t character) noexcept
{
    decimalCharacter.store(character ? character : u'.', std::memory_order_relaxed);
}

char16_t Expression::DecimalCharacter() noexcept
{
    return decimalCharacter.load(std::memory_order_relaxed);
}

String Expression::FormatValue(float value, int kind, bool bothSystems, bool compound)
{
    String text = Text(static_cast<double>(value), kind, bothSystems, compound);
    const char16_t decimal = DecimalCharacter();
    if (text.IsNotNull())
    {
        text.Replace(u'.', decimal);
        text.Replace(u',', decimal);
    }
    return text;
}

String Expression::AllowedCharacters(int kind)
{
    switch (kind)
    {
    case PlainNumber:
        return Pattern(u".,-0123456789 \t\b+-*/()");
    case Length:
    case SignedLength:
        return Pattern(u".,-0123456789 \t\b+-*/()mcd'\"");
    case Mass:
        return Pattern(u".,-0123456789 \t\b+-*/()kglbs");
    case Power:
        return Pattern(u".,-0123456789 \t\b+-*/()kwva");
    case Time:
        return Pattern(u".,-0123456789 \t\b+-*/()s");
    case Angle:
        return Pattern(u".,-0123456789 \t\b+-*/()\u00B0");
    case Frequency:
        return Pattern(u".,-0123456789 \t\b+-*/()Hz");
    case Percentage:
        return Pattern(u".,-0123456789 \t\b+-*/()%");
    case Ratio:
        return Pattern(u".,-0123456789 \t\b:");
    case Points:
        return Pattern(u".,-0123456789 \t\bpt");
    case Luminance:
        return Pattern(u".,-0123456789 \t\bnit");
    case LuminousFlux:
        return Pattern(u".,-0123456789 \t\blm");
    case ExposureValue:
        return Pattern(u".,-0123456789 \t\bEV");
    case ColorTemperature:
        return Pattern(u".,-0123456789 \t\bK");
    case Illuminance:
        return Pattern(u".,-0123456789 \t\blx");
    default:
        return String();
    }
}

} // namespace Core::Types
