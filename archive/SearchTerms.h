#pragma once

// The words of the full-text search: how a text becomes the index's terms,
// how a query becomes Xapian's query of them, and the snippet that shows
// where a page matched. The build and the search share these, so a page is
// found by the same terms it was indexed under. The ranking is decided here:
// Xapian's BM25 over these terms, a title's terms weighing TitleWeight times
// a word of the text.
#include <xapian.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace archive::terms {

// How much more a word of the title counts than one of the text.
constexpr Xapian::termcount TitleWeight = 5;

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
    const std::string& stemOf(const std::string& word);

    // Adds the terms of `text` to `doc`, positions from `position` on; the
    // postings made, to bound what is held before a commit.
    size_t add(Xapian::Document& doc, std::string_view text, Xapian::termpos& position, Xapian::termcount weight);

private:
    Xapian::Stem m_stem { "en" };
    std::unordered_map<std::string, std::string> m_stems;
};

// The pieces of a query: runs of ideographs as they are, other words as their stems.
struct QueryPiece {
    bool ideographs = false;
    std::string text; // the run's characters, or the word's stem
};

// The pieces of a query, each once and at most limits::QueryPieces.
std::vector<QueryPiece> queryPieces(std::string_view query, Terms& terms);

// Every piece must occur; a run of ideographs as it stands: one character or
// a pair is a term of its own, a longer run the phrase of its pairs (用于用 is
// 用于 followed at once by 于用, not both anywhere on the page).
Xapian::Query queryOf(const std::vector<QueryPiece>& pieces);

// A snippet of `text` around the place where the most of the query's pieces
// occur together (the first such place), every whole occurrence there marked
// 【 】; the start of the text when none occurs (the title matched).
std::string markedSnippet(std::string_view text, const std::vector<QueryPiece>& pieces, Terms& terms);

} // namespace archive::terms
