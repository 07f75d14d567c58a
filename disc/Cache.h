#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's cache (disc::cacheFolder()): what it makes from discs and may
// make again. Each entry is a folder of one of these kinds:
//   images/<key>    a disc image unpacked from a .zip or .7z (Packed.h)
//   trees/<key>     files taken out of an image for a program that needs
//                   them as a tree of its own
//   <id>            a full-text index (a folder holding its "stamp")
// A folder's modification time is its last use. The cache is kept within a
// budget by removing the entries used least recently; an entry held by a
// running program (a Hold, in any process) is never removed. Anything else in
// the cache folder is left alone.
namespace disc::cache {

enum class Kind { Image, Tree, FullText };

struct Entry {
    Kind kind;
    std::string path; // the entry's folder
    uint64_t bytes = 0; // the disc space its files take
    int64_t lastUse = 0; // seconds since 1970
    bool held = false; // a running program uses it
    bool halfMade = false; // being made, or left half-made by a program that stopped
};

// The budget in bytes: $DISCFRONT_CACHE_MB mebibytes when set to a number,
// else DefaultBudgetMiB.
inline constexpr uint64_t DefaultBudgetMiB = 8192;
uint64_t budget();

// The folder for an entry of `kind` named `key` (a name of letters, digits,
// '-', '_' and '.'); empty for a key that is no such name. A full-text
// index's folder is named by the index itself (archive/FullText).
std::string folderFor(Kind kind, const std::string& key);

// Holds an entry against removal for as long as it lives (a shared lock on
// its folder), and marks it used now. An empty Hold holds nothing.
class Hold {
public:
    Hold() = default;
    ~Hold();
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool holds() const { return m_fd >= 0; }

private:
    friend Hold hold(const std::string& folder);
    int m_fd = -1;
};

// Holds the entry in `folder` and marks it used; empty when the folder is not
// there (or was removed before it could be held).
Hold hold(const std::string& folder);
// Marks the entry in `folder` used now, without holding it.
void markUsed(const std::string& folder);

// The entries in the cache, least recently used first.
std::vector<Entry> entries();

// Removes entries not held, least recently used first, until the cache takes
// at most `budgetBytes`; the bytes removed. Folders left half-made by a
// program that stopped (more than a day old) go first.
uint64_t keepWithin(uint64_t budgetBytes);
// Removes every entry not held; the bytes removed.
uint64_t clear();

} // namespace disc::cache
