// The cache never fills the disk: an archive that holds no disc leaves
// nothing, a zip bomb is stopped, and the cache is kept within its budget by
// removing what was used least recently, never what a program holds.

#include "support/TestFiles.h"
#include "disc/Cache.h"

#include "disc/CacheFolder.h"
#include "disc/Disc.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

using testfiles::have;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

// Sets a folder's last use to `secondsAgo` seconds ago.
void usedAgo(const fs::path& folder, int64_t secondsAgo)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

uint64_t filesIn(const fs::path& folder)
{
    uint64_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have("xorriso") || !have("bsdtar"))
            GTEST_SKIP() << "xorriso or bsdtar is not installed";
        char name[] = "/tmp/cache-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        scratch = name;
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
        ::unsetenv("DISCFRONT_CACHE_MB");
        cache = disc::cacheFolder();
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("DISCFRONT_CACHE_MB");
        if (!scratch.empty())
            fs::remove_all(scratch);
    }

    // A zip of `files` (name, bytes) at `archive`.
    void zip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files)
    {
        const fs::path in = scratch / ("in-" + archive.filename().string());
        for (const auto& [name, bytes] : files)
            writeFile(in / name, bytes);
        ASSERT_EQ(std::system(("cd '" + in.string() + "' && bsdtar --format zip -cf '"
                      + archive.string() + "' *")
                                  .c_str()),
            0);
    }

    // A zip of a small disc image whose file holds `seed` bytes of noise, so
    // that each unpacks to about `megabytes` MiB.
    fs::path discZip(const std::string& name, int megabytes)
    {
        const fs::path src = scratch / ("src-" + name);
        std::string noise(size_t(megabytes) << 20, '\0');
        uint32_t x = 2463534242u + uint32_t(name.size() * 7919 + name[0]);
        for (char& c : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        writeFile(src / "DATA" / "noise.bin", noise);
        const fs::path iso = scratch / (name + ".iso");
        EXPECT_EQ(std::system(("xorriso -as mkisofs -quiet -J -o '" + iso.string() + "' '"
                      + src.string() + "' 2>/dev/null")
                                  .c_str()),
            0);
        const fs::path archive = scratch / (name + ".zip");
        EXPECT_EQ(std::system(("cd '" + scratch.string() + "' && bsdtar --format zip -cf '"
                      + archive.string() + "' '" + name + ".iso'")
                                  .c_str()),
            0);
        fs::remove(iso);
        return archive;
    }

    fs::path scratch;
    fs::path cache;
};

// An archive that yields no disc leaves nothing in the cache: one of notes,
// one whose largest file is no image, a zip bomb stopped at its ratio.
TEST_F(CacheTest, anUnpackingThatYieldsNoDiscLeavesNothing)
{
    const fs::path notes = scratch / "notes.zip";
    zip(notes, { { "readme.txt", "a note" }, { "big.dat", std::string(3 << 20, 'x') } });
    const fs::path bomb = scratch / "bomb.zip";
    zip(bomb, { { "zeros.iso", std::string(80 << 20, '\0') } });
    ASSERT_LT(fs::file_size(bomb), 1u << 20);

    for (const fs::path& archive : { notes, bomb }) {
        SCOPED_TRACE(archive.filename().string());
        const auto opened = disc::Disc::open(archive.string());
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failureDetails().path, archive.string());
        EXPECT_EQ(filesIn(cache / "images"), 0u);
    }
    const auto stopped = disc::Disc::open(bomb.string());
    EXPECT_EQ(stopped.errorKind(), disc::ErrorKind::TooLarge) << stopped.error();
}

// Over its budget, the cache loses what was used least recently, of every
// kind, but never what a program holds open; clear removes all else.
TEST_F(CacheTest, theBudgetIsKeptByRemovingTheLeastRecentlyUsed)
{
    // An index and a tree of files, used long ago.
    const fs::path index = cache / "0123456789abcdef";
    writeFile(index / "stamp", "discfront-fulltext 2\n0123456789abcdef\n");
    writeFile(index / "xapian" / "db", std::string(1 << 20, 'i'));
    usedAgo(index, 3000);
    const std::string tree = disc::cache::folderFor(disc::cache::Kind::Tree, "game-1");
    ASSERT_EQ(tree, (cache / "trees" / "game-1").string());
    EXPECT_TRUE(disc::cache::folderFor(disc::cache::Kind::Tree, "../up").empty());
    writeFile(fs::path(tree) / "GAME.EXE", std::string(1 << 20, 't'));
    usedAgo(tree, 2000);
    // Something of another program's in the cache folder is never touched.
    writeFile(cache / "other" / "keep.txt", "not ours");

    ::setenv("DISCFRONT_CACHE_MB", "5", 1);
    EXPECT_EQ(disc::cache::budget(), 5u << 20);
    const fs::path a = discZip("a", 2), b = discZip("b", 2);
    std::optional<disc::Disc> first = *disc::Disc::open(a.string());
    const std::string firstFolder = fs::path(first->root()).parent_path().string();
    // Within 5 MiB: the index and the tree go, the first disc is held.
    {
        const auto second = disc::Disc::open(b.string());
        ASSERT_TRUE(second.ok()) << second.error();
        EXPECT_FALSE(fs::exists(index));
        EXPECT_FALSE(fs::exists(tree));
        EXPECT_TRUE(fs::exists(firstFolder));
        EXPECT_TRUE(second->readWhole("DATA/noise.bin", 8 << 20).ok());
        const auto listed = disc::cache::entries();
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_TRUE(listed[0].held && listed[1].held);
    }
    // Closed, the first is the least recently used: a third disc takes its place.
    first.reset();
    usedAgo(firstFolder, 100);
    const auto third = disc::Disc::open(discZip("c", 2).string());
    ASSERT_TRUE(third.ok()) << third.error();
    EXPECT_FALSE(fs::exists(firstFolder));
    EXPECT_EQ(disc::cache::entries().size(), 2u);

    // An unpacking left half-made a day and more ago goes at once; a recent one stays.
    writeFile(cache / "images" / "00aa.new-abcdef" / "part", "half");
    usedAgo(cache / "images" / "00aa.new-abcdef", 2 * 24 * 3600);
    writeFile(cache / "images" / "00bb.new-abcdef" / "part", "half");
    disc::cache::keepWithin(disc::cache::budget());
    EXPECT_FALSE(fs::exists(cache / "images" / "00aa.new-abcdef"));
    EXPECT_TRUE(fs::exists(cache / "images" / "00bb.new-abcdef"));

    // Clearing leaves the disc still open, one being made, and what is not ours.
    disc::cache::clear();
    std::vector<std::string> left;
    for (const disc::cache::Entry& e : disc::cache::entries())
        left.push_back(e.path);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
        (std::vector<std::string> { (cache / "images" / "00bb.new-abcdef").string(),
            fs::path(third->root()).parent_path().string() }));
    EXPECT_TRUE(fs::exists(cache / "other" / "keep.txt"));

    // A link in place of trees/ is not followed: what it leads to stays.
    writeFile(scratch / "elsewhere" / "x" / "precious.txt", "keep");
    fs::create_directory_symlink(scratch / "elsewhere", cache / "trees-link");
    fs::remove_all(cache / "trees");
    fs::create_directory_symlink(scratch / "elsewhere", cache / "trees");
    disc::cache::clear();
    EXPECT_TRUE(fs::exists(scratch / "elsewhere" / "x" / "precious.txt"));
    EXPECT_TRUE(third->readWhole("DATA/noise.bin", 8 << 20).ok());
}

// A RAR (version 4) holding its files stored, written from the format's
// published description: marker, archive header, a file header per file.
std::string rarStored(const std::string& name, const std::string& data)
{
    const auto le = [](uint64_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i));
        return out;
    };
    const auto crc = [](const std::string& bytes) {
        return uint32_t(
            ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    };
    std::string out("Rar!\x1A\x07\x00", 7);
    const std::string archive = le(0x73, 1) + le(0, 2) + le(13, 2) + le(0, 2) + le(0, 4);
    out += le(crc(archive) & 0xFFFF, 2) + archive;
    const std::string file = le(0x74, 1) + le(0x8000, 2) + le(32 + name.size(), 2)
        + le(data.size(), 4) + le(data.size(), 4) + le(3, 1) + le(crc(data), 4) + le(0x5A210000, 4)
        + le(20, 1) + le(0x30, 1) + le(name.size(), 2) + le(0100644, 4) + name;
    out += le(crc(file) & 0xFFFF, 2) + file + data;
    return out + std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7);
}

// A .rar is unpacked as a .zip is (measured: libarchive reads RAR 4 archives
// with files stored); one that cannot be read is named as a RAR.
TEST_F(CacheTest, aRarIsUnpackedAsAZipIs)
{
    const fs::path zip = discZip("r", 1);
    ASSERT_EQ(std::system(("cd '" + scratch.string() + "' && bsdtar -xf r.zip").c_str()), 0);
    const fs::path rar = scratch / "disc.rar";
    writeFile(rar, rarStored("Magazine.iso", readFile(scratch / "r.iso")));
    const auto d = disc::Disc::open(rar.string());
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_TRUE(d->readWhole("data/noise.bin", 2 << 20).ok());

    std::string damaged = readFile(rar);
    damaged.resize(damaged.size() / 2);
    writeFile(scratch / "cut.rar", damaged);
    const auto cut = disc::Disc::open((scratch / "cut.rar").string());
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.failureDetails().found, disc::Found::Rar);
    EXPECT_EQ(filesIn(cache / "images"), 1u + 2u); // the first's folder: its image and stamp
}

} // namespace
