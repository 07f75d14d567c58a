#pragma once

#include "disc/Disc.h"
#include "disc/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// A full-text index of every page the five years' index files list: each
// page's visible text and its title (weighted higher), Chinese indexed as
// single characters and pairs of neighbouring characters, so any word of the
// text can be found without a dictionary: a word of three characters or more
// as the phrase of its pairs, found only where its characters stand together.
// Other words are found by their English stems.
//
// Its parts: the page's text (PageText.h), the terms, queries and snippets
// (SearchTerms.h), the build (FullTextBuild.cpp), opening and searching
// (FullTextSearch.cpp), and where an index lives (FullTextPlace.cpp).

struct IndexStats {
    size_t indexed = 0;
    size_t skipped = 0; // pages listed but missing or unreadable
};

// Reports the pages done so far out of all pages listed; returning false
// stops the build (the index is then left unfinished and unusable).
using BuildProgress = std::function<bool(size_t done, size_t total)>;

// Builds the index of `disc` into the folder `indexDir`. The
// folder holds a Xapian database and a stamp naming the archive it was made
// from. It is built in a new folder beside `indexDir` and renamed into its
// place when finished; an index already there is removed only then. Nothing
// else is written or removed: a link at `indexDir`, or a folder there that
// holds anything but an index, is refused. (The folders above `indexDir` are
// the caller's to vouch for: they are made if missing, links followed.)
disc::Result<IndexStats> buildFullTextIndex(const disc::Disc& disc, const std::string& indexDir,
                                           const BuildProgress& progress = {});

// What identifies a disc's archive: a hash of its five index files' bytes
// and of the name as found, size and modification time of every page they
// list. An index made from anything else is outdated.
std::string archiveId(const disc::Disc& disc);

struct FullTextHit {
    int year = 0;
    std::string page;    // relative to the disc, names as found there (DATA/2001/htm/2001rj004.htm)
    std::string title;   // UTF-8
    std::string snippet; // UTF-8, the query's words marked with 【 】
    unsigned document = 0; // the index's own number for the page
};

struct FullTextResult {
    size_t total = 0; // matches in all (an estimate past the first ones)
    std::vector<FullTextHit> hits;
};

class FullTextIndex {
public:
    // Opens an index made by buildFullTextIndex for the disc whose archive
    // id is `expectedId` (empty: any). A missing, damaged, unfinished or
    // outdated index is refused. Given a disc, search() keeps only the
    // hits whose page is found on it: the pages are the index's
    // word, and a shipped index is the disc's.
    static disc::Result<std::shared_ptr<FullTextIndex>> open(const std::string& indexDir, const std::string& expectedId = {},
                                                            const disc::Disc* disc = nullptr);

    // The best `limit` matches for a query of words (Chinese or not), best
    // first. The query's words must all occur (in any order); a run of
    // Chinese characters must occur as it stands. A snippet shows the place
    // of the page's text where most of the query occurs together, the first
    // such, with each occurrence there marked. Snippets cost most of a query:
    // they are made for the first `snippets` hits only, and snippetOf() makes
    // the others when they are wanted.
    FullTextResult search(std::string_view query, size_t limit, size_t snippets = SIZE_MAX) const;
    std::string snippetOf(std::string_view query, const FullTextHit& hit) const;

    ~FullTextIndex();

private:
    FullTextIndex();
    struct Private;
    std::unique_ptr<Private> d;
};

// Where a disc's index may be: shipped on the disc (DATA/fulltext), or made
// by discfront in the user's cache ($XDG_CACHE_HOME/discfront/<archive id>).
// The shipped one's place is refused (OutsideDisc) when it leads off the disc;
// an image's shipped index is a copy taken out of the image.
disc::Result<std::string> shippedIndexDir(const disc::Disc& disc);
std::string cachedIndexDir(const disc::Disc& disc);
// Where the index of a disc image is made when not in the cache: beside the
// image (an image is never written to).
std::string besideImageDir(const disc::Disc& disc);

// The disc's index: the one shipped on the disc if it is sound, holds no
// links and is made for this archive, else (for an image) the one beside
// it, else the one in the cache if so, else
// (when `build` is set) one built into the cache now, reporting progress.
// Its hits are those whose pages are on the disc.
disc::Result<std::shared_ptr<FullTextIndex>> openFullTextIndex(const disc::Disc& disc, bool build,
                                                              const BuildProgress& progress = {});

} // namespace archive
