// Fixed-width text fields and the text helpers every layer uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// Length of the longest prefix of `s` that is at most `maxBytes` long and does not end
// inside a UTF-8 character.
std::size_t utf8Prefix(std::string_view s, std::size_t maxBytes);

// Stores `src` into a field of `width` bytes: the leading whole characters that fit, blank
// padded on the right. A character that would be cut in half is left out entirely.
void assignField(char* field, std::size_t width, std::string_view src);

// The text with trailing blanks removed (the runtime's CLIP).
std::string_view clip(std::string_view s);

// Upper case for every letter, accented ones included (UTF-8 in, UTF-8 out).
std::string upper(std::string_view s);
// upper(s) appended to `out`, whose storage a caller upper-casing many texts keeps.
void appendUpper(std::string_view s, std::string& out);

// The case-insensitive form of a text, used for key order and key matching: upper case,
// trailing blanks removed.
std::string foldKey(std::string_view s);

// Texts compared the way fields compare: the shorter padded with blanks. Case matters.
int compareText(std::string_view a, std::string_view b);

}  // namespace rt
