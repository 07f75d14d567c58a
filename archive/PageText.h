#pragma once

// A page of the disc as text: its code page 936 decoded, its visible text as
// a browser lays it out, and the links it makes. libxml2 reads the markup;
// nothing of it is seen outside.
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// Code page 936 bytes as UTF-8. This is the program's policy for bytes that
// are no GBK character (platform::fromGbk keeps it too): each becomes one
// U+FFFD, so a damaged page shows where it lost something, and the words on
// either side of the damage stay apart rather than run together.
std::string gbkToUtf8(std::string_view bytes);

// The text of a page (code page 936) as a browser shows it, UTF-8 on one
// line: scripts, styles and the head left out; the text of inline elements
// (b, font, a, span...) run on with what is around it, so a word they split
// stays one word; blocks, cells and line breaks separate it with a space; blanks
// of the source are one space, and a source line break between two Chinese
// characters none. At most limits::PageTextBytes.
std::string pageText(std::string_view html);

// A link a page makes: an element's href or src, as UTF-8 text (the page's
// GBK decoded), and the line of the page's source that holds it.
struct PageLink {
    std::string target;
    int line = 0;
};

// The links of a page (code page 936), in the page's order.
std::vector<PageLink> pageLinks(std::string_view html);

} // namespace archive
