// Every phrase that the program's code looks up with literal keys must exist in the built-in English language, so
// that renaming a key on either side fails here rather than showing an empty label.

#include "Application/Translator.h"

#include "Support/BuiltInEnglish.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Application::Translator;
using Core::Types::String;

using Key = std::pair<std::string, std::string>;

// Walks source text with one cursor, which its helpers share. A helper that matches leaves the
// cursor just past what it read; one that fails may still have moved it, so callers either give up
// on that call or put the cursor back.
class Scanner
{
public:
    explicit Scanner(const std::string& text) : text(text) {}

    // The section and phrase of every Translate call whose two arguments are string literals: "X", u"X", u8"X",
    // or either wrapped as String(u"X") or String(u"X", String::Constant). Calls with other arguments are skipped.
    std::vector<Key> Calls()
    {
        std::vector<Key> keys;
        const std::string name = "Translate";
        // The search resumes one character after the last hit, not at the cursor, so a call that
        // failed to parse hides no later one, and a call nested in another's arguments is still
        // found.
        for (std::size_t found = text.find(name); found != std::string::npos; found = text.find(name, found + 1))
        {
            at = found + name.size();
            Key key;
            // The operands run left to right and each moves the cursor, so their order is the
            // grammar. In Translate(u"A", u"B" + x) both literals are read, but the last Take
            // meets '+' and the key is dropped.
            if (Take('(') && Literal(key.first) && Take(',') && Literal(key.second) && Take(')'))
                keys.push_back(key);
        }
        return keys;
    }

private:
    void SkipBlanks()
    {
        // The cast is needed because isspace is undefined for negative values, which bytes of
        // non-ASCII text give where char is signed.
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (at < text.size() && text[at] == c)
        {
            ++at;
            return true;
        }
        return false;
    }
    bool TakeWord(const std::string& word)
    {
        SkipBlanks();
        // compare throws if the cursor is beyond the end. It never is, since it advances only over
        // characters that matched.
        if (text.compare(at, word.size(), word) != 0)
            return false;
        at += word.size();
        return true;
    }
    bool Quoted(std::string& value)
    {
        SkipBlanks();
        // The quote is part of the comparison, so an identifier that starts with u is not taken
        // for a prefix. The cursor then stops on the quote itself.
        if (text.compare(at, 3, "u8\"") == 0)
            at += 2;
        else if (text.compare(at, 2, "u\"") == 0 || text.compare(at, 2, "L\"") == 0)
            at += 1;
        if (at >= text.size() || text[at] != '"')
            return false;
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            return false;
        value = text.substr(at + 1, end - at - 1);
        at = end + 1;
        // The search above stops at the first quote, even an escaped one. For "A\"" the value is A
        // followed by a backslash, and that backslash rejects it, as it does any literal with an
        // escape.
        return value.find('\\') == std::string::npos;
    }
    bool Literal(std::string& value)
    {
        const std::size_t start = at;
        if (Quoted(value))
            return true;
        at = start;
        if (!TakeWord("String") || !Take('(') || !Quoted(value))
            return false;
        if (Take(','))
        {
            if (!TakeWord("String::Constant"))
                return false;
        }
        return Take(')');
    }

    // Held by reference: the text must outlive the scanner.
    const std::string& text;
    std::size_t at = 0;
};

std::vector<Key> Scan(const std::string& text)
{
    return Scanner(text).Calls();
}

TEST(PhraseKeys, ScannerFindsLiteralCalls)
{
    struct Case
    {
        const char* source;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"label = translator->Translate(u\"Common\", u\"Yes\");", {{"Common", "Yes"}}},
        {"Translate(\n    u\"Navigator\",\n    u\"TooManySmokeObjects\")", {{"Navigator", "TooManySmokeObjects"}}},
        {"Translate(String(u\"A\", String::Constant), String(u\"B\"))", {{"A", "B"}}},
        {"Translate(\"A\", u8\"B\") + Translate(u\"C\", u\"D\")", {{"A", "B"}, {"C", "D"}}},
        {"Translate(section, u\"B\"); Translate(u\"A\", phrase); Translate(u\"A\", u\"B\" + x)", {}},
        {"String Translate(const String& section, const String& phrase) const;", {}},
        {"Translate(u\"A\\\"\", u\"B\")", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.source), c.keys) << c.source;
}

TEST(PhraseKeys, EveryKeyTheCodeLooksUpIsInEnglish)
{
    std::unique_ptr<Translator::Language> english = TestSupport::ReadBuiltInEnglish();
    ASSERT_NE(english, nullptr);

    const std::filesystem::path sources = std::filesystem::path(SHOWDECK_SOURCE_DIR) / "src";
    ASSERT_TRUE(std::filesystem::is_directory(sources));
    for (const auto& item : std::filesystem::recursive_directory_iterator(sources))
    {
        const std::string extension = item.path().extension().string();
        if (!item.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        // The parentheses around the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const Key& key : Scan(text))
        {
            const String found = english->Lookup(String::FromUtf8(key.first), String::FromUtf8(key.second));
            // EXPECT rather than ASSERT, so one run reports every missing key. A phrase whose text
            // is empty fails too.
            EXPECT_FALSE(found.IsEmpty()) << item.path().lexically_relative(sources).string() << ": section \""
                                          << key.first << "\", phrase \"" << key.second << "\"";
        }
    }
}

} // namespace
