// Any header, table and chunks after an .isz file's magic: refused naming
// the file, or decoded within its bounds and walked as any image is.
#include "ImageWalk.h"

using namespace imagewalk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    writeInput(scratch, "IsZ!", data, size);
    openAndWalk(scratch);
    return 0;
}
