#pragma once
// The one text type of the program: UTF-16 code units in a shared, reference-counted buffer.
//
// A string is null (no text), empty (a text of length 0) or holds one or more units. Copying shares the buffer
// (one atomic increment); a shared buffer is never written, so copies may live on different threads. Every
// changing operation either builds a new buffer or first makes the buffer its own (MakeUnique).

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Platform/System/Locale.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace Core::Types
{

namespace Collections
{
template <typename T> class PtrList;
}

class String : public Core::Destructable
{
public:
    class Comparer;

    // Byte forms the byte constructor reads.
    enum class Encoding
    {
        EightBit, // each byte sign-extended: 0x80-0xFF become U+FF80-U+FFFF
        Latin1,   // each byte zero-extended: byte b becomes code point b
        Utf8,     // UTF-8, also the six-byte form of surrogate pairs that older files hold
    };
    // Tag: wrap a constant text that outlives the program (a literal) without copying it.
    struct ConstantTag
    {
    };
    static constexpr ConstantTag Constant{};
    // Tag: copy UTF-16 units exactly as they are, unpaired surrogates included.
    struct UnchangedTag
    {
    };
    static constexpr UnchangedTag Unchanged{};

    // Constructors give a null string when the source pointer is null or memory runs out. A length of -1 reads
    // up to the first NUL; any length is an upper bound, and a NUL ends the text earlier.
    String() noexcept;
    explicit String(char16_t character);
    String(const String& other) noexcept;
    String(String&& other) noexcept;
    String(const char16_t* text);
    String(const char16_t* constant, ConstantTag) noexcept;
    String(const char* bytes, int length, Encoding encoding);
    // UTF-16 units: surrogate pairs are kept, an unpaired surrogate becomes U+FFFD.
    String(const char16_t* units, int length);
    String(const char16_t* units, int length, UnchangedTag);
    // 32 upper-case hexadecimal digits, two per byte in memory order, high nibble first.
    explicit String(const std::uint8_t (&bytes)[16]);
    ~String() override;

    // The texts of the list in order with the separator between each two; null for an empty list. A null item
    // adds no text, but its separators stay.
    static String Join(const String& separator, const Collections::PtrList<String>& list);
    static String Join(const Collections::PtrList<String>& list, const String& separator)
    {
        return Join(separator, list);
    }

    // UTF-8 text at the boundary to the platform layer (std::string). Invalid sequences become U+FFFD.
    static String FromUtf8(std::string_view utf8);
    std::string ToUtf8String() const;

    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    String& operator=(const char16_t* text);

    // Conversions out: a new NUL-terminated array for the caller to release with std::free; null for a null
    // string or when memory runs out.
    char* ToAscii() const;                     // units from 128 become ' '
    char* ToLatin1() const;                    // units from 256 become ' '
    char* ToUtf8(int* length = nullptr) const; // length receives the byte count including the NUL
    char16_t* ToUtf16() const;

    // True only when both have text and the texts are equal: a null string equals nothing, not even null.
    bool operator==(const String& other) const noexcept;
    // -1, 0 or 1. Null equals null and is less than everything else (the empty string included). Without case
    // sensitivity 'A'-'Z' compare as 'a'-'z'.
    int Compare(const String& other, bool caseSensitive) const noexcept;
    static int Compare(const String& a, const String& b, bool caseSensitive) noexcept;
    // -1, 0 or 1 in the order people expect of names: digit runs by value ("item2" before "item10"), other runs
    // without regard to case, a letter run before a digit run.
    static int CompareNatural(const String& a, const String& b) noexcept;

    bool IsNotNull() const noexcept;
    bool IsEmpty() const noexcept;
    int Length() const noexcept
    {
        return buffer_ != nullptr && buffer_->text != nullptr ? static_cast<int>(buffer_->length) : 0;
    }
    bool Contains(char16_t character) const noexcept;
    // Whether the text begins with the prefix, unit by unit (case-sensitive); an empty or null prefix begins
    // every text.
    bool StartsWith(const String& prefix) const noexcept;
    // The unit at index, or 0 outside the text.
    char16_t operator[](int index) const noexcept;
    // The units (NUL-terminated), or null for a null string. Valid while this string holds its buffer.
    const char16_t* Text() const noexcept { return buffer_ != nullptr ? buffer_->text : nullptr; }

    // Appends a text: a null argument changes nothing; on a null string this is an assignment.
    String& Append(const char16_t* text);
    String& Append(const String& text);
    String& operator+=(const char16_t* text);
    String& operator+=(const String& text);
    // Replaces every occurrence of one unit by another.
    void Replace(char16_t from, char16_t to);
    // Gives this string a buffer of its own when the buffer is shared or a wrapped constant; false when memory
    // runs out (the shared buffer is kept).
    bool MakeUnique();
    void Clear() noexcept;

    // Units start to end inclusive; null when start > end, start < 0 or end >= Length(). The whole text shares
    // this string's buffer.
    String Substring(int start, int end) const;
    // Without leading blanks, tabs, CRs and LFs; null when nothing else is left; shares the buffer when nothing
    // is removed.
    String TrimStart() const;
    // Splits at the first ' ': returns the text before it (null when it is the first unit) and keeps the text
    // after it (null when nothing follows). Without a ' ' returns null and changes nothing.
    String TakeFirstWord();

    // Placeholder formatting: each call fills the lowest-numbered placeholder ("{0}", "{1}", ...) of the pattern
    // still in the text, the first of equal ones, with its argument, and returns this string for chaining. Text an
    // argument brought in is never a placeholder, even appended. A null argument or no placeholder changes nothing.
    String& Format(const String& argument);
    String& Format(const char* argument);                 // each byte value becomes the code point of the same value
    String& Format(std::uint16_t value, int digits = -1); // "%d", or zero-padded to digits ("%*.*d")
    String& Format(int value);                            // "%d"
    String& Format(std::uint32_t value, int digits = -1); // "%u", or zero-padded to digits ("%*.*u")
    String& FormatHex(std::uint32_t value);               // "0x%X"
    String& Format(float value, int decimals);            // "%.*f", C locale
    // Index of the chosen placeholder's '{' and '}'; false for a null or empty string or without placeholder.
    bool FindLowestPlaceholder(int& first, int& last) const noexcept;

    // "a.b.c.d", most significant byte first.
    static String FormatIPv4Address(std::uint32_t address);
    static bool ParseIPv4Address(const String& text, std::uint32_t& address);

    // The value of one setting of a locale; null when the system gives none.
    static String FromLocaleInfo(Platform::System::Locale locale, Platform::System::LocaleInformation information);

private:
    // The length is kept beside the count (it fills what would be padding) so that Length is not a scan.
    struct Record
    {
        char16_t* text;
        std::atomic<std::uint32_t> count;
        std::uint32_t length;
    };

    static Record* Allocate(std::size_t units) noexcept;
    void Adopt(Record* record) noexcept;
    void ShareFrom(const String& other) noexcept;
    void TakeFrom(String& other) noexcept;
    void Release() noexcept;
    void AssignUnits(const char16_t* units, std::size_t length);
    template <typename Unit> String& Fill(const Unit* argument, std::size_t length);

    Record* buffer_ = nullptr;
    // Used only while wrapping a constant: buffer_ then points here, and the count stays 2 so that the record
    // is never freed and MakeUnique copies.
    Record constant_{nullptr, 0, 0};
};

// Orders strings with String::Compare, with or without case sensitivity.
class String::Comparer : public Core::Comparer<String>
{
public:
    explicit Comparer(bool caseSensitive = true) noexcept : caseSensitive(caseSensitive) {}
    int Compare(const String& a, const String& b) const override { return a.Compare(b, caseSensitive); }

private:
    bool caseSensitive;
};

} // namespace Core::Types
