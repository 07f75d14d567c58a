#include "ButtonMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace menu {

const char* const ButtonMap::MissingMessage = "Can not create buttons.Check wheather the file exits!";
const char* const ButtonMap::BadHeaderMessage = "Error BRF File!";

namespace {

// Lines of a text file: a CR ends a line and an LF right after it belongs to
// the line end; a lone LF is text. Past the end, lines are empty.
class LineReader {
public:
    explicit LineReader(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
        // Nothing after a byte 26 is read.
        auto eof = std::find(m_bytes.begin(), m_bytes.end(), uint8_t(26));
        m_bytes = m_bytes.first(static_cast<size_t>(eof - m_bytes.begin()));
    }
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    std::string next()
    {
        std::string line;
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\r')
            line.push_back(static_cast<char>(m_bytes[m_pos++]));
        if (m_pos < m_bytes.size()) {
            ++m_pos; // the CR
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
                ++m_pos;
        }
        return line;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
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
        map.status = ButtonMap::Status::BadHeader;
        map.error = ButtonMap::BadHeaderMessage;
        return map;
    }
    auto number = [&](int32_t& out) {
        const std::string line = lines.next();
        if (auto v = parseInteger(line)) {
            out = *v;
            return true;
        }
        map.status = ButtonMap::Status::BadNumber;
        map.error = "'" + line + "' is not a valid integer value";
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
        ButtonBlock& b = i < count ? map.blocks.emplace_back() : scratch;
        if (!number(b.left) || !number(b.top) || !number(b.width) || !number(b.height))
            return map;
        b.cmdLine = lines.next();
        if (b.cmdLine.size() > ButtonMap::CmdLineSize)
            b.cmdLine.resize(ButtonMap::CmdLineSize);
        b.hint = lines.next();
    }
    return map;
}

ButtonMap readButtonMapFile(const std::string& path)
{
    ButtonMap map;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        map.status = ButtonMap::Status::Missing;
        map.error = ButtonMap::MissingMessage;
        return map;
    }
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    bool failed = file == nullptr;
    if (file) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        failed = std::ferror(file) != 0;
        std::fclose(file);
    }
    if (failed) {
        map.status = ButtonMap::Status::ReadError;
        map.error = "Cannot read file " + path + ": " + std::strerror(errno);
        return map;
    }
    return readButtonMap(bytes);
}

} // namespace menu
