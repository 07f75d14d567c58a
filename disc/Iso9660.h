#pragma once

#include "ImageLayout.h"
#include "Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// The file tree of a CD-ROM's data track: volume descriptors from sector 16,
// then folders of directory records. Names come from the Joliet tree (UCS-2,
// turned into code page 936 bytes, as the disc's own index files write them),
// else from Rock Ridge's alternate names (bytes as they are), else the plain
// names without their ";1". Folders are read when first walked through and
// kept, within limits::image::CachedEntries.
namespace disc::iso {

// A run of the data track's bytes (see image::SectorReader positions).
struct Extent {
    uint64_t position = 0;
    uint64_t length = 0;
};

enum class NodeKind : uint8_t {
    File,
    Folder,
    Link, // a Rock Ridge symbolic link: never followed
    Unreadable, // a file whose records the reader does not take (interleaved, a broken chain of
                // extents, compressed by a method it does not know)
    Special, // a Rock Ridge device node, fifo or socket: listed, never opened
};

// How a file's bytes are stored.
enum class Storage : uint8_t {
    Plain,
    Zisofs, // compressed (see Zisofs.h): `size` is the inflated size
    Filtered, // compressed or filtered by a method the reader does not know (kind Unreadable)
};

// A file or folder, from its directory record.
struct Node {
    std::string name; // code page 936 bytes; never empty, ".", ".." or holding '/' or NUL
    uint64_t size = 0;
    int64_t modified = 0;
    uint32_t firstExtent = 0; // into Folder::extents
    uint32_t extentCount = 0;
    NodeKind kind = NodeKind::File;
    Storage storage = Storage::Plain;
    // A folder relocated by Rock Ridge: its length is read from its own "." record.
    bool lengthFromItself = false;
};

// One folder's entries, in the order of its records.
struct Folder {
    std::vector<Node> nodes;
    std::vector<Extent> extents;
    std::unordered_map<std::string, uint32_t>
        byKey; // text936::caseKey(name) -> first node so named

    const Node* find(std::string_view name) const;
    std::vector<Extent> extentsOf(const Node& node) const
    {
        return { extents.begin() + node.firstExtent,
            extents.begin() + node.firstExtent + node.extentCount };
    }
};

enum class Names { Primary, RockRidge, Joliet };

// A file or folder reached by a walk from the top.
struct Place {
    Node node;
    std::vector<Extent> extents;
    std::string path; // the names as found, '/' between them; empty for the top
};

// A failure inside the tree, said without naming anything: callers put the
// disc path they were asked for in front.
struct Fault {
    ErrorKind kind;
    std::string reason;
};
template <typename T> using Outcome = std::variant<T, Fault>;

class Tree {
public:
    // The tree of the data track `reader` reads; Malformed (naming
    // `imagePath`) when it holds no volume, or a damaged one.
    static Result<std::unique_ptr<Tree>> open(
        std::shared_ptr<const image::SectorReader> reader, const std::string& imagePath);

    Names names() const { return m_names; }
    const Place& top() const { return m_top; }

    // Walks the names from the top, each found without regard to ASCII
    // letter case. Missing when a name is not there; OutsideDisc through a
    // link; Unreadable for a folder inside itself, a damaged folder, or a walk
    // deeper than limits::image::MaxDepth. `ancestors`, when given, receives
    // the positions of the folders passed through (the top first).
    Outcome<Place> walk(
        const std::vector<std::string>& names, std::vector<uint64_t>* ancestors = nullptr) const;
    // The entries of a folder reached by walk.
    Outcome<std::shared_ptr<const Folder>> folder(const Place& place) const;

    const image::SectorReader& reader() const { return *m_reader; }
    // The 2048 bytes of the volume descriptor that names the volume (see
    // disc/Volume.h).
    const std::string& volumeDescriptor() const { return m_volumeDescriptor; }

private:
    Tree(std::shared_ptr<const image::SectorReader> reader, Names names, uint32_t blockBytes,
        uint32_t suspSkip, Place top);
    // Whether a Joliet file's stored bytes are a compressed file's: Joliet
    // records cannot say so, the Rock Ridge records beside them do.
    void sniffCompressed(Node& node, const Extent& extent) const;
    Outcome<std::shared_ptr<const Folder>> readFolder(Extent where, bool lengthFromItself) const;

    std::shared_ptr<const image::SectorReader> m_reader;
    Names m_names;
    uint32_t m_blockBytes;
    uint32_t m_suspSkip; // bytes before the first Rock Ridge entry of each record
    bool m_rockRidgeBeside = false; // Joliet names over a tree that also has Rock Ridge
    Place m_top;
    std::string m_volumeDescriptor;

    mutable std::mutex m_mutex;
    mutable std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const Folder>> m_folders;
    mutable uint64_t m_cachedEntries = 0;
};

} // namespace disc::iso
