#pragma once

#include "Disc.h"
#include "Result.h"

#include <cstdint>
#include <memory>
#include <string>

// Files that Rock Ridge marks as compressed ("ZF", algorithm "pz"): a header
// with the file's real size and block size, a table of where each block's
// zlib stream lies, then the streams. They are read inflated, a block at a
// time, and every block is held to the size the header gives it.
namespace disc::zisofs {

// What a header says, once checked.
struct Header {
    uint64_t size = 0; // the inflated file's bytes
    uint32_t headerBytes = 0;
    uint32_t blockBytes = 0;
};

// The header at the start of `stored`'s bytes, when it is one (the magic,
// a header size of 16 bytes, a block size of 32, 64 or 128 KiB).
bool readHeader(const File& stored, Header& header);

// The file whose compressed bytes `stored` holds, `size` bytes inflated as
// the directory states it. Unreadable, naming `shown`, when the header
// disagrees with that size or is damaged; a damaged block fails the read
// that reaches it.
Result<std::shared_ptr<const File>> open(
    std::shared_ptr<const File> stored, uint64_t size, const std::string& shown);

} // namespace disc::zisofs
