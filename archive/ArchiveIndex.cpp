/*
 * Splits an index file's bytes into lines and keeps each line with its title in two lists of the
 * same length, so that `m_titles[i]` is always the title of `m_lines[i]`. `load` and `loadBytes`
 * empty both lists first, which means a failed read leaves them empty. `search` works on any list
 * of lines and not on one `ArchiveIndex`.
 */
#include "ArchiveIndex.h"

#include "disc/Limits.h"
#include "disc/Text936.h"

namespace archive {

std::vector<std::string> splitLines(std::string_view text)
{
    // Anything after a NUL is dropped: "a\nb\0c" gives "a" and "b".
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
        // Only CR followed by LF is joined into one end. "a\n\rb" gives "a", "" and "b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A line end at the very end adds no empty line: "a\n" gives only "a", and empty text gives no
    // lines.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string_view ArchiveIndex::titleOf(std::string_view line)
{
    const size_t semicolon = line.find(';');
    return semicolon == std::string_view::npos ? line : line.substr(semicolon + 1);
}

std::string_view ArchiveIndex::pageNameOf(std::string_view line)
{
    const size_t semicolon = line.find(';');
    // A line without ';' has no page name, so `pageFileOf` gives just ".htm" for it.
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

disc::Result<bool> ArchiveIndex::load(const disc::Disc& disc, std::string_view relative)
{
    clear();
    auto bytes = disc.readWhole(relative, disc::limits::IndexFileBytes);
    if (!bytes)
        return bytes.failureDetails();
    loadBytes(*bytes);
    return true;
}

std::string ArchiveIndex::pageFileOf(std::string_view line)
{
    return std::string(pageNameOf(line)) + ".htm";
}

std::string ArchiveIndex::pagePath(const disc::layout::Year& year, std::string_view line)
{
    return year.pageFolder + pageFileOf(line);
}

std::optional<size_t> ArchiveIndex::findByTitle(std::string_view title) const
{
    // A linear scan; when titles repeat, the first one wins.
    for (size_t i = 0; i < m_titles.size(); ++i)
        if (text936::equalsIgnoringAsciiCase(m_titles[i], title))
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
    const std::string raisedQuery = text936::raiseAscii(query);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The "##" prefix lets a query such as "##99" match only lines that begin with "99".
        text.assign("##");
        text += lines[i];
        text936::raiseAsciiInPlace(text);
        if (text.find(raisedQuery) == std::string::npos)
            continue;
        // Skips the two prefix bytes, so the row is the raised title and not the line as stored.
        result.rows.emplace_back(ArchiveIndex::titleOf(std::string_view(text).substr(2)));
        result.lineIndex.push_back(i);
    }
    if (result.rows.empty())
        result.message = NoMatchMessage;
    return result;
}

} // namespace archive
