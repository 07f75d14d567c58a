#include "ArchiveIndex.h"

#include <cstdio>
#include <cstring>

namespace archive {

std::vector<std::string> splitLines(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string raiseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view ArchiveIndex::titleOf(std::string_view line)
{
    const size_t semicolon = line.find(';');
    return semicolon == std::string_view::npos ? line : line.substr(semicolon + 1);
}

std::string_view ArchiveIndex::pageNameOf(std::string_view line)
{
    const size_t semicolon = line.find(';');
    return semicolon == std::string_view::npos ? std::string_view() : line.substr(0, semicolon);
}

void ArchiveIndex::clear()
{
    m_lines.clear();
    m_titles.clear();
}

void ArchiveIndex::loadBytes(std::span<const char> bytes)
{
    clear();
    m_lines = splitLines({ bytes.data(), bytes.size() });
    m_titles.reserve(m_lines.size());
    for (const std::string& line : m_lines)
        m_titles.emplace_back(titleOf(line));
}

bool ArchiveIndex::load(const std::string& path)
{
    clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    loadBytes(bytes);
    return true;
}

std::optional<size_t> ArchiveIndex::findByTitle(std::string_view title) const
{
    for (size_t i = 0; i < m_titles.size(); ++i)
        if (equalsIgnoringAsciiCase(m_titles[i], title))
            return i;
    return std::nullopt;
}

SearchResult search(const std::vector<std::string>& lines, std::string_view query)
{
    SearchResult result;
    if (query.empty()) {
        result.message = EmptyQueryMessage;
        return result;
    }
    const std::string raisedQuery = raiseAscii(query);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text.assign("##");
        text += lines[i];
        for (size_t k = 2; k < text.size(); ++k)
            if (text[k] >= 'a' && text[k] <= 'z')
                text[k] = static_cast<char>(text[k] - 'a' + 'A');
        if (text.find(raisedQuery) == std::string::npos)
            continue;
        result.rows.emplace_back(ArchiveIndex::titleOf(std::string_view(text).substr(2)));
        result.lineIndex.push_back(i);
    }
    if (result.rows.empty())
        result.message = NoMatchMessage;
    return result;
}

} // namespace archive
