#include "Core/Types/String.h"

#include "Core/Types/Collections/PtrList.h"
#include "Platform/System/Utf8.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Core::Types
{

namespace
{

constexpr char16_t Replacement = 0xFFFD;
constexpr std::uint32_t ConstantCount = 2;
// Texts are counted in 32-bit signed units; larger ones are refused like a failed allocation.
constexpr std::size_t MaxUnits = (std::size_t{1} << 30) - 1;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

char16_t FoldCase(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Units of a text up to its NUL, or up to limit when limit is not negative (a NUL still ends it earlier).
template <typename Unit> std::size_t BoundedLength(const Unit* text, int limit)
{
    std::size_t length = 0;
    if (limit < 0)
    {
        while (text[length] != 0)
            ++length;
    }
    else
    {
        const std::size_t bound = static_cast<std::size_t>(limit);
        while (length < bound && text[length] != 0)
            ++length;
    }
    return length;
}

std::size_t UnitLength(const char16_t* text)
{
    return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

// A length limit of -1 means "up to the NUL"; other negative limits read nothing.
int NormaliseLimit(int length)
{
    return length < -1 ? 0 : length;
}

// UTF-8 decoding. Each call decodes one sequence starting at bytes[at] (which is not NUL and below end) into one
// or two units and tells how many bytes it used (at least 1). Invalid or truncated sequences give
// one U+FFFD for their longest valid beginning. A high surrogate written as three bytes and followed by a low one
// written as three bytes (the six-byte form) gives the surrogate pair.
struct Utf8Step
{
    std::size_t used;
    int units;
    char16_t out[2];
};

std::uint32_t ContinuationAt(const unsigned char* bytes, std::size_t at, std::size_t end)
{
    // Returns the 6 payload bits, or 0x100 when there is no continuation byte at this position.
    if (at >= end)
        return 0x100;
    const unsigned char byte = bytes[at];
    return (byte & 0xC0) == 0x80 ? static_cast<std::uint32_t>(byte & 0x3F) : 0x100;
}

// Decodes a three-byte sequence at 'at' whose lead is 0xED and whose code point is a surrogate; returns the unit
// or 0 when the bytes there are not such a sequence.
char16_t EncodedSurrogateAt(const unsigned char* bytes, std::size_t at, std::size_t end)
{
    if (at + 2 >= end || bytes[at] != 0xED)
        return 0;
    const std::uint32_t b1 = ContinuationAt(bytes, at + 1, end);
    const std::uint32_t b2 = ContinuationAt(bytes, at + 2, end);
    if (b1 > 0x3F || b2 > 0x3F || b1 < 0x20)
        return 0;
    return static_cast<char16_t>(0xD000 | (b1 << 6) | b2);
}

Utf8Step DecodeUtf8(const unsigned char* bytes, std::size_t at, std::size_t end)
{
    const unsigned char lead = bytes[at];
    if (lead < 0x80)
        return {1, 1, {lead, 0}};

    int length = 0;
    std::uint32_t point = 0;
    std::uint32_t lowestSecond = 0x80, highestSecond = 0xBF; // valid range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        point = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        point = lead & 0x0F;
        if (lead == 0xE0)
            lowestSecond = 0xA0; // shorter forms are overlong
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        point = lead & 0x07;
        if (lead == 0xF0)
            lowestSecond = 0x90;
        if (lead == 0xF4)
            highestSecond = 0x8F; // above U+10FFFF
    }
    else
        return {1, 1, {Replacement, 0}}; // stray continuation, overlong lead, or no UTF-8 lead at all

    std::size_t used = 1;
    for (int index = 1; index < length; ++index)
    {
        if (at + used >= end)
            return {used, 1, {Replacement, 0}};
        const unsigned char byte = bytes[at + used];
        const std::uint32_t low = index == 1 ? lowestSecond : 0x80;
        const std::uint32_t high = index == 1 ? highestSecond : 0xBF;
        if (byte < low || byte > high)
            return {used, 1, {Replacement, 0}};
        point = (point << 6) | (byte & 0x3F);
        ++used;
    }

    if (point >= 0x10000)
    {
        point -= 0x10000;
        return {
            used, 2, {static_cast<char16_t>(0xD800 + (point >> 10)), static_cast<char16_t>(0xDC00 + (point & 0x3FF))}};
    }
    const char16_t unit = static_cast<char16_t>(point);
    if (IsHighSurrogate(unit))
    {
        // The six-byte form: the low surrogate follows as a three-byte sequence of its own.
        if (at + used + 2 < end)
        {
            const char16_t next = EncodedSurrogateAt(bytes, at + used, end);
            if (IsLowSurrogate(next))
                return {used + 3, 2, {unit, next}};
        }
        return {used, 1, {Replacement, 0}};
    }
    if (IsLowSurrogate(unit))
        return {used, 1, {Replacement, 0}};
    return {used, 1, {unit, 0}};
}

// Bytes of a UTF-8 text up to its NUL or the limit.
std::size_t Utf8End(const char* bytes, int limit)
{
    if (limit < 0)
        return std::strlen(bytes);
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(limit));
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes)
                          : static_cast<std::size_t>(limit);
}

// Units that well-formed UTF-8 decodes to: every byte but a continuation starts one, a four-byte lead two.
std::size_t WellFormedUtf8Units(const unsigned char* data, std::size_t end)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < end; ++at)
        units += static_cast<std::size_t>((data[at] & 0xC0) != 0x80) + static_cast<std::size_t>(data[at] >= 0xF0);
    return units;
}

// Decodes bytes [0, end) into out, writing no more than capacity units, and returns the number of units the
// whole text decodes to.
std::size_t DecodeUtf8Text(const unsigned char* data, std::size_t end, char16_t* out, std::size_t capacity)
{
    constexpr std::uint64_t HighBits = 0x8080808080808080ull;
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < end)
    {
        if (at + 8 <= end && units + 8 <= capacity)
        {
            std::uint64_t word;
            std::memcpy(&word, data + at, sizeof word);
            if ((word & HighBits) == 0)
            {
                for (std::size_t index = 0; index < 8; ++index)
                    out[units + index] = data[at + index];
                at += 8;
                units += 8;
                continue;
            }
        }
        if (data[at] < 0x80)
        {
            if (units < capacity)
                out[units] = data[at];
            ++units;
            ++at;
            continue;
        }
        const Utf8Step step = DecodeUtf8(data, at, end);
        at += step.used;
        for (int index = 0; index < step.units; ++index)
        {
            if (units < capacity)
                out[units] = step.out[index];
            ++units;
        }
    }
    return units;
}

// The code point that starts at text[index] as the UTF-8 conversion writes it: a surrogate pair is one point, an
// unpaired surrogate U+FFFD; consumed receives how many units it took.
char32_t PointAt(const char16_t* text, std::size_t index, int& consumed)
{
    const char16_t unit = text[index];
    consumed = 1;
    if (IsHighSurrogate(unit) && IsLowSurrogate(text[index + 1]))
    {
        consumed = 2;
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(text[index + 1]) - 0xDC00);
    }
    return IsSurrogate(unit) ? Replacement : unit;
}

// UTF-8 bytes for one or two units starting at text[index]; consumed receives how many units were used.
int Utf8Size(const char16_t* text, std::size_t index, int& consumed)
{
    return Platform::System::Utf8Length(PointAt(text, index, consumed));
}

char* WriteUtf8(const char16_t* text, std::size_t index, char* out, int& consumed)
{
    return out + Platform::System::EncodeUtf8(PointAt(text, index, consumed), out);
}

// Prints an unsigned number as printf's "%u" (digits < 0) or "%*.*u" with width and precision both digits.
int PrintUnsigned(char* out, std::size_t capacity, std::uint64_t value, int digits, bool negative)
{
    char digitsText[24];
    int count = 0;
    if (!(digits == 0 && value == 0)) // a zero precision prints no digit for 0
    {
        const auto result = std::to_chars(digitsText, digitsText + sizeof digitsText, value);
        count = static_cast<int>(result.ptr - digitsText);
    }
    int padding = digits > count ? digits - count : 0;
    const std::size_t total = static_cast<std::size_t>(padding + count + (negative ? 1 : 0));
    if (total >= capacity)
        return -1;
    char* write = out;
    if (negative)
        *write++ = '-';
    while (padding-- > 0)
        *write++ = '0';
    std::memcpy(write, digitsText, static_cast<std::size_t>(count));
    write += count;
    return static_cast<int>(write - out);
}

} // namespace

// ---- filled spans ----

namespace
{

// The parts of a text that Format put in: text an argument brought in is never read as a placeholder, so a path
// or a name holding "{1}" cannot take a later argument's place. The spans lie in the buffer's block between its
// record and its text, sorted and apart; how many there are follows from where the text begins. Only Format and
// Append make buffers with spans; every other change makes a plain buffer, whose text is read as a pattern again.
struct FilledSpan
{
    std::uint32_t first; // the first unit filled in
    std::uint32_t end;   // one past the last
};
static_assert(sizeof(FilledSpan) % sizeof(char16_t) == 0 && alignof(FilledSpan) <= 8);

// A block for a record, its spans and units plus the NUL; the units and spans are for the caller to write.
template <typename Record> Record* AllocateRecord(std::size_t units, std::size_t spans) noexcept
{
    if (units > MaxUnits || spans > MaxUnits)
        return nullptr;
    static_assert(sizeof(Record) % alignof(FilledSpan) == 0);
    void* memory = std::malloc(sizeof(Record) + spans * sizeof(FilledSpan) + (units + 1) * sizeof(char16_t));
    if (memory == nullptr)
        return nullptr;
    Record* record = static_cast<Record*>(memory);
    record->text = reinterpret_cast<char16_t*>(static_cast<unsigned char*>(memory) + sizeof(Record) +
                                               spans * sizeof(FilledSpan));
    record->text[units] = 0;
    record->length = static_cast<std::uint32_t>(units);
    new (&record->count) std::atomic<std::uint32_t>(1);
    return record;
}

// The spans of a buffer made by AllocateRecord (never of a wrapped constant, whose text lies elsewhere).
template <typename Record> FilledSpan* SpansOf(Record* record) noexcept
{
    return reinterpret_cast<FilledSpan*>(reinterpret_cast<unsigned char*>(record) + sizeof(Record));
}
template <typename Record> std::size_t SpanCountOf(const Record* record) noexcept
{
    const auto* start = reinterpret_cast<const unsigned char*>(record) + sizeof(Record);
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(record->text) - start) /
           sizeof(FilledSpan);
}

// Collects spans in order, joining each with the one before when they touch; counts only while out is null.
struct SpanSink
{
    FilledSpan* out = nullptr;
    std::size_t count = 0;

    void Add(std::uint32_t first, std::uint32_t end) noexcept
    {
        if (first == end)
            return;
        if (count > 0 && last.end == first)
        {
            last.end = end;
            if (out != nullptr)
                out[count - 1].end = end;
            return;
        }
        last = FilledSpan{first, end};
        if (out != nullptr)
            out[count] = last;
        ++count;
    }

private:
    FilledSpan last{0, 0};
};

// A new buffer holding one text after the other, with the filled spans of both; null when memory runs out.
template <typename Record>
Record* JoinTexts(Record* own, std::size_t ownSpans, const char16_t* added, std::size_t addedLength,
                  const FilledSpan* addedSpans, std::size_t addedSpanCount) noexcept
{
    const std::size_t length = own->length;
    if (addedLength > MaxUnits || length + addedLength > MaxUnits)
        return nullptr;
    const FilledSpan* spans = ownSpans > 0 ? SpansOf(own) : nullptr;
    const auto joined = [&](SpanSink& sink) {
        const auto end = static_cast<std::uint32_t>(length);
        for (std::size_t index = 0; index < ownSpans; ++index)
            sink.Add(std::min(spans[index].first, end), std::min(spans[index].end, end));
        const auto shift = static_cast<std::uint32_t>(length);
        for (std::size_t index = 0; index < addedSpanCount; ++index)
            sink.Add(addedSpans[index].first + shift, addedSpans[index].end + shift);
    };
    SpanSink counter;
    joined(counter);
    Record* record = AllocateRecord<Record>(length + addedLength, counter.count);
    if (record == nullptr)
        return nullptr;
    SpanSink writer;
    writer.out = SpansOf(record);
    joined(writer);
    std::memcpy(record->text, own->text, length * sizeof(char16_t));
    std::memcpy(record->text + length, added, addedLength * sizeof(char16_t));
    return record;
}

} // namespace

// ---- buffers ----

String::Record* String::Allocate(std::size_t units) noexcept
{
    return AllocateRecord<Record>(units, 0);
}

void String::Adopt(Record* record) noexcept
{
    Release();
    buffer_ = record;
}

void String::ShareFrom(const String& other) noexcept
{
    if (other.buffer_ == &other.constant_)
    {
        // A wrapped constant: every copy wraps the same constant text with a record of its own.
        constant_.text = other.constant_.text;
        constant_.count.store(ConstantCount, std::memory_order_relaxed);
        constant_.length = other.constant_.length;
        buffer_ = &constant_;
    }
    else
    {
        buffer_ = other.buffer_;
        if (buffer_ != nullptr)
            buffer_->count.fetch_add(1, std::memory_order_relaxed);
    }
}

void String::TakeFrom(String& other) noexcept
{
    if (other.buffer_ == &other.constant_)
    {
        ShareFrom(other);
        other.buffer_ = nullptr;
    }
    else
    {
        // The count moves with the buffer.
        buffer_ = other.buffer_;
        other.buffer_ = nullptr;
    }
}

void String::Release() noexcept
{
    Record* record = buffer_;
    buffer_ = nullptr;
    if (record == nullptr || record == &constant_)
        return;
    if (record->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        record->count.~atomic();
        std::free(record);
    }
}

void String::AssignUnits(const char16_t* units, std::size_t length)
{
    if (length == 0)
    {
        // The empty text wraps one constant instead of taking a block: documents hold many empty texts (every
        // text property starts empty, and most stored ones are), and a block each cost an allocation.
        static constexpr char16_t Empty[] = u"";
        Release();
        constant_.text = const_cast<char16_t*>(Empty);
        constant_.length = 0;
        constant_.count.store(ConstantCount, std::memory_order_relaxed);
        buffer_ = &constant_;
        return;
    }
    Record* record = Allocate(length);
    if (record != nullptr && length > 0)
        std::memcpy(record->text, units, length * sizeof(char16_t));
    Adopt(record);
}

// ---- construction ----

String::String() noexcept = default;

String::String(char16_t character)
{
    if (character == 0)
    {
        AssignUnits(nullptr, 0);
        return;
    }
    AssignUnits(&character, 1);
}

String::String(const String& other) noexcept : Core::Destructable()
{
    ShareFrom(other);
}

String::String(String&& other) noexcept : Core::Destructable()
{
    TakeFrom(other);
}

String::String(const char16_t* text)
{
    // The empty text (every text property's first value) wraps the shared constant without measuring it.
    if (text != nullptr)
        AssignUnits(text, text[0] == 0 ? 0 : UnitLength(text));
}

String::String(const char16_t* constant, ConstantTag) noexcept
{
    if (constant == nullptr)
        return;
    const std::size_t length = UnitLength(constant);
    if (length > MaxUnits)
        return;
    constant_.length = static_cast<std::uint32_t>(length);
    constant_.text = const_cast<char16_t*>(constant);
    constant_.count.store(ConstantCount, std::memory_order_relaxed);
    buffer_ = &constant_;
}

String::String(const char* bytes, int length, Encoding encoding)
{
    if (bytes == nullptr)
        return;
    const int limit = NormaliseLimit(length);
    if (encoding == Encoding::Utf8)
    {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes);
        const std::size_t end = Utf8End(bytes, limit);
        // Size the buffer for well-formed text, decode, and only when the text was not well-formed count it
        // exactly and decode again: the buffer always holds exactly the decoded units.
        std::size_t units = WellFormedUtf8Units(data, end);
        if (end == 0)
        {
            AssignUnits(nullptr, 0);
            return;
        }
        Record* record = Allocate(units);
        if (record == nullptr)
            return;
        const std::size_t needed = DecodeUtf8Text(data, end, record->text, units);
        if (needed != units)
        {
            std::free(record);
            record = Allocate(needed);
            if (record == nullptr)
                return;
            DecodeUtf8Text(data, end, record->text, needed);
        }
        buffer_ = record;
        return;
    }

    const std::size_t count = BoundedLength(bytes, limit);
    if (count == 0)
    {
        AssignUnits(nullptr, 0);
        return;
    }
    Record* record = Allocate(count);
    if (record == nullptr)
        return;
    for (std::size_t index = 0; index < count; ++index)
    {
        const unsigned char byte = static_cast<unsigned char>(bytes[index]);
        record->text[index] = encoding == Encoding::EightBit
                                  ? static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(byte)))
                                  : static_cast<char16_t>(byte);
    }
    buffer_ = record;
}

String::String(const char16_t* units, int length)
{
    if (units == nullptr)
        return;
    const std::size_t count = BoundedLength(units, NormaliseLimit(length));
    if (count == 0)
    {
        AssignUnits(nullptr, 0);
        return;
    }
    Record* record = Allocate(count);
    if (record == nullptr)
        return;
    for (std::size_t index = 0; index < count; ++index)
    {
        const char16_t unit = units[index];
        if (IsHighSurrogate(unit) && index + 1 < count && IsLowSurrogate(units[index + 1]))
        {
            record->text[index] = unit;
            record->text[index + 1] = units[index + 1];
            ++index;
        }
        else
            record->text[index] = IsSurrogate(unit) ? Replacement : unit;
    }
    buffer_ = record;
}

String::String(const char16_t* units, int length, UnchangedTag)
{
    if (units != nullptr)
        AssignUnits(units, BoundedLength(units, NormaliseLimit(length)));
}

String::String(const std::uint8_t (&bytes)[16])
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    Record* record = Allocate(32);
    if (record == nullptr)
        return;
    for (int index = 0; index < 16; ++index)
    {
        record->text[index * 2] = Digits[bytes[index] >> 4];
        record->text[index * 2 + 1] = Digits[bytes[index] & 0x0F];
    }
    buffer_ = record;
}

String::~String()
{
    Release();
}

String String::Join(const String& separator, const Collections::PtrList<String>& list)
{
    if (list.IsEmpty())
        return String();
    const std::size_t separatorLength = static_cast<std::size_t>(separator.Length());
    std::size_t total = 0;
    for (auto* node = list.Head(); node != nullptr; node = node->Next())
        total += static_cast<std::size_t>(node->Item()->Length()) + (node != list.Head() ? separatorLength : 0);
    String result;
    Record* record = Allocate(total);
    if (record == nullptr)
        return result;
    char16_t* out = record->text;
    for (auto* node = list.Head(); node != nullptr; node = node->Next())
    {
        if (node != list.Head() && separatorLength > 0)
        {
            std::memcpy(out, separator.Text(), separatorLength * sizeof(char16_t));
            out += separatorLength;
        }
        const std::size_t length = static_cast<std::size_t>(node->Item()->Length());
        if (length > 0)
            std::memcpy(out, node->Item()->Text(), length * sizeof(char16_t));
        out += length;
    }
    result.buffer_ = record;
    return result;
}

String String::FromUtf8(std::string_view utf8)
{
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return String();
    return String(utf8.data(), static_cast<int>(utf8.size()), Encoding::Utf8);
}

std::string String::ToUtf8String() const
{
    std::string result;
    int length = 0;
    char* bytes = ToUtf8(&length);
    if (bytes != nullptr)
    {
        // The block goes even when the copy cannot be made.
        const std::unique_ptr<char, void (*)(void*)> held(bytes, std::free);
        result.assign(bytes, static_cast<std::size_t>(length - 1));
    }
    return result;
}

// ---- assignment ----

String& String::operator=(const String& other) noexcept
{
    if (this != &other)
    {
        Release();
        ShareFrom(other);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        Release();
        TakeFrom(other);
    }
    return *this;
}

String& String::operator=(const char16_t* text)
{
    // Copy before releasing: the text may lie in this string's own buffer.
    if (text == nullptr)
        Release();
    else
        AssignUnits(text, UnitLength(text));
    return *this;
}

// ---- conversions out ----

namespace
{
char* NarrowCopy(const char16_t* text, std::size_t length, char16_t limit)
{
    if (text == nullptr)
        return nullptr;
    char* out = static_cast<char*>(std::malloc(length + 1));
    if (out == nullptr)
        return nullptr;
    for (std::size_t index = 0; index < length; ++index)
        out[index] = text[index] < limit ? static_cast<char>(text[index]) : ' ';
    out[length] = 0;
    return out;
}
} // namespace

char* String::ToAscii() const
{
    return NarrowCopy(Text(), static_cast<std::size_t>(Length()), 128);
}

char* String::ToLatin1() const
{
    return NarrowCopy(Text(), static_cast<std::size_t>(Length()), 256);
}

char* String::ToUtf8(int* length) const
{
    const char16_t* text = Text();
    if (text == nullptr)
        return nullptr;
    const std::size_t units = static_cast<std::size_t>(Length());
    // Four units at a time while they are all below 0x80.
    constexpr std::uint64_t NonAscii = 0xFF80FF80FF80FF80ull;
    auto asciiBlock = [text, units](std::size_t index) {
        if (index + 4 > units)
            return false;
        std::uint64_t block;
        std::memcpy(&block, text + index, sizeof block);
        return (block & NonAscii) == 0;
    };

    std::size_t size = 0;
    std::size_t index = 0;
    int consumed = 0;
    while (index < units)
    {
        if (asciiBlock(index))
        {
            size += 4;
            index += 4;
            continue;
        }
        size += static_cast<std::size_t>(Utf8Size(text, index, consumed));
        index += static_cast<std::size_t>(consumed);
    }
    if (size >= static_cast<std::size_t>(INT_MAX))
        return nullptr;
    char* out = static_cast<char*>(std::malloc(size + 1));
    if (out == nullptr)
        return nullptr;
    char* write = out;
    index = 0;
    while (index < units)
    {
        if (asciiBlock(index))
        {
            for (std::size_t offset = 0; offset < 4; ++offset)
                write[offset] = static_cast<char>(text[index + offset]);
            write += 4;
            index += 4;
            continue;
        }
        write = WriteUtf8(text, index, write, consumed);
        index += static_cast<std::size_t>(consumed);
    }
    *write = 0;
    if (length != nullptr)
        *length = static_cast<int>(size + 1);
    return out;
}

char16_t* String::ToUtf16() const
{
    const char16_t* text = Text();
    if (text == nullptr)
        return nullptr;
    const std::size_t length = static_cast<std::size_t>(Length());
    auto* out = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
    if (out != nullptr)
        std::memcpy(out, text, (length + 1) * sizeof(char16_t));
    return out;
}

// ---- comparison and queries ----

bool String::operator==(const String& other) const noexcept
{
    const char16_t* a = Text();
    const char16_t* b = other.Text();
    if (a == nullptr || b == nullptr)
        return false;
    if (a == b)
        return true;
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

int String::Compare(const String& other, bool caseSensitive) const noexcept
{
    const char16_t* a = Text();
    const char16_t* b = other.Text();
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    for (;; ++a, ++b)
    {
        const char16_t x = caseSensitive ? *a : FoldCase(*a);
        const char16_t y = caseSensitive ? *b : FoldCase(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int String::Compare(const String& a, const String& b, bool caseSensitive) noexcept
{
    return a.Compare(b, caseSensitive);
}

int String::CompareNatural(const String& a, const String& b) noexcept
{
    static const char16_t Empty[] = u"";
    const char16_t* x = a.Text() != nullptr ? a.Text() : Empty;
    const char16_t* y = b.Text() != nullptr ? b.Text() : Empty;

    auto runLength = [](const char16_t* text) {
        const bool digits = IsDigit(*text);
        std::size_t length = 1;
        while (text[length] != 0 && IsDigit(text[length]) == digits)
            ++length;
        return length;
    };
    auto runValue = [](const char16_t* text, std::size_t length) {
        std::int64_t value = 0;
        for (std::size_t index = 0; index < length; ++index)
        {
            value = value * 10 + (text[index] - u'0');
            if (value > INT32_MAX)
                return std::int64_t{INT32_MAX};
        }
        return value;
    };

    while (*x != 0)
    {
        if (*y == 0)
            return 1;
        const std::size_t lengthX = runLength(x);
        const std::size_t lengthY = runLength(y);
        const bool digitsX = IsDigit(*x);
        const bool digitsY = IsDigit(*y);
        if (digitsX != digitsY)
            return digitsX ? 1 : -1;
        if (digitsX)
        {
            const std::int64_t valueX = runValue(x, lengthX);
            const std::int64_t valueY = runValue(y, lengthY);
            if (valueX != valueY)
                return valueX < valueY ? -1 : 1;
        }
        else
        {
            const std::size_t shorter = lengthX < lengthY ? lengthX : lengthY;
            for (std::size_t index = 0; index < shorter; ++index)
            {
                const char16_t foldedX = FoldCase(x[index]);
                const char16_t foldedY = FoldCase(y[index]);
                if (foldedX != foldedY)
                    return foldedX < foldedY ? -1 : 1;
            }
            if (lengthX != lengthY)
                return lengthX < lengthY ? -1 : 1;
        }
        x += lengthX;
        y += lengthY;
    }
    return *y == 0 ? 0 : -1;
}

bool String::IsNotNull() const noexcept
{
    return Text() != nullptr;
}

bool String::IsEmpty() const noexcept
{
    const char16_t* text = Text();
    return text == nullptr || *text == 0;
}

bool String::StartsWith(const String& prefix) const noexcept
{
    const int length = prefix.Length();
    if (Length() < length)
        return false;
    const char16_t* text = Text();
    const char16_t* start = prefix.Text();
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != start[i])
            return false;
    }
    return true;
}

bool String::Contains(char16_t character) const noexcept
{
    const char16_t* text = Text();
    if (text == nullptr || character == 0)
        return false;
    for (; *text != 0; ++text)
    {
        if (*text == character)
            return true;
    }
    return false;
}

char16_t String::operator[](int index) const noexcept
{
    return index >= 0 && index < Length() ? buffer_->text[index] : char16_t{0};
}

// ---- changes ----

String& String::Append(const char16_t* text)
{
    if (text == nullptr)
        return *this;
    const char16_t* own = Text();
    if (own == nullptr)
        return *this = text;
    const std::size_t added = UnitLength(text);
    if (added == 0)
        return *this;
    const bool spans = buffer_ != &constant_;
    if (Record* record = JoinTexts(buffer_, spans ? SpanCountOf(buffer_) : 0, text, added, nullptr, 0))
        Adopt(record);
    return *this; // keeps the old text when memory runs out
}

String& String::Append(const String& text)
{
    const char16_t* added = text.Text();
    if (added == nullptr)
        return *this;
    if (Text() == nullptr)
        return *this = text;
    // The argument may share this string's buffer: hold it while the new text is built.
    const String keep(text);
    if (keep.Length() == 0)
        return *this;
    const bool spans = buffer_ != &constant_, addedSpans = keep.buffer_ != &keep.constant_;
    if (Record* record = JoinTexts(buffer_, spans ? SpanCountOf(buffer_) : 0, keep.Text(),
                                   static_cast<std::size_t>(keep.Length()),
                                   addedSpans ? SpansOf(keep.buffer_) : nullptr,
                                   addedSpans ? SpanCountOf(keep.buffer_) : 0))
        Adopt(record);
    return *this;
}

String& String::operator+=(const char16_t* text)
{
    return Append(text);
}

String& String::operator+=(const String& text)
{
    return Append(text);
}

void String::Replace(char16_t from, char16_t to)
{
    if (!Contains(from) || !MakeUnique())
        return;
    char16_t* text = buffer_->text;
    const std::uint32_t length = buffer_->length;
    for (std::uint32_t index = 0; index < length; ++index)
    {
        if (text[index] == from)
            text[index] = to;
    }
    if (to == 0)
        buffer_->length = static_cast<std::uint32_t>(UnitLength(text)); // the text now ends at the first NUL
}

bool String::MakeUnique()
{
    if (buffer_ == nullptr || buffer_->text == nullptr)
        return true;
    if (buffer_ != &constant_ && buffer_->count.load(std::memory_order_acquire) == 1)
        return true;
    const char16_t* text = buffer_->text;
    const std::size_t length = buffer_->length;
    Record* record = Allocate(length);
    if (record == nullptr)
        return false;
    std::memcpy(record->text, text, length * sizeof(char16_t));
    Adopt(record);
    return true;
}

void String::Clear() noexcept
{
    Release();
}

String String::Substring(int start, int end) const
{
    const char16_t* text = Text();
    if (text == nullptr || start < 0 || start > end)
        return String();
    const int length = Length();
    if (end >= length)
        return String();
    if (start == 0 && end == length - 1)
        return *this;
    String result;
    result.AssignUnits(text + start, static_cast<std::size_t>(end - start + 1));
    return result;
}

String String::TrimStart() const
{
    const char16_t* text = Text();
    if (text == nullptr)
        return String();
    const char16_t* first = text;
    while (*first == u' ' || *first == u'\t' || *first == u'\r' || *first == u'\n')
        ++first;
    if (first == text)
        return *this;
    if (*first == 0)
        return String();
    return String(first);
}

String String::TakeFirstWord()
{
    const char16_t* text = Text();
    if (text == nullptr)
        return String();
    const char16_t* space = text;
    while (*space != 0 && *space != u' ')
        ++space;
    if (*space == 0)
        return String();
    String word;
    if (space != text)
        word.AssignUnits(text, static_cast<std::size_t>(space - text));
    String rest;
    if (space[1] != 0)
        rest = String(space + 1);
    *this = std::move(rest);
    return word;
}

// ---- placeholder formatting ----

namespace
{
// The lowest-numbered placeholder of a text (the first of equal ones) and the text's length, in one pass.
struct Placeholder
{
    bool found = false;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t length = 0;
};

// A placeholder lies wholly in pattern text: one that shares a unit with a filled span is plain text.
Placeholder FindPlaceholder(const char16_t* text, const FilledSpan* spans, std::size_t spanCount) noexcept
{
    Placeholder result;
    std::uint32_t lowest = 0;
    std::size_t span = 0; // the first span that does not end before the candidate
    const char16_t* at = text;
    for (; *at != 0; ++at)
    {
        if (*at != u'{')
            continue;
        const char16_t* end = at + 1;
        std::uint32_t value = 0;
        while (IsDigit(*end))
            value = value * 10u + static_cast<std::uint32_t>(*end++ - u'0');
        if (end == at + 1 || *end != u'}')
            continue;
        const auto first = static_cast<std::size_t>(at - text), last = static_cast<std::size_t>(end - text);
        while (span < spanCount && spans[span].end <= first)
            ++span;
        if (span < spanCount && spans[span].first <= last)
            continue;
        if (!result.found || value < lowest)
        {
            result.found = true;
            lowest = value;
            result.first = first;
            result.last = last;
        }
    }
    result.length = static_cast<std::size_t>(at - text);
    return result;
}
} // namespace

bool String::FindLowestPlaceholder(int& first, int& last) const noexcept
{
    const char16_t* text = Text();
    if (text == nullptr)
        return false;
    const bool spans = buffer_ != &constant_;
    const Placeholder placeholder =
        FindPlaceholder(text, spans ? SpansOf(buffer_) : nullptr, spans ? SpanCountOf(buffer_) : 0);
    if (placeholder.found)
    {
        first = static_cast<int>(placeholder.first);
        last = static_cast<int>(placeholder.last);
    }
    return placeholder.found;
}

template <typename Unit> String& String::Fill(const Unit* argument, std::size_t length)
{
    const char16_t* text = Text();
    if (text == nullptr)
        return *this;
    const bool hasSpans = buffer_ != &constant_;
    const FilledSpan* spans = hasSpans ? SpansOf(buffer_) : nullptr;
    const std::size_t spanCount = hasSpans ? SpanCountOf(buffer_) : 0;
    const Placeholder placeholder = FindPlaceholder(text, spans, spanCount);
    if (!placeholder.found)
        return *this;
    const std::size_t before = placeholder.first;
    const std::size_t afterStart = placeholder.last + 1;
    const std::size_t after = placeholder.length - afterStart;
    if (length > MaxUnits || before + length + after > MaxUnits)
        return *this;
    // The spans before the placeholder, the argument's, then those after it, moved by the change in length.
    const auto filled = [&](SpanSink& sink) {
        std::size_t index = 0;
        for (; index < spanCount && spans[index].end <= before; ++index)
            sink.Add(spans[index].first, spans[index].end);
        sink.Add(static_cast<std::uint32_t>(before), static_cast<std::uint32_t>(before + length));
        for (; index < spanCount; ++index)
            sink.Add(static_cast<std::uint32_t>(spans[index].first - afterStart + before + length),
                     static_cast<std::uint32_t>(spans[index].end - afterStart + before + length));
    };
    SpanSink counter;
    filled(counter);
    Record* record = AllocateRecord<Record>(before + length + after, counter.count);
    if (record == nullptr)
        return *this;
    SpanSink writer;
    writer.out = SpansOf(record);
    filled(writer);
    char16_t* out = record->text;
    std::memcpy(out, text, before * sizeof(char16_t));
    out += before;
    for (std::size_t index = 0; index < length; ++index)
    {
        if constexpr (sizeof(Unit) == 1)
            out[index] = static_cast<unsigned char>(argument[index]);
        else
            out[index] = argument[index];
    }
    out += length;
    std::memcpy(out, text + afterStart, after * sizeof(char16_t));
    Adopt(record);
    return *this;
}

String& String::Format(const String& argument)
{
    const char16_t* text = argument.Text();
    if (text == nullptr)
        return *this;
    // The argument may share this string's buffer: hold it while the new text is built.
    const String keep(argument);
    return Fill(keep.Text(), static_cast<std::size_t>(keep.Length()));
}

String& String::Format(const char* argument)
{
    if (argument == nullptr)
        return *this;
    return Fill(argument, std::strlen(argument));
}

String& String::Format(std::uint16_t value, int digits)
{
    char text[32];
    const int length = PrintUnsigned(text, sizeof text, value, digits < 0 ? -1 : digits, false);
    return length < 0 ? *this : Fill(text, static_cast<std::size_t>(length));
}

String& String::Format(int value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return Fill(text, static_cast<std::size_t>(result.ptr - text));
}

String& String::Format(std::uint32_t value, int digits)
{
    char text[48];
    const int length = PrintUnsigned(text, sizeof text, value, digits < 0 ? -1 : digits, false);
    return length < 0 ? *this : Fill(text, static_cast<std::size_t>(length));
}

String& String::FormatHex(std::uint32_t value)
{
    char text[16] = {'0', 'x'};
    const auto result = std::to_chars(text + 2, text + sizeof text, value, 16);
    for (char* digit = text + 2; digit < result.ptr; ++digit)
    {
        if (*digit >= 'a' && *digit <= 'f')
            *digit = static_cast<char>(*digit - 'a' + 'A');
    }
    return Fill(text, static_cast<std::size_t>(result.ptr - text));
}

String& String::Format(float value, int decimals)
{
    // std::to_chars prints the exact binary value rounded like printf, in the C locale whatever the process
    // locale is. A negative count means printf's default of 6.
    if (decimals < 0)
        decimals = 6;
    if (decimals > 100)
        decimals = 100;
    char text[160];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return *this;
    return Fill(text, static_cast<std::size_t>(result.ptr - text));
}

String String::FormatIPv4Address(std::uint32_t address)
{
    String text(u"{0}.{1}.{2}.{3}", Constant);
    text.Format(address >> 24, -1).Format((address >> 16) & 0xFF, -1).Format((address >> 8) & 0xFF, -1);
    text.Format(address & 0xFF, -1);
    return text;
}

bool String::ParseIPv4Address(const String& text, std::uint32_t& address)
{
    const char16_t* units = text.Text();
    if (units == nullptr || *units == 0)
        return false;
    std::uint32_t parts[4] = {};
    int count = 0;
    const char16_t* at = units;
    while (*at != 0)
    {
        while (*at == u'.')
            ++at;
        if (*at == 0)
            break;
        const char16_t* end = at;
        while (*end != 0 && *end != u'.')
            ++end;
        if (count == 4)
            return false;
        // The leading number of the part, as the standard base-10 conversion reads it.
        const char16_t* read = at;
        while (read < end && (*read == u' ' || (*read >= u'\t' && *read <= u'\r')))
            ++read;
        bool negative = false;
        if (read < end && (*read == u'+' || *read == u'-'))
        {
            negative = *read == u'-';
            ++read;
        }
        std::int64_t value = 0;
        while (read < end && IsDigit(*read))
        {
            value = value * 10 + (*read - u'0');
            if (value > 255)
                return false;
            ++read;
        }
        if (negative && value != 0)
            return false;
        parts[count++] = static_cast<std::uint32_t>(value);
        at = end;
    }
    if (count != 4)
        return false;
    address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return true;
}

String String::FromLocaleInfo(Platform::System::Locale locale, Platform::System::LocaleInformation information)
{
    const std::string value = Platform::System::GetLocaleInformation(locale, information);
    return value.empty() ? String() : FromUtf8(value);
}

} // namespace Core::Types
