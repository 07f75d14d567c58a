#include "archive/ArchiveIndex.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(index.load("/nonexistent/2002.znt"));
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
    EXPECT_EQ(raiseAscii("\x81\x61z"), "\x81\x41Z");
}
