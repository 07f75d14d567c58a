#include "archive/ArchiveIndex.h"
#include "disc/Text936.h"

#include "disc/Limits.h"
#include "disc/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace archive;
using Lines = std::vector<std::string>;

TEST(ArchiveIndex, SplitsLinesByteForByte)
{
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        { "a;1\r\nb;2\r\n", { "a;1", "b;2" } },
        { "a;1\nb;2", { "a;1", "b;2" } },
        { "a;1\rb;2\r", { "a;1", "b;2" } },
        { "a\n\rb", { "a", "", "b" } },   // LF then CR: two ends
        { "a\r\r\nb", { "a", "", "b" } },
        { "\r\n\r\n", { "", "" } },
        { "", {} },
        { "a;1\r\nb", { "a;1", "b" } },
        { std::string("a;1\r\nb;2\0c;3\r\n", 14), { "a;1", "b;2" } }, // a NUL ends the text
        { "\xEF\xBB\xBF" "x;y", { "\xEF\xBB\xBFx;y" } },                // a BOM is part of the line
        { " p ; t;u ", { " p ; t;u " } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(ArchiveIndex, PageNamesTitlesAndLookup)
{
    ArchiveIndex index;
    const std::string file = "2002rj001;Linux Tips\r\nnosemicolon\r\n\r\n2002rj004;a;b\r\n2002rj005;LINUX TIPS\r\nx; spaced\r\n";
    index.loadBytes({ file.data(), file.size() });
    ASSERT_EQ(index.lines().size(), 6u);
    EXPECT_EQ(index.titles(), (Lines { "Linux Tips", "nosemicolon", "", "a;b", "LINUX TIPS", " spaced" }));
    EXPECT_EQ(ArchiveIndex::pageNameOf(index.lines()[1]), "");
    EXPECT_EQ(ArchiveIndex::pageNameOf(index.lines()[3]), "2002rj004");
    // Titles equal but for ASCII case lead to the earlier line.
    EXPECT_EQ(index.findByTitle("linux tips"), 0u);
    EXPECT_EQ(index.findByTitle("LINUX TIPS"), 0u);
    EXPECT_EQ(index.findByTitle(""), 2u);
    EXPECT_EQ(index.findByTitle("spaced"), std::nullopt);
    // Loading again leaves nothing of before; an unreadable file leaves nothing at all.
    const std::string other = "z;1";
    index.loadBytes({ other.data(), other.size() });
    EXPECT_EQ(index.lines().size(), 1u);
    const auto missing = index.load(disc::Disc::absent("/nonexistent"), "2002.znt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Cannot open file /nonexistent/2002.znt");
    EXPECT_TRUE(index.lines().empty());
}

TEST(ArchiveIndex, SearchFollowsTheBrowsersConvention)
{
    const Lines lines = { "2002rj001;Linux tips", "2002rj002;\xB5\xE7\xD7\xD3 book", "99rj003;say ##hello", "plain",
                          "ab;cd" };
    struct Case {
        const char* query;
        Lines rows;
        const char* message;
    } cases[] = {
        { "linux", { "LINUX TIPS" }, nullptr },
        { "LiNuX", { "LINUX TIPS" }, nullptr },
        { "##", { "LINUX TIPS", "\xB5\xE7\xD7\xD3 BOOK", "SAY ##HELLO", "PLAIN", "CD" }, nullptr },
        { "#", { "LINUX TIPS", "\xB5\xE7\xD7\xD3 BOOK", "SAY ##HELLO", "PLAIN", "CD" }, nullptr },
        { "##2002", { "LINUX TIPS", "\xB5\xE7\xD7\xD3 BOOK" }, nullptr },
        { "##hello", { "SAY ##HELLO" }, nullptr },
        { "##pl", { "PLAIN" }, nullptr },
        { "b;c", { "CD" }, nullptr },        // across the ";"
        { "rj00", { "LINUX TIPS", "\xB5\xE7\xD7\xD3 BOOK", "SAY ##HELLO" }, nullptr },
        { "\xB5\xE7", { "\xB5\xE7\xD7\xD3 BOOK" }, nullptr },
        { "", {}, EmptyQueryMessage },
        { "absent", {}, NoMatchMessage },
    };
    for (const Case& c : cases) {
        const SearchResult r = search(lines, c.query);
        EXPECT_EQ(r.rows, c.rows) << c.query;
        EXPECT_STREQ(r.message, c.message) << c.query;
        EXPECT_EQ(r.rows.size(), r.lineIndex.size());
    }
    // Raising touches ASCII letters only, including second bytes of GBK characters.
    EXPECT_EQ(text936::raiseAscii("\x81\x61z"), "\x81\x41Z");
}

TEST(ArchiveIndex, TitleLookupComparesCharactersNotBytes)
{
    // 丄 is 81 41 and 乤 is 81 61: their second bytes differ only as 'A' and 'a'.
    ArchiveIndex index;
    const std::string file = "p1;\x81\x41 Linux\r\np2;\x81\x61 Linux\r\np3;mixed \xB5\xE7x\r\n";
    index.loadBytes({ file.data(), file.size() });
    struct Case {
        std::string title;
        std::optional<size_t> line;
    } cases[] = {
        { "\x81\x41 Linux", 0u },
        { "\x81\x61 Linux", 1u },        // not the earlier line
        { "\x81\x61 LINUX", 1u },        // ASCII letters still fold
        { "\x81\x41 LINUX", 0u },
        { "MIXED \xB5\xE7X", 2u },
        { "\x81\x41 LINUX" "x", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.findByTitle(c.title), c.line) << c.title;
    // A search row is raised byte by byte: the second line's 乤 becomes 丄, so
    // its row no longer spells its own title; the row still knows its line.
    const SearchResult r = search(index.lines(), "linux");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1], "\x81\x41 LINUX");
    EXPECT_FALSE(text936::equalsIgnoringAsciiCase(index.titles()[1], r.rows[1]));
    EXPECT_EQ(r.lineIndex[1], 1u);
}

TEST(ArchiveIndex, RefusesIndexFilesBeyondTheCap)
{
    const std::string path = ::testing::TempDir() + "huge.znt";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("a;b\r\n", f);
        std::fclose(f);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(disc::limits::IndexFileBytes + 1)), 0);
    }
    ArchiveIndex index;
    const auto folder = disc::Disc::openFolder(::testing::TempDir());
    ASSERT_TRUE(folder);
    const auto loaded = index.load(*folder, "huge.znt");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.errorKind(), disc::ErrorKind::TooLarge) << loaded.error();
    EXPECT_TRUE(index.lines().empty());
    std::remove(path.c_str());
}
