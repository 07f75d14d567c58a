#include "FullText.h"

#include "ArchiveIndex.h"
#include "gfx/DiscPath.h"
#include "gfx/Limits.h"
#include "gfx/WholeFile.h"

#include <libxml/HTMLparser.h>
#include <xapian.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iconv.h>
#include <sstream>

namespace archive {

namespace {

// Bumped when what the index holds changes: older indexes are rebuilt.
constexpr const char* StampFormat = "discfront-fulltext 1";
constexpr const char* StampFile = "stamp";
constexpr const char* DatabaseFolder = "xapian";
constexpr Xapian::valueno SnippetSlot = 0;
// The text kept for snippets: the start of a page is where its subject is.
constexpr size_t SnippetTextBytes = 6000;
// How much more a word of the title counts than one of the text.
constexpr Xapian::termcount TitleWeight = 5;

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
        } else {
            // A byte that is no character (or a character cut at the end): skip it.
            ++in;
            --inLeft;
        }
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

// The visible text of a page: every text node outside scripts, styles and
// the head, words kept apart where elements part them.
std::string visibleText(const std::string& html)
{
    htmlDocPtr doc = parsePage(html);
    if (!doc)
        return {};
    std::string text;
    std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                text += reinterpret_cast<const char*>(node->content);
                text += ' ';
            } else if (node->type == XML_ELEMENT_NODE) {
                const std::string_view name = reinterpret_cast<const char*>(node->name);
                if (name != "script" && name != "style" && name != "head")
                    walk(node->children);
            }
        }
    };
    walk(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    // Line breaks and indentation of the source are not text.
    std::string collapsed;
    collapsed.reserve(text.size());
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank)
            collapsed += c;
        else if (!collapsed.empty() && collapsed.back() != ' ')
            collapsed += ' ';
    }
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

// Cuts UTF-8 text at a character boundary at most `bytes` long.
std::string_view utf8Prefix(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

std::string indexFileOf(int year)
{
    const std::string y = std::to_string(year);
    return "DATA\\" + y + "\\" + y + ".znt";
}

// The stamp is two short lines; anything larger is not ours.
constexpr uint64_t StampBytes = 4096;

std::string readStamp(const std::filesystem::path& dir)
{
    const auto stamp = gfx::readWholeFile((dir / StampFile).string(), StampBytes);
    return stamp ? *stamp : std::string();
}

} // namespace

std::string archiveId(const std::string& discRoot)
{
    // FNV-1a over each year's index bytes (or their absence): cheap, and any
    // change to the archive changes it.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](std::string_view bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    };
    for (int year = FirstYear; year <= LastYear; ++year) {
        const auto bytes = gfx::readWholeFile(gfx::resolveIgnoringCase(discRoot, indexFileOf(year)), limits::IndexFileBytes);
        mix(std::to_string(year));
        mix(bytes ? *bytes : std::string("\x01missing"));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

gfx::Result<IndexStats> buildFullTextIndex(const std::string& discRoot, const std::string& indexDir,
                                           const BuildProgress& progress)
{
    namespace fs = std::filesystem;
    struct Entry {
        int year;
        std::string page, title;
    };
    std::vector<Entry> entries;
    for (int year = FirstYear; year <= LastYear; ++year) {
        ArchiveIndex index;
        if (!index.load(gfx::resolveIgnoringCase(discRoot, indexFileOf(year))))
            continue; // a year without its index has no pages to find
        const std::string y = std::to_string(year);
        for (const std::string& line : index.lines()) {
            const std::string_view page = ArchiveIndex::pageNameOf(line);
            if (!page.empty())
                entries.push_back({ year, "DATA\\" + y + "\\htm\\" + std::string(page) + ".htm",
                                    gbkToUtf8(ArchiveIndex::titleOf(line)) });
        }
    }

    const fs::path dir(indexDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::remove(dir / StampFile, ec); // unusable until finished
    const fs::path building = dir / (std::string(DatabaseFolder) + ".new");
    fs::remove_all(building, ec);
    IndexStats stats;
    try {
        Xapian::WritableDatabase db(building.string(), Xapian::DB_CREATE_OR_OVERWRITE);
        Xapian::TermGenerator terms;
        terms.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
        terms.set_stemmer(Xapian::Stem("en"));
        for (size_t i = 0; i < entries.size(); ++i) {
            if (progress && !progress(i, entries.size()))
                return gfx::Result<IndexStats>::failure("the index was not finished");
            const Entry& e = entries[i];
            const std::string path = gfx::resolveIgnoringCase(discRoot, e.page);
            const auto html = gfx::readWholeFile(path, limits::PageFileBytes);
            if (!html) {
                ++stats.skipped;
                continue;
            }
            const std::string text = visibleText(*html);
            Xapian::Document doc;
            terms.set_document(doc);
            terms.index_text(e.title, TitleWeight);
            terms.increase_termpos();
            terms.index_text(text);
            // What a result shows: its year, the page as found on the disc, its title.
            const std::string relative = path.substr(std::min(path.size(), discRoot.size() + (discRoot.ends_with('/') ? 0 : 1)));
            doc.set_data(std::to_string(e.year) + '\n' + relative + '\n' + e.title);
            doc.add_value(SnippetSlot, std::string(utf8Prefix(text, SnippetTextBytes)));
            db.add_document(doc);
            ++stats.indexed;
        }
        db.commit();
        db.close();
    } catch (const Xapian::Error& error) {
        return gfx::Result<IndexStats>::failure("cannot write the full-text index in " + indexDir + ": "
                                                    + error.get_description(),
                                                gfx::ErrorKind::Unreadable);
    }
    if (progress)
        progress(entries.size(), entries.size());
    const fs::path final = dir / DatabaseFolder;
    fs::remove_all(final, ec);
    fs::rename(building, final, ec);
    if (ec)
        return gfx::Result<IndexStats>::failure("cannot write the full-text index in " + indexDir + ": " + ec.message(),
                                                gfx::ErrorKind::Unreadable);
    std::ofstream stamp(dir / StampFile, std::ios::trunc);
    stamp << StampFormat << '\n' << archiveId(discRoot) << '\n';
    if (!stamp.flush())
        return gfx::Result<IndexStats>::failure("cannot write the full-text index in " + indexDir,
                                                gfx::ErrorKind::Unreadable);
    return stats;
}

struct FullTextIndex::Private {
    Xapian::Database db;
    Xapian::Stem stem { "en" };
};

FullTextIndex::FullTextIndex()
    : d(std::make_unique<Private>())
{
}

FullTextIndex::~FullTextIndex() = default;

gfx::Result<std::shared_ptr<FullTextIndex>> FullTextIndex::open(const std::string& indexDir, const std::string& expectedId)
{
    using R = gfx::Result<std::shared_ptr<FullTextIndex>>;
    const std::filesystem::path dir(indexDir);
    const std::string stamp = readStamp(dir);
    if (stamp.empty())
        return R::failure("no finished full-text index in " + indexDir, gfx::ErrorKind::Missing);
    std::istringstream lines(stamp);
    std::string format, id;
    std::getline(lines, format);
    std::getline(lines, id);
    if (format != StampFormat || (!expectedId.empty() && id != expectedId))
        return R::failure("the full-text index in " + indexDir + " was made for another disc or version");
    std::shared_ptr<FullTextIndex> index(new FullTextIndex);
    try {
        index->d->db = Xapian::Database((dir / DatabaseFolder).string());
        // A damaged database often opens; reading from it shows.
        if (auto first = index->d->db.postlist_begin(""); first != index->d->db.postlist_end(""))
            index->d->db.get_document(*first).get_data();
    } catch (const Xapian::Error& error) {
        return R::failure("the full-text index in " + indexDir + " is damaged: " + error.get_description());
    }
    return index;
}

namespace {

Xapian::Query parseQuery(const Xapian::Database& db, const Xapian::Stem& stem, std::string_view query)
{
    Xapian::QueryParser parser;
    parser.set_database(db);
    parser.set_stemmer(stem);
    parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
    parser.set_default_op(Xapian::Query::OP_AND);
    return parser.parse_query(std::string(query), Xapian::QueryParser::FLAG_DEFAULT | Xapian::QueryParser::FLAG_CJK_NGRAM);
}

std::string snippetIn(const Xapian::MSet& matches, const Xapian::Document& doc, const Xapian::Stem& stem)
{
    std::string snippet = matches.snippet(doc.get_value(SnippetSlot), 160, stem,
                                          Xapian::MSet::SNIPPET_BACKGROUND_MODEL | Xapian::MSet::SNIPPET_EXHAUSTIVE
                                              | Xapian::MSet::SNIPPET_CJK_NGRAM,
                                          "【", "】", "…");
    // Neighbouring marked characters are one marked word.
    for (size_t at; (at = snippet.find("】【")) != std::string::npos;)
        snippet.erase(at, std::string_view("】【").size());
    return snippet;
}

} // namespace

FullTextResult FullTextIndex::search(std::string_view query, size_t limit, size_t snippets) const
{
    FullTextResult result;
    try {
        const Xapian::Query parsed = parseQuery(d->db, d->stem, query);
        if (parsed.empty())
            return result;
        Xapian::Enquire enquire(d->db);
        enquire.set_query(parsed);
        const Xapian::MSet matches = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
        result.total = matches.get_matches_estimated();
        for (auto it = matches.begin(); it != matches.end(); ++it) {
            const Xapian::Document doc = it.get_document();
            std::istringstream data(doc.get_data());
            FullTextHit hit;
            std::string year;
            std::getline(data, year);
            std::getline(data, hit.page);
            std::getline(data, hit.title);
            hit.year = std::atoi(year.c_str());
            hit.document = *it;
            if (result.hits.size() < snippets)
                hit.snippet = snippetIn(matches, doc, d->stem);
            result.hits.push_back(std::move(hit));
        }
    } catch (const Xapian::Error&) {
        // A query the parser cannot read, or an index gone bad under us:
        // nothing is found.
        result = {};
    }
    return result;
}

std::string FullTextIndex::snippetOf(std::string_view query, const FullTextHit& hit) const
{
    try {
        Xapian::Enquire enquire(d->db);
        enquire.set_query(parseQuery(d->db, d->stem, query));
        return snippetIn(enquire.get_mset(0, 1), d->db.get_document(hit.document), d->stem);
    } catch (const Xapian::Error&) {
        return {};
    }
}

std::string shippedIndexDir(const std::string& discRoot)
{
    return gfx::resolveIgnoringCase(discRoot, "DATA\\fulltext");
}

namespace {

// The user's cache folder for an archive already identified.
std::string cacheFor(const std::string& id)
{
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        cache = std::string(home) + "/.cache";
    else
        cache = "/tmp";
    return cache + "/discfront/" + id;
}

} // namespace

std::string cachedIndexDir(const std::string& discRoot)
{
    return cacheFor(archiveId(discRoot));
}

gfx::Result<std::shared_ptr<FullTextIndex>> openFullTextIndex(const std::string& discRoot, bool build,
                                                              const BuildProgress& progress)
{
    const std::string id = archiveId(discRoot);
    if (auto shipped = FullTextIndex::open(shippedIndexDir(discRoot), id))
        return shipped;
    const std::string cache = cacheFor(id); // the index files are read once, for the id
    auto cached = FullTextIndex::open(cache, id);
    if (cached || !build)
        return cached;
    // Damaged, unfinished or missing: never trusted, made again.
    if (auto built = buildFullTextIndex(discRoot, cache, progress); !built)
        return built.failureDetails();
    return FullTextIndex::open(cache, id);
}

} // namespace archive
