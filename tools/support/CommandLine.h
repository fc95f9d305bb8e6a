#pragma once

// What every tool does with its command line, the same way: -h and --help print the usage on standard output
// and end with 0; an option the tool does not know, an option without its value or a wrong number of arguments
// print the usage on standard error and end with 2. A word that begins with '-' is an option and never taken for
// a file name; after "--" every word is an argument, so a file named "-x" can still be given. Header only: the
// generators that run during the build link no library.

#include "Core/Types/PrintableText.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ToolSupport
{

using Core::Types::PrintableText;

// An option a tool knows, and whether the next word is its value.
struct Option
{
    const char* name;
    bool takesValue = false;
};

class CommandLine
{
public:
    // usage: the whole usage text, its first line "usage: ...", ending with a line feed.
    CommandLine(int argc, char** argv, const char* usage, std::initializer_list<Option> known, std::size_t least,
                std::size_t most)
        : usage(usage)
    {
        bool options = true;
        for (int i = 1; i < argc && exitCode < 0; ++i)
        {
            const std::string_view word = argv[i];
            if (options && word == "--")
                options = false;
            else if (options && (word == "-h" || word == "--help"))
                exitCode = Help();
            else if (options && !word.empty() && word[0] == '-')
                exitCode = TakeOption(word, i + 1 < argc ? argv[i + 1] : nullptr, known, i);
            else
                arguments.emplace_back(word);
        }
        if (exitCode < 0 && (arguments.size() < least || arguments.size() > most))
            exitCode = Refuse(arguments.size() < least ? "too few arguments" : "too many arguments");
    }

    // Set when the tool ends here: 0 after the usage was asked for, 2 after a mistake.
    bool Ends() const { return exitCode >= 0; }
    int GetExitCode() const { return exitCode; }

    const std::vector<std::string>& GetArguments() const { return arguments; }
    bool Has(const char* option) const { return Find(option) != nullptr; }
    // The value of an option that takes one (the last given), or null.
    const std::string* GetValue(const char* option) const { return Find(option); }

    // The usage on standard error after what was wrong; the exit code 2, for the tool's own checks of values.
    int Refuse(const std::string& problem) const
    {
        std::fprintf(stderr, "%s: %s\n%s", Name().c_str(), PrintableText(problem).c_str(), usage);
        return 2;
    }

private:
    int Help() const
    {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    int TakeOption(std::string_view word, const char* next, std::initializer_list<Option> known, int& index)
    {
        for (const Option& option : known)
        {
            if (word != option.name)
                continue;
            if (!option.takesValue)
            {
                given.push_back({option.name, std::string()});
                return -1;
            }
            if (next == nullptr)
                return Refuse(std::string(word) + " needs a value");
            given.push_back({option.name, next});
            ++index;
            return -1;
        }
        return Refuse("unknown option " + std::string(word));
    }

    const std::string* Find(const char* option) const
    {
        const std::string* found = nullptr;
        for (const auto& entry : given)
        {
            if (entry.first == option)
                found = &entry.second;
        }
        return found;
    }

    // The tool's name as the usage gives it.
    std::string Name() const
    {
        std::string_view line = usage;
        if (line.substr(0, 7) == "usage: ")
            line.remove_prefix(7);
        return std::string(line.substr(0, line.find_first_of(" \n")));
    }

    const char* usage;
    int exitCode = -1;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> given;
};

} // namespace ToolSupport
