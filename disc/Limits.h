#pragma once

#include <cstddef>
#include <cstdint>

// What a file on the disc may make the program read, build or allocate. Each
// bound lies far above anything a real disc holds, and below what would make
// the program slow or exhaust memory; past it the file is refused (or, for
// buttons, cut) with a message saying so.
namespace disc::limits {

inline constexpr uint64_t MiB = 1024 * 1024;

// A year's index: 100,000 articles with 200-byte lines are 20 MB.
inline constexpr uint64_t IndexFileBytes = 64 * MiB;

// A button map: seven short lines a button; MaxButtons of them fit in 100 KB.
inline constexpr uint64_t ButtonMapBytes = 4 * MiB;

// Buttons a menu builds: each is a window-system widget, and tens of thousands
// of sibling widgets exhaust Qt's painting. A real menu has a dozen.
inline constexpr int32_t MaxButtons = 1000;

// A game's description text is shown in a small box: a few kilobytes.
inline constexpr uint64_t DescriptionBytes = 1 * MiB;

// An article page, read whole to index its text: pages are tens of kilobytes.
inline constexpr uint64_t PageFileBytes = 16 * MiB;

// A picture file on the disc (compressed): a screen picture is some 100 KB.
inline constexpr uint64_t PictureFileBytes = 64 * MiB;

// The menus' music, read as it plays: an MP3 of some minutes is a few MB.
inline constexpr uint64_t MusicFileBytes = 256 * MiB;

// Pictures the screens show are 800 x 600; four times the width and height
// of a full-HD screen is more than any of them could use.
inline constexpr int32_t ScreenPictureSide = 7680;
inline constexpr int64_t ScreenPicturePixels = 7680LL * 4320;

// A disc image read in place (disc/Image.cpp). Its sectors are untrusted:
// every count and length in them is held to these before it is used. A CD
// holds at most 900 MB in some tens of thousands of files, a few thousand to
// a folder.
namespace image {

// Volume descriptors from sector 16 up to the terminator: a real disc has
// three or four (primary, Joliet, boot record, terminator).
inline constexpr int MaxVolumeDescriptors = 64;

// One folder's directory records: a folder of 12,000 files with long Joliet
// names fills some 2 MB.
inline constexpr uint64_t FolderBytes = 32 * MiB;

// Entries kept in memory from all the folders read so far; past this the
// folders read are forgotten and read again when next needed, so memory stays
// bounded (some 100 bytes an entry).
inline constexpr uint64_t CachedEntries = 1000000;

// Folders inside folders: a real disc goes eight deep (the old rule for
// plain names). Paths walked and folders copied out stop here.
inline constexpr int MaxDepth = 64;

// Pieces of one file that is stored in several extents (files of 4 GiB and
// more): a CD never needs more than one; a DVD file, two.
inline constexpr int MaxFileExtents = 64;

// Rock Ridge continuation areas: one record rarely needs one, long names two.
// Each is at most a sector; a folder reads at most this much of them, so a
// folder of records that all continue elsewhere stays quick.
inline constexpr int MaxContinuationsPerRecord = 8;
inline constexpr uint64_t ContinuationBytesPerFolder = 1 * MiB;

// A .cue or .ccd sheet is a few hundred bytes of text; an .mds a few KB.
inline constexpr uint64_t SheetBytes = 1 * MiB;

// Nero's chunk list at the end of an .nrg: a few hundred bytes a track.
inline constexpr uint64_t NeroChunkBytes = 1 * MiB;
inline constexpr int MaxNeroChunks = 256;
// Track starts it gives that are tried for the data track: the first is it.
inline constexpr size_t MaxNeroStarts = 16;

// A Rock Ridge name, from all its pieces: Linux names are at most 255 bytes.
inline constexpr size_t NameBytes = 1024;

// What localPath copies out of an image into the private folder: a whole CD
// is below 1 GiB and a folder of a program's files below 10,000 files.
inline constexpr uint64_t CopyBytes = 1024 * MiB;
inline constexpr uint64_t CopyFiles = 10000;

// A Windows program run from an image sees the image's whole tree on a
// drive of its own, taken out once: a CD holds below 1 GiB in some tens of
// thousands of files, a DVD below 4.7 GB.
inline constexpr uint64_t TakeOutBytes = 4700 * MiB;
inline constexpr uint64_t TakeOutFiles = 200000;

// An .ecm's index of records: runs of sectors of one kind, and the raw bytes
// between them; a Mode 2 CD takes two a sector (some 700,000), a Mode 1 one
// a handful. 24 bytes each.
inline constexpr uint64_t EcmRecords = 2000000;
// What an encoded image (.ecm, .isz) may decode to: a DVD image.
inline constexpr uint64_t DecodedBytes = 9000 * MiB;
// An .isz chunk, decoded: UltraISO writes 64 KiB; each is decoded whole.
inline constexpr uint64_t IszChunkBytes = 16 * MiB;
// Its chunk table: a DVD image in 64 KiB chunks has some 72,000.
inline constexpr uint64_t IszChunks = 4000000;

// An image packed in a .zip or .7z is unpacked into the cache: a DVD image is
// below 4.7 GB, and a sheet with its data file and a note or two is all an
// archive of one disc holds.
inline constexpr uint64_t PackedBytes = 4700 * MiB;
inline constexpr size_t PackedFiles = 64;
// Nor more than this many times the archive's own size: a disc image packs
// to a half or a third of its size, a mostly empty one to a tenth or so,
// while a zip bomb unpacks a thousand times over. Below the floor, any
// archive may unpack (a tiny image of a few files and much empty room).
inline constexpr uint64_t PackedRatio = 100;
inline constexpr uint64_t PackedFloorBytes = 64 * MiB;
// Unpacking stops when less than this would stay free on the disk that
// holds the cache: the cache never fills the disk for the rest of the system.
inline constexpr uint64_t CacheFreeBytes = 1024 * MiB;

} // namespace image

} // namespace disc::limits
