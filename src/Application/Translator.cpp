/*
 * Builds the program's translator in one pass and answers phrase lookups from it. Creation parses
 * the embedded language file, hands the result to the list that owns it, then picks two pointers
 * into that list: the wanted language and the English one. Lookups read only those pointers, so
 * the choice must be made after the last language is added.
 */
#include "Application/Translator.h"

#include "Application/Configuration.h"
#include "Core/EmbeddedFiles.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/Log.h"

#include <memory>
#include <new>

namespace Application
{

using Core::Types::String;

namespace
{

const char16_t* const CreateSource = u"Application::Translator::Create";

} // namespace

Translator* Translator::Create()
{
    return Create(
        String::FromLocaleInfo(Platform::System::Locale::User, Platform::System::LocaleInformation::LanguageName),
        // The configuration's own key, where the options store the chosen language's code as "Language".
        Configuration::CreateSettingsKey());
}

Translator* Translator::Create(const String& localeLanguage, const Core::RegistryKey& settings)
{
    std::unique_ptr<Translator> translator(new (std::nothrow) Translator());
    if (!translator)
        return nullptr;
    // A missing or rejected file is not reported here: the list stays empty, the choice below
    // finds nothing and the caller gets null.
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
    // Sorting first settles ties: of two languages with the same code, the loop below meets the
    // one whose name sorts first.
    languages.Sort(LanguageComparer());
    Core::Log(Core::LogInformation, String(CreateSource),
              String(u"User's locale language is {0}").Format(localeLanguage));

    String wanted = localeLanguage;
    String chosen;
    if (settings.ReadString(String(u"Language"), chosen))
    {
        Core::Log(Core::LogInformation, String(CreateSource), String(u"User's chosen language is {0}").Format(chosen));
        // The stored code replaces the locale's even if no language has it: with "fr" stored,
        // locale "de" and only German and English loaded, selected stays null and English serves.
        wanted = chosen;
    }

    const String fallbackCode(FallbackCode, String::Constant);
    selected = nullptr;
    fallback = nullptr;
    // One pass finds both, and one language may fill both roles when the wanted code is "en".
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
    // An empty translation counts as missing, so a blank phrase in the selected language shows the
    // English text.
    if (text.IsEmpty() && fallback != nullptr)
        text = fallback->Lookup(section, phrase);
    return text;
}

} // namespace Application
