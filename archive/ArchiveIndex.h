#pragma once

#include "disc/Disc.h"
#include "disc/Layout.h"
#include "disc/Result.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// A year's archive index: one entry a line, "page name;title", in code page
// 936 bytes exactly as stored.
class ArchiveIndex {
public:
    // Empties both lists, then reads the index file at `relative` on `disc`;
    // on failure (the file cannot be opened or read, or is beyond
    // disc::limits::IndexFileBytes) the lists stay empty and the error names
    // the file.
    disc::Result<bool> load(const disc::Disc& disc, std::string_view relative);
    void loadBytes(std::span<const char> bytes);
    void clear();

    const std::vector<std::string>& lines() const { return m_lines; }
    const std::vector<std::string>& titles() const { return m_titles; }

    // The first entry whose title equals `title`, character by character, ASCII
    // letters without regard to case (double-byte characters exactly).
    std::optional<size_t> findByTitle(std::string_view title) const;

    static std::string_view titleOf(std::string_view line);
    static std::string_view pageNameOf(std::string_view line);
    // The file of the page a line names ("99rj001.htm"), and its path on the
    // disc: the year's page folder and that file (DATA\1999\htm\99rj001.htm),
    // in code page 936 bytes as the line has them.
    static std::string pageFileOf(std::string_view line);
    static std::string pagePath(const disc::layout::Year& year, std::string_view line);

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_titles;
};

// Splits text into lines: CR LF, a lone LF or a lone CR end a line (LF then CR
// is two ends); a NUL ends the text; a line end at the very end adds no line.
std::vector<std::string> splitLines(std::string_view text);

// The browser's search: the rows it lists for a query (the raised title of
// every line whose "##" + raised line contains the raised query).
struct SearchResult {
    std::vector<std::string> rows;
    std::vector<size_t> lineIndex; // the line each row came from
    const char* message = nullptr; // UTF-8 text of the message shown, if any
};
SearchResult search(const std::vector<std::string>& lines, std::string_view query);

constexpr const char* EmptyQueryMessage = "请输入查询关键字！";
constexpr const char* NoMatchMessage = "没有找到相关内容！";

} // namespace archive
