#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// A folder name for what a cache keeps of one thing, from a text naming it
// (a disc's identity): 16 hex digits of its FNV-1a hash. Two names that hash
// alike share a folder, so what is kept there says what it was made from.
inline std::string cacheName(std::string_view of)
{
    uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char c : of)
        hash = (hash ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

} // namespace disc
