#include "SearchTerms.h"

#include "Characters.h"
#include "FullTextLimits.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace archive::terms {

using characters::Character;
using characters::characterAt;
using characters::isIdeograph;

namespace {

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

} // namespace


const std::string& Terms::stemOf(const std::string& word)
{
    if (const auto found = m_stems.find(word); found != m_stems.end())
        return found->second;
    if (m_stems.size() >= limits::RememberedStems)
        m_stems.clear();
    return m_stems.emplace(word, m_stem(word)).first->second;
}

size_t Terms::add(Xapian::Document& doc, std::string_view text, Xapian::termpos& position, Xapian::termcount weight)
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

namespace {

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

} // namespace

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

} // namespace archive::terms
