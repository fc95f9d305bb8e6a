#include "Application/Translator.h"

#include "Core/EmbeddedFiles.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamReader.h"
#include "Core/Log.h"

#include <limits>
#include <memory>

namespace Application
{

using Core::Types::String;

namespace
{

const char16_t* const CreateSource = u"Application::Translator::Create";

// The program's settings key, where the options store the chosen language's code as "Language".
Core::RegistryKey SettingsKey()
{
    return Core::RegistryKey(String(u"Quorvex Systems AB"), String(u"Quorvex 2020"), 1, String(u"Configuration"));
}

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

Translator* Translator::Create()
{
    return Create(
        String::FromLocaleInfo(Platform::System::Locale::User, Platform::System::LocaleInformation::LanguageName),
        SettingsKey());
}

Translator* Translator::Create(const String& localeLanguage, const Core::RegistryKey& settings)
{
    std::unique_ptr<Translator> translator(new (std::nothrow) Translator());
    if (!translator)
        return nullptr;
    if (const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(BuiltInLanguageFile))
    {
        // The reader's sizes are 32-bit; a larger file reads as its first 4 GiB.
        const std::uint32_t size = file->size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(file->size);
        Core::IO::MemoryStreamReader reader(file->data, size);
        if (Language* language = Language::Read(reader))
            translator->AddLanguage(language);
    }
    if (!translator->ChooseLanguages(localeLanguage, settings))
        return nullptr;
    return translator.release();
}

bool Translator::AddLanguage(Language* language)
{
    return language != nullptr && languages.AddOwned(language);
}

bool Translator::ChooseLanguages(const String& localeLanguage, const Core::RegistryKey& settings)
{
    languages.Sort(LanguageComparer());
    Core::Log(Core::LogInformation, String(CreateSource),
              String(u"User's locale language is {0}").Format(localeLanguage));

    String wanted = localeLanguage;
    String chosen;
    if (settings.ReadString(String(u"Language"), chosen))
    {
        Core::Log(Core::LogInformation, String(CreateSource), String(u"User's chosen language is {0}").Format(chosen));
        wanted = chosen;
    }

    const String fallbackCode(FallbackCode, String::Constant);
    selected = nullptr;
    fallback = nullptr;
    for (const Language* language : languages)
    {
        if (selected == nullptr && language->iso == wanted)
            selected = language;
        if (fallback == nullptr && language->iso == fallbackCode)
            fallback = language;
    }
    if (selected != nullptr)
        Core::Log(Core::LogInformation, String(CreateSource),
                  String(u"Found covering language {0}").Format(selected->name));
    if (fallback != nullptr)
        Core::Log(Core::LogInformation, String(CreateSource),
                  String(u"Fallback language is {0}").Format(fallback->name));
    return selected != nullptr || fallback != nullptr;
}

String Translator::Translate(const String& section, const String& phrase) const
{
    String text;
    if (selected != nullptr)
        text = selected->Lookup(section, phrase);
    if (text.IsEmpty() && fallback != nullptr)
        text = fallback->Lookup(section, phrase);
    return text;
}

} // namespace Application
