/*
 * Checks the reader of button-map files byte by byte. readButtonMap takes raw bytes and returns a
 * ButtonMap, whose error, count and blocks the tests inspect through small helpers. The table
 * cases pin down header matching, line ends (CR LF or a lone CR, while a lone LF stays text), byte
 * 26 as an end marker, how count relates to the blocks built, and which error kind and message
 * each failure gives. Other tests check the field values of blocks, the integer syntax of
 * parseInteger, and the message for a file that is absent from a disc.
 */
#include "menu/ButtonMap.h"
#include "disc/Disc.h"

#include <gtest/gtest.h>

#include <string>

using menu::ButtonMap;
using menu::parseInteger;
using menu::readButtonMap;
using Kind = std::optional<disc::ErrorKind>;

namespace Status {
// Each Status names a reader error kind by what it means for a case; Ok is the absence of any
// error.
constexpr Kind Ok = std::nullopt;
constexpr Kind BadHeader = disc::ErrorKind::Malformed;
constexpr Kind BadNumber = disc::ErrorKind::BadValue;
constexpr Kind Missing = disc::ErrorKind::Missing;
} // namespace Status

namespace {

// Both helpers flatten the optional error so that one table row can compare a kind and a message:
// no error gives nullopt and an empty string.
Kind kindOf(const ButtonMap& map) { return map.error ? Kind(map.error->kind) : std::nullopt; }
std::string messageOf(const ButtonMap& map) { return map.error ? map.error->text() : std::string(); }

ButtonMap read(const std::string& bytes)
{
    // The string's bytes reach the reader as a pointer and length, with no terminator added, so an
    // embedded byte 26 or non-ASCII bytes arrive exactly as written.
    return readButtonMap({ reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() });
}

// One complete block of seven CR LF lines: a first line the reader does not turn into a field,
// then left, top, width and height, then the command line and the hint.
const std::string Block = "sep\r\n10\r\n20\r\n30\r\n40\r\nEBOOK\r\nhint\r\n";

} // namespace

TEST(ButtonMapReader, ReadsFilesByteForByte)
{
    // Each case names itself in what, gives the file bytes, and lists the expected error kind,
    // message, parsed count and number of blocks built.
    struct Case {
        const char* what;
        std::string bytes;
        Kind status;
        std::string error;
        int32_t count;
        size_t blocks;
    } cases[] = {
        { "header and count 0", "[BRF INFO]\r\n0\r\n", Status::Ok, "", 0, 0 },
        { "one block, CR LF", "[BRF INFO]\r\n1\r\n" + Block, Status::Ok, "", 1, 1 },
        { "CR-only line ends", "[BRF INFO]\r1\rs\r1\r2\r3\r4\rX\rh\r", Status::Ok, "", 1, 1 },
        { "no line end after the last line", "[BRF INFO]\r\n1\r\ns\r\n1\r\n2\r\n3\r\n4\r\nX\r\nh", Status::Ok, "", 1, 1 },
        { "empty file", "", Status::BadHeader, "Error BRF File!", 0, 0 },
        { "header with a trailing blank", "[BRF INFO] \r\n0\r\n", Status::BadHeader, "Error BRF File!", 0, 0 },
        { "lower-case header", "[brf info]\r\n0\r\n", Status::BadHeader, "Error BRF File!", 0, 0 },
        { "LF-only file is one line", "[BRF INFO]\n0\n", Status::BadHeader, "Error BRF File!", 0, 0 },
        { "bad count", "[BRF INFO]\r\nsix\r\n", Status::BadNumber, "'six' is not a valid integer value", 0, 0 },
        { "number with a trailing blank", "[BRF INFO]\r\n1\r\ns\r\n10 \r\n", Status::BadNumber, "'10 ' is not a valid integer value", 1, 1 },
        { "blank line left at the end", "[BRF INFO]\r\n1\r\n" + Block + "\r\n", Status::BadNumber, "'' is not a valid integer value", 1, 1 },
        { "blank line at the end, count too large", "[BRF INFO]\r\n2\r\n" + Block + "\r\n", Status::BadNumber, "'' is not a valid integer value", 2, 2 },
        { "a bad number past the count still stops loading", "[BRF INFO]\r\n1\r\n" + Block + "s\r\nx\r\n", Status::BadNumber, "'x' is not a valid integer value", 1, 1 },
        { "block cut after Height", "[BRF INFO]\r\n1\r\ns\r\n1\r\n2\r\n3\r\n4\r\n", Status::Ok, "", 1, 1 },
        { "byte 26 ends the file", "[BRF INFO]\r\n1\r\n" + Block + "\x1A" "garbage", Status::Ok, "", 1, 1 },
        { "lone LF is text", "[BRF INFO]\r\n1\r\ns\r\n\n5\r\n", Status::BadNumber, "'\n5' is not a valid integer value", 1, 1 },
        { "fewer blocks than the count", "[BRF INFO]\r\n3\r\n" + Block, Status::Ok, "", 3, 1 },
        { "more blocks than the count are cut", "[BRF INFO]\r\n1\r\n" + Block + Block, Status::Ok, "", 1, 1 },
        { "negative count builds nothing", "[BRF INFO]\r\n-4\r\n" + Block, Status::Ok, "", -4, 0 },
        { "huge count allocates by the file", "[BRF INFO]\r\n2147483647\r\n" + Block, Status::Ok, "", 2147483647, 1 },
    };
    // What was read before a failure is kept. In "bad count" the count stays 0, while in "number
    // with a trailing blank" the count 1 and the block being read survive. A count of -4 is stored
    // as written but builds no block, and a count of 2147483647 with one block shows that blocks
    // follow the file, not the count.
    for (const Case& c : cases) {
        const ButtonMap map = read(c.bytes);
        EXPECT_EQ(kindOf(map), c.status) << c.what;
        EXPECT_EQ(messageOf(map), c.error) << c.what;
        EXPECT_EQ(map.count, c.count) << c.what;
        EXPECT_EQ(map.blocks.size(), c.blocks) << c.what;
    }
    // buttonCount gives 0 for the count of -4, even though count itself keeps -4.
    EXPECT_EQ(read("[BRF INFO]\r\n-4\r\n").buttonCount(), 0);
}

TEST(ButtonMapReader, BlocksCarryTheirFieldsAndCommandLines)
{
    // The first block uses leading blanks, '$' hex, '0x' hex and a negative number. The second
    // block's command line is 26 bytes long, and its hint line is empty.
    const ButtonMap map = read("[BRF INFO]\r\n2\r\n[Button1]\r\n  100\r\n$10\r\n0x1F\r\n-7\r\nebook\r\n\xB5\xE7\xD7\xD3\r\n"
                               "x\r\n1\r\n2\r\n3\r\n4\r\n0123456789ABCDEFGHIJKLMNOP\r\n\r\n");
    // ASSERT stops the test before blocks[1] is indexed if fewer than two blocks were built.
    ASSERT_EQ(map.blocks.size(), 2u);
    EXPECT_EQ(map.blocks[0].left, 100);
    EXPECT_EQ(map.blocks[0].top, 16);
    EXPECT_EQ(map.blocks[0].width, 31);
    EXPECT_EQ(map.blocks[0].height, -7);
    EXPECT_EQ(map.blocks[0].cmdLine, "ebook");
    EXPECT_EQ(map.blocks[0].hint, "\xB5\xE7\xD7\xD3"); // GBK bytes stay bytes
    // A command line over 21 bytes keeps the 21 that fit the button entry.
    EXPECT_EQ(map.blocks[1].cmdLine, "0123456789ABCDEFGHIJK");
    EXPECT_EQ(map.blocks[1].hint, "");

    // A bad number keeps the buttons before it, and the one being read.
    const ButtonMap cut = read("[BRF INFO]\r\n2\r\n" + Block + "s\r\n5\r\nx\r\n");
    EXPECT_EQ(kindOf(cut), Status::BadNumber);
    // The second block is kept with left 5 even though its top line "x" failed; the fields after
    // the failure keep their empty values, so cmdLine is "".
    ASSERT_EQ(cut.blocks.size(), 2u);
    EXPECT_EQ(cut.blocks[1].left, 5);
    EXPECT_EQ(cut.blocks[1].cmdLine, "");
}

TEST(ButtonMapReader, IntegersFollowTheFileSyntax)
{
    // value is nullopt where parseInteger must reject the text.
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        { "0", 0 }, { "  42", 42 }, { "+7", 7 }, { "-7", -7 }, { "$ff", 255 }, { "0x1A", 26 }, { "0X1a", 26 },
        { "-$10", -16 }, { "$FFFFFFFF", -1 }, { "2147483647", 2147483647 }, { "-2147483648", INT32_MIN },
        { "2147483648", std::nullopt }, { "", std::nullopt }, { " ", std::nullopt }, { "12 ", std::nullopt },
        { "1a", std::nullopt }, { "$", std::nullopt }, { "0x", std::nullopt }, { "--1", std::nullopt },
        { "\t1", std::nullopt }, { "$100000000", std::nullopt },
    };
    // Worked limits: "$FFFFFFFF" wraps to -1 while "$100000000" is rejected, so hex takes at most
    // 32 bits. Decimal "2147483648" is rejected. Leading spaces are accepted, but a tab or a
    // trailing blank is not.
    for (const Case& c : cases)
        EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ButtonMapReader, MissingFileIsReportedWithItsMessage)
{
    // A disc that is absent gives the Missing kind with its fixed message, and count stays 0.
    const ButtonMap map = menu::readButtonMapFile(disc::Disc::absent("/nonexistent/folder"), "2002.brf");
    EXPECT_EQ(kindOf(map), Status::Missing);
    EXPECT_EQ(messageOf(map), "Can not create buttons.Check wheather the file exits!");
    EXPECT_EQ(map.count, 0);
}
