#include "FullText.h"

#include "ArchiveIndex.h"
#include "Sha256.h"
#include "disc/CacheFolder.h"
#include "disc/Disc.h"
#include "disc/Layout.h"
#include "disc/Path.h"
#include "disc/Limits.h"
#include "disc/Text936.h"
#include "disc/WholeFile.h"

#include <libxml/HTMLparser.h>
#include <xapian.h>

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
#include <sys/stat.h>
#include <unordered_map>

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
    try {
        Xapian::WritableDatabase db(*fresh + '/' + DatabaseFolder, Xapian::DB_CREATE);
        Xapian::TermGenerator terms;
        terms.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
        terms.set_stemmer(Xapian::Stem("en"));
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
            const std::string text = visibleText(*html);
            Xapian::Document doc;
            terms.set_document(doc);
            terms.index_text(title, TitleWeight);
            terms.increase_termpos();
            terms.index_text(text);
            // What a result shows: its year, the page as found on the disc, its title.
            doc.set_data(std::to_string(page.year) + '\n' + page.relative + '\n' + title);
            doc.add_value(SnippetSlot, std::string(utf8Prefix(text, SnippetTextBytes)));
            db.add_document(doc);
            ++stats.indexed;
        }
        db.commit();
        db.close();
    } catch (const Xapian::Error& error) {
        return writeFailure(target, error.get_description());
    }
    if (progress)
        progress(total, total);
    {
        // Written last: a folder with a stamp holds a finished index.
        std::ofstream stamp(*fresh + '/' + StampFile, std::ios::trunc);
        stamp << StampFormat << '\n' << listing.id << '\n';
        if (!stamp.flush())
            return writeFailure(target, "the stamp cannot be written");
    }
    if (auto placed = putInPlace(*fresh, target); !placed)
        return placed.failureDetails();
    cleanup.path.clear();
    return stats;
}

struct FullTextIndex::Private {
    Xapian::Database db;
    Xapian::Stem stem { "en" };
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
                hit.snippet = snippetIn(matches, doc, d->stem);
            result.hits.push_back(std::move(hit));
        }
        const size_t estimated = matches.get_matches_estimated();
        result.total = std::max(result.hits.size(), estimated - std::min(dropped, estimated));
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
    auto cached = FullTextIndex::open(cache, id, &disc);
    if (cached || !build)
        return cached;
    // Damaged, unfinished or missing: never trusted, made again.
    if (auto built = buildFullTextIndex(disc, cache, progress); !built)
        return built.failureDetails();
    return FullTextIndex::open(cache, id, &disc);
}

} // namespace archive
