// A CD's name as Windows gives it, the kind of a disc's program, and a
// disc's whole tree taken out for a program that needs it on the file system.
#include "disc/Disc.h"
#include "support/TestFiles.h"
#include "disc/ProgramKind.h"
#include "disc/TakeOut.h"
#include "disc/Volume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds a 2048-byte volume descriptor: the type byte, the CD001 mark, version 1 and a 32-byte
// identifier at offset 40. A primary identifier is padded with spaces and a Joliet one with zero
// bytes. Only the Joliet form gets the three escape bytes at 88 to 90.
std::string descriptor(unsigned char type, const std::string& identifier, bool joliet)
{
    std::string d(2048, '\0');
    d[0] = char(type);
    std::memcpy(d.data() + 1, "CD001", 5);
    d[6] = 1;
    std::string id = identifier;
    id.resize(32, joliet ? '\0' : ' ');
    if (joliet) {
        d[88] = 0x25;
        d[89] = 0x2F;
        d[90] = 0x45;
    }
    std::memcpy(d.data() + 40, id.data(), 32);
    return d;
}

// A file in memory.
class Bytes final : public disc::File {
public:
    explicit Bytes(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    uint64_t size() const override { return m_bytes.size(); }
    // Reads never fail. An offset at or past the end gives zero bytes, and a read running past the
    // end is cut short, so a read at offset 10 of a 16-byte file with length 100 returns 6.
    disc::Result<size_t> readAt(uint64_t offset, char* into, size_t length) const override
    {
        if (offset >= m_bytes.size())
            return size_t(0);
        const size_t n = std::min<size_t>(length, m_bytes.size() - offset);
        std::memcpy(into, m_bytes.data() + offset, n);
        return n;
    }

private:
    std::string m_bytes;
};

// Makes a 1024-byte MZ program whose field at 0x3C holds newHeaderAt. The signature and the
// machine number, low byte first, are written there only if six bytes fit before the end. Offsets
// 0x7FFFFFF0 and 1020 fail that test, which is how the cases below get a new header that lies past
// the end or is cut off.
std::string header(uint32_t newHeaderAt, const std::string& signature, uint16_t machine = 0)
{
    std::string bytes(1024, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    std::memcpy(bytes.data() + 0x3C, &newHeaderAt, 4);
    if (newHeaderAt + 6 <= bytes.size()) {
        std::memcpy(bytes.data() + newHeaderAt, signature.data(), signature.size());
        bytes[newHeaderAt + 4] = char(machine & 0xFF);
        bytes[newHeaderAt + 5] = char(machine >> 8);
    }
    return bytes;
}

} // namespace

// The four sums' order and the label: the primary descriptor's plain text,
// the Joliet one's UCS-2.
TEST(VolumeName, SerialAndLabel)
{
    std::string primary = descriptor(1, "MAGAZINE2002", false);
    auto name = disc::volumeNameOf(primary);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->label, "MAGAZINE2002");

    // Bytes 0-3 each go to their own sum, the first to the highest byte of
    // the serial; byte 4 to the first sum again.
    std::string plain(2048, '\0');
    plain = primary;
    uint8_t sums[4] = {};
    for (size_t i = 0; i < plain.size(); ++i)
        sums[i % 4] = uint8_t(sums[i % 4] + uint8_t(plain[i]));
    EXPECT_EQ(name->serial, uint32_t(sums[0]) << 24 | uint32_t(sums[1]) << 16 | uint32_t(sums[2]) << 8 | sums[3]);
    primary[2044] = char(primary[2044] + 1); // 2044 % 4 == 0: the highest byte
    EXPECT_EQ(disc::volumeNameOf(primary)->serial, name->serial + 0x01000000u);
    // Byte 2047 falls in the last sum, so adding 2 there raises the serial's lowest byte on top of
    // the earlier change.
    primary[2047] = char(primary[2047] + 2);
    EXPECT_EQ(disc::volumeNameOf(primary)->serial, name->serial + 0x01000002u);

    // "杂志" and "CD" in UCS-2, big-endian.
    const std::string joliet = descriptor(2, std::string("\x67\x42\x5f\xd7\x00\x43\x00\x44", 8), true);
    ASSERT_TRUE(disc::volumeNameOf(joliet));
    EXPECT_EQ(disc::volumeNameOf(joliet)->label, "杂志CD");

    // An all-zero block lacks the CD001 mark, and a descriptor of type 255 is refused too; neither
    // gives a name.
    EXPECT_FALSE(disc::volumeNameOf(std::string(2048, '\0')));
    EXPECT_FALSE(disc::volumeNameOf(descriptor(255, "", false)));
    // The label lies inside the first 100 bytes, yet a descriptor cut to that length is still
    // refused.
    EXPECT_FALSE(disc::volumeNameOf(primary.substr(0, 100)));
}

TEST(ProgramKind, FromTheHeaders)
{
    // PE with machine 0x8664 or 0x14C gives the 64- or 32-bit kind, 0xAA64 gives OtherMachine, and
    // NE gives Windows16. An MZ file whose new header is at 0, past the end or cut off counts as
    // Dos. A 16-byte file that starts with MZ is no program.
    const struct {
        const char* name;
        std::string bytes;
        disc::ProgramKind kind;
    } cases[] = {
        { "64-bit", header(0x80, std::string("PE\0\0", 4), 0x8664), disc::ProgramKind::Windows64 },
        { "32-bit", header(0x80, std::string("PE\0\0", 4), 0x14C), disc::ProgramKind::Windows32 },
        { "16-bit", header(0x80, "NE"), disc::ProgramKind::Windows16 },
        { "ARM", header(0x80, std::string("PE\0\0", 4), 0xAA64), disc::ProgramKind::OtherMachine },
        { "MS-DOS", header(0, ""), disc::ProgramKind::Dos },
        { "new header past the end", header(0x7FFFFFF0, ""), disc::ProgramKind::Dos },
        { "new header cut off", header(1020, "PE"), disc::ProgramKind::Dos },
        { "no MZ", std::string(1024, 'x'), disc::ProgramKind::NotAProgram },
        { "shorter than a header", "MZ placeholder\r\n", disc::ProgramKind::NotAProgram },
    };
    for (const auto& c : cases)
        EXPECT_EQ(disc::programKind(Bytes(c.bytes)), c.kind) << c.name;
}

// An image's tree comes out whole, its volume named as the image says; a
// stopped one leaves nothing.
TEST(TakeOut, AnImagesTreeComesOutWhole)
{
    if (!testfiles::have("xorriso"))
        GTEST_SKIP() << "xorriso is not installed";
    // A per-process name keeps parallel runs apart, and remove_all clears whatever an earlier run
    // with the same id left behind.
    const fs::path dir = fs::temp_directory_path() / ("takeout-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "src/sgame/plan");
    std::ofstream(dir / "src/sgame/plan/game.exe") << std::string(300000, 'g');
    std::ofstream(dir / "src/PROBE.TXT") << "read from the CD";
    fs::create_directories(dir / "src/empty");
    fs::create_symlink("/etc/passwd", dir / "src/outside");
    const std::string iso = (dir / "disc.iso").string();
    // -V sets the label read back below, -J adds Joliet names, and -R adds Rock Ridge entries,
    // which also record the link. The command must exit with 0.
    ASSERT_EQ(std::system(("xorriso -as mkisofs -quiet -V TAKEOUT -J -R -o " + iso + " " + (dir / "src").string()).c_str()), 0);
    auto opened = disc::Disc::open(iso);
    ASSERT_TRUE(opened) << opened.error();
    const auto name = disc::volumeNameOf(opened->volumeDescriptor());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->label, "TAKEOUT");

    const fs::path stopped = dir / "stopped";
    int calls = 0;
    // ++calls < 1 is false on the very first call, so the take-out is stopped at once. It must
    // then fail and leave neither the target nor any sibling whose name contains stopped.
    const auto halted = disc::takeOut(*opened, stopped.string(), [&](uint64_t, uint64_t) { return ++calls < 1; });
    EXPECT_FALSE(halted);
    EXPECT_FALSE(fs::exists(stopped));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("stopped"), std::string::npos) << entry.path();

    const fs::path tree = dir / "tree";
    uint64_t last = 0, total = 0;
    const auto taken = disc::takeOut(*opened, tree.string(), [&](uint64_t done, uint64_t all) {
        last = done;
        total = all;
        return true;
    });
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(testfiles::readFile(tree / "sgame/plan/game.exe"), std::string(300000, 'g'));
    EXPECT_EQ(testfiles::readFile(tree / "PROBE.TXT"), "read from the CD");
    EXPECT_TRUE(fs::is_directory(tree / "empty"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "outside"))); // links stay out
    EXPECT_EQ(last, total);
    // Taken out once: a second time finds it there.
    EXPECT_FALSE(disc::takeOut(*opened, tree.string()));
    // Adds owner read, write and execute to the directory and to each entry under it, so
    // remove_all is not refused by a missing permission. Links are skipped because fs::permissions
    // follows them and would change /etc/passwd.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
}
