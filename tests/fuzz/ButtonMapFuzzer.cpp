// Any bytes as a button map: the reader must return, within its bounds.
#include "disc/Limits.h"
#include "menu/ButtonMap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const menu::ButtonMap map = menu::readButtonMap({ data, size });
    if (map.error && map.error->message.empty())
        std::abort(); // a failure always says what it was
    if (map.blocks.size() > size_t(disc::limits::MaxButtons) || map.blocks.size() > size_t(map.buttonCount()))
        std::abort();
    for (const menu::ButtonBlock& b : map.blocks)
        if (b.cmdLine.size() > menu::ButtonMap::CmdLineSize)
            std::abort();
    menu::parseInteger({ reinterpret_cast<const char*>(data), size });
    return 0;
}
