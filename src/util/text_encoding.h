#pragma once
// Guessing the encoding of a text file and converting it to UTF-8. The INI
// file is shared with the Tunox application and may have been saved by an
// editor in UTF-16 or in an 8-bit code page; the program works in UTF-8.

#include <string>
#include <string_view>

namespace tunox {

inline constexpr std::string_view EncodingUTF8 = "utf8";
inline constexpr std::string_view EncodingUTF8BOM = "utf8bom";
inline constexpr std::string_view EncodingUCS2LE = "ucs2le";
inline constexpr std::string_view EncodingUCS2BE = "ucs2be";
// Text that is not UTF-8 is taken as Windows-1252, the code page in which
// the Tunox application writes its INI files (every byte one character).
inline constexpr std::string_view EncodingCP1252 = "cp1252";

// "utf8bom" (EF BB BF), "ucs2le" (FF FE), "ucs2be" (FE FF), "utf8" when the
// whole text is valid UTF-8 (plain ASCII and the empty text included),
// otherwise "cp1252".
std::string GuessEncoding(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF, no sequence cut off at the end.
bool IsValidUtf8(std::string_view bytes);

// `bytes` with each byte that is no part of a well-formed UTF-8 character
// replaced by U+FFFD: a text that a server, whose connection speaks UTF-8,
// takes as it is (a path named in Latin-1 would otherwise cut a statement
// short or be refused).
std::string ValidUtf8(std::string_view bytes);

// Converts `bytes` from the encoding that GuessEncoding named to UTF-8
// without a byte-order mark. UTF-16 texts lose their mark and an odd last
// byte; an unpaired surrogate becomes U+FFFD. The five bytes that
// Windows-1252 leaves unassigned (81, 8D, 8F, 90, 9D) become the control
// characters of the same number, so no byte is lost. Never fails.
std::string ConvertEncodingToUtf8(std::string_view bytes, std::string_view encoding);

}  // namespace tunox
