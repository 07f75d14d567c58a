#include "archive/FullText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace archive;
namespace fs = std::filesystem;

namespace {

// A small disc: pages in code page 936, declared gb2312, GBK or nothing, one
// listed but missing; folders in other letter cases than the index says.
class FullTextDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("fulltext-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

} // namespace

TEST_F(FullTextDisc, FindsWordsOfTitlesAndTextChineseIncludedBestFirst)
{
    const auto stats = buildFullTextIndex(disc(), (root / "index").string());
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->indexed, 3u);
    EXPECT_EQ(stats->skipped, 1u);
    const auto index = FullTextIndex::open((root / "index").string(), archiveId(disc()));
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
    EXPECT_FALSE(openFullTextIndex(disc(), false));
    auto built = openFullTextIndex(disc(), true);
    ASSERT_TRUE(built) << built.error();
    const std::string cache = cachedIndexDir(disc());
    EXPECT_TRUE(fs::exists(fs::path(cache) / "stamp"));
    EXPECT_TRUE(openFullTextIndex(disc(), false));

    // A changed index file makes another archive: the old index is outdated.
    write("DATA/2002/2002.znt", "2002rj001;other\r\n");
    EXPECT_FALSE(FullTextIndex::open(cache, archiveId(disc())));
    EXPECT_FALSE(openFullTextIndex(disc(), false));
    auto rebuilt = openFullTextIndex(disc(), true);
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_EQ((*rebuilt)->search("other", 5).hits.size(), 1u);

    // A damaged database is refused, and made again.
    const std::string again = cachedIndexDir(disc());
    for (const auto& file : fs::directory_iterator(fs::path(again) / "xapian"))
        if (file.is_regular_file())
            std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << "garbage";
    EXPECT_FALSE(FullTextIndex::open(again, archiveId(disc())));
    auto repaired = openFullTextIndex(disc(), true);
    ASSERT_TRUE(repaired) << repaired.error();
    EXPECT_EQ((*repaired)->search("other", 5).hits.size(), 1u);

    // One shipped on the disc wins over the cache.
    ASSERT_TRUE(buildFullTextIndex(disc(), disc() + "/DATA/fulltext"));
    fs::remove_all(root / "cache");
    EXPECT_TRUE(openFullTextIndex(disc(), false));
}

TEST_F(FullTextDisc, AStoppedBuildLeavesNoUsableIndex)
{
    const auto stopped = buildFullTextIndex(disc(), (root / "index").string(), [](size_t done, size_t) { return done < 1; });
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(FullTextIndex::open((root / "index").string()));
}
