#pragma once

// What a full-text index's folder holds: a Xapian database and a stamp that
// names the index's format and the archive it was made from. Shared by the
// build, the search and the places an index is looked for.
#include "disc/WholeFile.h"

#include <xapian.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace archive::format {

// Bumped when what the index holds changes: older indexes are rebuilt.
// 2: terms of its own (ideographs with positions, pairs, Z-stems), whole text kept.
constexpr const char* StampFormat = "discfront-fulltext 2";
constexpr const char* StampFile = "stamp";
constexpr const char* DatabaseFolder = "xapian";
// The stamp is two short lines; anything larger is not ours.
constexpr uint64_t StampBytes = 4096;
// A page's whole visible text, for snippets: the query's words may be
// anywhere in it.
constexpr Xapian::valueno SnippetSlot = 0;

// The stamp of the index in `dir`; empty when there is none.
inline std::string readStamp(const std::filesystem::path& dir)
{
    const auto stamp = disc::readWholeFile((dir / StampFile).string(), StampBytes);
    return stamp ? *stamp : std::string();
}

} // namespace archive::format
