#pragma once

#include "Core/Destructable.h"
#include "Core/IO/ReadBudget.h"
#include "Core/Types/String.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace Core::IO
{

class StreamReader;

// The state of one read or write of stored objects: a sticky failure flag that every block-tree getter and adder
// sets on bad data, so that a whole object is read or written before the caller tests it once, and the file
// version that version-gated readers and writers compare with (0 unless the reader of the file sets it). A read
// with a memory budget counts as failed once the budget is exceeded, so every loop that tests the context stops.
//
// A failed read also says why, in words for the user who meets the error and the developer who chases it. The
// reader that finds the fault gives the reason, in one call:
//
//     if (kind != ObjectKind && kind != GroupKind)
//     {
//         context.Fail(u"selectable", u"kind {0} is neither an object (0) nor a group (1)", kind);
//         return nullptr;
//     }
//
// and the readers around it put where the read stood in front of it on the way out (Locate), so that the reason
// reads "objects, element 3 of 7, stopped at byte 1234: object: ...". Only the first failure's reason is kept:
// what fails after it follows from it. Readers that only pass a failure on keep calling SetFailed.
class StreamingContext : public Core::Destructable
{
public:
    // A number shown in hexadecimal in a reason ("0x4D0000"): type ids, kinds, flags.
    struct Hex
    {
        std::uint64_t value;
    };

    // A value for a "{N}" of a reason: an integer, a Hex or a text (UTF-16: a literal, a String, a view).
    class Value
    {
    public:
        template <std::integral T>
        Value(T number) noexcept // NOLINT(google-explicit-constructor): a value list reads as the values
            : kind(std::is_signed_v<T> && number < 0 ? Kind::Negative : Kind::Number),
              number(std::is_signed_v<T> && number < 0 ? 0 - static_cast<std::uint64_t>(number)
                                                       : static_cast<std::uint64_t>(number))
        {
        }
        Value(Hex hex) noexcept : kind(Kind::Hexadecimal), number(hex.value) {}
        Value(const char16_t* text) noexcept : kind(Kind::Text), text(text ? std::u16string_view(text) : u"") {}
        Value(std::u16string_view text) noexcept : kind(Kind::Text), text(text) {}
        Value(const Core::Types::String& text) noexcept
            : kind(Kind::Text), text(text.Text() ? std::u16string_view(text.Text(), text.Length()) : u"")
        {
        }

        enum class Kind
        {
            Number,
            Negative,
            Hexadecimal,
            Text,
        };
        Kind kind;
        std::uint64_t number = 0;
        std::u16string_view text;
    };

    // The longest reason kept, in UTF-16 units; a longer one is cut.
    static constexpr std::size_t ReasonCapacity = 320;

    StreamingContext() = default;
    explicit StreamingContext(std::uint32_t fileVersion) : fileVersion(fileVersion) {}

    void SetFailed() { failed = true; }
    bool HasFailed() const { return failed || (budget != nullptr && budget->IsExceeded()); }

    // Marks the read failed and says why: what was being read (an element, a key, a list: u"scene") and what was
    // wrong with it, each "{N}" of why showing the N-th value after it. The reason is kept only when it is the
    // first failure of the read: a reader that fails because the read had already failed (a reader inside it,
    // the memory budget) passes the failure on without words of its own. Takes no memory (the words are copied
    // into the context), so it is safe where an allocation has just failed.
    template <typename... Values> void Fail(Value what, std::u16string_view why, const Values&... values) noexcept
    {
        FailWith(what, why, {Value(values)...}, false);
    }
    // The same for a failure that no reader explained: the readers around a failed element, that know more than
    // "it failed" (the data ran out, the budget was spent), give the reason here. A reason already given stays.
    template <typename... Values> void Explain(Value what, std::u16string_view why, const Values&... values) noexcept
    {
        FailWith(what, why, {Value(values)...}, true);
    }
    // Puts where the read stood in front of the reason, formatted as a reason's why ("layers, element {0} of
    // {1}"). The readers around a failed element call it once on the way out, so the outermost place comes
    // first.
    template <typename... Values> void Locate(std::u16string_view where, const Values&... values) noexcept
    {
        LocateWith(where, {Value(values)...});
    }
    // A count read from a file, for elements of at least bytesEach bytes (at least 1): when the bytes the reader
    // has left cannot hold that many, the count is forged, and the read fails here with the count, where it was
    // read and the bytes left as its reason. The count must be the value just read. A reader that cannot tell
    // what is left (an inflated body) passes every count: the read budget bounds it instead.
    bool CountFits(StreamReader& reader, std::uint32_t count, std::uint32_t bytesEach, Value what) noexcept;

    bool HasFailureReason() const noexcept { return reasonLength != 0; }
    // The reason in words, where the read stood first; empty when no reader said why.
    std::u16string_view GetFailureReason() const noexcept { return {reason, reasonLength}; }

    // The budget the read runs under (null: none); it must outlive its use here.
    void SetBudget(const ReadBudget* value) { budget = value; }

    std::uint32_t GetFileVersion() const { return fileVersion; }
    void SetFileVersion(std::uint32_t version) { fileVersion = version; }

private:
    void FailWith(const Value& what, std::u16string_view why, std::initializer_list<Value> values,
                  bool explaining) noexcept;
    void LocateWith(std::u16string_view where, std::initializer_list<Value> values) noexcept;

    bool failed = false;
    std::uint32_t fileVersion = 0;
    const ReadBudget* budget = nullptr;
    std::size_t reasonLength = 0;
    char16_t reason[ReasonCapacity]{};
};

} // namespace Core::IO
