#pragma once

#include <cstddef>

// What a page of the disc, or a query, may make the full-text index hold or
// a search do. A page is read whole within disc::limits::PageFileBytes; these
// bound what its text then becomes. Each lies far above any real article.
namespace archive::limits {

// The visible text of one page kept and indexed, UTF-8: an article is some
// thousands of characters (a long one 20 KB); a book-length page is cut here
// rather than filling the index and every snippet scan.
inline constexpr size_t PageTextBytes = 1024 * 1024;

// A word of letters and digits longer than this is no word anyone searches
// for (a run of base64, a URL's tail); it is skipped. Xapian refuses terms of
// more than 245 bytes.
inline constexpr size_t WordBytes = 64;

// English words whose stems a build remembers; a disc of endless made-up
// words would otherwise grow the memo without end. A magazine's English is
// some tens of thousands of words.
inline constexpr size_t RememberedStems = 200000;

// Pieces of a query (words, runs of Chinese) and characters of one run: a
// pasted paragraph is cut here rather than made into a query of thousands of
// terms.
inline constexpr size_t QueryPieces = 32;
inline constexpr size_t QueryRunCharacters = 64;

// Places in one page's text looked at for a snippet: a page repeating the
// query's word a million times still makes its snippet quickly.
inline constexpr size_t SnippetOccurrences = 4096;

} // namespace archive::limits
