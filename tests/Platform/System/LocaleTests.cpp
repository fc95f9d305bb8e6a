#include "Platform/System/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

using Platform::System::GetLocaleInformation;
using Platform::System::Locale;
using Platform::System::LocaleInformation;

namespace
{

// Sets locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment
{
public:
    LocaleEnvironment()
    {
        for (const char* name : Names)
        {
            const char* value = std::getenv(name);
            saved.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment()
    {
        for (std::size_t index = 0; index < std::size(Names); ++index)
        {
            if (saved[index])
                setenv(Names[index], saved[index]->c_str(), 1);
            else
                unsetenv(Names[index]);
        }
    }
    void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    static constexpr const char* Names[] = {"LC_ALL", "LC_NUMERIC", "LC_MEASUREMENT", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
};

bool Installed(const char* name)
{
    locale_t handle = newlocale(LC_ALL_MASK, name, locale_t{});
    if (handle == locale_t{})
        return false;
    freelocale(handle);
    return true;
}

} // namespace

TEST(Locale, NeutralLocaleIsMetricWithAPoint)
{
    LocaleEnvironment environment;
    environment.Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(GetLocaleInformation(Locale::Neutral, LocaleInformation::DecimalSeparator), ".");
    EXPECT_EQ(GetLocaleInformation(Locale::Neutral, LocaleInformation::Measurement), "0");
    EXPECT_EQ(GetLocaleInformation(Locale::Neutral, LocaleInformation::LanguageName), "");
}

TEST(Locale, UserLocaleFollowsTheEnvironment)
{
    if (!Installed("de_DE.UTF-8") || !Installed("en_US.UTF-8") || !Installed("fr_FR.UTF-8"))
        GTEST_SKIP() << "the German, US and French locales are not installed";
    struct Case
    {
        const char* variable;
        const char* value;
        const char* lang;
        const char* decimal;
        const char* measurement;
        const char* language;
    };
    const Case cases[] = {
        {"LC_ALL", "de_DE.UTF-8", nullptr, ",", "0", "de"},
        {"LC_ALL", "en_US.UTF-8", nullptr, ".", "1", "en"},
        {"LC_NUMERIC", "fr_FR.UTF-8", "en_US.UTF-8", ",", "1", "en"},
        {"LC_MEASUREMENT", "de_DE.UTF-8", "en_US.UTF-8", ".", "0", "en"},
        {"LC_MESSAGES", "fr_FR.UTF-8", "de_DE.UTF-8", ",", "0", "fr"},
        {"LANG", "C", nullptr, ".", "0", ""},
        {"LC_ALL", "xx_YY.UTF-8", nullptr, "", "", "xx"}, // not installed
    };
    for (const Case& c : cases)
    {
        LocaleEnvironment environment;
        if (c.lang != nullptr)
            environment.Set("LANG", c.lang);
        environment.Set(c.variable, c.value);
        const std::string label = std::string(c.variable) + "=" + c.value;
        EXPECT_EQ(GetLocaleInformation(Locale::User, LocaleInformation::DecimalSeparator), c.decimal) << label;
        EXPECT_EQ(GetLocaleInformation(Locale::User, LocaleInformation::Measurement), c.measurement) << label;
        EXPECT_EQ(GetLocaleInformation(Locale::User, LocaleInformation::LanguageName), c.language) << label;
    }
}

TEST(Locale, NoVariablesMeanTheCLocale)
{
    LocaleEnvironment environment;
    EXPECT_EQ(GetLocaleInformation(Locale::User, LocaleInformation::DecimalSeparator), ".");
    EXPECT_EQ(GetLocaleInformation(Locale::User, LocaleInformation::LanguageName), "");
}
