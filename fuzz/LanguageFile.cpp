// Feeds arbitrary bytes to the language-file reader and checks what it accepts: every phrase it kept is found
// again by its section and key (unless an earlier section or phrase of the same name hides it), and phrase keys
// never hold a blank. Broken input must give null or a language, never a crash or a leak.

#include "Application/Translator.h"
#include "Core/IO/MemoryStreamReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using Application::Translator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Core::IO::MemoryStreamReader reader(data, static_cast<std::uint32_t>(size));
    std::unique_ptr<Translator::Language> language(Translator::Language::Read(reader));
    if (!language)
        return 0;
    if (reader.GetRemaining() != 0)
        std::abort(); // an accepted file is read to its end
    for (const Translator::Section* section : language->sections)
    {
        if (!section->name.IsNotNull())
            std::abort();
        const bool firstSection = language->sections.FindFirst([&](const Translator::Section* other) {
            return other->name == section->name;
        }) == section;
        for (const Translator::Phrase* phrase : section->phrases)
        {
            if (!phrase->key.IsNotNull() || !phrase->text.IsNotNull() || phrase->key.Contains(u' '))
                std::abort();
            const bool firstPhrase = section->phrases.FindFirst([&](const Translator::Phrase* other) {
                return other->key == phrase->key;
            }) == phrase;
            if (firstSection && firstPhrase && !(language->Lookup(section->name, phrase->key) == phrase->text))
                std::abort();
        }
    }
    return 0;
}
