#pragma once

#include "Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace disc {

// A disc the program reads: every file it holds is named by a path relative
// to it ("DATA\2002\2002.znt", any letter case), reached only through these
// calls, and never outside it (see resolvePath). A Disc is a handle: copies
// share the disc they were opened on.
//
// Today a disc is a folder (a mounted CD-ROM or a copy of one); another kind
// (a disc image read in place) is a second Source behind the same calls.
class Disc {
public:
    // The disc in `folder`; Missing when there is no such folder.
    static Result<Disc> openFolder(std::string_view folder);

    // The folder as given, ending in '/', and its real location (links followed).
    const std::string& root() const { return m_source->root(); }
    const std::string& realRoot() const { return m_source->realRoot(); }
    // A name for this disc that stays the same while it is in place (for
    // caches and the like): its real location and the device and inode of its
    // top folder, so a second disc mounted at the same place is another disc.
    const std::string& identity() const { return m_source->identity(); }

    // The path to open for a disc path, as resolvePath finds it.
    Result<std::string> resolve(std::string_view relative) const { return m_source->resolve(relative); }
    // The file's bytes, refusing one larger than `cap` (see readWholeFile).
    Result<std::string> readWhole(std::string_view relative, uint64_t cap) const
    {
        return m_source->readWhole(relative, cap);
    }
    // A file descriptor to read the file from, which the caller closes (see openFile).
    Result<int> openFile(std::string_view relative, uint64_t cap) const { return m_source->openFile(relative, cap); }
    // The names in a folder of the disc ("." and ".." left out), at most
    // `maxNames` of them: past that TooLarge, with none.
    Result<std::vector<std::string>> list(std::string_view relativeFolder, size_t maxNames) const
    {
        return m_source->list(relativeFolder, maxNames);
    }
    // A path another program can open the file by (the desktop's viewer, an
    // installer); for a folder it is where the file lies.
    Result<std::string> localPath(std::string_view relative) const { return m_source->localPath(relative); }

    // What each kind of disc provides.
    class Source {
    public:
        virtual ~Source() = default;
        virtual const std::string& root() const = 0;
        virtual const std::string& realRoot() const = 0;
        virtual const std::string& identity() const = 0;
        virtual Result<std::string> resolve(std::string_view relative) const = 0;
        virtual Result<std::string> readWhole(std::string_view relative, uint64_t cap) const = 0;
        virtual Result<int> openFile(std::string_view relative, uint64_t cap) const = 0;
        virtual Result<std::vector<std::string>> list(std::string_view relativeFolder, size_t maxNames) const = 0;
        virtual Result<std::string> localPath(std::string_view relative) const = 0;
    };

    explicit Disc(std::shared_ptr<const Source> source)
        : m_source(std::move(source))
    {
    }

private:
    std::shared_ptr<const Source> m_source;
};

} // namespace disc
