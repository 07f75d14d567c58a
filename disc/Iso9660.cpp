/*
 * Reads an ISO 9660 data track as a tree of folders that are parsed only when first reached.
 * Tree::open scans the volume descriptors from sector 16, then tries the Joliet, Rock Ridge and
 * plain name sets in turn, keeping the first whose top folder parses. walk descends name by name
 * through folder(), which calls readFolder. readFolder turns one folder's directory records into
 * Nodes, joins multi-extent files, applies Rock Ridge entries and converts Joliet names, then
 * caches the Folder under a mutex, keyed by position and length. Each Folder holds its nodes'
 * extents in one vector, indexed by firstExtent and extentCount.
 */
#include "Iso9660.h"

#include "Limits.h"
#include "Text936.h"
#include "Volume.h"
#include "Zisofs.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>

namespace disc::iso {

namespace {

using image::SectorBytes;
namespace caps = limits::image;

// Reads the little-endian half of a field; for example the bytes 0x00 0x08 give 2048.
uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
// Same for four bytes; ISO 9660's both-endian fields put the little-endian copy first, so a
// pointer to the field's start is enough.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Where a directory record's fields lie.
namespace record {
constexpr size_t Length = 0;
constexpr size_t AttributeBlocks = 1; // blocks of extended attributes before the data
// Extent and DataLength are both-endian 32-bit fields read through le32; the extent counts logical
// blocks, not bytes.
constexpr size_t Extent = 2;
constexpr size_t DataLength = 10;
constexpr size_t Date = 18;
constexpr size_t Flags = 25;
constexpr size_t UnitSize = 26;
constexpr size_t Gap = 27;
constexpr size_t NameLength = 32;
constexpr size_t Name = 33;
constexpr size_t Smallest = 34; // with a name of one byte

constexpr unsigned char Folder = 0x02;
constexpr unsigned char Associated = 0x04; // another system's companion file (a Mac resource fork)
constexpr unsigned char NotFinal = 0x80; // the file goes on in the next record
} // namespace record

// Where a volume descriptor's fields lie.
namespace volume {
// A both-endian 16-bit field; open accepts only 512, 1024 or 2048.
constexpr size_t BlockSize = 128;
// The top folder's directory record, embedded in the descriptor itself.
constexpr size_t RootRecord = 156;
} // namespace volume

// Damage found while parsing is reported as Unreadable, with the cause in parentheses.
Fault damaged(const std::string& reason)
{
    return Fault { ErrorKind::Unreadable, "the image is damaged (" + reason + ")" };
}

// Code page 936 from UCS-2, through glibc's converters; one per folder read,
// as a converter holds state and is not to be shared between threads.
class GbkConverter {
public:
    GbkConverter() = default;
    ~GbkConverter()
    {
        if (m_cd != iconv_t(-1))
            ::iconv_close(m_cd);
    }
    // Not copyable, as the destructor closes the one descriptor the object holds.
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    // Turns UTF-16BE name bytes into code page 936, writing one '_' for each unit that cannot be
    // converted; an odd trailing byte is dropped first.
    std::string convert(const unsigned char* text, size_t bytes)
    {
        bytes &= ~size_t(1);
        std::string out;
        bool ascii = true;
        // The fast path needs every unit to have a zero high byte and a low byte below 0x80; for
        // example 00 41 00 2F becomes "A_".
        for (size_t i = 0; i < bytes; i += 2)
            ascii = ascii && text[i] == 0 && text[i + 1] < 0x80;
        // Names are almost always ASCII: no converter needed.
        if (ascii) {
            out.reserve(bytes / 2);
            for (size_t i = 0; i < bytes; i += 2)
                out += safe(char(text[i + 1]));
            return out;
        }
        // ASCII separators and NUL are turned into '_' in this copy before conversion, so they
        // reach the output as '_'.
        std::string in(reinterpret_cast<const char*>(text), bytes);
        for (size_t i = 0; i < bytes; i += 2)
            if (in[i] == 0 && safe(in[i + 1]) != in[i + 1])
                in[i + 1] = '_';
        // The converter is opened on first need and only once; after a failed open, every later
        // call takes the fallback below.
        if (m_cd == iconv_t(-1) && !m_failed) {
            m_cd = ::iconv_open("GBK", "UTF-16BE");
            m_failed = m_cd == iconv_t(-1);
        }
        if (m_failed) {
            // Fallback without a converter: ASCII units are kept and any other unit becomes '_'.
            for (size_t i = 0; i < bytes; i += 2)
                out += in[i] == 0 && text[i + 1] < 0x80 ? in[i + 1] : '_';
            return out;
        }
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(bytes + 8); // never more than two bytes a character
        char* from = in.data();
        size_t left = in.size();
        char* to = out.data();
        size_t room = out.size();
        // Each iconv call converts as far as it can; on an illegal or incomplete sequence it stops
        // at the offending unit, which is skipped and written as '_' before converting resumes.
        while (left > 0) {
            if (::iconv(m_cd, &from, &left, &to, &room) != size_t(-1))
                break;
            if (errno == E2BIG || room == 0)
                break; // cannot happen with the room given; stop rather than loop
            // A character with no code page 936 form, or half of one.
            const auto unit = [&](size_t at) {
                // Reads the big-endian unit at a byte offset into what remains, or 0 when fewer
                // than two bytes remain there, so a lone high surrogate at the end is not taken
                // for a pair.
                return at + 1 < left ? unsigned(uint8_t(from[at])) << 8 | uint8_t(from[at + 1])
                                     : 0u;
            };
            const bool pair
                = unit(0) >= 0xD800 && unit(0) < 0xDC00 && unit(2) >= 0xDC00 && unit(2) < 0xE000;
            // A surrogate pair such as D83D DE00 takes four bytes and one '_', any other unit two
            // bytes; min keeps a cut final unit from overrunning.
            const size_t skip = std::min(left, size_t(pair ? 4 : 2));
            from += skip;
            left -= skip;
            *to++ = '_';
            --room;
            ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        // room is what was left unused, so this trims the output to the bytes written.
        out.resize(out.size() - room);
        return out;
    }

    // No name may hold a separator or NUL.
    static char safe(char c) { return c == '/' || c == '\\' || c == '\0' ? '_' : c; }

private:
    // iconv_t(-1) marks no converter open; it is also what iconv_open returns on failure.
    iconv_t m_cd = iconv_t(-1);
    bool m_failed = false;
};

// Drops a version (";1") and then a trailing '.' ("README.;1" is "README"),
// counting in units of `unit` bytes whose last byte holds the ASCII character.
size_t plainNameLength(const unsigned char* name, size_t length, size_t unit)
{
    // The character at unit i, or -1 when any byte before its last is nonzero; -1 counts as a
    // non-digit and ends the scan.
    const auto at = [&](size_t i) -> int {
        for (size_t b = 0; b + 1 < unit; ++b)
            if (name[i * unit + b] != 0)
                return -1;
        return name[i * unit + unit - 1];
    };
    // From the end, digits are passed over until ';'. For example, "README.;1" (9 units) stops at
    // ';' with 7, then the trailing '.' leaves 6, while "FILE2", with no ';', keeps all 5.
    size_t units = length / unit;
    for (size_t i = units; i-- > 0;) {
        const int c = at(i);
        if (c == ';') {
            units = i;
            break;
        }
        if (c < '0' || c > '9')
            break;
    }
    // units > 1 keeps a name that is only "." from becoming empty.
    if (units > 1 && at(units - 1) == '.')
        --units;
    return units * unit;
}

// What Rock Ridge entries say about one record.
struct RockRidge {
    // Joined from every NM entry of the record and of its continuations, up to caps::NameBytes.
    std::string name;
    // Set once any NM piece is taken, even an empty one, so callers also check that name is not
    // empty.
    bool haveName = false;
    // Set by an SL entry or by a PX type of symbolic link.
    bool link = false;
    bool relocated = false; // the real folder is elsewhere; this one is only a placeholder
    std::optional<uint32_t> childLink; // where a relocated folder really is
    uint32_t fileType = 0; // the POSIX file type bits of "PX" (0 when not given)
    enum class Compressed { No, Zisofs, Unknown } compressed = Compressed::No;
    uint64_t inflatedSize = 0; // of a zisofs file
};

// The file-type bits of a POSIX mode and the types tested, in octal.
constexpr uint32_t TypeMask = 0170000, TypeLink = 0120000, TypeCharDevice = 0020000,
                   TypeBlockDevice = 0060000, TypeFifo = 0010000, TypeSocket = 0140000;

// A CE entry: the continuation area's block, the byte offset in that block, and the area's length.
struct Continuation {
    uint32_t block = 0, offset = 0, length = 0;
};

// The entries of one system use area; a continuation area is returned for
// the caller to read.
std::optional<Continuation> readEntries(const unsigned char* p, size_t length, RockRidge& rr)
{
    // Only the last CE entry seen is kept.
    std::optional<Continuation> next;
    // Each entry is two signature bytes, a length byte and a version byte, then its data; a length
    // below 4 or running past the area ends the walk.
    while (length >= 4) {
        const size_t size = p[2];
        if (size < 4 || size > length)
            break;
        const std::string_view sig(reinterpret_cast<const char*>(p), 2);
        // NM pieces with either of the flag bits 0x06 set are left out, and so are pieces that
        // would push the name past caps::NameBytes.
        if (sig == "NM" && size >= 5) {
            if ((p[4] & 0x06) == 0 && rr.name.size() + (size - 5) <= caps::NameBytes) {
                rr.name.append(reinterpret_cast<const char*>(p + 5), size - 5);
                rr.haveName = true;
            }
        } else if (sig == "PX" && size >= 12) {
            // Keeps only the type bits of the mode's little-endian half.
            rr.fileType = le32(p + 4) & TypeMask;
            rr.link = rr.link || rr.fileType == TypeLink;
        } else if (sig == "SL") {
            rr.link = true;
        } else if (sig == "CL" && size >= 12) {
            rr.childLink = le32(p + 4);
        } else if (sig == "Z2") {
            rr.compressed = RockRidge::Compressed::Unknown; // zisofs2, not read
        } else if (sig == "ZF" && size >= 16) {
            // Algorithm, header size / 4, log2 of the block size, real size.
            const bool zisofs = p[4] == 'p' && p[5] == 'z' && p[6] == 4 && p[7] >= 15 && p[7] <= 17;
            rr.compressed = zisofs ? RockRidge::Compressed::Zisofs : RockRidge::Compressed::Unknown;
            // Read whatever the algorithm, but used only for zisofs files.
            rr.inflatedSize = le32(p + 8);
        } else if (sig == "RE") {
            rr.relocated = true;
        } else if (sig == "CE" && size >= 28) {
            // The little-endian halves of the three fields, at offsets 4, 12 and 20.
            next = Continuation { le32(p + 4), le32(p + 12), le32(p + 20) };
        } else if (sig == "ST") {
            // A terminator ends the area even when bytes remain after it.
            break;
        }
        p += size;
        length -= size;
    }
    return next;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that February's leap day comes last. For 1970-01-01, y
    // becomes 1969, giving era 4, yoe 369, doy 306 and doe 135080, and 4*146097 + 135080 - 719468
    // = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Seconds since 1970 from a directory record's seven-byte date; 0 when it is
// no date.
int64_t recordTime(const unsigned char* date)
{
    const unsigned month = date[1], day = date[2], hour = date[3], minute = date[4],
                   second = date[5];
    // Any field out of range makes the whole date 0; a second of 60 is let through for a leap
    // second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return 0;
    const int offset = static_cast<int8_t>(date[6]); // quarter hours east of Greenwich
    // The year byte counts from 1900. For example, bytes 100, 1, 1 at 0:00:00 with offset 8 give
    // 946684800 local seconds; less 8*900 = 7200, that is 946677600.
    const int64_t local = daysFromCivil(1900 + int64_t(date[0]), month, day) * 86400 + hour * 3600
        + minute * 60 + second;
    // An offset outside -48..52 quarter hours is ignored, and the time is taken as already
    // universal.
    return local - (offset >= -48 && offset <= 52 ? offset * 900 : 0);
}

// Rock Ridge announces itself by an "SP" entry in the top folder's first
// record (at `at`), which also says how many bytes each record skips.
std::optional<uint32_t> rockRidgeSkip(const image::SectorReader& reader, uint64_t at)
{
    // Zeroed, so bytes past a short read are 0 and fail the checks below.
    unsigned char self[255] = {};
    const int64_t got = reader.read(at, reinterpret_cast<char*>(self), sizeof self);
    const size_t length = self[record::Length], nameLength = self[record::NameLength];
    // The system use area starts after the name, plus one pad byte when the name length is even,
    // which keeps the area at an even offset.
    const size_t area = record::Name + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    // Needs a whole record of at least record::Smallest bytes within what was read, and an SP
    // entry carrying both check bytes; the skip count is the entry's seventh byte.
    if (got < int64_t(record::Smallest) || length > size_t(got) || length < record::Smallest
        || area + 7 > length || std::memcmp(self + area, "SP", 2) != 0 || self[area + 4] != 0xBE
        || self[area + 5] != 0xEF)
        return std::nullopt;
    return self[area + 6];
}

// The stored bytes of one extent, for a look at a file's header.
class ExtentFile final : public File {
public:
    ExtentFile(const image::SectorReader& reader, Extent extent)
        : m_reader(reader)
        , m_extent(extent)
    { }
    uint64_t size() const override { return m_extent.length; }
    // Clamps every read to the extent's end; a negative result from the reader is taken as a
    // negated errno.
    Result<size_t> readAt(uint64_t offset, char* into, size_t length) const override
    {
        if (offset >= m_extent.length)
            return size_t(0);
        length = static_cast<size_t>(std::min<uint64_t>(length, m_extent.length - offset));
        const int64_t got = m_reader.read(m_extent.position + offset, into, length);
        if (got < 0)
            return Error { ErrorKind::Unreadable, std::strerror(int(-got)) };
        return static_cast<size_t>(got);
    }

private:
    // Held by reference, not owned, so an ExtentFile must not outlive the reader it was given.
    const image::SectorReader& m_reader;
    Extent m_extent;
};

} // namespace

// Acts only on nodes still of kind File; when the stored bytes start with a zisofs header, the
// storage becomes Zisofs and the node takes the header's size.
void Tree::sniffCompressed(Node& node, const Extent& extent) const
{
    zisofs::Header header;
    if (node.kind == NodeKind::File && zisofs::readHeader(ExtentFile(*m_reader, extent), header)) {
        node.storage = Storage::Zisofs;
        node.size = header.size;
    }
}

// Looks up by text936::caseKey, so a name that differs only in ASCII letter case still matches.
const Node* Folder::find(std::string_view name) const
{
    const auto it = byKey.find(text936::caseKey(name));
    return it == byKey.end() ? nullptr : &nodes[it->second];
}

Tree::Tree(std::shared_ptr<const image::SectorReader> reader, Names names, uint32_t blockBytes,
    uint32_t suspSkip, Place top)
    : m_reader(std::move(reader))
    , m_names(names)
    , m_blockBytes(blockBytes)
    , m_suspSkip(suspSkip)
    , m_top(std::move(top))
{ }

Result<std::unique_ptr<Tree>> Tree::open(
    std::shared_ptr<const image::SectorReader> reader, const std::string& imagePath)
{
    // Errors name the image through %1, filled in from imagePath.
    const auto broken = [&](const std::string& reason) {
        return Error { ErrorKind::Malformed, "%1 is a damaged disc image: " + reason, imagePath };
    };
    // The descriptors up to the terminator: the primary one and a Joliet one.
    std::optional<std::string> primary, joliet;
    // Descriptors lie one per sector from sector 16; a short read, an unknown kind or the
    // terminator ends the scan, and only the first descriptor of each kind is kept.
    for (int i = 0; i < caps::MaxVolumeDescriptors; ++i) {
        std::string d(SectorBytes, '\0');
        if (reader->read((16 + uint64_t(i)) * SectorBytes, d.data(), d.size())
            != int64_t(SectorBytes))
            break;
        const DescriptorKind kind = descriptorKind(d);
        if (kind == DescriptorKind::None || kind == DescriptorKind::Terminator)
            break;
        if (kind == DescriptorKind::Primary && !primary)
            primary = d;
        if (kind == DescriptorKind::Joliet && !joliet)
            joliet = d;
    }
    if (!primary && !joliet)
        return broken("it has no volume descriptor");

    // Each tree in the order its names are preferred; the first whose top
    // folder reads is taken.
    std::optional<Error> first;
    // Rock Ridge and Primary both use the primary descriptor; they differ only in whether system
    // use entries are read.
    for (const Names names : { Names::Joliet, Names::RockRidge, Names::Primary }) {
        const std::optional<std::string>& descriptor = names == Names::Joliet ? joliet : primary;
        if (!descriptor)
            continue;
        const auto* d = reinterpret_cast<const unsigned char*>(descriptor->data());
        const uint32_t blockBytes = le16(d + volume::BlockSize);
        const unsigned char* root = d + volume::RootRecord;
        if (blockBytes != 512 && blockBytes != 1024 && blockBytes != 2048) {
            // first keeps the earliest failure, which is what gets reported if no tree opens.
            first = first.value_or(
                broken("its block size is " + std::to_string(blockBytes) + " bytes"));
            continue;
        }
        if (root[record::Length] < record::Smallest) {
            first = first.value_or(broken("its top folder's record is damaged"));
            continue;
        }
        Place top;
        top.node.kind = NodeKind::Folder;
        top.node.size = le32(root + record::DataLength);
        top.node.modified = recordTime(root + record::Date);
        top.node.extentCount = 1;
        // Attribute blocks come before the data, so they are added to the extent before scaling;
        // for example extent 20 with no attribute blocks and 2048-byte blocks gives position
        // 40960.
        top.extents.push_back(
            { (uint64_t(le32(root + record::Extent)) + root[record::AttributeBlocks]) * blockBytes,
                top.node.size });

        uint32_t suspSkip = 0;
        if (names == Names::RockRidge) {
            const auto skip = rockRidgeSkip(*reader, top.extents[0].position);
            // Without an SP entry the Rock Ridge tree is passed over without recording an error,
            // leaving the plain names to be tried next.
            if (!skip)
                continue;
            suspSkip = *skip;
        }
        std::unique_ptr<Tree> tree(new Tree(reader, names, blockBytes, suspSkip, top));
        // The volume is named by the Joliet descriptor where there is one,
        // whichever tree the names come from.
        tree->m_volumeDescriptor = joliet ? *joliet : *primary;
        // A Joliet tree uses Rock Ridge only to learn which files are zisofs; this looks for SP in
        // the primary tree's top folder.
        if (names == Names::Joliet && primary) {
            const auto* p = reinterpret_cast<const unsigned char*>(primary->data());
            const uint32_t primaryBlock = le16(p + volume::BlockSize);
            const unsigned char* primaryRoot = p + volume::RootRecord;
            tree->m_rockRidgeBeside = primaryRoot[record::Length] >= record::Smallest
                && rockRidgeSkip(*reader,
                    (uint64_t(le32(primaryRoot + record::Extent))
                        + primaryRoot[record::AttributeBlocks])
                        * primaryBlock)
                    .has_value();
        }
        // The top folder is read now, so a tree whose top folder is damaged is never returned.
        const auto read = tree->folder(tree->top());
        if (const Fault* fault = std::get_if<Fault>(&read)) {
            first = first.value_or(Error { ErrorKind::Malformed,
                "Cannot read the disc image %1: " + fault->reason, imagePath });
            continue;
        }
        return tree;
    }
    return first.value_or(broken("it has no volume descriptor"));
}

Outcome<std::shared_ptr<const Folder>> Tree::folder(const Place& place) const
{
    // Only a folder place with exactly one extent can be read; readFolder makes a folder spread
    // over several records Unreadable.
    if (place.node.kind != NodeKind::Folder || place.extents.size() != 1)
        return Fault { ErrorKind::Unreadable, "it is not a folder" };
    return readFolder(place.extents[0], place.node.lengthFromItself);
}

Outcome<Place> Tree::walk(
    const std::vector<std::string>& names, std::vector<uint64_t>* ancestors) const
{
    // Checked before any folder is read, so a path that is too deep costs no reads.
    if (names.size() > size_t(caps::MaxDepth))
        return Fault { ErrorKind::Unreadable,
            "folders go deeper than " + std::to_string(caps::MaxDepth) };
    assert(m_top.extents.size() == 1 && m_top.node.kind == NodeKind::Folder);
    std::vector<uint64_t> own;
    // A vector the caller passes in is overwritten, then filled as the walk goes.
    std::vector<uint64_t>& passed = ancestors ? *ancestors : own;
    // Holds the position of every folder passed through; reaching a position already in it means
    // the tree loops back on itself.
    passed.assign(1, m_top.extents[0].position);
    Place place = m_top;
    for (size_t i = 0; i < names.size(); ++i) {
        auto read = folder(place);
        if (Fault* fault = std::get_if<Fault>(&read))
            return std::move(*fault);
        const Folder& folder = *std::get<0>(read);
        const Node* node = folder.find(names[i]);
        if (!node)
            return Fault { ErrorKind::Missing, {} };
        if (node->kind == NodeKind::Link)
            return Fault { ErrorKind::OutsideDisc, "it is a link" };
        // Only the last name may be a non-folder; a file part-way through the path is reported as
        // Missing.
        if (i + 1 < names.size() && node->kind != NodeKind::Folder)
            return Fault { ErrorKind::Missing, {} };
        // The path uses the names as stored, not as asked; walking {"a","b"} to A and then B gives
        // "A/B".
        Place next { *node, folder.extentsOf(*node),
            place.path.empty() ? node->name : place.path + '/' + node->name };
        if (node->kind == NodeKind::Folder) {
            if (next.extents.size() != 1)
                return damaged("a folder's record is damaged");
            const uint64_t at = next.extents[0].position;
            if (std::find(passed.begin(), passed.end(), at) != passed.end())
                return damaged("a folder lies inside itself");
            passed.push_back(at);
        }
        place = std::move(next);
    }
    return place;
}

Outcome<std::shared_ptr<const Folder>> Tree::readFolder(Extent where, bool lengthFromItself) const
{
    const image::SectorReader& reader = *m_reader;
    // A relocated folder's record gave no length, so it is read from the folder's own first
    // record, its "." entry.
    if (lengthFromItself) {
        unsigned char self[record::Smallest] = {};
        if (reader.read(where.position, reinterpret_cast<char*>(self), sizeof self)
            != int64_t(sizeof self))
            return damaged("a folder lies beyond the end of the image");
        where.length = le32(self + record::DataLength);
    }
    {
        // The lock covers only the cache lookup; the read below runs unlocked, so two threads may
        // parse the same folder.
        const std::lock_guard lock(m_mutex);
        const auto it = m_folders.find({ where.position, where.length });
        if (it != m_folders.end())
            return it->second;
    }
    if (where.length > caps::FolderBytes)
        return damaged("a folder's records take " + std::to_string(where.length)
            + " bytes (at most " + std::to_string(caps::FolderBytes) + ")");
    // Written so that position + length is never computed and cannot overflow.
    if (where.position > reader.dataBytes() || where.length > reader.dataBytes() - where.position)
        return damaged("a folder lies beyond the end of the image");

    std::string bytes(static_cast<size_t>(where.length), '\0');
    const int64_t got = reader.read(where.position, bytes.data(), bytes.size());
    if (got < 0)
        return Fault { ErrorKind::Unreadable, std::strerror(int(-got)) };
    if (uint64_t(got) != where.length)
        return damaged("a folder lies beyond the end of the image");

    auto folder = std::make_shared<Folder>();
    GbkConverter gbk;
    // Shared by all records of this folder, so it bounds the continuation bytes that one folder
    // may read.
    uint64_t continuationBudget = caps::ContinuationBytesPerFolder;
    std::optional<Node> pending; // a file whose records go on
    // Moves the pending node into the list; with whole false, a chain that ended without its final
    // record is marked Unreadable.
    const auto flush = [&](bool whole) {
        if (!pending)
            return;
        if (!whole)
            pending->kind = NodeKind::Unreadable;
        folder->nodes.push_back(std::move(*pending));
        pending.reset();
    };

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t length = bytes.size();
    size_t at = 0;
    while (at < length) {
        // A record never crosses into the next sector: zeros fill the rest
        // of one. Anything else is not a record.
        const size_t sectorEnd = std::min(length, (at / SectorBytes + 1) * SectorBytes);
        const unsigned char* r = data + at;
        const size_t size = r[record::Length];
        if (size == 0) {
            at = sectorEnd;
            continue;
        }
        // The record must fit before the sector's end and hold its whole name, or the whole folder
        // is rejected.
        if (size < record::Smallest || size > sectorEnd - at
            || record::Name + r[record::NameLength] > size)
            return damaged("a folder's records are damaged");
        const size_t nameLength = r[record::NameLength];
        at += size;
        const unsigned char* name = r + record::Name;
        const unsigned char flags = r[record::Flags];
        if ((nameLength == 1 && name[0] <= 1) || (flags & record::Associated))
            continue; // "." and "..", and companion files

        Node node;
        uint64_t inflatedSize = 0;
        node.modified = recordTime(r + record::Date);
        node.kind = (flags & record::Folder) ? NodeKind::Folder : NodeKind::File;
        if (r[record::UnitSize] != 0 || r[record::Gap] != 0)
            node.kind = NodeKind::Unreadable; // interleaved: not written by any tool in use
        Extent extent { (uint64_t(le32(r + record::Extent)) + r[record::AttributeBlocks])
                * m_blockBytes,
            le32(r + record::DataLength) };

        if (m_names == Names::Joliet) {
            // Joliet name lengths are rounded down to whole UCS-2 units before the version is
            // dropped.
            node.name = gbk.convert(name, plainNameLength(name, nameLength & ~size_t(1), 2));
        } else {
            RockRidge rr;
            if (m_names == Names::RockRidge) {
                // The system use area begins after the name and its pad byte, then skips the bytes
                // SP said to skip.
                const size_t area
                    = record::Name + nameLength + (nameLength % 2 == 0 ? 1 : 0) + m_suspSkip;
                auto next = area < size ? readEntries(r + area, size - area, rr) : std::nullopt;
                // Continuations are followed at most caps::MaxContinuationsPerRecord times. One
                // that is over a sector, beyond the budget or past the image, or that fails to
                // read, stops the chain; entries already read are kept.
                for (int hop = 0; next && hop < caps::MaxContinuationsPerRecord; ++hop) {
                    const uint64_t from = uint64_t(next->block) * m_blockBytes + next->offset;
                    const uint64_t bytesThere = next->length;
                    if (bytesThere > SectorBytes || bytesThere > continuationBudget
                        || from > reader.dataBytes() || bytesThere > reader.dataBytes() - from)
                        break;
                    continuationBudget -= bytesThere;
                    unsigned char more[SectorBytes];
                    if (reader.read(
                            from, reinterpret_cast<char*>(more), static_cast<size_t>(bytesThere))
                        != int64_t(bytesThere))
                        break;
                    next = readEntries(more, static_cast<size_t>(bytesThere), rr);
                }
            }
            if (rr.relocated)
                continue; // shown where its placeholder is
            if (rr.haveName && !rr.name.empty()) {
                node.name = std::move(rr.name);
                // Rock Ridge names keep their bytes; only '/' and NUL are replaced, so a backslash
                // stays.
                for (char& c : node.name)
                    if (c == '/' || c == '\0')
                        c = '_';
            } else {
                node.name.assign(
                    reinterpret_cast<const char*>(name), plainNameLength(name, nameLength, 1));
                for (char& c : node.name)
                    c = GbkConverter::safe(c);
            }
            // A link wins over any other type; device nodes, fifos and sockets become Special.
            if (rr.link)
                node.kind = NodeKind::Link;
            else if (rr.fileType == TypeCharDevice || rr.fileType == TypeBlockDevice
                || rr.fileType == TypeFifo || rr.fileType == TypeSocket)
                node.kind = NodeKind::Special;
            // Unknown compression makes only plain files Unreadable; a folder or special node with
            // a ZF entry is left as it is.
            if (node.kind == NodeKind::File && rr.compressed == RockRidge::Compressed::Unknown) {
                node.kind = NodeKind::Unreadable;
                node.storage = Storage::Filtered;
            }
            else if (node.kind == NodeKind::File && rr.compressed == RockRidge::Compressed::Zisofs) {
                node.storage = Storage::Zisofs;
                inflatedSize = rr.inflatedSize;
            }
            // Unless the record is a link, a child link turns the placeholder into the relocated
            // folder: the extent becomes the linked block, with length 0 until readFolder reads
            // the folder's own record.
            if (rr.childLink && node.kind != NodeKind::Link) {
                node.kind = NodeKind::Folder;
                node.lengthFromItself = true;
                extent = { uint64_t(*rr.childLink) * m_blockBytes, 0 };
            }
        }
        // Records whose names end up empty, "." or ".." are left out.
        if (node.name.empty() || node.name == "." || node.name == "..")
            continue;

        // A file of several extents comes as records of one name, each but
        // the last marked as going on.
        if (pending && pending->name == node.name && pending->kind != NodeKind::Folder) {
            // A same-name record after a NotFinal one adds its extent to the pending file; past
            // caps::MaxFileExtents, or with any compressed piece, the file becomes Unreadable and
            // the extent is dropped.
            if (pending->extentCount >= uint32_t(caps::MaxFileExtents)
                || pending->storage != Storage::Plain || node.storage != Storage::Plain) {
                pending->kind = NodeKind::Unreadable;
            } else {
                // The pending node's extents stay contiguous, because every other node flushes the
                // pending one before pushing its own extent.
                folder->extents.push_back(extent);
                ++pending->extentCount;
                pending->size += extent.length;
            }
            // The record without NotFinal closes the chain as whole.
            if (!(flags & record::NotFinal))
                flush(true);
            continue;
        }
        flush(false); // a chain cut short
        // A node's extents start where the shared vector ends at this point.
        node.firstExtent = static_cast<uint32_t>(folder->extents.size());
        node.extentCount = 1;
        // A zisofs file takes its size from the ZF entry; others take the extent's length.
        node.size = node.storage == Storage::Zisofs ? inflatedSize : extent.length;
        // Only records that finish in one extent are sniffed, and only in a Joliet tree with Rock
        // Ridge beside it.
        if (m_rockRidgeBeside && !(flags & record::NotFinal))
            sniffCompressed(node, extent);
        folder->extents.push_back(extent);
        if (flags & record::NotFinal) {
            // A folder spread over several records is not read as one.
            if (node.kind == NodeKind::Folder)
                node.kind = NodeKind::Unreadable;
            pending = std::move(node);
            continue;
        }
        folder->nodes.push_back(std::move(node));
    }
    // A chain still open at the folder's end is treated as cut short.
    flush(false);
    for (const Node& node : folder->nodes) {
        assert(node.firstExtent + uint64_t(node.extentCount) <= folder->extents.size());
        assert(!node.name.empty() && node.name.find('/') == std::string::npos);
        (void)node;
    }

    folder->byKey.reserve(folder->nodes.size());
    for (size_t i = 0; i < folder->nodes.size(); ++i)
        folder->byKey.emplace(text936::caseKey(folder->nodes[i].name), static_cast<uint32_t>(i));

    // Looked up again because another thread may have cached the same folder meanwhile; its copy
    // is returned so that all callers share one.
    const std::lock_guard lock(m_mutex);
    const auto it = m_folders.find({ where.position, where.length });
    if (it != m_folders.end())
        return it->second;
    // When the cache would pass caps::CachedEntries entries, all of it is dropped; Folders still
    // held by callers stay alive through their shared_ptr.
    if (m_cachedEntries + folder->nodes.size() > caps::CachedEntries) {
        m_folders.clear(); // forgotten folders are read again when needed
        m_cachedEntries = 0;
    }
    m_cachedEntries += folder->nodes.size();
    m_folders.emplace(std::make_pair(where.position, where.length), folder);
    return std::shared_ptr<const Folder>(std::move(folder));
}

} // namespace disc::iso
