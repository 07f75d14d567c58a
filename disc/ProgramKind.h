#pragma once

#include "Disc.h"

namespace disc {

// What kind of program a file of the disc is, from its header: what can run
// it, and what to say when nothing here can.
enum class ProgramKind {
    NotAProgram, // no "MZ" header
    Dos,         // an MS-DOS program (or one for a system other than Windows)
    Windows16,   // a 16-bit Windows program ("NE")
    Windows32,   // a 32-bit Windows program for x86 (PE, machine 0x14c)
    Windows64,   // a 64-bit Windows program for x86-64 (PE, machine 0x8664)
    OtherMachine, // a Windows program for another processor
};

// Reads the MZ header and the new header it points to (within the first
// 64 KiB); a read error says NotAProgram.
ProgramKind programKind(const File& file);

} // namespace disc
