#include "Application/Translator.h"

#include "Core/IO/StreamReader.h"

#include <limits>
#include <memory>
#include <new>

// Reading language files and looking phrases up in them; kept apart from the language choice so that the reader
// stands on nothing but strings and streams.

namespace Application
{

using Core::Types::String;

namespace
{

bool Is(const String& text, const char16_t* literal)
{
    return text == String(literal, String::Constant);
}

// The leading decimal number of a text (blanks and tabs before it and a sign allowed), clamped to 32 bits; 0 when
// the text does not start with one.
std::int32_t LeadingInteger(const String& text)
{
    const char16_t* at = text.Text();
    if (at == nullptr)
        return 0;
    while (*at == u' ' || *at == u'\t')
        ++at;
    bool negative = false;
    if (*at == u'-' || *at == u'+')
        negative = *at++ == u'-';
    std::int64_t value = 0;
    for (; *at >= u'0' && *at <= u'9'; ++at)
    {
        value = value * 10 + (*at - u'0');
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            value = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// One interpreted line: its key and the rest after the first blank (empty when nothing follows the blank).
struct Line
{
    String key;
    String rest;
};

// The next line that is not skipped; false at the end of the data.
bool NextLine(Core::IO::StreamReader& reader, Line& line)
{
    while (!reader.HasFailed() && reader.GetRemaining() != 0)
    {
        const std::uint32_t before = reader.GetPosition();
        String text = reader.ReadUtf8Line().TrimStart();
        if (reader.GetPosition() == before)
            return false; // a reader that makes no progress has nothing more to give
        if (!text.Contains(u' '))
            continue; // empty, or a key without a blank
        // After trimming the first unit is no blank, so the key is never empty.
        line.key = text.TakeFirstWord();
        line.rest = text.IsNotNull() ? text : String(u"");
        return true;
    }
    return false;
}

} // namespace

String Translator::Section::Lookup(const String& phrase) const
{
    for (const Phrase* item : phrases)
    {
        if (item->key == phrase)
            return item->text;
    }
    return String();
}

Translator::Language* Translator::Language::Read(Core::IO::StreamReader& reader)
{
    static const char16_t* const header[] = {u"Language", u"ISO", u"Version", u"Warnings", u"Author"};
    String values[5];
    Line line;
    for (int index = 0; index < 5; ++index)
    {
        if (!NextLine(reader, line) || !Is(line.key, header[index]))
            return nullptr;
        values[index] = line.rest;
    }
    std::unique_ptr<Language> language(new (std::nothrow) Language());
    if (!language)
        return nullptr;
    language->name = values[0];
    language->iso = values[1];
    language->version = LeadingInteger(values[2]);
    language->warnings = LeadingInteger(values[3]);
    language->author = values[4];

    Section* current = nullptr;
    while (NextLine(reader, line))
    {
        if (Is(line.key, u"Section"))
        {
            Section* section = new (std::nothrow) Section(line.rest);
            if (section == nullptr || !language->sections.AddOwned(section))
                return nullptr;
            current = section;
        }
        else if (Is(line.key, u"Phrase") && current != nullptr)
        {
            String text = line.rest;
            if (!text.Contains(u' '))
                continue; // a key with no text
            String key = text.TakeFirstWord();
            Phrase* phrase =
                new (std::nothrow) Phrase(key.IsNotNull() ? key : String(u""), text.IsNotNull() ? text : String(u""));
            if (phrase == nullptr || !current->phrases.AddOwned(phrase))
                return nullptr;
        }
    }
    return language.release();
}

String Translator::Language::Lookup(const String& section, const String& phrase) const
{
    for (const Section* item : sections)
    {
        if (item->name == section)
            return item->Lookup(phrase);
    }
    return String();
}

} // namespace Application
