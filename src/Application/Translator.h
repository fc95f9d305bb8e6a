#pragma once
// The program's texts: every text the user sees is a phrase looked up by a section key and a phrase key in a
// language. The translator holds the loaded languages, picks the user's language once at start-up (the stored
// "Language" setting, else the locale's language) and falls back to English for phrases the chosen language lacks.
//
// Language files (k4l) are UTF-8 text read line by line. Leading blanks, tabs, CRs and LFs of a line are removed,
// then the line splits at its first blank into a key and the rest; an empty line, or one without a blank, is
// skipped. The first five lines that remain must have the keys "Language", "ISO", "Version", "Warnings" and
// "Author", in that order, or the whole file is rejected. After them, "Section <name>" starts a section and
// "Phrase <key> <text>" adds a phrase to the current one; the text is kept exactly as written. Other lines are
// ignored. For example:
//
//   Section Application
//     Phrase StartupErrorTitle Startup error

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Core/RegistryKey.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
}

namespace Application
{

class Translator : public Core::Destructable
{
public:
    class Phrase : public Core::Destructable
    {
    public:
        Phrase(const Core::Types::String& key, const Core::Types::String& text) : key(key), text(text) {}

        Core::Types::String key;
        Core::Types::String text;
    };

    class Section : public Core::Destructable
    {
    public:
        explicit Section(const Core::Types::String& name) : name(name) {}

        // The text of the first phrase whose key equals phrase exactly; null when there is none.
        Core::Types::String Lookup(const Core::Types::String& phrase) const;

        Core::Types::String name;
        Core::Types::Collections::PtrArrayList<Phrase> phrases; // owned, in file order
    };

    class Language : public Core::Destructable
    {
    public:
        // Reads a language file to its end; null when its header is not the five keys in order (or memory runs
        // out). Never fails for any other content: unknown and malformed lines add nothing.
        static Language* Read(Core::IO::StreamReader& reader);

        // The phrase's text in the first section whose name equals section exactly; null when either is missing.
        Core::Types::String Lookup(const Core::Types::String& section, const Core::Types::String& phrase) const;

        Core::Types::String name;
        Core::Types::String iso;
        std::int32_t version = 0;
        std::int32_t warnings = 0;
        Core::Types::String author;
        Core::Types::Collections::PtrArrayList<Section> sections; // owned, in file order
    };

    // Orders languages by name, case-sensitive.
    class LanguageComparer : public Core::Comparer<Language>
    {
    public:
        int Compare(const Language& a, const Language& b) const override
        {
            return Core::Types::String::Compare(a.name, b.name, true);
        }
    };

    // The name of the built-in language in the embedded file table.
    static constexpr const char* BuiltInLanguageFile = "Texts/English.k4l";
    // ISO code of the fallback language.
    static constexpr const char16_t* FallbackCode = u"en";

    // The translator of the program: the built-in language from the embedded table, the locale's language and
    // the "Language" value of the program's settings key. Null when neither a wanted nor an English language is
    // there (start-up then fails).
    static Translator* Create();
    // The same with the locale's language code and the settings key given.
    static Translator* Create(const Core::Types::String& localeLanguage, const Core::RegistryKey& settings);

    Translator() = default;
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Adds a language that the translator then owns; false (the language deleted) when memory runs out. Call
    // ChooseLanguages afterwards.
    bool AddLanguage(Language* language);
    // Sorts the languages by name and picks the selected language (the first whose code equals the stored
    // "Language" value when the settings key has one, even an empty one, else the locale's code; exact case) and
    // the fallback (the first whose code is "en"). True when at least one of the two exists.
    bool ChooseLanguages(const Core::Types::String& localeLanguage, const Core::RegistryKey& settings);

    // The phrase's text in the selected language; when that is null or empty, in the fallback language; null
    // when neither has it. Read-only, so any thread may call it.
    Core::Types::String Translate(const Core::Types::String& section, const Core::Types::String& phrase) const;

    // The languages sorted by name (what the options offer and store by ISO code).
    const Core::Types::Collections::PtrArrayList<Language>& GetLanguages() const { return languages; }
    const Language* GetSelectedLanguage() const { return selected; }
    const Language* GetFallbackLanguage() const { return fallback; }

private:
    Core::Types::Collections::PtrArrayList<Language> languages; // owned
    const Language* selected = nullptr;
    const Language* fallback = nullptr;
};

} // namespace Application
