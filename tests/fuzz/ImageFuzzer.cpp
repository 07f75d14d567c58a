// Any bytes as a disc image: opening, listing, finding, reading and copying
// out must return within their bounds, and every failure names the image.
//
// The first byte chooses zero frames put in front of the rest, standing for
// the sixteen empty sectors before a volume descriptor (and a pregap), so
// that seeds stay a few KB: 0 none; 1-4 sixteen frames of 2048, 2352, 2336,
// 2448 bytes; 5-6 a 150-frame pregap more of 2048, 2352.
#include "ImageWalk.h"

#include <unistd.h>

using namespace imagewalk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (size == 0)
        return 0;
    static const uint64_t leads[]
        = { 0, 16 * 2048, 16 * 2352, 16 * 2336, 16 * 2448, 166 * 2048, 166 * 2352, 0 };
    const uint64_t lead = leads[data[0] & 7];
    if (::ftruncate(scratch.fd, 0) != 0 || ::ftruncate(scratch.fd, off_t(lead)) != 0)
        std::abort();
    for (size_t done = 1; done < size;) {
        const ssize_t n = ::pwrite(scratch.fd, data + done, size - done, off_t(lead + done - 1));
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }

    openAndWalk(scratch);
    return 0;
}
