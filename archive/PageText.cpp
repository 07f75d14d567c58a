#include "PageText.h"

#include "Characters.h"
#include "FullTextLimits.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <iterator>

namespace archive {

using characters::Character;
using characters::characterAt;
using characters::isWide;

std::string gbkToUtf8(std::string_view bytes)
{
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD
    iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(bytes.size() * 3 / 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const auto room = [&](size_t wanted) {
        if (outLeft >= wanted)
            return;
        const size_t used = static_cast<size_t>(to - out.data());
        out.resize(out.size() * 2 + wanted);
        to = out.data() + used;
        outLeft = out.size() - used;
    };
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            room(out.size());
        } else {
            // A byte that is no character, or a character cut at the end.
            room(Replacement.size());
            std::memcpy(to, Replacement.data(), Replacement.size());
            to += Replacement.size();
            outLeft -= Replacement.size();
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(cd);
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

namespace {

// A page of the disc (code page 936, whatever it declares) parsed by
// libxml2's HTML parser; null if nothing parses.
htmlDocPtr parsePage(std::string_view bytes)
{
    // Decoded here rather than by the parser, which stops at the first byte
    // that is not GBK and loses the rest of the page.
    const std::string utf8 = gbkToUtf8(bytes);
    return htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                          HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                              | HTML_PARSE_IGNORE_ENC);
}

// Elements whose text runs on from what is before and after them, as a
// browser shows it: a word may be split by them (骉<b>羴</b>, <a>ref</a>erence)
// and is still one word. Every other element (a paragraph, a cell, br, an
// image) separates the text.
bool isInline(std::string_view name)
{
    static constexpr std::string_view Inline[] = { "a",    "abbr", "acronym", "b",     "bdi",    "bdo",  "big",  "blink",
                                                   "cite", "code", "data",    "del",   "dfn",    "em",   "font", "i",
                                                   "ins",  "kbd",  "label",   "mark",  "nobr",   "q",    "rb",   "rp",
                                                   "rt",   "ruby", "s",       "samp",  "small",  "span", "strike", "strong",
                                                   "sub",  "sup",  "time",    "tt",    "u",      "var" };
    return std::find(std::begin(Inline), std::end(Inline), name) != std::end(Inline);
}

// Elements whose text is not shown.
bool isHidden(std::string_view name)
{
    return name == "script" || name == "style" || name == "head";
}

// The text as a browser lays it out on one line: runs of blanks are one
// space, a line break of the source between two full-width characters is
// none, and a block's edge is always a space. At most limits::PageTextBytes.
class TextBuilder {
public:
    void add(std::string_view text)
    {
        for (size_t at = 0; at < text.size() && !m_full;) {
            const char c = text[at];
            if (c == ' ' || c == '\t' || c == '\f') {
                m_pending = std::max(m_pending, Blank::Space);
                ++at;
            } else if (c == '\n' || c == '\r') {
                m_pending = std::max(m_pending, Blank::LineBreak);
                ++at;
            } else {
                const Character next = characterAt(text, at);
                if (m_pending == Blank::Hard || m_pending == Blank::Space
                    || (m_pending == Blank::LineBreak && !(m_lastWide && isWide(next.code))))
                    put(" ");
                m_pending = Blank::None;
                put(text.substr(at, next.bytes));
                m_lastWide = isWide(next.code);
                at += next.bytes;
            }
        }
    }
    void separate() { m_pending = Blank::Hard; }
    std::string take() { return std::move(m_text); }

private:
    enum class Blank { None, Space, LineBreak, Hard };
    void put(std::string_view bytes)
    {
        if (m_text.size() + bytes.size() > limits::PageTextBytes) {
            m_full = true;
            return;
        }
        if (bytes != " " || !m_text.empty())
            m_text += bytes;
    }
    std::string m_text;
    Blank m_pending = Blank::None;
    bool m_lastWide = false;
    bool m_full = false;
};

} // namespace

std::string pageText(std::string_view html)
{
    htmlDocPtr doc = parsePage(html);
    if (!doc)
        return {};
    TextBuilder text;
    // Walked without recursion: the disc's pages may nest elements deeper
    // than a stack allows.
    xmlNode* const root = xmlDocGetRootElement(doc);
    const auto name = [](const xmlNode* node) { return std::string_view(reinterpret_cast<const char*>(node->name)); };
    const auto separates = [&](const xmlNode* node) {
        return node->type == XML_ELEMENT_NODE && !isInline(name(node)) && !isHidden(name(node));
    };
    for (xmlNode* node = root; node;) {
        bool inside = false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                text.add(reinterpret_cast<const char*>(node->content));
        } else if (node->type == XML_ELEMENT_NODE && !isHidden(name(node))) {
            if (separates(node))
                text.separate();
            inside = node->children != nullptr;
        }
        if (inside) {
            node = node->children;
            continue;
        }
        // Out of this node, and of every element it ends.
        for (;;) {
            if (separates(node))
                text.separate();
            if (node == root) {
                node = nullptr;
                break;
            }
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
        }
    }
    xmlFreeDoc(doc);
    return text.take();
}

std::vector<PageLink> pageLinks(std::string_view html)
{
    std::vector<PageLink> links;
    htmlDocPtr doc = parsePage(html);
    if (!doc)
        return links;
    // Walked without recursion, as the text is.
    xmlNode* const root = xmlDocGetRootElement(doc);
    for (xmlNode* node = root; node;) {
        if (node->type == XML_ELEMENT_NODE)
            for (const char* attribute : { "href", "src" })
                if (xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute))) {
                    links.push_back({ reinterpret_cast<const char*>(value), static_cast<int>(xmlGetLineNo(node)) });
                    xmlFree(value);
                }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node != root && !node->next)
            node = node->parent;
        node = node == root ? nullptr : node->next;
    }
    xmlFreeDoc(doc);
    return links;
}

} // namespace archive
