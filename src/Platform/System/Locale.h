#pragma once

#include <string>

namespace Platform::System
{

// Whose locale to ask: the user's (the environment's LC_ALL, then the category's own LC_ variable, then LANG) or
// the neutral "C" locale.
enum class Locale
{
    User,
    Neutral,
};

// The locale settings the program reads.
enum class LocaleInformation
{
    Measurement,      // "1" when the locale measures in US units (feet, pounds), "0" when metric
    DecimalSeparator, // the characters between the whole and the fractional digits, e.g. "." or ","
    LanguageName,     // two- or three-letter ISO 639 code of the messages language, e.g. "en"
};

// The setting as UTF-8 text; empty when the locale gives none (an unknown or uninstalled locale, or "C" and
// "POSIX" for the language).
std::string GetLocaleInformation(Locale locale, LocaleInformation information);

} // namespace Platform::System
