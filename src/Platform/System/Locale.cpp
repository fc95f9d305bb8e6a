#include "Platform/System/Locale.h"

#include "Platform/System/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace Platform::System
{

namespace
{

// The locale name the C library would use for one category: LC_ALL, then the category's variable, then LANG.
std::string LocaleName(Locale locale, const char* categoryVariable)
{
    if (locale == Locale::Neutral)
        return "C";
    for (const char* variable : {"LC_ALL", categoryVariable, "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0)
            return value;
    }
    return "C";
}

// A locale object for some categories, released at the end of the scope; null when the locale is not installed.
class LocaleObject
{
public:
    LocaleObject(int mask, const std::string& name) : handle(newlocale(mask, name.c_str(), locale_t{})) {}
    ~LocaleObject()
    {
        if (handle != locale_t{})
            freelocale(handle);
    }
    LocaleObject(const LocaleObject&) = delete;
    LocaleObject& operator=(const LocaleObject&) = delete;

    locale_t Get() const { return handle; }

private:
    locale_t handle;
};

// Text in the locale's own character set as UTF-8. Character sets other than UTF-8 are read as Latin-1, which
// covers the separators such locales use.
std::string AsUtf8(const char* text, const char* codeset)
{
    std::string result;
    if (text == nullptr)
        return result;
    const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte)
    {
        if (utf8)
            result.push_back(static_cast<char>(*byte));
        else
            AppendUtf8(result, *byte);
    }
    return result;
}

std::string LanguageOf(const std::string& name)
{
    if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0)
        return std::string();
    const std::size_t end = name.find_first_of("_.@");
    return name.substr(0, end);
}

} // namespace

std::string GetLocaleInformation(Locale locale, LocaleInformation information)
{
    switch (information)
    {
    case LocaleInformation::Measurement: {
        const LocaleObject object(LC_MEASUREMENT_MASK, LocaleName(locale, "LC_MEASUREMENT"));
        if (object.Get() == locale_t{})
            return std::string();
        // The C library gives 1 for metric and 2 for US units.
        const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, object.Get());
        if (value == nullptr)
            return std::string();
        return value[0] == 2 ? "1" : value[0] == 1 ? "0" : std::string();
    }
    case LocaleInformation::DecimalSeparator: {
        // The character set belongs to the character-type category, so both are taken from the same name.
        const LocaleObject object(LC_NUMERIC_MASK | LC_CTYPE_MASK, LocaleName(locale, "LC_NUMERIC"));
        if (object.Get() == locale_t{})
            return std::string();
        return AsUtf8(nl_langinfo_l(RADIXCHAR, object.Get()), nl_langinfo_l(CODESET, object.Get()));
    }
    case LocaleInformation::LanguageName:
        return LanguageOf(LocaleName(locale, "LC_MESSAGES"));
    }
    return std::string();
}

} // namespace Platform::System
