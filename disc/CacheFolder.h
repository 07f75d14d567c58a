#pragma once

#include <cstdlib>
#include <string>

namespace disc {

// The program's folder in the user's cache: $XDG_CACHE_HOME/discfront, else
// ~/.cache/discfront (what is made from a disc and may be made again:
// full-text indexes, unpacked images).
inline std::string cacheFolder()
{
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        cache = std::string(home) + "/.cache";
    else
        cache = "/tmp";
    return cache + "/discfront";
}

} // namespace disc
