#include "ProgramKind.h"

#include <cstring>

namespace disc {

namespace {

// Where the new header starts is a 32-bit field of the MZ header. Real
// programs put it within the first kilobyte or two, after the MS-DOS stub; a
// farther one is taken for a plain MS-DOS program.
constexpr uint64_t NewHeaderFieldAt = 0x3C;
constexpr uint64_t FarthestNewHeader = 64 * 1024;

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool readExactly(const File& file, uint64_t offset, unsigned char* into, size_t length)
{
    const auto got = file.readAt(offset, reinterpret_cast<char*>(into), length);
    return got && *got == length;
}

} // namespace

ProgramKind programKind(const File& file)
{
    unsigned char head[64];
    if (!readExactly(file, 0, head, sizeof head) || head[0] != 'M' || head[1] != 'Z')
        return ProgramKind::NotAProgram;
    const uint32_t at = le32(head + NewHeaderFieldAt);
    unsigned char next[6];
    if (at < sizeof head || at > FarthestNewHeader || !readExactly(file, at, next, sizeof next))
        return ProgramKind::Dos;
    if (next[0] == 'N' && next[1] == 'E')
        return ProgramKind::Windows16;
    if (std::memcmp(next, "PE\0\0", 4) != 0)
        return ProgramKind::Dos;
    switch (unsigned(next[4]) | unsigned(next[5]) << 8) {
    case 0x014C:
        return ProgramKind::Windows32;
    case 0x8664:
        return ProgramKind::Windows64;
    default:
        return ProgramKind::OtherMachine;
    }
}

} // namespace disc
