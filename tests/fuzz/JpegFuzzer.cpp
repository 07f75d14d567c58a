// Any bytes as a JPEG file: decoded within the size bounds, or refused.
#include "platform/pictures/JpegDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto picture = platform::decodeJpeg({ data, size }, "fuzz.jpg");
    if (picture && !platform::pictureSizeAllowed(picture->width(), picture->height()))
        std::abort();
    if (!picture && picture.error().empty())
        std::abort();
    return 0;
}
