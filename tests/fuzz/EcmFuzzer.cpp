// Any records after an ECM file's magic: the index is built within its
// bounds, or the file refused naming it; what it decodes to is walked as any
// image is.
#include "ImageWalk.h"

using namespace imagewalk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    writeInput(scratch, std::string("ECM\0", 4), data, size);
    openAndWalk(scratch);
    return 0;
}
