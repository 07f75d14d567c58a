#pragma once

// Characters of UTF-8 text as the full-text search sees them: shared by the
// page text and the index terms.
#include <cstddef>
#include <string_view>

namespace archive::characters {

// One character of UTF-8 text: its code point and its length in bytes. A
// byte that starts no character stands for itself as U+FFFD, which is no
// letter and no ideograph.
struct Character {
    char32_t code;
    size_t bytes;
};

inline Character characterAt(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return { lead, 1 };
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || length > text.size() - at)
        return { 0xFFFD, 1 };
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        code = code << 6 | (next & 0x3F);
    }
    return { code, length };
}

// Characters written without spaces between words (Chinese, and the kana and
// Hangul that code page 936 also holds): a run of them is indexed by its
// characters and pairs of characters, as there is no dictionary to cut it.
inline bool isIdeograph(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3005 && c <= 0x3007) || (c >= 0x3040 && c <= 0x312F)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// Characters a browser sets full width: a line break of the source between
// two of them is no space (Chinese text is often wrapped in the source).
inline bool isWide(char32_t c)
{
    return isIdeograph(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

} // namespace archive::characters
