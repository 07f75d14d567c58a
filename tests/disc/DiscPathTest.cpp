// Paths a disc names, found without regard to case and never outside it.

#include "disc/Path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
    gfx::ErrorKind kind;  // when refused
};

TEST_F(DiscPathTest, namesAreFoundInsideTheDiscAndNowhereElse)
{
    using K = gfx::ErrorKind;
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
    EXPECT_EQ(disc::openFile(disc.string(), "DATA\\2002\\HTM\\2002rj001.htm", 3).errorKind(), gfx::ErrorKind::TooLarge);
    EXPECT_EQ(disc::openFile(disc.string(), "pipe", 100).errorKind(), gfx::ErrorKind::Unreadable);  // would block
    EXPECT_EQ(disc::openFile(disc.string(), "BGPIC", 100).errorKind(), gfx::ErrorKind::Unreadable);
    EXPECT_EQ(disc::openFile(disc.string(), "data/2002/htm/out.htm", 100).errorKind(), gfx::ErrorKind::OutsideDisc);
}

} // namespace
