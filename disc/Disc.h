#pragma once

#include "Packed.h"
#include "Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace disc {

// What a disc path names, as the disc holds it.
struct Entry {
    // From Disc::find, the disc path with each name as found on the disc,
    // '/' between names ("BGPIC/MAIN.JPG"; empty for the disc's top folder).
    // From Disc::list, the name alone.
    std::string path;
    bool isFolder = false;
    uint64_t size = 0;
    int64_t modified = 0; // seconds since 1970, for caches
};

// A file of a disc, opened for reading. Reads may come from any thread at once.
class File {
public:
    virtual ~File() = default;
    virtual uint64_t size() const = 0;
    // Up to `length` bytes from `offset` into `into`: fewer only at the end
    // of the file. Errors name the file.
    virtual Result<size_t> readAt(uint64_t offset, char* into, size_t length) const = 0;
};

// A disc the program reads: every file it holds is named by a path relative
// to it ("DATA\2002\2002.znt", any letter case), reached only through these
// calls, and never outside it. A Disc is a handle: copies share the disc they
// were opened on.
//
// A disc is a folder (a mounted CD-ROM or a copy of one) or an image file read
// in place; each kind is a Source behind the same calls.
class Disc {
public:
    // The disc in `path`: a folder, or a disc image (told by its contents),
    // also one packed in a .zip, .7z or .rar (unpacked first into the cache,
    // see unpackImage, reporting to `progress`; held there while the disc is
    // open, and removed when it holds no disc).
    static Result<Disc> open(std::string_view path, const Progress& progress = {});
    // The disc in `folder`; Missing when there is no such folder.
    static Result<Disc> openFolder(std::string_view folder);
    // A disc whose folder is not there (yet): every file on it is Missing.
    static Disc absent(std::string_view folder);
    // The disc image in `file`; Malformed (naming the file) when it is not one.
    static Result<Disc> openImage(std::string_view file);

    // What the disc was opened from: the folder, ending in '/', or the image file.
    const std::string& root() const { return m_source->root(); }
    bool isImage() const { return m_source->isImage(); }
    // A name for this disc that stays the same while it is in place (for
    // caches and the like; what is kept about the reader's use of a disc goes
    // by disc::contentIdentity instead): for a folder its real location and the device and
    // inode of its top folder, so a second disc mounted at the same place is
    // another disc; for an image, the image file's.
    const std::string& identity() const { return m_source->identity(); }

    // What a disc path names: each name found without regard to the case of
    // ASCII letters (names are bytes, a double-byte character is never
    // folded). Errors, whose path is shownPath(relative):
    //   Missing     nothing has that name ("Cannot open file %1"),
    //   OutsideDisc the path is absolute, climbs above the disc with "..", or
    //               leads elsewhere through a link (never followed),
    //   Unreadable  a link loop, a damaged folder, a read error.
    Result<Entry> find(std::string_view relative) const { return m_source->find(relative); }
    // The plain file a disc path names, refusing one larger than `cap` bytes
    // (TooLarge); a folder, a pipe or a device is Unreadable.
    Result<std::shared_ptr<const File>> open(std::string_view relative, uint64_t cap) const
    {
        return m_source->open(relative, cap);
    }
    // The file's bytes, within `cap`.
    Result<std::string> readWhole(std::string_view relative, uint64_t cap) const;
    // What a folder of the disc holds ("." and ".." left out, nor anything
    // that leads outside the disc), at most `maxNames` entries: past that
    // TooLarge, with none.
    Result<std::vector<Entry>> list(std::string_view relativeFolder, size_t maxNames) const
    {
        return m_source->list(relativeFolder, maxNames);
    }
    // A path another program can open the file by (the desktop's viewer, an
    // installer): for a folder, where the file lies; for an image, a copy
    // taken out of it into a private folder for as long as the program runs.
    // `withFolder` takes the file's whole folder along (a program that needs
    // the files beside it).
    Result<std::string> localPath(std::string_view relative, bool withFolder = false) const
    {
        return m_source->localPath(relative, withFolder);
    }
    // How messages name a disc file: the disc joined with the path as written.
    std::string shownPath(std::string_view relative) const;
    // The 2048 bytes of an image's volume descriptor that name its volume
    // (see disc/Volume.h); empty for a folder.
    std::string volumeDescriptor() const { return m_source->volumeDescriptor(); }

    // What each kind of disc provides.
    class Source {
    public:
        virtual ~Source() = default;
        virtual const std::string& root() const = 0;
        virtual bool isImage() const = 0;
        virtual const std::string& identity() const = 0;
        virtual Result<Entry> find(std::string_view relative) const = 0;
        virtual Result<std::shared_ptr<const File>> open(std::string_view relative, uint64_t cap) const = 0;
        virtual Result<std::vector<Entry>> list(std::string_view relativeFolder, size_t maxNames) const = 0;
        virtual Result<std::string> localPath(std::string_view relative, bool withFolder) const = 0;
        virtual std::string volumeDescriptor() const { return {}; }
    };

    explicit Disc(std::shared_ptr<const Source> source)
        : m_source(std::move(source))
    {
    }

private:
    std::shared_ptr<const Source> m_source;
};

// Reads a whole opened file, within `cap`; errors name it as `shown`.
Result<std::string> readWhole(const File& file, uint64_t cap, const std::string& shown);

} // namespace disc
