// Opening a finished full-text index and searching it.
#include "FullText.h"

#include "FullTextFormat.h"
#include "SearchTerms.h"

#include <xapian.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace archive {

using namespace format;
using namespace terms;

struct FullTextIndex::Private {
    Xapian::Database db;
    // When the index is the disc's own, the disc a hit's page must be found on.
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
    if (disc)
        index->d->disc = *disc;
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
            if (d->disc && !d->disc->find(hit.page)) {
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

} // namespace archive
