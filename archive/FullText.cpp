#include "FullText.h"

#include "ArchiveIndex.h"
#include "FullTextLimits.h"
#include "Sha256.h"
#include "disc/Cache.h"
#include "disc/CacheFolder.h"
#include "disc/Disc.h"
#include "disc/Layout.h"
#include "disc/Path.h"
#include "disc/Limits.h"
#include "disc/Text936.h"
#include "disc/WholeFile.h"

#include <libxml/HTMLparser.h>
#include <xapian.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iconv.h>
#include <optional>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace archive {

namespace {

// Bumped when what the index holds changes: older indexes are rebuilt.
// 2: terms of its own (ideographs with positions, pairs, Z-stems), whole text kept.
constexpr const char* StampFormat = "discfront-fulltext 2";
constexpr const char* StampFile = "stamp";
constexpr const char* DatabaseFolder = "xapian";
// A page's whole visible text, for snippets: the query's words may be
// anywhere in it.
constexpr Xapian::valueno SnippetSlot = 0;
// How much more a word of the title counts than one of the text.
constexpr Xapian::termcount TitleWeight = 5;
// The postings of one shard of a build (some 35 pages of 4 KB; see
// buildFullTextIndex). Xapian holds a shard's changes in memory, in maps that
// grow slower to update the larger they are; more shards make a longer merge.
// For 10,000 pages: 47 s at 150,000, 54 s at 300,000, 59 s at 1,000,000.
constexpr size_t PostingsPerShard = 150'000;
// Where the shards are made, inside the new index's folder; removed once merged.
constexpr const char* ShardsFolder = "shards";
// A shard, or the merged index: not synced as it is written (the merged
// files are synced once, before the stamp that makes them an index), and
// with no term lists, as nothing here asks a document for its terms.
constexpr int NewDatabase = Xapian::DB_CREATE | Xapian::DB_NO_SYNC | Xapian::DB_NO_TERMLIST;
// Positions of the title and of the text are kept this far apart, so that
// no phrase runs from one into the other.
constexpr Xapian::termpos TitleGap = 100;

} // namespace

// Code page 936 bytes as UTF-8; bytes that are not GBK are dropped.
std::string gbkToUtf8(std::string_view bytes)
{
    iconv_t cd = ::iconv_open("UTF-8//IGNORE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(bytes.size() * 3 / 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const size_t used = static_cast<size_t>(to - out.data());
            out.resize(out.size() * 2);
            to = out.data() + used;
            outLeft = out.size() - used;
        } else if (inLeft > 0) {
            // A byte that is no character (or a character cut at the end): skip it.
            ++in;
            --inLeft;
        }
        // (With //IGNORE, iconv may say so only once it has read everything:
        // nothing is left then to skip.)
    }
    ::iconv_close(cd);
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

htmlDocPtr parsePage(std::string_view bytes)
{
    // Decoded here rather than by the parser, which stops at the first byte
    // that is not GBK and loses the rest of the page.
    const std::string utf8 = gbkToUtf8(bytes);
    return htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                          HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                              | HTML_PARSE_IGNORE_ENC);
}

namespace {

// One character of UTF-8 text: its code point and its length in bytes. A
// byte that starts no character stands for itself as U+FFFD, which is no
// letter and no ideograph.
struct Character {
    char32_t code;
    size_t bytes;
};

Character characterAt(std::string_view text, size_t at)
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
bool isIdeograph(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3005 && c <= 0x3007) || (c >= 0x3040 && c <= 0x312F)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// Characters a browser sets full width: a line break of the source between
// two of them is no space (Chinese text is often wrapped in the source).
bool isWide(char32_t c)
{
    return isIdeograph(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// A character of a word of letters and digits, as it is indexed (lower case,
// the full-width Ｗｉｎ９８ of Chinese typing as plain Win98); 0 for any other.
char32_t wordCharacter(char32_t c)
{
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return c;
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : 0;
    }
    if (c >= 0xFF10 && c <= 0xFF19)
        return c - 0xFF10 + '0';
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return (c - 0xFF21) % 0x20 + 'a';
    if (isIdeograph(c) || !Xapian::Unicode::is_wordchar(c))
        return 0;
    return Xapian::Unicode::tolower(c);
}

// A piece of text that is searched for: a run of ideographs (its bytes in
// the text), or a word of letters and digits (its bytes, and the word as
// indexed).
struct Piece {
    bool ideographs = false;
    size_t begin = 0, end = 0;
    std::string word;
};

// Calls `visit` with each piece of `text` in order; everything between them
// (spaces, punctuation) only separates them.
template <class Visit>
void forEachPiece(std::string_view text, Visit&& visit)
{
    Piece piece;
    for (size_t at = 0; at < text.size();) {
        const Character c = characterAt(text, at);
        if (isIdeograph(c.code)) {
            size_t end = at + c.bytes;
            for (Character next; end < text.size() && isIdeograph((next = characterAt(text, end)).code);)
                end += next.bytes;
            piece.ideographs = true;
            piece.begin = at;
            piece.end = end;
            piece.word.clear();
            visit(piece);
            at = end;
        } else if (const char32_t first = wordCharacter(c.code)) {
            piece.word.clear();
            Xapian::Unicode::append_utf8(piece.word, first);
            size_t end = at + c.bytes;
            for (; end < text.size(); ) {
                const Character next = characterAt(text, end);
                const char32_t folded = wordCharacter(next.code);
                if (!folded)
                    break;
                Xapian::Unicode::append_utf8(piece.word, folded);
                end += next.bytes;
            }
            // C++ and C#, names a computer magazine is full of, are words of their own.
            for (const std::string_view suffix : { std::string_view("++"), std::string_view("#") }) {
                if (text.substr(end, suffix.size()) == suffix
                    && (end + suffix.size() == text.size() || !wordCharacter(characterAt(text, end + suffix.size()).code))) {
                    piece.word += suffix;
                    end += suffix.size();
                    break;
                }
            }
            piece.ideographs = false;
            piece.begin = at;
            piece.end = end;
            if (piece.word.size() <= limits::WordBytes)
                visit(piece);
            at = end;
        } else {
            at += c.bytes;
        }
    }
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

namespace {

// Turns text into index terms: each ideograph with its position, each pair
// of neighbouring ideographs (no positions: a pair is looked up whole), and
// each other word as its English stem, prefixed Z. A longer word is found as
// its pairs and the phrase of its characters. Positions on the characters
// rather than the pairs: a page's positions then lie in the lists of its few
// hundred different characters, not of its two thousand pairs, which makes
// a build faster and the index smaller.
// Written for this index rather than with Xapian's TermGenerator, which
// spends most of a build making the same terms through more general
// machinery.
class Terms {
public:
    // The word's stem, remembered: a magazine uses the same words over and over.
    const std::string& stemOf(const std::string& word)
    {
        if (const auto found = m_stems.find(word); found != m_stems.end())
            return found->second;
        if (m_stems.size() >= limits::RememberedStems)
            m_stems.clear();
        return m_stems.emplace(word, m_stem(word)).first->second;
    }

    // Adds the terms of `text` to `doc`, positions from `position` on; the
    // postings made, to bound what is held before a commit.
    size_t add(Xapian::Document& doc, std::string_view text, Xapian::termpos& position, Xapian::termcount weight)
    {
        size_t postings = 0;
        std::string term;
        forEachPiece(text, [&](const Piece& piece) {
            if (!piece.ideographs) {
                term.assign("Z");
                term += stemOf(piece.word);
                doc.add_term(term, weight);
                ++position;
                ++postings;
                return;
            }
            for (size_t at = piece.begin; at < piece.end;) {
                const size_t one = characterAt(text, at).bytes;
                term.assign(text.substr(at, one));
                doc.add_posting(term, position, weight);
                ++postings;
                if (at + one < piece.end) {
                    term.append(text.substr(at + one, characterAt(text, at + one).bytes));
                    doc.add_term(term, weight);
                    ++postings;
                }
                ++position;
                at += one;
            }
            // A hole after the run: no phrase reaches across to the next one.
            ++position;
        });
        return postings;
    }

private:
    Xapian::Stem m_stem { "en" };
    std::unordered_map<std::string, std::string> m_stems;
};

// The pieces of a query: runs of ideographs as they are, other words as their stems.
struct QueryPiece {
    bool ideographs = false;
    std::string text; // the run's characters, or the word's stem
};

std::vector<QueryPiece> queryPieces(std::string_view query, Terms& terms)
{
    std::vector<QueryPiece> pieces;
    forEachPiece(query, [&](const Piece& piece) {
        QueryPiece made { piece.ideographs, {} };
        if (piece.ideographs) {
            size_t end = piece.begin;
            for (size_t n = 0; end < piece.end && n < limits::QueryRunCharacters; ++n)
                end += characterAt(query, end).bytes;
            made.text = query.substr(piece.begin, end - piece.begin);
        } else {
            made.text = terms.stemOf(piece.word);
        }
        const bool again = std::any_of(pieces.begin(), pieces.end(), [&](const QueryPiece& p) {
            return p.ideographs == made.ideographs && p.text == made.text;
        });
        if (!again && pieces.size() < limits::QueryPieces)
            pieces.push_back(std::move(made));
    });
    return pieces;
}

// Every piece must occur; a run of ideographs as it stands: one character or
// a pair is a term of its own, a longer run the phrase of its pairs (用于用 is
// 用于 followed at once by 于用, not both anywhere on the page).
Xapian::Query queryOf(const std::vector<QueryPiece>& pieces)
{
    std::vector<Xapian::Query> all;
    for (const QueryPiece& piece : pieces) {
        if (!piece.ideographs) {
            all.emplace_back("Z" + piece.text);
            continue;
        }
        std::vector<size_t> starts;
        for (size_t at = 0; at < piece.text.size(); at += characterAt(piece.text, at).bytes)
            starts.push_back(at);
        starts.push_back(piece.text.size());
        if (starts.size() <= 3) {
            all.emplace_back(piece.text);
            continue;
        }
        // Each pair must occur (a quick test, on the pairs' short lists), and
        // then the characters in a row (positions are read only for the
        // pages that have every pair).
        std::vector<Xapian::Query> characters;
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            characters.emplace_back(piece.text.substr(starts[i], starts[i + 1] - starts[i]));
            if (i + 2 < starts.size())
                all.emplace_back(piece.text.substr(starts[i], starts[i + 2] - starts[i]));
        }
        all.emplace_back(Xapian::Query::OP_PHRASE, characters.begin(), characters.end(),
                         static_cast<Xapian::termcount>(characters.size()));
    }
    return all.empty() ? Xapian::Query() : Xapian::Query(Xapian::Query::OP_AND, all.begin(), all.end());
}

// Steps back to the start of the character holding byte `at`.
size_t characterStart(std::string_view text, size_t at)
{
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// About two lines of a result: the bytes of text a snippet shows, and of
// those how many at most come before the place it shows.
constexpr size_t SnippetBytes = 160;
constexpr size_t SnippetLeadBytes = 40;

// A snippet of `text` around the place where the most of the query's pieces
// occur together (the first such place), every whole occurrence there marked
// 【 】; the start of the text when none occurs (the title matched).
std::string markedSnippet(std::string_view text, const std::vector<QueryPiece>& pieces, Terms& terms)
{
    struct Occurrence {
        size_t begin, end;
        uint32_t piece; // a bit for the piece
    };
    std::vector<Occurrence> found;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].ideographs)
            continue;
        const std::string& run = pieces[i].text;
        for (size_t at = text.find(run); at != std::string_view::npos && found.size() < limits::SnippetOccurrences;
             at = text.find(run, at + characterAt(text, at).bytes))
            found.push_back({ at, at + run.size(), uint32_t(1) << i });
    }
    if (std::any_of(pieces.begin(), pieces.end(), [](const QueryPiece& p) { return !p.ideographs; })) {
        forEachPiece(text, [&](const Piece& piece) {
            if (piece.ideographs || found.size() >= limits::SnippetOccurrences)
                return;
            const std::string& stem = terms.stemOf(piece.word);
            for (size_t i = 0; i < pieces.size(); ++i)
                if (!pieces[i].ideographs && pieces[i].text == stem)
                    found.push_back({ piece.begin, piece.end, uint32_t(1) << i });
        });
    }
    std::sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });

    // The window holding the most pieces, the first of those.
    size_t best = 0;
    int bestCount = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        uint32_t seen = 0;
        for (size_t j = i; j < found.size() && found[j].end <= found[i].begin + SnippetBytes; ++j)
            seen |= found[j].piece;
        if (const int count = std::popcount(seen); count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    size_t begin = 0;
    if (!found.empty()) {
        begin = found[best].begin > SnippetLeadBytes ? characterStart(text, found[best].begin - SnippetLeadBytes) : 0;
        // Neither a character nor an occurrence before it is cut.
        for (const Occurrence& o : found)
            if (o.begin < begin && o.end > begin)
                begin = o.begin;
    }
    size_t end = std::max(begin + SnippetBytes, found.empty() ? 0 : found[best].end);
    end = end >= text.size() ? text.size() : characterStart(text, end);
    // Not a space between an ellipsis and the text.
    if (begin > 0 && begin < end && text[begin] == ' ')
        ++begin;
    if (end < text.size() && end > begin && text[end - 1] == ' ')
        --end;

    std::string snippet;
    if (begin > 0)
        snippet += "…";
    size_t at = begin;
    for (size_t i = 0; i < found.size();) {
        if (found[i].begin < at || found[i].end > end) {
            ++i;
            continue;
        }
        // Occurrences that overlap or touch are marked as one.
        size_t markEnd = found[i].end;
        size_t j = i + 1;
        for (; j < found.size() && found[j].begin <= markEnd && found[j].end <= end; ++j)
            markEnd = std::max(markEnd, found[j].end);
        snippet.append(text.substr(at, found[i].begin - at));
        snippet += "【";
        snippet.append(text.substr(found[i].begin, markEnd - found[i].begin));
        snippet += "】";
        at = markEnd;
        i = j;
    }
    snippet.append(text.substr(at, end - at));
    if (end < text.size())
        snippet += "…";
    return snippet;
}

// The stamp is two short lines; anything larger is not ours.
constexpr uint64_t StampBytes = 4096;
// What an older build left while it was writing; a folder holding it was ours.
constexpr const char* LeftoverFolder = "xapian.new";
// The archive id's length: 128 bits of SHA-256, beyond finding two discs that share one.
constexpr size_t IdHexDigits = 32;
// A shipped index is a dozen files; a folder of thousands is no index of ours.
constexpr size_t MaxShippedIndexFiles = 1000;
// A year's folder of pages listed for case-insensitive lookups; past this many
// names a page not found as written is looked for on its own.
constexpr size_t MaxListedNames = 1 << 20;

std::string readStamp(const std::filesystem::path& dir)
{
    const auto stamp = disc::readWholeFile((dir / StampFile).string(), StampBytes);
    return stamp ? *stamp : std::string();
}

// The pages of a year's folder (DATA\1999\htm), found as the disc finds
// them but with the folder listed once: a year of 2,000 pages copied in upper
// case ("99RJ001.HTM", as a plain ISO 9660 disc shows them) would otherwise
// cost 2,000 scans of 2,000 names.
class PageFolder {
public:
    PageFolder(const disc::Disc& disc, const disc::layout::Year& year)
        : m_disc(disc)
        , m_written(year.pageFolder)
    {
        const auto entries = disc.list(m_written, MaxListedNames);
        m_tooMany = !entries && entries.errorKind() == disc::ErrorKind::TooLarge;
        if (!entries)
            return;
        const auto folder = disc.find(m_written);
        const std::string prefix = folder ? folder->path + '/' : std::string();
        for (const disc::Entry& entry : *entries)
            if (!entry.isFolder)
                m_pages.try_emplace(text936::caseKey(entry.path),
                                    disc::Entry { prefix + entry.path, false, entry.size, entry.modified });
    }

    // The page a row names ("99rj001": DATA\1999\htm\99rj001.htm), if it is
    // found on the disc: the first name in the folder equal to it but for the
    // case of ASCII letters, as the disc's own lookup would take it.
    std::optional<disc::Entry> find(std::string_view page) const
    {
        const std::string name = std::string(page) + ".htm";
        // A name with folders in it ("..\..\x") is rare: found on its own, as
        // is each page of a folder of more names than are listed.
        if (name.find_first_of("/\\") != std::string::npos || m_tooMany) {
            auto found = m_disc.find(m_written + name);
            if (!found || found->isFolder)
                return std::nullopt;
            return std::move(*found);
        }
        const auto it = m_pages.find(text936::caseKey(name));
        if (it == m_pages.end())
            return std::nullopt;
        return it->second;
    }

private:
    disc::Disc m_disc;
    std::string m_written;
    bool m_tooMany = false;
    std::unordered_map<std::string, disc::Entry> m_pages; // case key: the first page with it
};

// A page an index file lists: its year and title, and where it was found.
struct ListedPage {
    int year = 0;
    std::string title;    // code page 936, as the row holds it
    std::string relative; // the path below the disc, names as found; empty: missing, or it leads outside the disc
};

// What an index is made from, and the archive id that names it.
struct Listing {
    std::vector<ListedPage> pages;
    std::string id;
};

// The id hashes the five index files' bytes and, for each page they list,
// its name as found, its size and its modification time: two discs with the
// same index files but other pages are two archives, and a page changed
// since its index was made makes that index outdated. A page's text is not
// read (a stat each keeps this quick for 10,000 pages). Times are in whole
// seconds, as a CD-ROM keeps them, so that an index made before a disc was
// burned still matches its pages afterwards.
Listing listPages(const disc::Disc& disc)
{
    Listing listing;
    Sha256 hash;
    // Each field is preceded by its length: no two listings hash alike.
    auto field = [&hash](std::string_view bytes) {
        hash.add(std::to_string(bytes.size()));
        hash.add(":");
        hash.add(bytes);
    };
    for (const disc::layout::Year& year : disc::layout::Years) {
        field(std::to_string(year.year));
        const auto bytes = disc.readWhole(year.index, disc::limits::IndexFileBytes);
        if (!bytes) {
            field("none"); // a year without its index has no pages to find
            continue;
        }
        field("index");
        field(*bytes);
        ArchiveIndex index;
        index.loadBytes(*bytes);
        const PageFolder folder(disc, year);
        for (const std::string& line : index.lines()) {
            const std::string_view page = ArchiveIndex::pageNameOf(line);
            if (page.empty())
                continue;
            ListedPage listed { year.year, std::string(ArchiveIndex::titleOf(line)), {} };
            if (const auto found = folder.find(page)) {
                listed.relative = found->path;
                field(listed.relative);
                field(std::to_string(found->size));
                field(std::to_string(found->modified));
            } else {
                field(""); // no page is found under an empty name
            }
            listing.pages.push_back(std::move(listed));
        }
    }
    listing.id = hash.hex().substr(0, IdHexDigits);
    return listing;
}

disc::Error writeFailure(const std::string& dir, const std::string& why)
{
    return disc::Error { disc::ErrorKind::Unreadable, "cannot write the full-text index in %1: " + why, dir };
}

// Whether an existing folder may be replaced by a new index: it holds nothing
// but what buildFullTextIndex makes (or what an older, unfinished build
// left), and none of it is a link. Anything else is somebody's, and stays.
bool holdsOnlyAnIndex(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool ours = true;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if ((name != StampFile && name != DatabaseFolder && name != LeftoverFolder)
            || ::lstat((dir + '/' + entry->d_name).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
            ours = false;
            break;
        }
    }
    ::closedir(d);
    return ours;
}

// A new folder, `prefix` and six random letters, made as mkdtemp makes one
// (never one that was there) but with the permissions the umask gives: an
// index shipped on a disc is read by every user.
disc::Result<std::string> freshFolder(const std::string& prefix)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        for (int i = 0; i < 6; ++i)
            path += Letters[random() % (sizeof Letters - 1)];
        if (::mkdir(path.c_str(), 0777) == 0)
            return path;
        if (errno != EEXIST)
            return disc::Error { disc::ErrorKind::Unreadable, std::strerror(errno), path };
    }
    return disc::Error { disc::ErrorKind::Unreadable, "no free name beside it", prefix };
}

// Moves the finished index in `fresh` to `target`, in the same folder; the
// index that was there is removed only once the new one is in place. On
// Linux the two trade names in one step, so the target is never missing.
disc::Result<bool> putInPlace(const std::string& fresh, const std::string& target)
{
    const auto failed = [&](int error) { return writeFailure(target, std::strerror(error)); };
    std::error_code ec;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (::rename(fresh.c_str(), target.c_str()) != 0)
            return failed(errno);
        return true;
    }
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        std::filesystem::remove_all(fresh, ec); // the old index, under the new one's former name
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed(errno);
    // A file system that cannot trade names: the old index is moved aside first.
    const auto aside = freshFolder(target + ".old-");
    if (!aside)
        return writeFailure(target, aside.error());
    if (::rename(target.c_str(), aside->c_str()) != 0) {
        const int error = errno;
        ::rmdir(aside->c_str());
        return failed(error);
    }
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::rename(aside->c_str(), target.c_str());
        return failed(error);
    }
    std::filesystem::remove_all(*aside, ec);
    return true;
}

// How many shards of a build may be merged at once: each open shard holds
// some files open, and a process may have only so many (1,024 on many
// desktops; some are the program's own).
size_t shardsAtOnce()
{
    constexpr rlim_t FilesPerShard = 4, OtherFiles = 128;
    constexpr size_t Most = 1000, Fewest = 2;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        limit.rlim_cur = 1024;
    if (limit.rlim_cur == RLIM_INFINITY)
        return Most;
    const rlim_t spare = limit.rlim_cur > OtherFiles ? limit.rlim_cur - OtherFiles : 0;
    return std::clamp<size_t>(static_cast<size_t>(spare / FilesPerShard), Fewest, Most);
}

// Merges the shards into one database at `into`, in their order (the
// documents keep the order of the listing), and leaves that one as the only
// shard. Throws as Xapian does.
void mergeShards(std::vector<std::string>& made, const std::string& into)
{
    {
        Xapian::Database all;
        for (const std::string& path : made)
            all.add_database(Xapian::Database(path));
        all.compact(into, Xapian::DBCOMPACT_MULTIPASS);
    }
    std::error_code ignored; // the shards' folder is removed whole at the end
    for (const std::string& path : made)
        std::filesystem::remove_all(path, ignored);
    made.assign(1, into);
}

// Writes the files of a folder (not below it) and the folder itself to the
// disk; false, errno set, if that fails.
bool syncFolder(const std::string& dir)
{
    const auto sync = [](const std::string& path, int flags) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        errno = error;
        return synced;
    };
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(d)) {
        struct stat info {};
        const std::string path = dir + '/' + entry->d_name;
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !sync(path, 0)) {
            ok = false;
            break;
        }
    }
    const int error = errno;
    ::closedir(d);
    errno = error;
    return ok && sync(dir, O_DIRECTORY);
}

} // namespace

std::string archiveId(const disc::Disc& disc)
{
    return listPages(disc).id;
}

disc::Result<IndexStats> buildFullTextIndex(const disc::Disc& disc, const std::string& indexDir,
                                           const BuildProgress& progress)
{
    using R = disc::Result<IndexStats>;
    std::string target = indexDir;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (name.empty() || name == "." || name == "..")
        return writeFailure(indexDir, "it names no folder of its own");
    // Only the target is ever replaced, and only when it is an index: a link
    // there would have the old index's removal reach a folder elsewhere.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return writeFailure(target, "it is a symbolic link");
        if (!S_ISDIR(info.st_mode))
            return writeFailure(target, "it is not a folder");
        if (!holdsOnlyAnIndex(target))
            return writeFailure(target, "it holds files that are not a full-text index, and is left as it is");
    }
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec)
        return writeFailure(target, ec.message());

    // Listed before any page is read: a page changed while the index is made
    // leaves it outdated rather than stamped as current.
    const Listing listing = listPages(disc);
    // Made beside the target and renamed into its place when finished: an
    // unfinished or failed build leaves the old index as it was, and nothing
    // beside it.
    const auto fresh = freshFolder(target + ".new-");
    if (!fresh)
        return writeFailure(target, fresh.error());
    struct Cleanup {
        std::string path;
        ~Cleanup()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } cleanup { *fresh };

    const size_t total = listing.pages.size();
    IndexStats stats;
    // Written as small databases of some tens of pages each, merged into one
    // at the end: Xapian adds a batch of pages to a large database block by
    // block (2 GB of changes held for 10,000 pages at once, or many passes
    // over the whole tree in small batches), while a small database is
    // written straight through and the merge reads each shard once.
    const std::string shards = *fresh + '/' + ShardsFolder;
    const size_t atOnce = shardsAtOnce();
    try {
        std::vector<std::string> made;
        size_t merges = 0;
        std::optional<Xapian::WritableDatabase> shard;
        Terms terms;
        size_t held = 0;
        const auto finishShard = [&] {
            if (shard) {
                shard->commit();
                shard->close();
                shard.reset();
            }
            held = 0;
        };
        for (size_t i = 0; i < total; ++i) {
            if (progress && !progress(i, total))
                return R::failure("the index was not finished");
            const ListedPage& page = listing.pages[i];
            // A row naming a page outside the disc names no page of it.
            const auto html = page.relative.empty() ? disc::Result<std::string>::failure("", disc::ErrorKind::Missing)
                                                    : disc.readWhole(page.relative, disc::limits::PageFileBytes);
            if (!html) {
                ++stats.skipped;
                continue;
            }
            const std::string title = gbkToUtf8(page.title);
            std::string text = pageText(*html);
            Xapian::Document doc;
            Xapian::termpos position = 1;
            held += terms.add(doc, title, position, TitleWeight);
            position += TitleGap;
            held += terms.add(doc, text, position, 1);
            // What a result shows: its year, the page as found on the disc, its title.
            doc.set_data(std::to_string(page.year) + '\n' + page.relative + '\n' + title);
            doc.add_value(SnippetSlot, std::move(text));
            if (!shard) {
                if (made.empty() && ::mkdir(shards.c_str(), 0777) != 0)
                    return writeFailure(target, std::strerror(errno));
                made.push_back(shards + '/' + std::to_string(made.size()));
                shard.emplace(made.back(), NewDatabase);
            }
            shard->add_document(doc);
            ++stats.indexed;
            if (held >= PostingsPerShard) {
                finishShard();
                if (made.size() >= atOnce)
                    mergeShards(made, shards + "/merged" + std::to_string(merges++));
            }
        }
        finishShard();
        if (made.empty())
            Xapian::WritableDatabase(*fresh + '/' + DatabaseFolder, NewDatabase).close();
        else
            mergeShards(made, *fresh + '/' + DatabaseFolder);
    } catch (const Xapian::Error& error) {
        return writeFailure(target, error.get_description());
    }
    std::error_code removed;
    std::filesystem::remove_all(shards, removed);
    if (removed)
        return writeFailure(target, removed.message());
    if (!syncFolder(*fresh + '/' + DatabaseFolder))
        return writeFailure(target, std::strerror(errno));
    if (progress)
        progress(total, total);
    {
        // Written last: a folder with a stamp holds a finished index.
        std::ofstream stamp(*fresh + '/' + StampFile, std::ios::trunc);
        stamp << StampFormat << '\n' << listing.id << '\n';
        if (!stamp.flush())
            return writeFailure(target, "the stamp cannot be written");
    }
    if (!syncFolder(*fresh))
        return writeFailure(target, std::strerror(errno));
    if (auto placed = putInPlace(*fresh, target); !placed)
        return placed.failureDetails();
    cleanup.path.clear();
    return stats;
}

struct FullTextIndex::Private {
    Xapian::Database db;
    // When the index is the disc's own, the disc a hit's page must be found
    // on (none: a disc that could not be opened, where nothing is found).
    bool pagesOnDisc = false;
    std::optional<disc::Disc> disc;
};

FullTextIndex::FullTextIndex()
    : d(std::make_unique<Private>())
{
}

FullTextIndex::~FullTextIndex() = default;

disc::Result<std::shared_ptr<FullTextIndex>> FullTextIndex::open(const std::string& indexDir, const std::string& expectedId,
                                                                const disc::Disc* disc)
{
    using R = disc::Result<std::shared_ptr<FullTextIndex>>;
    const std::filesystem::path dir(indexDir);
    const std::string stamp = readStamp(dir);
    if (stamp.empty())
        return R::failure("no finished full-text index in %1", disc::ErrorKind::Missing, indexDir);
    std::istringstream lines(stamp);
    std::string format, id;
    std::getline(lines, format);
    std::getline(lines, id);
    if (format != StampFormat || (!expectedId.empty() && id != expectedId))
        return R::failure("the full-text index in %1 was made for another disc or version", disc::ErrorKind::Malformed, indexDir);
    std::shared_ptr<FullTextIndex> index(new FullTextIndex);
    if (disc) {
        index->d->pagesOnDisc = true;
        index->d->disc = *disc;
    }
    try {
        index->d->db = Xapian::Database((dir / DatabaseFolder).string());
        // A damaged database often opens; reading from it shows.
        if (auto first = index->d->db.postlist_begin(""); first != index->d->db.postlist_end(""))
            index->d->db.get_document(*first).get_data();
    } catch (const Xapian::Error& error) {
        return R::failure("the full-text index in %1 is damaged: " + error.get_description(), disc::ErrorKind::Malformed, indexDir);
    }
    return index;
}

FullTextResult FullTextIndex::search(std::string_view query, size_t limit, size_t snippets) const
{
    FullTextResult result;
    try {
        Terms terms;
        const std::vector<QueryPiece> pieces = queryPieces(query, terms);
        if (pieces.empty())
            return result;
        Xapian::Enquire enquire(d->db);
        enquire.set_query(queryOf(pieces));
        const Xapian::MSet matches = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
        size_t dropped = 0;
        for (auto it = matches.begin(); it != matches.end(); ++it) {
            const Xapian::Document doc = it.get_document();
            std::istringstream data(doc.get_data());
            FullTextHit hit;
            std::string year;
            std::getline(data, year);
            std::getline(data, hit.page);
            std::getline(data, hit.title);
            // The page is the index's word; a shipped index is the disc's,
            // and a name in it that leads off the disc (or to nothing) is no result.
            if (d->pagesOnDisc && (!d->disc || !d->disc->find(hit.page))) {
                ++dropped;
                continue;
            }
            hit.year = std::atoi(year.c_str());
            hit.document = *it;
            if (result.hits.size() < snippets)
                hit.snippet = markedSnippet(doc.get_value(SnippetSlot), pieces, terms);
            result.hits.push_back(std::move(hit));
        }
        const size_t estimated = matches.get_matches_estimated();
        result.total = std::max(result.hits.size(), estimated - std::min(dropped, estimated));
    } catch (const Xapian::Error&) {
        // An index gone bad under us: nothing is found.
        result = {};
    }
    return result;
}

std::string FullTextIndex::snippetOf(std::string_view query, const FullTextHit& hit) const
{
    try {
        Terms terms;
        return markedSnippet(d->db.get_document(hit.document).get_value(SnippetSlot), queryPieces(query, terms), terms);
    } catch (const Xapian::Error&) {
        return {};
    }
}

disc::Result<std::string> shippedIndexDir(const disc::Disc& disc)
{
    // An image's index is read from a copy taken out of it, folder and all.
    if (disc.isImage()) {
        auto copied = disc.localPath(std::string(disc::layout::ShippedFullText) + "/" + StampFile, true);
        if (!copied)
            return copied.failureDetails();
        return copied->substr(0, copied->size() - std::strlen(StampFile) - 1);
    }
    // Not there yet is where one would be made; a link leaving the disc is
    // no place for it.
    const auto found = disc.find(disc::layout::ShippedFullText);
    if (found)
        return disc.root() + found->path;
    if (found.errorKind() == disc::ErrorKind::Missing)
        return disc.shownPath(disc::layout::ShippedFullText);
    return found.failureDetails();
}

namespace {

// The user's cache folder for an archive already identified.
std::string cacheFor(const std::string& id)
{
    return disc::cacheFolder() + '/' + id;
}

// Whether nothing in a shipped index's folder is a link. buildFullTextIndex
// makes none; one would hand Xapian a file from outside the disc to read.
bool holdsNoLinks(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    size_t files = 0;
    for (fs::recursive_directory_iterator it(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_symlink(ec) || ++files > MaxShippedIndexFiles)
            return false;
    return !ec;
}

} // namespace

std::string besideImageDir(const disc::Disc& disc)
{
    return disc.root() + ".fulltext";
}

std::string cachedIndexDir(const disc::Disc& disc)
{
    return cacheFor(archiveId(disc));
}

disc::Result<std::shared_ptr<FullTextIndex>> openFullTextIndex(const disc::Disc& disc, bool build,
                                                              const BuildProgress& progress)
{
    const std::string id = archiveId(disc);
    if (const auto dir = shippedIndexDir(disc); dir && holdsNoLinks(*dir))
        if (auto shipped = FullTextIndex::open(*dir, id, &disc))
            return shipped;
    // An image's index made by disctool lies beside it.
    if (disc.isImage())
        if (auto beside = FullTextIndex::open(besideImageDir(disc), id, &disc))
            return beside;
    const std::string cache = cacheFor(id); // the disc is listed once, for the id
    disc::cache::markUsed(cache); // the cache keeps what was used last
    auto cached = FullTextIndex::open(cache, id, &disc);
    if (cached || !build)
        return cached;
    // Damaged, unfinished or missing: never trusted, made again.
    if (auto built = buildFullTextIndex(disc, cache, progress); !built)
        return built.failureDetails();
    return FullTextIndex::open(cache, id, &disc);
}

} // namespace archive
