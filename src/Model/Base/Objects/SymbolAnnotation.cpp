// The symbol's label: its two texts, where it sits and the box it takes; and the symbol's coordinate text.
#include "Core/Types/Expression.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Plots/PlotStyle.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

// A length as labels write it: metres or feet and inches by the measurement system, without the other system
// and without mixed units.
String Length(float value)
{
    return Core::Types::Expression::FormatValue(value, Core::Types::Expression::SignedLength, false, false);
}

// Nothing before a negative number (its minus takes the place), a space before any other (-0 included).
String SignSpace(float value)
{
    return String(value < 0.0f ? u"" : u" ", String::Constant);
}

// "first, second", made in one allocation when it is short (labels are asked for on every plot redraw).
String JoinedByComma(const String& first, const String& second)
{
    // The sum counts the two units of the separator: texts of 3 and 5 units make 10, with the
    // first at 0 to 2, the comma and space at 3 and 4 and the second from 5. A total of exactly
    // 128 still fits the buffer; from 129 on the strings are concatenated instead.
    constexpr int Room = 128;
    const int a = first.Length();
    const int b = second.Length();
    if (a + b + 2 > Room)
    {
        String joined = first;
        joined += u", ";
        joined += second;
        return joined;
    }
    char16_t units[Room];
    std::copy_n(first.Text(), a, units);
    units[a] = u',';
    units[a + 1] = u' ';
    std::copy_n(second.Text(), b, units + a + 2);
    // The length is passed along because the buffer has no terminating zero.
    return String(units, a + b + 2, String::Unchanged);
}

// The box of the rectangle (-w/2, y)-(w/2, y + h) of a label line under the (affine) label transformation: the
// image of its centre, widened on each axis by the half sizes through the absolute values of the transformation's
// first two columns, which is where the farthest corners go.
void IncludeLine(Extent& box, const Matrix4f& t, const Vector2f& size, float y)
{
    const float hx = 0.5f * size.x;
    const float hy = 0.5f * size.y;
    const Vector3f centre = Matrix4f::TransformPoint(t, Vector3f(0.0f, y + hy, 0.0f));
    // The columns are t[0..2] and t[4..6]; the third adds nothing because the rectangle is flat.
    // With the identity, a size of (2, 1) and y = 3, the centre is (0, 3.5, 0) and the reach (1,
    // 0.5, 0), so the box runs from (-1, 3, 0) to (1, 4, 0). Without the absolute values a
    // mirrored or turned label would get a reach that is negative or too small.
    const Vector3f reach(std::fabs(t[0]) * hx + std::fabs(t[4]) * hy, std::fabs(t[1]) * hx + std::fabs(t[5]) * hy,
                         std::fabs(t[2]) * hx + std::fabs(t[6]) * hy);
    box.Include(Vector3f(centre.x - reach.x, centre.y - reach.y, centre.z - reach.z));
    box.Include(Vector3f(centre.x + reach.x, centre.y + reach.y, centre.z + reach.z));
}

// The text line of a label, pointing at the symbol's texts: one of them, two to be joined by ", ", or none.
struct TextLine
{
    // Set whenever the line has any text, so a null first means no line at all; second is set only
    // together with first. Both point at strings owned elsewhere, which must outlive the line.
    const String* first = nullptr;
    const String* second = nullptr;
};

// A plot symbol that shows instrument numbers draws the unit inside itself.
bool UnitInside(const Symbol& symbol)
{
    // A symbol without a plot symbol counts as not showing the unit, so its unit goes into the
    // text line.
    const Core::Types::Ref<Model::Plots::PlotSymbol>& plotSymbol = symbol.PlotSymbol.Get();
    return plotSymbol && plotSymbol->FixtureShowInstrumentNumber;
}

TextLine TextLineOf(const String& unit, const String& annotation, bool unitInside)
{
    TextLine line;
    if (unit.Length() != 0 && !unitInside)
        line.first = &unit;
    // The annotation moves up to first when the unit is empty or drawn inside the plot symbol.
    // Unit "12" and annotation "Pump" give both pointers, but with unitInside only "Pump", in
    // first.
    if (annotation.Length() != 0)
        (line.first ? line.second : line.first) = &annotation;
    return line;
}

// The result points into the symbol's own strings, so it has to be used before either of them is
// changed.
TextLine TextLineOf(const Symbol& symbol)
{
    return TextLineOf(symbol.Unit.Get(), symbol.Annotation.Get(), UnitInside(symbol));
}

// Whether a kept text still has the units of the current one: a buffer the two share is never written.
bool SameUnits(const String& kept, const String& current)
{
    const int length = kept.Length();
    if (length != current.Length())
        return false;
    // The address test is the cheap way out; the comparison by units lets an equal text in another
    // buffer keep the size already measured for it.
    return length == 0 || kept.Text() == current.Text() ||
           std::equal(kept.Text(), kept.Text() + length, current.Text());
}

// What names a text without comparing it: its units' address. While the measures keep a string, its buffer lives
// and, being shared, is never written, so a text at the same address holds the same units.
const void* Identity(const String& text)
{
    // The reverse does not hold: equal texts in two buffers have different identities. Such a miss
    // only sends the reader past the published sizes, it never yields a wrong size.
    return text.Text();
}

// Comparing bits makes the match exact: 0 and -0 count as different, and a NaN equals itself when
// its bits are the same, so it does not force a new measurement on every query.
std::uint32_t Bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// The width goes into the low half and the height into the high half, so both travel in one atomic
// word; SizeOf takes them apart again.
std::uint64_t Bits(const Vector2f& size)
{
    return std::uint64_t(Bits(size.x)) | std::uint64_t(Bits(size.y)) << 32;
}

Vector2f SizeOf(std::uint64_t bits)
{
    return Vector2f(std::bit_cast<float>(std::uint32_t(bits)), std::bit_cast<float>(std::uint32_t(bits >> 32)));
}

// The published state: which measures hold, whether the unit was inside the plot symbol, and the measurement
// system and decimal character the coordinate text was written in.
constexpr std::uint32_t TextsKnown = 1;
constexpr std::uint32_t UnitWasInside = 2;
constexpr std::uint32_t HasTextLine = 4;
constexpr std::uint32_t TextSizeKnown = 8;
constexpr std::uint32_t CoordinatesKnown = 16;
constexpr std::uint32_t CoordinateSizeKnown = 32;
constexpr std::uint32_t WrittenImperial = 64;
// The decimal character takes bits 16 to 31 of the state, so the flags have to stay below bit 16.
constexpr int DecimalShift = 16;

} // namespace

SymbolAnnotation::SymbolAnnotation(Symbol* symbol) : Annotation(symbol, Symbol::LabelDistance, true), symbol(symbol) {}

SymbolAnnotation::~SymbolAnnotation() = default;

SymbolAnnotation::Texts SymbolAnnotation::GetTexts() const
{
    Texts texts;
    texts.text = String(u"", String::Constant);
    texts.coordinates = String(u"", String::Constant);
    if (!symbol)
        return texts;
    const TextLine line = TextLineOf(*symbol);
    // A single text is returned as it is; only a pair has to be composed.
    if (line.first)
        texts.text = line.second ? JoinedByComma(*line.first, *line.second) : *line.first;
    if (symbol->ShowCoordinate.Get())
        texts.coordinates = symbol->GetCoordinateText();
    return texts;
}

Vector3f SymbolAnnotation::GetLabelOffset(const Model::Plots::PlotStyle* plotStyle) const
{
    const Core::Types::Ref<Model::Plots::PlotSymbol>* plotSymbol = symbol ? &symbol->PlotSymbol.Get() : nullptr;
    if (!plotSymbol || !*plotSymbol)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Model::Plots::PlotSymbol::Rectangle& bounds = (*plotSymbol)->GetShapeBounds();
    // A plot symbol without valid bounds puts the label at the symbol's origin. Otherwise a top of
    // 0.5, a style scale of 2 and a Scale of 3 lift it by 3.
    const float top = bounds.Valid ? bounds.MaxY : 0.0f;
    const float styleScale = plotStyle ? plotStyle->SymbolScale.Get() : 1.0f;
    return Vector3f(0.0f, top * styleScale * symbol->Scale.Get(), 0.0f);
}

Matrix4f SymbolAnnotation::GetLabelTransformation(std::int32_t) const
{
    return Matrix4f::Identity;
}

// Reads the symbol and leaves the measures alone, so it can run while another reader holds
// writing. It needs a symbol, which GetLabelExtent checks beforehand. A size whose flag stays
// false has no meaning.
SymbolAnnotation::LineSizes SymbolAnnotation::MeasureLines(const TextMetrics& textMetrics, float height) const
{
    LineSizes sizes;
    if (symbol->ShowCoordinate.Get())
    {
        sizes.coordinates = true;
        sizes.coordinateSize = MeasureRoundedLabel(textMetrics, symbol->GetCoordinateText(), height);
    }
    // The texts are measured where they are; only a line of two is made.
    if (const TextLine line = TextLineOf(*symbol); line.first)
    {
        sizes.text = true;
        sizes.textSize = line.second ? MeasureBoxLabel(textMetrics, JoinedByComma(*line.first, *line.second), height)
                                     : MeasureBoxLabel(textMetrics, *line.first, height);
    }
    return sizes;
}

SymbolAnnotation::CoordinateKey SymbolAnnotation::CoordinateKey::Of(const Symbol& symbol)
{
    const Matrix4f& placement = symbol.Transformation.Get();
    // Elements 12 to 14 are the translation. The key has to cover everything GetCoordinateText
    // reads, or a kept text would outlive a change. It includes y even though some styles do not
    // print it; a move along y then costs one needless recomposition.
    return CoordinateKey{Bits(placement[12]),
                         Bits(placement[13]),
                         Bits(placement[14]),
                         symbol.CoordinatePrecision.Get(),
                         symbol.CoordinateStyle.Get(),
                         Core::Types::Expression::IsImperial(),
                         Core::Types::Expression::DecimalCharacter()};
}

std::uint64_t SymbolAnnotation::CoordinateKey::StyleBits() const
{
    // The casts to 32 bits come first because a negative precision would otherwise be
    // sign-extended over the style's half.
    return std::uint64_t(std::uint32_t(precision)) | std::uint64_t(std::uint32_t(style)) << 32;
}

// Works in two passes: changes in the texts, the coordinate key, the metrics or the height first
// clear the flags of the sizes they affect, then only the sizes without a flag are measured again.
SymbolAnnotation::LineSizes SymbolAnnotation::KeptLines(const TextMetrics& textMetrics, float height) const
{
    Measures& kept = measures;
    const String& unit = symbol->Unit.Get();
    const String& annotation = symbol->Annotation.Get();
    const bool unitInside = UnitInside(*symbol);
    // The units are compared before the kept strings are replaced further down; after that they
    // would match every time and a changed text would keep its old size.
    if (!kept.textsKnown || kept.unitInside != unitInside || !SameUnits(kept.unit, unit) ||
        !SameUnits(kept.annotation, annotation))
    {
        kept.unitInside = unitInside;
        kept.textsKnown = true;
        kept.textSizeKnown = false;
    }
    // Kept as the symbol's own texts, so that readers find them by identity from now on.
    if (Identity(kept.unit) != Identity(unit))
        kept.unit = unit;
    if (Identity(kept.annotation) != Identity(annotation))
        kept.annotation = annotation;
    // With the coordinates switched off, the kept coordinate text stays as it is, so switching
    // them on again without moving the symbol needs no new text.
    const bool coordinates = symbol->ShowCoordinate.Get();
    if (coordinates)
    {
        const CoordinateKey key = CoordinateKey::Of(*symbol);
        if (!kept.coordinatesKnown || !(kept.coordinateKey == key))
        {
            kept.coordinateKey = key;
            kept.coordinates = symbol->GetCoordinateText();
            kept.coordinatesKnown = true;
            kept.coordinateSizeKnown = false;
        }
    }
    // Another font measure or height makes both sizes stale but not the texts, so the coordinate
    // text is not formatted again.
    if (kept.metrics != textMetrics.GetIdentity() || kept.height != Bits(height))
    {
        kept.metrics = textMetrics.GetIdentity();
        kept.height = Bits(height);
        kept.textSizeKnown = false;
        kept.coordinateSizeKnown = false;
    }
    if (!kept.textSizeKnown)
    {
        const TextLine line = TextLineOf(kept.unit, kept.annotation, kept.unitInside);
        // An empty label is recorded too: textSizeKnown with text false means that there is known
        // to be no text line, and textSize may then still hold an older value.
        kept.sizes.text = line.first != nullptr;
        if (line.first)
            kept.sizes.textSize = line.second
                                      ? MeasureBoxLabel(textMetrics, JoinedByComma(*line.first, *line.second), height)
                                      : MeasureBoxLabel(textMetrics, *line.first, height);
        kept.textSizeKnown = true;
    }
    if (coordinates && !kept.coordinateSizeKnown)
    {
        kept.sizes.coordinateSize = MeasureRoundedLabel(textMetrics, kept.coordinates, height);
        kept.coordinateSizeKnown = true;
    }
    // The switch is set on the copy only. It belongs to this query and is not published, since
    // readers take it from the symbol themselves.
    LineSizes sizes = kept.sizes;
    sizes.coordinates = coordinates;
    return sizes;
}

void SymbolAnnotation::Publish() const
{
    const Measures& kept = measures;
    std::uint32_t state = (kept.textsKnown ? TextsKnown : 0) | (kept.unitInside ? UnitWasInside : 0) |
                          (kept.sizes.text ? HasTextLine : 0) | (kept.textSizeKnown ? TextSizeKnown : 0) |
                          (kept.coordinatesKnown ? CoordinatesKnown : 0) |
                          (kept.coordinateSizeKnown ? CoordinateSizeKnown : 0);
    // While no coordinate text is known these bits stay zero; readers who need coordinates are
    // already turned away by the missing CoordinatesKnown.
    if (kept.coordinatesKnown)
        state |= (kept.coordinateKey.imperial ? WrittenImperial : 0) | std::uint32_t(kept.coordinateKey.decimal)
                                                                           << DecimalShift;
    // A relaxed load is enough, because only the holder of writing changes the count.
    const std::uint32_t count = published.count.load(std::memory_order_relaxed);
    published.count.store(count + 1, std::memory_order_relaxed);
    // Keeps the odd count ahead of the stores below: a reader that picks up one of the new values
    // also finds the count changed at its second look. A publication takes the count from 4 to 5
    // and then to 6.
    std::atomic_thread_fence(std::memory_order_release);
    published.state.store(state, std::memory_order_relaxed);
    published.unit.store(Identity(kept.unit), std::memory_order_relaxed);
    published.annotation.store(Identity(kept.annotation), std::memory_order_relaxed);
    published.metrics.store(kept.metrics, std::memory_order_relaxed);
    published.height.store(kept.height, std::memory_order_relaxed);
    published.x.store(kept.coordinateKey.x, std::memory_order_relaxed);
    published.y.store(kept.coordinateKey.y, std::memory_order_relaxed);
    published.z.store(kept.coordinateKey.z, std::memory_order_relaxed);
    published.coordinateStyle.store(kept.coordinateKey.StyleBits(), std::memory_order_relaxed);
    published.textSize.store(Bits(kept.sizes.textSize), std::memory_order_relaxed);
    published.coordinateSize.store(Bits(kept.sizes.coordinateSize), std::memory_order_relaxed);
    // The release store pairs with the acquire load in PublishedLines: whoever reads this even
    // count sees all values stored before it.
    published.count.store(count + 2, std::memory_order_release);
}

bool SymbolAnnotation::PublishedLines(const TextMetrics& textMetrics, float height, LineSizes& sizes) const
{
    const std::uint32_t before = published.count.load(std::memory_order_acquire);
    // An odd count means a publication is under way; the reader gives up at once rather than spin.
    if (before & 1)
        return false;
    const std::uint32_t state = published.state.load(std::memory_order_relaxed);
    const void* const unit = published.unit.load(std::memory_order_relaxed);
    const void* const annotation = published.annotation.load(std::memory_order_relaxed);
    const std::uint64_t metrics = published.metrics.load(std::memory_order_relaxed);
    const std::uint32_t measuredHeight = published.height.load(std::memory_order_relaxed);
    const std::uint32_t x = published.x.load(std::memory_order_relaxed);
    const std::uint32_t y = published.y.load(std::memory_order_relaxed);
    const std::uint32_t z = published.z.load(std::memory_order_relaxed);
    const std::uint64_t style = published.coordinateStyle.load(std::memory_order_relaxed);
    const std::uint64_t textSize = published.textSize.load(std::memory_order_relaxed);
    const std::uint64_t coordinateSize = published.coordinateSize.load(std::memory_order_relaxed);
    // Keeps the loads above from moving past the second look at the count, which could otherwise
    // miss a writer that started in between.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (published.count.load(std::memory_order_relaxed) != before)
        return false;
    const std::uint32_t textState = TextsKnown | TextSizeKnown | (UnitInside(*symbol) ? UnitWasInside : 0);
    // Before the first publication the state is 0 and fails here for lack of TextsKnown.
    // UnitWasInside is compared both ways, so switching the plot symbol's instrument numbers on or
    // off is noticed as well.
    if ((state & (TextsKnown | TextSizeKnown | UnitWasInside)) != textState || unit != Identity(symbol->Unit.Get()) ||
        annotation != Identity(symbol->Annotation.Get()) || metrics != textMetrics.GetIdentity() ||
        measuredHeight != Bits(height))
        return false;
    // From here on sizes is filled in although the coordinates may still fail below; after a false
    // result the caller has to overwrite it, as GetLabelExtent does.
    sizes.text = (state & HasTextLine) != 0;
    sizes.textSize = SizeOf(textSize);
    sizes.coordinates = symbol->ShowCoordinate.Get();
    if (sizes.coordinates)
    {
        // Checked only when coordinates are shown, so a label without them keeps its published
        // size while its symbol is moved.
        const CoordinateKey key = CoordinateKey::Of(*symbol);
        const std::uint32_t written = CoordinatesKnown | CoordinateSizeKnown | (key.imperial ? WrittenImperial : 0) |
                                      std::uint32_t(key.decimal) << DecimalShift;
        // With the text flags masked out, the rest has to match exactly. For metric units and a
        // '.' (0x2E) that is 16 + 32 + 0x2E0000 = 0x2E0030; another measurement system or decimal
        // character changes the value.
        if ((state & ~(TextsKnown | UnitWasInside | HasTextLine | TextSizeKnown)) != written || x != key.x ||
            y != key.y || z != key.z || style != key.StyleBits())
            return false;
        sizes.coordinateSize = SizeOf(coordinateSize);
    }
    return true;
}

Extent SymbolAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                        const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
                                        const Matrix4f& labelTransformation) const
{
    Extent box;
    if ((plotStyle && !plotStyle->SymbolAnnotations.Get()) || !textMetrics)
        return box;
    if (!symbol)
        return box;
    const float height = plotStyle ? plotStyle->FixtureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
    LineSizes sizes;
    if (!PublishedLines(*textMetrics, height, sizes))
    {
        // A result of false means this reader has taken writing. The acquire pairs with the
        // release store below, so it sees the measures as the previous holder left them.
        if (!writing.exchange(true, std::memory_order_acquire))
        {
            sizes = KeptLines(*textMetrics, height);
            // Has to happen before writing is released, as both the measures and the count allow
            // one writer at a time.
            Publish();
            writing.store(false, std::memory_order_release);
        }
        else
            sizes = MeasureLines(*textMetrics, height);
    }
    float textBase = 0.0f;
    if (sizes.coordinates)
    {
        IncludeLine(box, labelTransformation, sizes.coordinateSize, 0.0f);
        // With a coordinate box 0.12 high and a text height of 0.1 the text line starts at 0.12 +
        // 0.045 = 0.165.
        textBase = sizes.coordinateSize.y + LineGap * height;
    }
    if (sizes.text)
        IncludeLine(box, labelTransformation, sizes.textSize, textBase);
    return box;
}

String Symbol::GetCoordinateText() const
{
    const Matrix4f& placement = Transformation.Get();
    const Precisions precision = CoordinatePrecision.Get();
    // Rounding comes before the sign is looked at, so a position slightly below zero that rounds
    // to zero is written as not negative.
    const float x = RoundToPrecision(placement[12], precision);
    const float y = RoundToPrecision(placement[13], precision);
    const float z = RoundToPrecision(placement[14], precision);
    switch (CoordinateStyle.Get())
    {
    case XZ:
        return String(u"X{0}{1} Z{2}{3}").Format(SignSpace(x)).Format(Length(x)).Format(SignSpace(z)).Format(Length(z));
    case Stage:
    case House:
    {
        // Stage left is the house's right.
        const bool stage = CoordinateStyle.Get() == Stage;
        // The direction words carry the signs, so the lengths are magnitudes. For x = -2 and z = 3
        // the words are "SR" and "DS" in Stage and "HL" and "DS" in House; zero gives "SL" or "HR"
        // and "DS". The height y is left out.
        return String(u"{0} {1} {2} {3}")
            .Format(x < 0.0f ? (stage ? "SR" : "HL") : (stage ? "SL" : "HR"))
            .Format(Length(std::fabs(x)))
            .Format(z < 0.0f ? "US" : "DS")
            .Format(Length(std::fabs(z)));
    }
    // Any style value not named above ends up here and gets all three axes.
    default:
        return String(u"X{0}{1} Y{2}{3} Z{4}{5}")
            .Format(SignSpace(x))
            .Format(Length(x))
            .Format(SignSpace(y))
            .Format(Length(y))
            .Format(SignSpace(z))
            .Format(Length(z));
    }
}

} // namespace Model::Base
