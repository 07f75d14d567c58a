#include "archive/FullText.h"
#include "archive/PageText.h"
#include "archive/Sha256.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace archive;
namespace fs = std::filesystem;

namespace {

// The disc in a folder of the test's own.
disc::Disc at(const std::string& folder)
{
    auto opened = disc::Disc::openFolder(folder);
    EXPECT_TRUE(opened.ok()) << folder;
    return opened ? *opened : disc::Disc::absent(folder);
}

// A small disc: pages in code page 936, declared gb2312, GBK or nothing, one
// listed but missing; folders in other letter cases than the index says.
class FullTextDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-'); // a parameterized test's name
        root = fs::temp_directory_path() / ("fulltext-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(root);
        write("DATA/1999/1999.znt", "99rj001;\xB7\xC0\xBB\xF0\xC7\xBD\xC8\xEB\xC3\xC5\r\n" // 防火墙入门
                                    "99rj002;Photoshop filters\r\n"
                                    "99rj003;missing page\r\n");
        write("DATA/1999/HTM/99RJ001.HTM",
              "<html><head><meta charset=gb2312><title>x</title><style>.hidden{}</style></head><body>"
              "<p>\xC5\xE4\xD6\xC3\xB7\xC0\xBB\xF0\xC7\xBD</p><script>var secretword=1;</script></body></html>"); // 配置防火墙
        write("DATA/1999/HTM/99RJ002.HTM",
              "<html><body>Using <b>filters</b> in Photoshop: \xB7\xC0\xBB\xF0\xC7\xBD is not here.</body></html>");
        write("DATA/2002/2002.znt", "2002rj001;\xC2\xB7\xD3\xC9\xC6\xF7 routers\r\n"); // 路由器
        write("DATA/2002/htm/2002rj001.htm", "<p>A page about routing, filtering packets.</p>");
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& bytes)
    {
        fs::create_directories((root / "disc" / relative).parent_path());
        std::ofstream(root / "disc" / relative, std::ios::binary) << bytes;
    }
    std::string disc() const { return (root / "disc").string(); }
    fs::path root;
};

std::vector<std::string> pages(const FullTextResult& r)
{
    std::vector<std::string> out;
    for (const auto& h : r.hits)
        out.push_back(h.page);
    return out;
}

// Every name below `dir` with what it holds (a file's bytes, a link's
// target), links not followed: what a build may not have touched.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink())
            all[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            all[name] = (std::ostringstream() << std::ifstream(entry.path(), std::ios::binary).rdbuf()).str();
        else
            all[name] = "folder";
    }
    return all;
}

std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char* const Token = "qzxcanarytoken"; // the text of every page that must never be read

// UTF-8 as code page 936, as the disc's pages are written.
std::string gbk(const std::string& utf8)
{
    iconv_t cd = ::iconv_open("GBK", "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<size_t>(-1)) << utf8;
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// A snippet's text without its marks and the ellipses at its ends.
std::string unmarked(std::string snippet)
{
    for (const std::string mark : { "【", "】", "…" })
        for (size_t at; (at = snippet.find(mark)) != std::string::npos;)
            snippet.erase(at, mark.size());
    return snippet;
}

} // namespace

// The archive id's hash, against FIPS 180-4's examples and the lengths at a
// block's end (55 bytes leave just room for the length, 56 do not).
struct Digest {
    const char* name;
    std::string message;
    const char* hex;
};

void PrintTo(const Digest& row, std::ostream* out) { *out << row.name; }

class Sha256Digests : public ::testing::TestWithParam<Digest> {
};

TEST_P(Sha256Digests, MatchTheStandard)
{
    Sha256 hash;
    const std::string& message = GetParam().message;
    hash.add(std::string_view(message).substr(0, message.size() / 3)); // in two parts, as the id is fed
    hash.add(std::string_view(message).substr(message.size() / 3));
    EXPECT_EQ(hash.hex(), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Sha256Digests,
    ::testing::Values(Digest { "Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
                      Digest { "Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
                      Digest { "Bytes55", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
                      Digest { "Bytes56", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
                      Digest { "Bytes64", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
                      Digest { "Bytes112",
                               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
                               "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullTextDisc, FindsWordsOfTitlesAndTextChineseIncludedBestFirst)
{
    const auto stats = buildFullTextIndex(at(disc()), (root / "index").string());
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->indexed, 3u);
    EXPECT_EQ(stats->skipped, 1u);
    const auto index = FullTextIndex::open((root / "index").string(), archiveId(at(disc())));
    ASSERT_TRUE(index) << index.error();

    // 防火墙: in the title of 99rj001 (ranked first) and the text of 99rj002.
    const FullTextResult wall = (*index)->search("防火墙", 10);
    EXPECT_EQ(pages(wall), (std::vector<std::string> { "DATA/1999/HTM/99RJ001.HTM", "DATA/1999/HTM/99RJ002.HTM" }));
    EXPECT_EQ(wall.hits[0].year, 1999);
    EXPECT_EQ(wall.hits[0].title, "防火墙入门");
    EXPECT_NE(wall.hits[0].snippet.find("【防火墙】"), std::string::npos) << wall.hits[0].snippet;
    // A word inside a longer Chinese run, two words at once, English stems.
    EXPECT_EQ(pages((*index)->search("配置", 10)), std::vector<std::string> { "DATA/1999/HTM/99RJ001.HTM" });
    EXPECT_EQ(pages((*index)->search("Photoshop 防火墙", 10)), std::vector<std::string> { "DATA/1999/HTM/99RJ002.HTM" });
    EXPECT_EQ((*index)->search("filter", 10).hits.size(), 2u);
    EXPECT_EQ(pages((*index)->search("路由器", 10)), std::vector<std::string> { "DATA/2002/htm/2002rj001.htm" });
    // Scripts and styles are not text; nonsense finds nothing and fails nothing.
    EXPECT_TRUE((*index)->search("secretword", 10).hits.empty());
    EXPECT_TRUE((*index)->search("hidden", 10).hits.empty());
    (*index)->search("\"unclosed AND (", 10);
    EXPECT_EQ((*index)->search("防火墙", 1).hits.size(), 1u);
}

TEST_F(FullTextDisc, AnIndexIsTrustedOnlyForItsOwnArchiveAndOnlyWhenSound)
{
    // Nothing yet: built into the cache on first use, reused afterwards.
    EXPECT_FALSE(openFullTextIndex(at(disc()), false));
    auto built = openFullTextIndex(at(disc()), true);
    ASSERT_TRUE(built) << built.error();
    const std::string cache = cachedIndexDir(at(disc()));
    EXPECT_TRUE(fs::exists(fs::path(cache) / "stamp"));
    EXPECT_TRUE(openFullTextIndex(at(disc()), false));

    // A changed index file makes another archive: the old index is outdated.
    write("DATA/2002/2002.znt", "2002rj001;other\r\n");
    EXPECT_FALSE(FullTextIndex::open(cache, archiveId(at(disc()))));
    EXPECT_FALSE(openFullTextIndex(at(disc()), false));
    auto rebuilt = openFullTextIndex(at(disc()), true);
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_EQ((*rebuilt)->search("other", 5).hits.size(), 1u);

    // A damaged database is refused, and made again.
    const std::string again = cachedIndexDir(at(disc()));
    for (const auto& file : fs::directory_iterator(fs::path(again) / "xapian"))
        if (file.is_regular_file())
            std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << "garbage";
    EXPECT_FALSE(FullTextIndex::open(again, archiveId(at(disc()))));
    auto repaired = openFullTextIndex(at(disc()), true);
    ASSERT_TRUE(repaired) << repaired.error();
    EXPECT_EQ((*repaired)->search("other", 5).hits.size(), 1u);

    // One shipped on the disc wins over the cache.
    ASSERT_TRUE(buildFullTextIndex(at(disc()), disc() + "/DATA/fulltext"));
    fs::remove_all(root / "cache");
    EXPECT_TRUE(openFullTextIndex(at(disc()), false));
}

TEST_F(FullTextDisc, AStoppedBuildLeavesNoUsableIndex)
{
    const auto stopped = buildFullTextIndex(at(disc()), (root / "index").string(), [](size_t done, size_t) { return done < 1; });
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(FullTextIndex::open((root / "index").string()));
}

// The cache is keyed by what an index is made from: another disc with the
// same index files but its own pages must not be handed the first one's.
TEST_F(FullTextDisc, DiscsWithTheSameIndexFilesButOtherPagesHaveTheirOwnIndexes)
{
    const std::string other = (root / "other").string();
    fs::copy(disc(), other, fs::copy_options::recursive);
    std::ofstream(root / "other/DATA/2002/htm/2002rj001.htm") << "<p>A page about switching frames.</p>";
    EXPECT_NE(archiveId(at(disc())), archiveId(at(other)));
    EXPECT_NE(cachedIndexDir(at(disc())), cachedIndexDir(at(other)));
    const auto one = openFullTextIndex(at(disc()), true);
    const auto two = openFullTextIndex(at(other), true);
    ASSERT_TRUE(one && two);
    EXPECT_EQ((*one)->search("routing", 5).hits.size(), 1u);
    EXPECT_TRUE((*one)->search("switching", 5).hits.empty());
    EXPECT_EQ((*two)->search("switching", 5).hits.size(), 1u);
    EXPECT_TRUE((*two)->search("routing", 5).hits.empty());
}

// What may change on a disc after its index was made, and whether the index
// is then outdated (made again) or still the one to use.
struct DiscChange {
    const char* name;
    std::function<void(const fs::path& disc)> change;
    bool outdated;
};

void PrintTo(const DiscChange& row, std::ostream* out) { *out << row.name; }

class DiscChanges : public FullTextDisc, public ::testing::WithParamInterface<DiscChange> {
};

TEST_P(DiscChanges, OutdateTheIndexExactlyWhenAListedPageChanges)
{
    ASSERT_TRUE(openFullTextIndex(at(disc()), true));
    const std::string before = archiveId(at(disc()));
    EXPECT_EQ(archiveId(at(disc())), before);
    GetParam().change(root / "disc");
    EXPECT_EQ(archiveId(at(disc())) != before, GetParam().outdated);
    EXPECT_EQ(!openFullTextIndex(at(disc()), false), GetParam().outdated);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DiscChanges,
    ::testing::Values(
        DiscChange { "Nothing", [](const fs::path&) {}, false },
        DiscChange { "AnUnlistedFileAdded", [](const fs::path& d) { std::ofstream(d / "DATA/1999/HTM/extra.htm") << "x"; }, false },
        DiscChange { "TextOfAnotherLength",
                     [](const fs::path& d) { std::ofstream(d / "DATA/2002/htm/2002rj001.htm") << "<p>About switching.</p>"; }, true },
        DiscChange { "OnlyTheTime",
                     [](const fs::path& d) {
                         const fs::path page = d / "DATA/1999/HTM/99RJ002.HTM";
                         fs::last_write_time(page, fs::last_write_time(page) - std::chrono::seconds(5));
                     },
                     true },
        DiscChange { "TheNameInOtherCase",
                     [](const fs::path& d) { fs::rename(d / "DATA/1999/HTM/99RJ002.HTM", d / "DATA/1999/HTM/99rj002.htm"); }, true },
        DiscChange { "APageRemoved", [](const fs::path& d) { fs::remove(d / "DATA/1999/HTM/99RJ002.HTM"); }, true },
        DiscChange { "AMissingPageAdded", [](const fs::path& d) { std::ofstream(d / "DATA/1999/HTM/99RJ003.HTM") << "x"; }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullTextDisc, ARebuildReplacesTheIndexWholeAndLeavesNothingBeside)
{
    const fs::path target = root / "out" / "index";
    ASSERT_TRUE(buildFullTextIndex(at(disc()), target.string()));
    const std::string firstId = archiveId(at(disc()));
    write("DATA/2002/htm/2002rj001.htm", "<p>A page about switching.</p>");
    // While the new index is made, the old one is in its place, whole.
    bool oldInPlace = false;
    const auto rebuilt = buildFullTextIndex(at(disc()), target.string(), [&](size_t done, size_t) {
        if (done == 1)
            oldInPlace = FullTextIndex::open(target.string(), firstId).ok();
        return true;
    });
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_TRUE(oldInPlace);
    const std::string secondId = archiveId(at(disc()));
    const auto index = FullTextIndex::open(target.string(), secondId);
    ASSERT_TRUE(index) << index.error();
    EXPECT_EQ((*index)->search("switching", 5).hits.size(), 1u);
    EXPECT_TRUE((*index)->search("routing", 5).hits.empty());
    EXPECT_EQ(namesIn(root / "out"), std::vector<std::string> { "index" });

    // A build stopped half-way leaves the index as it was, and nothing beside it.
    write("DATA/2002/htm/2002rj001.htm", "<p>A page about bridging.</p>");
    EXPECT_FALSE(buildFullTextIndex(at(disc()), target.string(), [](size_t done, size_t) { return done < 1; }));
    EXPECT_TRUE(FullTextIndex::open(target.string(), secondId));
    EXPECT_EQ(namesIn(root / "out"), std::vector<std::string> { "index" });
}

// What may already be where an index is to be built that is not an index:
// the build is refused and nothing anywhere is written or removed.
struct Occupant {
    const char* name;
    std::function<void(const fs::path& target, const fs::path& elsewhere)> make;
};

void PrintTo(const Occupant& row, std::ostream* out) { *out << row.name; }

class Occupants : public FullTextDisc, public ::testing::WithParamInterface<Occupant> {
};

TEST_P(Occupants, AreLeftAsTheyWere)
{
    const fs::path target = root / "out" / "index", elsewhere = root / "elsewhere";
    fs::create_directories(root / "out");
    // Elsewhere looks like an index, as a folder a link leads to may.
    fs::create_directories(elsewhere / "xapian");
    std::ofstream(elsewhere / "stamp") << "discfront-fulltext 1\n";
    std::ofstream(elsewhere / "xapian" / "data") << Token;
    GetParam().make(target, elsewhere);
    const auto before = snapshot(root);
    const auto built = buildFullTextIndex(at(disc()), target.string());
    EXPECT_FALSE(built);
    EXPECT_EQ(snapshot(root), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Occupants,
    ::testing::Values(
        Occupant { "ALinkToAFolderElsewhere", [](const fs::path& t, const fs::path& e) { fs::create_directory_symlink(e, t); } },
        Occupant { "AFolderOfOtherFilesWithAStamp",
                   [](const fs::path& t, const fs::path&) {
                       fs::create_directories(t);
                       std::ofstream(t / "stamp") << "discfront-fulltext 1\n";
                       std::ofstream(t / "notes.txt") << "mine";
                   } },
        Occupant { "AnIndexHoldingALink",
                   [](const fs::path& t, const fs::path& e) {
                       fs::create_directories(t);
                       fs::create_directory_symlink(e / "xapian", t / "xapian");
                   } },
        Occupant { "AFile", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "mine"; } }),
    [](const auto& info) { return std::string(info.param.name); });

// Rows naming pages that lead off the disc name no page: the text there is
// never read into the index. A link that stays on the disc is followed.
struct ListedPlace {
    const char* name;
    std::function<std::string(const fs::path& root)> row; // its page name; the page holds the token
    bool indexed;
};

void PrintTo(const ListedPlace& row, std::ostream* out) { *out << row.name; }

class ListedPlaces : public FullTextDisc, public ::testing::WithParamInterface<ListedPlace> {
};

TEST_P(ListedPlaces, AreIndexedOnlyOnTheDisc)
{
    std::ofstream(root / "canary.htm") << "<p>" << Token << "</p>";
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere/2000rj001.htm") << "<p>" << Token << "</p>";
    write("DATA/shared/kept.htm", std::string("<p>") + Token + "</p>");
    write("DATA/1999/1999.znt", "99rj001;x\r\n" + GetParam().row(root) + ";listed\r\n");
    const auto stats = buildFullTextIndex(at(disc()), (root / "index").string());
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->indexed, GetParam().indexed ? 3u : 2u);
    const auto index = FullTextIndex::open((root / "index").string(), archiveId(at(disc())));
    ASSERT_TRUE(index);
    EXPECT_EQ((*index)->search(Token, 5).hits.size(), GetParam().indexed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListedPlaces,
    ::testing::Values(
        ListedPlace { "ClimbingAboveTheDisc", [](const fs::path&) { return std::string("..\\..\\..\\..\\canary"); }, false },
        // Named below the year's folder, as the browser opens it: no page there.
        ListedPlace { "AnAbsolutePath", [](const fs::path& r) { return (r / "canary").string(); }, false },
        ListedPlace { "ALinkOutside",
                      [](const fs::path& r) {
                          fs::create_symlink(r / "canary.htm", r / "disc/DATA/1999/HTM/99rj009.htm");
                          return std::string("99rj009");
                      },
                      false },
        ListedPlace { "ALinkOutsideInOtherCase",
                      [](const fs::path& r) {
                          fs::create_symlink(r / "canary.htm", r / "disc/DATA/1999/HTM/99RJ009.HTM");
                          return std::string("99rj009");
                      },
                      false },
        ListedPlace { "AFolderLinkedOutside",
                      [](const fs::path& r) {
                          fs::create_directories(r / "disc/DATA/2000");
                          std::ofstream(r / "disc/DATA/2000/2000.znt") << "2000rj001;elsewhere\r\n";
                          fs::create_directory_symlink(r / "elsewhere", r / "disc/DATA/2000/htm");
                          return std::string("99rj003"); // missing, as the fixture has it
                      },
                      false },
        ListedPlace { "ALinkThatStaysOnTheDisc",
                      [](const fs::path& r) {
                          fs::create_symlink("../../shared/kept.htm", r / "disc/DATA/1999/HTM/99rj009.htm");
                          return std::string("99rj009");
                      },
                      true }),
    [](const auto& info) { return std::string(info.param.name); });

// A hit is kept only when its page is found on the disc: an index names its
// pages by its own word, and a shipped one is the disc's.
TEST_F(FullTextDisc, HitsWhosePagesLeaveTheDiscAreNoResults)
{
    const std::string dir = (root / "index").string();
    ASSERT_TRUE(buildFullTextIndex(at(disc()), dir));
    std::ofstream(root / "canary.htm") << "<p>routing " << Token << "</p>";
    fs::remove(root / "disc/DATA/2002/htm/2002rj001.htm");
    fs::create_symlink(root / "canary.htm", root / "disc/DATA/2002/htm/2002rj001.htm");
    const auto anywhere = FullTextIndex::open(dir);
    const disc::Disc onDisc = at(disc());
    const auto onTheDisc = FullTextIndex::open(dir, {}, &onDisc);
    ASSERT_TRUE(anywhere && onTheDisc);
    EXPECT_EQ((*anywhere)->search("routing", 5).hits.size(), 1u);
    const FullTextResult found = (*onTheDisc)->search("routing", 5);
    EXPECT_TRUE(found.hits.empty());
    EXPECT_EQ(found.total, 0u);
    EXPECT_EQ((*onTheDisc)->search("防火墙", 5).hits.size(), 2u);
}

// A shipped index is used only when nothing in it is a link: one would have
// Xapian read a file from elsewhere.
TEST_F(FullTextDisc, AShippedIndexHoldingALinkIsNotUsed)
{
    const fs::path shipped = root / "disc/DATA/fulltext";
    ASSERT_TRUE(buildFullTextIndex(at(disc()), shipped.string()));
    EXPECT_TRUE(openFullTextIndex(at(disc()), false));
    fs::path file;
    for (const auto& entry : fs::directory_iterator(shipped / "xapian"))
        if (entry.is_regular_file())
            file = entry.path();
    fs::copy_file(file, root / "copy"); // sound: only the link can make it refused
    fs::remove(file);
    fs::create_symlink(root / "copy", file);
    EXPECT_FALSE(openFullTextIndex(at(disc()), false));
}

// A page's text as a browser lays it out: what inline elements hold runs on,
// blocks and line breaks separate it.
struct Extraction {
    const char* name;
    std::string html; // UTF-8 here, code page 936 on the disc
    std::string text;
};

void PrintTo(const Extraction& row, std::ostream* out) { *out << row.name; }

class Extractions : public ::testing::TestWithParam<Extraction> {
};

TEST_P(Extractions, GiveTheTextABrowserShows)
{
    EXPECT_EQ(pageText(gbk(GetParam().html)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Extractions,
    ::testing::Values(
        Extraction { "BoldInsideAWord", "<p>骉<b>羴</b>鱻</p>", "骉羴鱻" },
        Extraction { "InlineElementsJoin",
                     "<p>a<i>b</i><u>c</u><font color=red>d</font><span>e</span><a href=x>f</a><em>g</em><strong>h</strong>"
                     "<sup>i</sup><sub>j</sub><small>k</small><big>l</big><tt>m</tt><code>n</code><abbr>o</abbr></p>",
                     "abcdefghijklmno" },
        Extraction { "NestedInlineInABlock", "<div>用<font><b>于</b></font>用户</div><div>x</div>", "用于用户 x" },
        Extraction { "BlocksSeparate", "<h1>标题</h1><p>段一</p><div>段二</div><table><tr><td>格一</td><td>格二</td></tr></table><ul><li>甲</li><li>乙</li></ul>",
                     "标题 段一 段二 格一 格二 甲 乙" },
        Extraction { "LineBreaksSeparate", "<p>骉<br>羴 a<br/>b</p>", "骉 羴 a b" },
        Extraction { "AnImageSeparatesTheText", "<p>骉<img src=x.gif>羴</p>", "骉 羴" },
        Extraction { "SourceLineBreakBetweenChineseIsNoSpace", "<p>防火\r\n  墙 and\nwords</p>", "防火墙 and words" },
        Extraction { "BlanksAreOneSpace", "<p>  a \t b  </p>\n\n<p>c</p>", "a b c" },
        Extraction { "ScriptsStylesAndTheHeadAreNotText",
                     "<html><head><title>t</title><style>p{}</style></head><body>a<script>var s=1;</script>b<!-- c --></body></html>", "ab" },
        Extraction { "EntitiesAreCharacters", "<p>&lt;b&gt; &amp; &#38450;</p>", "<b> & 防" },
        // Out of many levels at once, the text after them is found, separated by the blocks that end.
        Extraction { "DeeplyNestedElements",
                     [] {
                         std::string open, close;
                         for (int i = 0; i < 100; ++i) {
                             open += "<div><b>";
                             close += "</b></div>";
                         }
                         return "<p>鱻" + open + "骉" + close + "羴</p>";
                     }(),
                     "鱻 骉 羴" }),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that are no code page 936 character each become U+FFFD, wherever
// they stand, and the text around them is kept (one at the very end made the
// decoder read on past the page); the words on either side stay apart.
TEST(PageText, BytesThatAreNoCharactersAreReplaced)
{
    EXPECT_EQ(gbkToUtf8(std::string("a\xff" "b")), "a\uFFFDb");
    EXPECT_EQ(gbkToUtf8(std::string("\xb7\xc0\xff")), "防\uFFFD");
    EXPECT_EQ(gbkToUtf8(std::string("\xb7\xc0\xb7")), "防\uFFFD");
    EXPECT_EQ(pageText(std::string("<p>\xb7\xc0\xff<b>\xbb\xf0</b></p>\xff")), "防\uFFFD火 \uFFFD");
}

// Pages made to tell a right match from a near one; each row's query must
// find its page or not, and a query of Chinese alone must find exactly the
// pages whose text holds it as written (the brute-force oracle).
struct Match {
    const char* name;
    std::string html; // UTF-8
    std::string query;
    bool found;
};

void PrintTo(const Match& row, std::ostream* out) { *out << row.name; }

const Match Matches[] = {
    { "WordSplitByBold", "<p>骉<b>羴</b></p>", "骉羴", true },
    { "WordInTwoCells", "<table><tr><td>骉</td><td>羴</td></tr></table>", "骉羴", false },
    { "WordAcrossALineBreak", "<p>鱻<br>骉</p>", "鱻骉", false },
    { "LinkInsideAnEnglishWordIsNoWordOfItsOwn", "<p>see <a href=r>ref</a>erence</p>", "refs", false },
    { "EnglishWordSplitByALink", "<p>see <a href=r>ref</a>erences</p>", "reference", true },
    { "ThreeCharactersApart", "<p>用于测试，于用处</p>", "用于用", false },
    { "ThreeCharactersTogether", "<p>我们用于用户</p>", "用于用", true },
    { "FourCharactersInOverlappingPairs", "<p>防火墙，火墙体</p>", "防火墙体", false },
    { "FourCharactersTogether", "<p>新防火墙体系</p>", "防火墙体", true },
    { "RepeatedCharactersTooFew", "<p>哈哈，哈哈</p>", "哈哈哈", false },
    { "RepeatedCharactersEnough", "<p>呵呵呵呵</p>", "呵呵呵", true },
    { "TwoWordsAnyOrder", "<p>滤镜用在 Photoshop 里</p>", "Photoshop 滤镜", true },
    { "TwoWordsOneMissing", "<p>只有滤镜</p>", "Photoshop 滤镜", false },
    { "EnglishStems", "<p>three printers</p>", "printer", true },
    { "FullWidthLetters", "<p>装Ｗｉｎ９８</p>", "win98", true },
};

class Matching : public FullTextDisc {
};

TEST_F(Matching, FindsWordsWhereTheyStandAndNowhereElse)
{
    std::string list;
    for (size_t i = 0; i < std::size(Matches); ++i) {
        const std::string page = "2000rj" + std::to_string(100 + i);
        list += page + ";t\r\n";
        write("DATA/2000/htm/" + page + ".htm", gbk(Matches[i].html));
    }
    write("DATA/2000/2000.znt", list);
    ASSERT_TRUE(buildFullTextIndex(at(disc()), (root / "index").string()));
    const auto index = FullTextIndex::open((root / "index").string());
    ASSERT_TRUE(index);
    for (size_t i = 0; i < std::size(Matches); ++i) {
        const Match& row = Matches[i];
        const std::string page = "DATA/2000/htm/2000rj" + std::to_string(100 + i) + ".htm";
        const std::vector<std::string> found = pages((*index)->search(row.query, 100));
        EXPECT_EQ(std::count(found.begin(), found.end(), page), row.found ? 1 : 0) << row.name;
        if (row.query.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ") != std::string::npos)
            continue;
        std::vector<std::string> holding;
        for (size_t j = 0; j < std::size(Matches); ++j)
            if (pageText(gbk(Matches[j].html)).find(row.query) != std::string::npos)
                holding.push_back("DATA/2000/htm/2000rj" + std::to_string(100 + j) + ".htm");
        std::vector<std::string> fromThisYear;
        std::copy_if(found.begin(), found.end(), std::back_inserter(fromThisYear),
                     [](const std::string& p) { return p.starts_with("DATA/2000/"); });
        std::sort(fromThisYear.begin(), fromThisYear.end());
        std::sort(holding.begin(), holding.end());
        EXPECT_EQ(fromThisYear, holding) << row.name;
    }
}

// A snippet shows where the whole query stands, however far into a long
// page, and not the first place its characters or one of its words occur.
TEST_F(FullTextDisc, SnippetsShowWhereTheWholeQueryStands)
{
    std::string filler;
    while (filler.size() < 60000)
        filler += "这是一段很长的正文内容。";
    // The characters apart, and one of the words alone, come first.
    const std::string page = gbk("<p>用于测试，于用处。Photoshop 在前。</p><p>" + filler
                                 + "</p><p>我们用于用户的滤镜在 Photoshop 里。</p><p>" + filler + "</p>");
    write("DATA/2000/2000.znt", "2000rj001;t\r\n");
    write("DATA/2000/htm/2000rj001.htm", page);
    ASSERT_TRUE(buildFullTextIndex(at(disc()), (root / "index").string()));
    const auto index = FullTextIndex::open((root / "index").string());
    ASSERT_TRUE(index);
    struct Case {
        std::string query;
        std::vector<std::string> marked;
    };
    for (const Case& c : { Case { "用于用", { "【用于用】" } }, Case { "滤镜 photoshop", { "【滤镜】", "【Photoshop】" } } }) {
        const FullTextResult found = (*index)->search(c.query, 5);
        ASSERT_EQ(found.hits.size(), 1u) << c.query;
        const std::string& snippet = found.hits[0].snippet;
        for (const std::string& mark : c.marked)
            EXPECT_NE(snippet.find(mark), std::string::npos) << snippet;
        EXPECT_NE(unmarked(snippet).find("我们用于用户的滤镜在 Photoshop 里"), std::string::npos) << snippet;
        // Taken from the page as it is, the marks aside; snippetOf() agrees.
        EXPECT_NE(pageText(page).find(unmarked(snippet)), std::string::npos) << snippet;
        EXPECT_EQ((*index)->snippetOf(c.query, found.hits[0]), snippet);
    }
}

// An index made by an earlier version holds other terms: it is made again,
// never searched as if it were current.
TEST_F(FullTextDisc, AnIndexOfAnEarlierFormatIsMadeAgain)
{
    ASSERT_TRUE(openFullTextIndex(at(disc()), true));
    const fs::path stamp = fs::path(cachedIndexDir(at(disc()))) / "stamp";
    std::ofstream(stamp, std::ios::trunc) << "discfront-fulltext 1\n" << archiveId(at(disc())) << "\n";
    EXPECT_FALSE(openFullTextIndex(at(disc()), false));
    const auto rebuilt = openFullTextIndex(at(disc()), true);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(pages((*rebuilt)->search("配置防火墙", 5)), std::vector<std::string> { "DATA/1999/HTM/99RJ001.HTM" });
}
