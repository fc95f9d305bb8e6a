/*
 * Checks language texts from their bytes to the translated phrase: parsing the header and body,
 * looking up phrases, and choosing a selected and a fallback language. Small helpers build a
 * header, parse a text from memory and print a string so that null and empty look different. The
 * choice tests run on a fixture that redirects the settings store, the log sink and the table of
 * embedded files. The last two are shared by the whole process and are put back or cleared after
 * each test. The tests of the built-in language swap in the real table for a moment and restore
 * the earlier one before their first assertion.
 */
#include "Application/Translator.h"

#include "Core/EmbeddedFiles.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/Log.h"
#include "Core/RegistryKey.h"
#include "Support/BuiltInEnglish.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Application::Translator;
using Core::Types::String;

// Gives a null pointer when the header is refused, so callers test the result before use. The
// reader ends with this call and the text is often a temporary, so the tests count on the language
// keeping its own copies of names and phrases.
std::unique_ptr<Translator::Language> Read(const std::string& text)
{
    Core::IO::MemoryStreamReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
    return std::unique_ptr<Translator::Language>(Translator::Language::Read(reader));
}

// The five header lines in the order the parser demands, ending in a line break so that a body can
// be appended directly. Header("Deutsch", "de") begins with "Language Deutsch" and "ISO de".
std::string Header(const std::string& name = "English", const std::string& iso = "en")
{
    return "Language " + name + "\nISO " + iso + "\nVersion 3\nWarnings 0\nAuthor Showdeck\n";
}

// A null text, or the text as UTF-8 in quotes, so that failures show the difference.
std::string Show(const String& text)
{
    // An empty text gives two quotes and a null one the bare word null. A text that itself reads
    // null still differs, because it comes out in quotes.
    return text.IsNotNull() ? "\"" + text.ToUtf8String() + "\"" : "null";
}

TEST(LanguageFile, HeaderMustBeTheFiveKeysInOrder)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Keys are compared with exact case, lines may end in LF, CRLF or CR, and the last one needs
    // no terminator. A line with a blank in it counts even if its key is unknown: "Hello" is
    // skipped, but "Comment first" stands where Language must be and spoils the header. Likewise
    // "Section Common" in the place of Author is refused.
    const Case cases[] = {
        {"Language English\nISO en\nVersion 1\nWarnings 0\nAuthor A\n", true},
        // Skipped lines (empty, only blanks and tabs, a word without a blank) do not count.
        {"\n   \n\t\nLanguage English\nHello\nISO en\n\r\nVersion 1\nWarnings 0\nAuthor A", true},
        {"  Language English\n\tISO en\n Version 1\n  Warnings 0\n   Author A\n", true},
        {"Language English\r\nISO en\r\nVersion 1\r\nWarnings 0\r\nAuthor A\r\n", true},
        {"Language English\rISO en\rVersion 1\rWarnings 0\rAuthor A", true},
        {"Language English\niso en\nVersion 1\nWarnings 0\nAuthor A\n", false},
        {"Language English\nIso en\nVersion 1\nWarnings 0\nAuthor A\n", false},
        {"ISO en\nLanguage English\nVersion 1\nWarnings 0\nAuthor A\n", false},
        {"Language English\nISO en\nVersion 1\nWarnings 0\n", false},
        {"Language English\nISO en\nVersion 1\nWarnings 0\nSection Common\n", false},
        {"Comment first\nLanguage English\nISO en\nVersion 1\nWarnings 0\nAuthor A\n", false},
        {"Language English\nISO en\nVersion 1\nAuthor A\nWarnings 0\n", false},
        {"Language\nISO en\nVersion 1\nWarnings 0\nAuthor A\n", false}, // "Language" alone is skipped
        {"", false},
    };
    // The whole text is the failure message, as the cases have no names of their own.
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text) != nullptr, c.accepted) << c.text;
}

TEST(LanguageFile, HeaderValues)
{
    struct Case
    {
        const char* version;
        std::int32_t expected;
    };
    // Numbers are read up to the first character that does not fit: "12abc" gives 12 and "abc"
    // gives 0. Values beyond 32 bits stop at the nearest limit. The lowest one is written as a
    // subtraction because 2147483648 does not fit an int before the minus sign is applied.
    const Case cases[] = {{"12", 12},
                          {"12abc", 12},
                          {"abc", 0},
                          {"-3", -3},
                          {" 7", 7},
                          {"+5", 5},
                          {"99999999999", 2147483647},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
    {
        // The value follows the blank after the key, so " 7" makes two blanks in the line and
        // shows that leading blanks do not disturb the number. Version and Warnings get the same
        // value, so both fields are held to the same rules.
        auto language = Read(std::string("Language Deutsch (Schweiz)  \nISO de-CH\nVersion ") + c.version +
                             "\nWarnings " + c.version + "\nAuthor A. N. Other\n");
        ASSERT_NE(language, nullptr) << c.version;
        EXPECT_EQ(language->version, c.expected) << c.version;
        EXPECT_EQ(language->warnings, c.expected) << c.version;
        // Texts are kept as they stand after the first blank: the two blanks at the end of the
        // name stay, and blanks inside it do not split it.
        EXPECT_EQ(Show(language->name), "\"Deutsch (Schweiz)  \"");
        EXPECT_EQ(Show(language->iso), "\"de-CH\"");
        EXPECT_EQ(Show(language->author), "\"A. N. Other\"");
        // The text ends with the header, which is enough for a valid language; it just has no
        // sections.
        EXPECT_TRUE(language->sections.IsEmpty());
    }
}

// Each line of the body with the lookup it makes possible (or that must fail).
TEST(LanguageFile, BodyLinesAndTheirLookups)
{
    // One blank ends the phrase's key and the rest of the line is its text, so "TwoBlanks" keeps
    // the second blank. A bare "Section" has no blank and is skipped, which leaves Application as
    // the current section for the phrase below it. The first phrase stands before any section and
    // is dropped.
    const std::string body = "Phrase BeforeAnySection lost\n"
                             "Section Application\n"
                             "  Phrase StartupErrorTitle Startup error\n"
                             "  Phrase TwoBlanks  one leading blank\n"
                             "  Phrase Trailing text with trailing blanks  \n"
                             "  Phrase FileAccessError\n"
                             "  Phrase Placeholder Could not open {0}, {1}\n"
                             "\tPhrase Tabbed a\tb\n"
                             "  Phrase Euro 5 \xe2\x82\xac\n"
                             "  phrase LowerCaseKey ignored\n"
                             "  Comment Ignored line\n"
                             "  Phrase Continue first\n"
                             "  Phrase Continue second\n"
                             "Section\n"
                             "  Phrase AfterBareSection still Application\n"
                             "Section Name With Blanks \n"
                             "  Phrase Key blanks in the section name\n"
                             "Section Application\n"
                             "  Phrase OnlyInSecondCopy never found\n"
                             "Section CRLF\r\n"
                             "  Phrase Key crlf text\r\n"
                             "  Phrase Last no terminator";
    auto language = Read(Header() + body);
    ASSERT_NE(language, nullptr);
    struct Case
    {
        const char16_t* section;
        const char16_t* phrase;
        const char* expected; // null: no phrase
    };
    // Lookup matches section and phrase with exact case, trailing blanks included, and the first
    // match wins. "Continue" therefore gives "first", and "OnlyInSecondCopy" is not found because
    // the search ends at the first section called Application.
    const Case cases[] = {
        {u"Application", u"StartupErrorTitle", "\"Startup error\""},
        {u"Application", u"TwoBlanks", "\" one leading blank\""},
        {u"Application", u"Trailing", "\"text with trailing blanks  \""},
        {u"Application", u"FileAccessError", "null"},
        {u"Application", u"Placeholder", "\"Could not open {0}, {1}\""},
        {u"Application", u"Tabbed", "\"a\tb\""},
        {u"Application", u"Euro", "\"5 \xe2\x82\xac\""},
        {u"Application", u"LowerCaseKey", "null"},
        {u"Application", u"Continue", "\"first\""},
        {u"Application", u"AfterBareSection", "\"still Application\""},
        {u"Application", u"OnlyInSecondCopy", "null"},
        {u"Application", u"BeforeAnySection", "null"},
        {u"application", u"StartupErrorTitle", "null"},
        {u"Application", u"startuperrortitle", "null"},
        {u"Name With Blanks ", u"Key", "\"blanks in the section name\""},
        {u"Name With Blanks", u"Key", "null"},
        {u"CRLF", u"Key", "\"crlf text\""},
        {u"CRLF", u"Last", "\"no terminator\""},
        {u"Missing", u"Key", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(language->Lookup(String(c.section), String(c.phrase))), c.expected)
            << String(c.section).ToUtf8String() << " / " << String(c.phrase).ToUtf8String();
    // A null section or phrase name is a lookup that finds nothing, even though the section CRLF
    // does have a phrase "Key".
    EXPECT_EQ(Show(language->Lookup(String(), String(u"Key"))), "null");
    EXPECT_EQ(Show(language->Lookup(String(u"CRLF"), String())), "null");

    // Sections in file order, duplicates kept; the bare "Section" line made none.
    std::vector<std::string> names;
    for (const Translator::Section* section : language->sections)
        names.push_back(section->name.ToUtf8String());
    EXPECT_EQ(names, (std::vector<std::string>{"Application", "Name With Blanks ", "Application", "CRLF"}));
    // The nine are StartupErrorTitle, TwoBlanks, Trailing, Placeholder, Tabbed, Euro, Continue
    // twice and AfterBareSection. FileAccessError has no text and adds no phrase, and the second
    // section of the same name keeps its own.
    EXPECT_EQ(language->sections[0]->phrases.Count(), 9u);
}

TEST(LanguageFile, ReadingStopsAtTheEndOfTheData)
{
    const std::string text = Header() + "Section A\n  Phrase Key text\n";
    // A reader over only part of the bytes: the rest is not there.
    Core::IO::MemoryStreamReader reader(text.data(), static_cast<std::uint32_t>(text.size() - 3));
    std::unique_ptr<Translator::Language> language(Translator::Language::Read(reader));
    ASSERT_NE(language, nullptr);
    // The three bytes cut off are "xt" and the line break. What is left of the line still counts
    // as a phrase, with "te" as its text, so the parser goes by the reader's size and not by what
    // lies behind it in memory.
    EXPECT_EQ(Show(language->Lookup(String(u"A"), String(u"Key"))), "\"te\"");
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

// A settings store of its own, an embedded table of its own and a log recorder for the translator's choice.
class TranslatorChoice : public testing::Test
{
protected:
    // Keeps each log message as one line, such as "0 source : message", so that a test can compare
    // the whole log at once.
    struct Recorder : Core::LogSink
    {
        void Write(std::uint32_t level, String source, String message) override
        {
            // Held while the line is added, so that messages from several threads cannot damage
            // the list.
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(std::to_string(level) + " " + source.ToUtf8String() + " : " + message.ToUtf8String());
        }
        std::mutex lock;
        std::vector<std::string> lines;
    };

    // Redirects the process before the translator is asked for anything. A failed assertion here
    // keeps the test body from running, so no test goes on without its own folder.
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // Both the user's and the machine's settings paths lead into the temporary folder, so
        // settings on the computer that runs the tests cannot change the choice. The "machine"
        // folder is not created here, so it contributes no values.
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (folder / "machine").c_str(), 1);
        Core::SetLogSink(&recorder);
        Core::SetLogEnabled(true);
        Use(Header() + "Section Common\n  Phrase Yes Yes\n");
    }
    // Logging is switched off before the sink is taken away. Sink, table and text are members of
    // the fixture, so the process must stop pointing at them before the fixture is destroyed.
    void TearDown() override
    {
        Core::SetLogEnabled(false);
        Core::SetLogSink(nullptr);
        Core::EmbeddedFiles::SetTable(previous);
    }
    // Installs the text as the embedded English file. It can be called again within a test to
    // replace the text.
    void Use(const std::string& english)
    {
        // The text is copied into the member first because the record holds a bare pointer to its
        // bytes. Pointing at the argument would leave the table dangling once a temporary is gone.
        file = english;
        table[0] = {"Texts/English.k4l", file.size(), file.data()};
        // SetTable gets no count, so a record with a null name marks the end of the table.
        table[1] = {nullptr, 0, nullptr};
        Core::EmbeddedFiles::SetTable(table);
    }

    TestSupport::TemporaryFolder folder;
    Core::RegistryKey settings{String(u"Maker"), String(u"Product"), 1, String(u"Configuration")};
    Recorder recorder;
    std::string file;
    Core::EmbeddedFiles::Record table[2] = {};
    // Read while the fixture is constructed, before SetUp installs the test's own table, so it is
    // the table that TearDown has to bring back.
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
};

TEST_F(TranslatorChoice, StoredCodeOrLocaleSelectsWithExactCase)
{
    struct Case
    {
        const char16_t* stored; // null: no value stored
        const char16_t* locale; // null: the locale gives none
        bool selected;
    };
    // A stored code, even an empty one, decides alone: "de" stored with the locale "en" selects
    // nothing, because the locale is asked only when no value is stored. Codes must match in exact
    // case, so neither "EN" nor "En" finds "en".
    const Case cases[] = {
        {u"en", nullptr, true},    {u"EN", u"en", false}, {nullptr, u"en", true}, {nullptr, u"de", false},
        {nullptr, nullptr, false}, {u"", u"en", false},   {u"de", u"en", false},  {nullptr, u"En", false},
    };
    for (const Case& c : cases)
    {
        // A null entry writes nothing, and each case removes its settings at the end, so here the
        // value is really absent and not left over.
        if (c.stored != nullptr)
        {
            ASSERT_TRUE(settings.WriteString(String(u"Language"), String(c.stored)));
        }
        std::unique_ptr<Translator> translator(
            Translator::Create(c.locale != nullptr ? String(c.locale) : String(), settings));
        ASSERT_NE(translator, nullptr);
        // Not finding the wanted language is no failure: Create still returns a translator, which
        // then works with the English fallback alone.
        EXPECT_EQ(translator->GetSelectedLanguage() != nullptr, c.selected)
            << Show(String(c.stored)) << " " << Show(String(c.locale));
        ASSERT_NE(translator->GetFallbackLanguage(), nullptr);
        EXPECT_EQ(Show(translator->GetFallbackLanguage()->name), "\"English\"");
        // Whichever way it went, the texts come from English.
        EXPECT_EQ(Show(translator->Translate(String(u"Common"), String(u"Yes"))), "\"Yes\"");
        EXPECT_EQ(Show(translator->Translate(String(u"Common"), String(u"Maybe"))), "null");
        // Remove the value again for the next case.
        std::filesystem::remove_all(folder.Path() + "/Software");
    }
}

TEST_F(TranslatorChoice, LogsTheChoice)
{
    // The stored "en" and the locale "de" differ on purpose, so the log shows that both are looked
    // at and that the stored code is the one used.
    ASSERT_TRUE(settings.WriteString(String(u"Language"), String(u"en")));
    std::unique_ptr<Translator> translator(Translator::Create(String(u"de"), settings));
    ASSERT_NE(translator, nullptr);
    // The start of each recorded line as the recorder builds it: level 0, the source and the
    // separator. The whole list is compared, so an extra message or another order fails too.
    const std::string source = "0 Application::Translator::Create : ";
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{source + "User's locale language is de",
                                                        source + "User's chosen language is en",
                                                        source + "Found covering language English",
                                                        source + "Fallback language is English"}));
}

TEST_F(TranslatorChoice, FailsWithoutAUsableBuiltInLanguage)
{
    // The first text has no header, the second is refused for its key "Iso", and the third is a
    // valid German file. With "en" wanted, German is neither the selected language nor the English
    // fallback, so no language is left to use.
    const std::string broken[] = {
        "", "Language English\nIso en\nVersion 1\nWarnings 0\nAuthor A\nSection Common\n  Phrase Yes Yes\n",
        Header("Deutsch", "de") + "Section Common\n  Phrase Yes Ja\n", // no English, and German is not wanted
    };
    for (const std::string& text : broken)
    {
        Use(text);
        EXPECT_EQ(Translator::Create(String(u"en"), settings), nullptr) << text;
    }
    // A table without the file, and no table at all.
    table[0] = {"Texts/english.k4l", file.size(), file.data()};
    EXPECT_EQ(Translator::Create(String(u"en"), settings), nullptr);
    Core::EmbeddedFiles::SetTable(nullptr);
    EXPECT_EQ(Translator::Create(String(u"en"), settings), nullptr);
}

// Without arguments the translator asks the program's own settings key and the user's locale.
TEST_F(TranslatorChoice, ProgramSettingsKeyAndLocale)
{
    // With German as the one language, Create can succeed only if "de" is asked for. The first
    // call therefore has to fail, and the second shows that the stored value was found.
    Use(Header("Deutsch", "de") + "Section Common\n  Phrase Yes Ja\n");
    // LC_ALL overrides the other locale variables, so the locale of the computer running the test
    // has no say.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Translator::Create(), nullptr); // the neutral locale names no language, and nothing is stored
    const Core::RegistryKey program(String(u"Quorvex Systems AB"), String(u"Quorvex 2020"), 1,
                                    String(u"Configuration"));
    // Written through a key that the test builds itself. The translator, called without arguments,
    // sees the value only if it opens the same path.
    ASSERT_TRUE(program.WriteString(String(u"Language"), String(u"de")));
    std::unique_ptr<Translator> translator(Translator::Create());
    ASSERT_NE(translator, nullptr);
    ASSERT_NE(translator->GetSelectedLanguage(), nullptr);
    EXPECT_EQ(Show(translator->GetSelectedLanguage()->name), "\"Deutsch\"");
}

TEST_F(TranslatorChoice, OnlyTheWantedLanguageIsEnoughWithoutEnglish)
{
    Use(Header("Deutsch", "de") + "Section Common\n  Phrase Yes Ja\n");
    std::unique_ptr<Translator> translator(Translator::Create(String(u"de"), settings));
    ASSERT_NE(translator, nullptr);
    // No English means no fallback, yet the selected language alone is enough for Create to
    // succeed. A phrase it lacks, such as "No", then gives null.
    EXPECT_EQ(translator->GetFallbackLanguage(), nullptr);
    EXPECT_EQ(Show(translator->Translate(String(u"Common"), String(u"Yes"))), "\"Ja\"");
    EXPECT_EQ(Show(translator->Translate(String(u"Common"), String(u"No"))), "null");
}

TEST_F(TranslatorChoice, MissingOrEmptyTextsFallBackToEnglish)
{
    // Built by hand, so the languages come from the test and not from the embedded table.
    Translator translator;
    // The release hands the parsed language over to the translator, which is its owner from then
    // on. Had the header been refused, a null pointer would be passed here.
    ASSERT_TRUE(translator.AddLanguage(Read(Header("Svenska", "sv") + "Section Common\n  Phrase Yes Ja\n").release()));
    // "Phrase No " has a blank after the key, so its text is empty, not absent as it would be
    // without the blank. Translate treats an empty text as missing and goes on to English.
    ASSERT_TRUE(translator.AddLanguage(Read(Header("Deutsch", "de") + "Section Common\n"
                                                                      "  Phrase Yes Ja\n"
                                                                      "  Phrase No \n"
                                                                      "  Phrase Only Nur Deutsch\n")
                                           .release()));
    ASSERT_TRUE(
        translator.AddLanguage(Read(Header() + "Section Common\n  Phrase Yes Yes\n  Phrase No No\n").release()));
    ASSERT_TRUE(translator.AddLanguage(Read(Header("Deutsch (zweite)", "de") + "Section Common\n").release()));
    // The settings hold no language in this test, so the locale "de" decides. Two languages carry
    // that code, and the first in the list is taken.
    ASSERT_TRUE(translator.ChooseLanguages(String(u"de"), settings));

    std::vector<std::string> names;
    for (const Translator::Language* language : translator.GetLanguages())
        names.push_back(language->name.ToUtf8String());
    // The languages were added as Svenska, Deutsch, English, Deutsch (zweite) and come out sorted
    // by name, which also settles which of the two German ones is first.
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "Deutsch (zweite)", "English", "Svenska"}));
    ASSERT_NE(translator.GetSelectedLanguage(), nullptr);
    EXPECT_EQ(Show(translator.GetSelectedLanguage()->name), "\"Deutsch\"");

    struct Case
    {
        const char16_t* phrase;
        const char* expected;
    };
    // One phrase for each way through Translate: "Yes" is in the selected language, "No" is empty
    // there and comes from English, "Only" has no English counterpart, and "Never" is in neither.
    const Case cases[] = {{u"Yes", "\"Ja\""}, {u"No", "\"No\""}, {u"Only", "\"Nur Deutsch\""}, {u"Never", "null"}};
    for (const Case& c : cases)
        EXPECT_EQ(Show(translator.Translate(String(u"Common"), String(c.phrase))), c.expected)
            << String(c.phrase).ToUtf8String();
}

TEST(BuiltInLanguage, IsEnglish)
{
    // The current table is remembered because this test has no fixture to put it back.
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    // The settings key is a default one without a path, so the choice rests on the "en" passed as
    // the locale.
    std::unique_ptr<Translator> translator(Translator::Create(String(u"en"), Core::RegistryKey()));
    // Restored before the first assertion, since a failing ASSERT leaves the function at once and
    // would leave the table changed for later tests.
    Core::EmbeddedFiles::SetTable(previous);
    ASSERT_NE(translator, nullptr);
    ASSERT_EQ(translator->GetLanguages().Count(), 1u);
    const Translator::Language* english = translator->GetLanguages()[0];
    EXPECT_EQ(Show(english->name), "\"English\"");
    EXPECT_EQ(Show(english->iso), "\"en\"");
    // Selected and fallback language are one and the same object here, so code that handles both
    // must not take them for two.
    EXPECT_EQ(translator->GetSelectedLanguage(), english);
    EXPECT_EQ(translator->GetFallbackLanguage(), english);
    EXPECT_EQ(Show(translator->Translate(String(u"Application"), String(u"StartupErrorTitle"))), "\"Startup error\"");
}

TEST(BuiltInLanguage, TextsNameTheProgramShowdeck)
{
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    // Find searches the table that is installed at the moment, so both lookups have to come before
    // the earlier table is put back. The records found stay usable afterwards.
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(Translator::BuiltInLanguageFile);
    const Core::EmbeddedFiles::Record* about = Core::EmbeddedFiles::Find("Texts/About.html");
    Core::EmbeddedFiles::SetTable(previous);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(about, nullptr);
    Core::IO::MemoryStreamReader reader(file->data, static_cast<std::uint32_t>(file->size));
    std::unique_ptr<Translator::Language> english(Translator::Language::Read(reader));
    ASSERT_NE(english, nullptr);

    // No text that a user reads names the program by another name. Keys keep their names, and the export actions
    // name other editions of the product family, which they export for.
    const std::string placeholder = "Quorvex";
    // Counted so that the loop cannot pass by finding nothing: a file that parses to few or no
    // phrases fails the minimum of 200 further down.
    std::size_t phrases = 0;
    for (const Translator::Section* section : english->sections)
    {
        for (const Translator::Phrase* phrase : section->phrases)
        {
            ++phrases;
            const std::string key = phrase->key.ToUtf8String(), text = phrase->text.ToUtf8String();
            if (text.find(placeholder) == std::string::npos)
                continue;
            // Calling rfind with position 0 looks at the start of the string alone, so the result
            // 0 means "begins with". Key and text must both begin in the export form for the word
            // to be allowed.
            EXPECT_EQ(key.rfind("ExportFor" + placeholder, 0), 0u) << section->name.ToUtf8String() << " " << key;
            EXPECT_EQ(text.rfind("Export for " + placeholder + " ", 0), 0u) << text;
        }
    }
    EXPECT_GT(phrases, 200u);
    // The file's bytes are copied by their size, as embedded data need not end in a zero byte.
    const std::string page(static_cast<const char*>(about->data), about->size);
    EXPECT_EQ(page.find(placeholder), std::string::npos);

    // The texts that name the program itself name it Showdeck.
    struct Named
    {
        const char16_t* section;
        const char16_t* phrase;
    };
    for (const Named& named :
         {Named{u"Application", u"StartupGraphicsErrorMessage"}, Named{u"Actions", u"Welcome"},
          Named{u"FileTypes", u"QuorvexProjectFiles"}, Named{u"OptionsWindow", u"RestartChangesMade"},
          Named{u"VideoCardIssuesDialog", u"Heading"}, Named{u"VideoCardIssuesDialog", u"WindowsText"}})
    {
        const String text = english->Lookup(String(named.section), String(named.phrase));
        // A missing phrase becomes the word null through Show, so it fails this search and is
        // reported with its key.
        EXPECT_NE(Show(text).find("Showdeck"), std::string::npos)
            << String(named.phrase).ToUtf8String() << " " << Show(text);
    }
}

// The save image dialog's phrases as the built-in language spells them; the language is keyed by section and
// phrase, so mending a text's spelling leaves its key alone.
TEST(BuiltInLanguage, SaveImageDialogPhrases)
{
    std::unique_ptr<Translator::Language> english = TestSupport::ReadBuiltInEnglish();
    ASSERT_NE(english, nullptr);
    struct Case
    {
        const char16_t* phrase;
        const char* text;
    };
    // The expected texts include the quotes that Show adds and are compared whole, down to the
    // colon and the final full stop.
    const Case cases[] = {
        {u"Title", "\"Save image\""},
        {u"FileName", "\"Filename:\""},
        {u"Resolution", "\"Resolution:\""},
        {u"Save", "\"Save\""},
        {u"ResourceError", "\"A video card resources related error occurred - no image was saved.\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(english->Lookup(String(u"SaveImageDialog"), String(c.phrase))), c.text)
            << String(c.phrase).ToUtf8String();
    // The dialog's own section is not asked for this one: "Cancel" is looked up in the section
    // Common.
    EXPECT_EQ(Show(english->Lookup(String(u"Common"), String(u"Cancel"))), "\"Cancel\"");
}

} // namespace
