#include "Core/IO/StreamingContext.h"

#include "Core/IO/StreamReader.h"

#include <algorithm>

namespace Core::IO
{

namespace
{

// Words appended to a fixed block of units. What does not fit is cut, without splitting a surrogate pair, and
// the cut shows as an ellipsis.
class Words
{
public:
    Words(char16_t* out, std::size_t capacity) : out(out), capacity(capacity) {}

    std::size_t Length() const { return length; }

    void AddText(std::u16string_view text)
    {
        if (full)
            return;
        const std::size_t room = capacity - length;
        if (text.size() <= room)
        {
            std::copy(text.begin(), text.end(), out + length);
            length += text.size();
            return;
        }
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(room), out + length);
        length = capacity - 1;
        if (length > 0 && out[length - 1] >= 0xD800 && out[length - 1] < 0xDC00)
            --length;
        out[length++] = u'\u2026';
        full = true;
    }

    void AddNumber(std::uint64_t value, unsigned base)
    {
        char16_t digits[20];
        std::size_t count = 0;
        do
        {
            digits[count++] = u"0123456789ABCDEF"[value % base];
            value /= base;
        } while (value != 0);
        std::reverse(digits, digits + count);
        AddText({digits, count});
    }

    void AddValue(const StreamingContext::Value& value);

    // why with each "{N}" replaced by the N-th value; a placeholder without its value stays as it is.
    void AddFormatted(std::u16string_view why, std::initializer_list<StreamingContext::Value> values);

private:
    char16_t* out;
    std::size_t capacity;
    std::size_t length = 0;
    bool full = false;
};

void Words::AddValue(const StreamingContext::Value& value)
{
    using Kind = StreamingContext::Value::Kind;
    switch (value.kind)
    {
    case Kind::Negative:
        AddText(u"-");
        AddNumber(value.number, 10);
        break;
    case Kind::Number:
        AddNumber(value.number, 10);
        break;
    case Kind::Hexadecimal:
        AddText(u"0x");
        AddNumber(value.number, 16);
        break;
    case Kind::Text:
        AddText(value.text);
        break;
    }
}

void Words::AddFormatted(std::u16string_view why, std::initializer_list<StreamingContext::Value> values)
{
    std::size_t i = 0;
    while (i < why.size())
    {
        const std::size_t open = why.find(u'{', i);
        if (open == std::u16string_view::npos)
        {
            AddText(why.substr(i));
            return;
        }
        AddText(why.substr(i, open - i));
        std::size_t close = open + 1;
        std::size_t index = 0;
        while (close < why.size() && why[close] >= u'0' && why[close] <= u'9' && index < 1000)
            index = index * 10 + static_cast<std::size_t>(why[close++] - u'0');
        if (close > open + 1 && close < why.size() && why[close] == u'}' && index < values.size())
        {
            AddValue(values.begin()[index]);
            i = close + 1;
        }
        else
        {
            AddText(why.substr(open, 1));
            i = open + 1;
        }
    }
}

} // namespace

void StreamingContext::FailWith(const Value& what, std::u16string_view why, std::initializer_list<Value> values,
                                bool explaining) noexcept
{
    const bool first = explaining ? reasonLength == 0 : !HasFailed() && reasonLength == 0;
    failed = true;
    if (!first)
        return;
    Words words(reason, ReasonCapacity);
    words.AddValue(what);
    if (words.Length() != 0)
        words.AddText(u": ");
    words.AddFormatted(why, values);
    reasonLength = words.Length();
}

void StreamingContext::LocateWith(std::u16string_view where, std::initializer_list<Value> values) noexcept
{
    char16_t located[ReasonCapacity];
    Words words(located, ReasonCapacity);
    words.AddFormatted(where, values);
    if (reasonLength != 0)
    {
        words.AddText(u": ");
        words.AddText({reason, reasonLength});
    }
    std::copy(located, located + words.Length(), reason);
    reasonLength = words.Length();
}

bool StreamingContext::CountFits(StreamReader& reader, std::uint32_t count, std::uint32_t bytesEach,
                                 Value what) noexcept
{
    const std::uint32_t remaining = reader.GetRemaining();
    const std::uint32_t most = remaining / std::max<std::uint32_t>(bytesEach, 1);
    if (remaining == StreamReader::UnknownRemaining || count <= most)
        return true;
    const std::uint32_t position = reader.GetPosition();
    Fail(what, u"a count of {0} at byte {1}, but the {2} bytes left hold at most {3}", count,
         position >= 4 ? position - 4 : 0, remaining, most);
    return false;
}

} // namespace Core::IO
