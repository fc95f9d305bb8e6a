#pragma once
// The text rules shared by the OBJ and MTL readers: how a statement splits into tokens and how numbers and
// indices are read from them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Interoperability::WaveFront::ObjText
{

// Splits a statement at single spaces (tabs do not separate): runs of spaces are one separator, a line that
// ends in one space has no extra token, one that ends in two or more spaces ends with an empty token. With
// `quoted`, a token that starts with '"' runs to the next '"' (or the end) without the quotes, and the character
// after the closing quote is stepped over like a separator. The views point into `line`.
void SplitTokens(std::u16string_view line, bool quoted, std::vector<std::u16string_view>& tokens);

// A decimal number in the C locale's form: leading white space, an optional sign, digits with at most one '.',
// an optional exponent. Reading stops at the first character that does not fit; no number gives 0. Infinity,
// not-a-number and hexadecimal forms are not numbers here.
double ReadNumber(std::u16string_view text);

// A base-10 integer: leading white space, an optional sign, digits; reading stops at the first other character;
// no digits give 0. Values beyond the 32-bit range saturate at its ends.
std::int32_t ReadIndex(std::u16string_view text);

// Whether a file name named inside a model stays inside the model's folder: relative, without a drive, and
// without any ".." part ('/' and '\' both separate).
bool IsConfinedName(std::u16string_view name);

} // namespace Interoperability::WaveFront::ObjText
