// Paths a disc names, found without regard to case and never outside it.

#include "disc/Disc.h"
#include "disc/Layout.h"
#include "disc/Path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A disc folder inside a scratch folder, beside a canary file and folder
// that nothing on the disc may reach.
class DiscPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/disc-path-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch = pattern;
        disc = scratch / "Magazine CD";
        write(scratch / "canary.txt", "canary");
        fs::create_directories(scratch / "canary-folder");
        write(disc / "BGPIC" / "MAIN.JPG", "picture");
        write(disc / "Data" / "2002" / "htm" / "2002RJ001.htm", "page");
        fs::create_symlink("../../../../canary.txt", disc / "Data" / "2002" / "htm" / "Out.htm");
        fs::create_symlink(scratch / "canary-folder", disc / "Data" / "Elsewhere");
        fs::create_symlink("2002RJ001.htm", disc / "Data" / "2002" / "htm" / "same.htm");
        fs::create_symlink("../BGPIC", disc / "Data" / "pictures");
        fs::create_symlink("nowhere", disc / "Data" / "dangling.htm");
        fs::create_symlink("loop.htm", disc / "Data" / "loop.htm");
    }
    void TearDown() override { fs::remove_all(scratch); }

    static void write(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path scratch, disc;
};

struct Case {
    const char* relative;
    const char* found;    // below the disc folder; nullptr: refused
    disc::ErrorKind kind;  // when refused
};

TEST_F(DiscPathTest, namesAreFoundInsideTheDiscAndNowhereElse)
{
    using K = disc::ErrorKind;
    const Case cases[] = {
        { "BGPIC\\main.jpg", "BGPIC/MAIN.JPG", K::Missing },
        { "data/2002/HTM/2002rj001.HTM", "Data/2002/htm/2002RJ001.htm", K::Missing },
        { "DATA\\2002\\htm\\..\\htm\\.\\2002rj001.htm", "Data/2002/htm/2002RJ001.htm", K::Missing },
        { "DATA/2002/htm/same.htm", "Data/2002/htm/same.htm", K::Missing },      // a link that stays on the disc
        { "DATA/pictures/main.jpg", "Data/pictures/MAIN.JPG", K::Missing },       // through a linked folder on the disc
        { "BGPIC", "BGPIC", K::Missing },
        { "BGPIC\\exit.jpg", nullptr, K::Missing },
        { "DATA/dangling.htm", nullptr, K::Missing },
        { "DATA/loop.htm", nullptr, K::Unreadable },
        { "/etc/passwd", nullptr, K::OutsideDisc },
        { "\\\\server\\share\\x", nullptr, K::OutsideDisc },
        { "C:\\WINDOWS\\win.ini", nullptr, K::OutsideDisc },
        { "..\\canary.txt", nullptr, K::OutsideDisc },
        { "DATA\\..\\..\\canary.txt", nullptr, K::OutsideDisc },
        { "DATA\\2002\\htm\\..\\..\\..\\..\\canary.txt", nullptr, K::OutsideDisc },
        { "DATA/2002/htm/Out.htm", nullptr, K::OutsideDisc },
        { "data/2002/HTM/OUT.HTM", nullptr, K::OutsideDisc },                     // the link reached ignoring case
        { "DATA/Elsewhere", nullptr, K::OutsideDisc },
        { "data/elsewhere/anything.txt", nullptr, K::OutsideDisc },               // never looked up in the folder it leads to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const auto found = disc::resolvePath(disc.string(), c.relative);
        if (c.found) {
            ASSERT_TRUE(found.ok()) << found.error();
            EXPECT_EQ(*found, (disc / c.found).string());
        } else {
            ASSERT_FALSE(found.ok()) << *found;
            EXPECT_EQ(found.errorKind(), c.kind);
            EXPECT_NE(found.error().find("Cannot open file "), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_empty(scratch / "canary-folder"));
}

TEST_F(DiscPathTest, theDiscFolderMayItselfBeReachedThroughALink)
{
    fs::create_symlink(disc, scratch / "cdrom");
    const auto found = disc::resolvePath((scratch / "cdrom").string(), "bgpic/main.jpg");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_FALSE(disc::resolvePath((scratch / "cdrom").string(), "DATA/2002/htm/Out.htm").ok());
}

TEST_F(DiscPathTest, onlyPlainFilesWithinTheirCapAreOpened)
{
    ASSERT_EQ(::mkfifo((disc / "pipe").c_str(), 0600), 0);
    const auto page = disc::openFile(disc.string(), "DATA\\2002\\HTM\\2002rj001.htm", 4);
    ASSERT_TRUE(page.ok()) << page.error();
    char bytes[8] = {};
    EXPECT_EQ(::read(*page, bytes, sizeof bytes), 4);
    ::close(*page);
    EXPECT_EQ(disc::openFile(disc.string(), "DATA\\2002\\HTM\\2002rj001.htm", 3).errorKind(), disc::ErrorKind::TooLarge);
    EXPECT_EQ(disc::openFile(disc.string(), "pipe", 100).errorKind(), disc::ErrorKind::Unreadable);  // would block
    EXPECT_EQ(disc::openFile(disc.string(), "BGPIC", 100).errorKind(), disc::ErrorKind::Unreadable);
    EXPECT_EQ(disc::openFile(disc.string(), "data/2002/htm/out.htm", 100).errorKind(), disc::ErrorKind::OutsideDisc);
}

// The disc as one object reads through the same confined resolver, and only
// within its bounds.
TEST_F(DiscPathTest, aDiscReadsOnlyItsOwnFilesWithinBounds)
{
    const auto opened = disc::Disc::openFolder(disc.string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    const disc::Disc& d = *opened;
    EXPECT_EQ(d.root(), disc.string() + "/");
    EXPECT_EQ(*d.readWhole("data\\2002\\htm\\2002rj001.htm", 100), "page");
    EXPECT_EQ(d.readWhole("data/2002/htm/2002rj001.htm", 3).errorKind(), disc::ErrorKind::TooLarge);
    EXPECT_EQ(d.readWhole("data/2002/htm/out.htm", 100).errorKind(), disc::ErrorKind::OutsideDisc);
    EXPECT_EQ(d.readWhole("data/elsewhere/x", 100).errorKind(), disc::ErrorKind::OutsideDisc);
    EXPECT_EQ(d.localPath("data/elsewhere").errorKind(), disc::ErrorKind::OutsideDisc);
    EXPECT_EQ(*d.localPath("bgpic/main.jpg"), disc.string() + "/BGPIC/MAIN.JPG");
    // A listing holds what the folder's names lead to on the disc: the page
    // and the link to it, not the link that leads off the disc.
    const auto entries = d.list("DATA/2002/HTM", 10);
    ASSERT_TRUE(entries.ok()) << entries.error();
    std::map<std::string, uint64_t> sizes;
    for (const disc::Entry& entry : *entries)
        sizes[entry.path] = entry.size;
    EXPECT_EQ(sizes, (std::map<std::string, uint64_t> { { "2002RJ001.htm", 4 }, { "same.htm", 4 } }));
    EXPECT_EQ(d.list("DATA/2002/HTM", 1).errorKind(), disc::ErrorKind::TooLarge);
    const auto found = d.find("data\\2002\\HTM\\same.HTM");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->path, "Data/2002/htm/same.htm");
    EXPECT_FALSE(found->isFolder);
    EXPECT_TRUE(d.find("data/pictures")->isFolder);
    // An opened file reads at any offset, and no further than its end.
    const auto file = d.open("Data/2002/htm/2002rj001.htm", 100);
    ASSERT_TRUE(file.ok()) << file.error();
    char bytes[8] = {};
    EXPECT_EQ(*(*file)->readAt(1, bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes), "age");
    EXPECT_EQ(d.open("data/pictures", 100).errorKind(), disc::ErrorKind::Unreadable);
    EXPECT_EQ(d.list("Data/Elsewhere", 10).errorKind(), disc::ErrorKind::OutsideDisc);

    // The same folder by another name is the same disc; another folder is not.
    fs::create_symlink(disc, scratch / "cdrom");
    const auto again = disc::Disc::openFolder((scratch / "cdrom").string());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->identity(), d.identity());
    EXPECT_NE(disc::Disc::openFolder((scratch / "canary-folder").string())->identity(), d.identity());
    EXPECT_EQ(disc::Disc::openFolder((scratch / "none").string()).errorKind(), disc::ErrorKind::Missing);
}

TEST(DiscError, pathsAndQuotedTextAreSubstitutedOnceAsBytes)
{
    struct Case {
        disc::Error error;
        const char* text;
    };
    const Case cases[] = {
        { { disc::ErrorKind::Missing, "Cannot open file %1", "/d/\xB2\xE2.jpg" }, "Cannot open file /d/\xB2\xE2.jpg" },
        { { disc::ErrorKind::BadValue, "'%2' is not a valid integer value", "", "\xCA\xFD" }, "'\xCA\xFD' is not a valid integer value" },
        // A path holding "%2" is not looked at again.
        { { disc::ErrorKind::Missing, "%1: %2", "/d/%2", "q" }, "/d/%2: q" },
        { { disc::ErrorKind::Malformed, "100% sure", "" }, "100% sure" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error.text(), c.text) << c.error.message;
}

// Every year the table holds is found by its number, and its pages lie in
// its own folder.
TEST(DiscLayout, yearsAreConsistent)
{
    for (const disc::layout::Year& y : disc::layout::Years) {
        EXPECT_EQ(disc::layout::yearOf(y.year), &y);
        EXPECT_EQ(std::string(y.firstPage).rfind(y.pageFolder, 0), 0u) << y.firstPage;
        EXPECT_NE(std::string(y.index).find(std::to_string(y.year)), std::string::npos) << y.index;
    }
    EXPECT_EQ(disc::layout::yearOf(disc::layout::FirstYear - 1), nullptr);
    EXPECT_EQ(&disc::layout::OpeningYear, disc::layout::yearOf(disc::layout::LastYear));
}

} // namespace
