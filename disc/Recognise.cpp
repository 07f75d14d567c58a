/*
 * Explains why a file that no image reader took is not a disc image. unrecognised checks, in
 * order, the first 32 bytes against signatures of other formats, then the last eight bytes for a
 * DiscJuggler trailer, then the volume recognition sectors for UDF. The first match decides, and
 * yields an Error with `found` set that names the format. Anything unmatched gets a plain
 * Malformed "not a disc image". audioDisc builds the matching error for a sheet that lists audio
 * tracks alone.
 */
#include "Recognise.h"

#include "ImageLayout.h"

#include <cstring>
#include <string_view>

namespace disc::image {

namespace {

// Every recognised case is Malformed; only `found` tells them apart for callers.
Error found(Found what, std::string message, const std::string& path)
{
    Error e { ErrorKind::Malformed, std::move(message), path };
    e.found = what;
    return e;
}

// Whether the volume recognition sectors (16 on) name a UDF file system
// ("NSR02" or "NSR03"), in plain or raw sectors.
bool holdsUdf(int fd, uint64_t fileBytes)
{
    // Each pair is a frame size and where a sector's data starts within its frame, so sector s is
    // read at s * frame + offset; with 2352 and 16, sector 16 lies at byte 37648.
    constexpr struct {
        uint32_t frame, offset;
    } layouts[]
        = { { 2048, 0 }, { 2352, 16 }, { 2352, 24 }, { 2336, 8 }, { 2448, 16 }, { 2448, 24 } };
    for (const auto& layout : layouts) {
        // Only sectors 16 to 31 are read; a read past the file's end or a short read ends the
        // search in that layout, and the next layout is tried.
        for (uint64_t sector = 16; sector < 32; ++sector) {
            const uint64_t at = sector * layout.frame + layout.offset;
            char id[6];
            if (at + sizeof id > fileBytes
                || readFully(fd, id, sizeof id, at) != int64_t(sizeof id))
                break;
            // id[0] is skipped; the five bytes after it hold the identifier compared.
            if (std::memcmp(id + 1, "NSR02", 5) == 0 || std::memcmp(id + 1, "NSR03", 5) == 0)
                return true;
            if (std::memcmp(id + 1, "BEA01", 5) != 0 && std::memcmp(id + 1, "CD001", 5) != 0
                && std::memcmp(id + 1, "BOOT2", 5) != 0 && std::memcmp(id + 1, "CDW02", 5) != 0)
                break; // the sequence ends at the first other sector
        }
    }
    return false;
}

} // namespace

Error unrecognised(int fd, uint64_t fileBytes, const std::string& path)
{
    // Zeroed, then cut to the bytes actually read, so a short or failed read compares no stale
    // bytes; with nothing read, no signature matches.
    char headBytes[32] = {};
    const int64_t got = readFully(fd, headBytes, sizeof headBytes, 0);
    const std::string_view head(headBytes, got > 0 ? static_cast<size_t>(got) : 0);
    const auto startsWith
        = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };

    if (startsWith("MComprHD"))
        return found(Found::Chd,
            "%1 is a CHD image (MAME's compressed format), which cannot be read here: convert it "
            "with \"chdman extractcd -i image.chd -o image.cue\" (package mame-tools) and open "
            "the .cue",
            path);
    // The explicit length keeps the NUL byte as part of the signature; a plain literal would end
    // the view before it.
    if (startsWith(std::string_view("ECM\0", 4)))
        return found(Found::Ecm,
            "%1 is an ECM-encoded disc image that cannot be read: it is damaged, or encoded in a "
            "way not known here; decode it with unecm and open the .bin",
            path);
    if (startsWith("IsZ!")) {
        // The password flag: 0 for none, else the image is encrypted.
        if (head.size() > 16 && head[16] != 0)
            return found(Found::IszPassword,
                "%1 is an UltraISO compressed image (ISZ) protected by a password, which cannot "
                "be read here: convert it to an .iso in UltraISO",
                path);
        return found(Found::Isz,
            "%1 is an UltraISO compressed image (ISZ) in a form that cannot be read here (split "
            "into parts, or damaged): convert it to an .iso in UltraISO",
            path);
    }
    if (startsWith("BWT5 STREAM SIGN"))
        return found(Found::BlindWrite,
            "%1 is a BlindWrite sheet (B5T/B6T) whose data file (.b5i or .b6i, of the same "
            "name) is not beside it",
            path);
    if (startsWith("Rar!\x1A\x07"))
        return found(Found::Rar,
            "%1 is a RAR archive that holds no disc image that can be read: unpack it and open "
            "the image inside",
            path);
    if (startsWith(std::string_view("DAA\0\0\0\0\0", 8)))
        return found(Found::Daa,
            "%1 is a PowerISO compressed image (DAA), which cannot be read here: convert it to "
            "an .iso in PowerISO",
            path);
    // DiscJuggler ends its images with its version and where its track list
    // is. A first track of data is read as a raw image is; anything else not.
    unsigned char tail[8];
    if (fileBytes >= sizeof tail
        && readFully(fd, reinterpret_cast<char*>(tail), sizeof tail, fileBytes - sizeof tail) == 8) {
        // Both fields are read little-endian. The file is taken for such an image only when the
        // version lies in the accepted range and the track list's offset falls inside the file.
        const uint32_t version = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16
            | uint32_t(tail[3]) << 24;
        const uint32_t where = uint32_t(tail[4]) | uint32_t(tail[5]) << 8 | uint32_t(tail[6]) << 16
            | uint32_t(tail[7]) << 24;
        if (version >= 0x80000004 && version <= 0x80000006 && where > 0 && where < fileBytes)
            return found(Found::Cdi,
                "%1 is a DiscJuggler image (CDI) whose data does not lie in its first track (an "
                "audio CD, or data in a later session), which cannot be read here: convert it to "
                "an .iso or a .cue and .bin",
                path);
    }
    // Checked last, as it may read up to 16 sectors in each of six layouts.
    if (holdsUdf(fd, fileBytes))
        return found(Found::UdfDisc,
            "%1 is a disc image with only a UDF file system (as DVDs have), which cannot be read "
            "here: mount it, or copy its files into a folder and open that",
            path);
    // Found stays Nothing here, so callers show this message as it stands.
    return Error { ErrorKind::Malformed, "%1 is not a disc image", path };
}

Error audioDisc(const std::string& path)
{
    return found(Found::AudioDisc, "%1 is an audio CD: it has no data track to read", path);
}

} // namespace disc::image
