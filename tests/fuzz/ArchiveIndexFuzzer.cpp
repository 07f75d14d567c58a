// Any bytes as a year's index, searched and looked up: the first line of the
// input is the query, the rest the index.
#include "archive/ArchiveIndex.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = std::min(input.find('\n'), input.size());
    const std::string_view query = input.substr(0, cut), text = input.substr(std::min(cut + 1, input.size()));

    archive::ArchiveIndex index;
    index.loadBytes({ text.data(), text.size() });
    if (index.lines().size() != index.titles().size())
        std::abort();
    const archive::SearchResult found = archive::search(index.lines(), query);
    if (found.rows.size() != found.lineIndex.size())
        std::abort();
    for (size_t i = 0; i < found.rows.size(); ++i) {
        if (found.lineIndex[i] >= index.lines().size())
            std::abort();
        // Choosing the row looks its title up, as the browser does.
        const auto line = index.findByTitle(found.rows[i]);
        if (line && *line >= index.lines().size())
            std::abort();
    }
    if (const auto line = index.findByTitle(query); line && *line >= index.lines().size())
        std::abort();
    return 0;
}
