#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Rules for the code page 936 bytes that the disc's text files hold. Text is
// kept as bytes; these rules are the only places that look inside them.
namespace text936 {

// A byte that starts a double-byte character (the next byte belongs to it).
constexpr bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

constexpr char raiseAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Raises the ASCII letters a-z to A-Z byte by byte, as the disc's menus and
// search do: the second byte of a double-byte character is raised too when it
// lies in a-z (that is the search's documented behaviour).
inline void raiseAsciiInPlace(std::string& text)
{
    for (char& c : text)
        c = raiseAscii(c);
}
inline std::string raiseAscii(std::string_view text)
{
    std::string out(text);
    raiseAsciiInPlace(out);
    return out;
}

// Equal without regard to the letter case of ASCII letters, comparing
// characters: a double-byte character matches only the same two bytes.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        if (isLeadByte(x) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (raiseAscii(a[i]) != raiseAscii(b[i]))
            return false;
    }
    return true;
}

// A key under which texts equal by equalsIgnoringAsciiCase fall together:
// ASCII letters raised, double-byte characters kept as they are.
inline std::string caseKey(std::string_view text)
{
    std::string key(text);
    for (size_t i = 0; i < key.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(key[i])) && i + 1 < key.size()) {
            ++i;
            continue;
        }
        key[i] = raiseAscii(key[i]);
    }
    return key;
}

} // namespace text936
