#include "ButtonMap.h"

#include "disc/Limits.h"

#include <algorithm>

namespace menu {

const char* const ButtonMap::MissingMessage = "Can not create buttons.Check wheather the file exits!";
const char* const ButtonMap::BadHeaderMessage = "Error BRF File!";

namespace {

// Lines of a text file: a CR ends a line and an LF right after it belongs to
// the line end; a lone LF is text. A byte 26 ends the text. Past the end,
// lines are empty. Only what is read is looked at.
class LineReader {
public:
    explicit LineReader(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }
    bool atEnd() const { return m_pos >= m_bytes.size() || m_bytes[m_pos] == 26; }
    std::string next()
    {
        if (atEnd())
            return {};
        ++m_line;
        const uint8_t* begin = m_bytes.data() + m_pos;
        const uint8_t* end = m_bytes.data() + m_bytes.size();
        const uint8_t* stop = std::find_if(begin, end, [](uint8_t c) { return c == '\r' || c == 26; });
        std::string line(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
        m_pos += static_cast<size_t>(stop - begin);
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\r') {
            ++m_pos;
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
                ++m_pos;
        }
        return line;
    }

    // The 1-based number of the last line read from the file (past its end,
    // the file's last line).
    int32_t lineNumber() const { return m_line; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    int32_t m_line = 0;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int32_t> parseInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) {
        // Hexadecimal spells the 32 bits: $FFFFFFFF is -1.
        const int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    if (negative) {
        if (value > 2147483648ull)
            return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(value));
    }
    if (value > 2147483647ull)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

ButtonMap readButtonMap(std::span<const uint8_t> bytes)
{
    ButtonMap map;
    LineReader lines(bytes);
    if (lines.next() != "[BRF INFO]") {
        map.error = disc::Error { disc::ErrorKind::Malformed, ButtonMap::BadHeaderMessage };
        map.errorLine = 1;
        return map;
    }
    auto number = [&](int32_t& out) {
        const std::string line = lines.next();
        if (auto v = parseInteger(line)) {
            out = *v;
            return true;
        }
        map.error = disc::Error { disc::ErrorKind::BadValue, "'%2' is not a valid integer value", {}, line };
        map.errorLine = lines.lineNumber();
        return false;
    };
    int32_t count = 0;
    if (!number(count))
        return map;
    map.count = count;
    // Blocks are read until the end of the file. Those past the count have no
    // entry in the button table: they are read (a bad number in them still
    // stops loading, as a blank line at the end does) but not built.
    for (int64_t i = 0; !lines.atEnd(); ++i) {
        lines.next(); // separator
        ButtonBlock scratch;
        const bool built = i < count && i < disc::limits::MaxButtons;
        if (i < count && !built)
            map.capped = true;
        ButtonBlock& b = built ? map.blocks.emplace_back() : scratch;
        if (!number(b.left))
            return map;
        ++map.blocksInFile; // a block begins with its Left line
        if (!number(b.top) || !number(b.width) || !number(b.height))
            return map;
        b.cmdLine = lines.next();
        b.cmdLineBytes = b.cmdLine.size();
        if (b.cmdLine.size() > ButtonMap::CmdLineSize)
            b.cmdLine.resize(ButtonMap::CmdLineSize);
        b.hint = lines.next();
    }
    return map;
}

ButtonMap readButtonMapFile(const disc::Disc& disc, std::string_view relative)
{
    ButtonMap map;
    // What cannot be found (a link loop as much as no file) is a missing map;
    // a map that leads off the disc is refused as such.
    const auto found = disc.find(relative);
    if (!found && found.errorKind() == disc::ErrorKind::OutsideDisc) {
        map.error = found.failureDetails();
        return map;
    }
    if (!found || found->isFolder) {
        map.error = disc::Error { disc::ErrorKind::Missing, ButtonMap::MissingMessage, disc.shownPath(relative) };
        return map;
    }
    auto bytes = disc.readWhole(relative, disc::limits::ButtonMapBytes);
    if (!bytes) {
        map.error = bytes.failureDetails();
        return map;
    }
    map = readButtonMap({ reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size() });
    if (map.error)
        map.error->path = disc.shownPath(relative);
    return map;
}

} // namespace menu
