/*
 * Lists every cache entry with its kind, size in MiB, last use, held and unfinished marks and
 * path, then a summary line with the cache folder, the total and the budget. With --clear it first
 * empties the cache and reports how much was removed, so the listing that follows shows what
 * remained.
 */
#include "CacheCommand.h"

#include "disc/Cache.h"
#include "disc/CacheFolder.h"

#include <cstdio>
#include <ctime>

namespace {

const char* kindName(disc::cache::Kind kind)
{
    switch (kind) {
    case disc::cache::Kind::Image:
        return "image";
    case disc::cache::Kind::Tree:
        return "tree";
    case disc::cache::Kind::FullText:
        return "index";
    }
    // Reached only for a value that none of the three cases name.
    return "?";
}

double mib(uint64_t bytes)
{
    // Example: 1572864 bytes gives 1.5.
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int cacheCommand(const QStringList& args)
{
    // --clear is accepted only as the sole argument; anything else, or more than one argument, is
    // a usage error with status 2.
    const bool clear = args.size() == 1 && args.front() == QLatin1String("--clear");
    if (!args.isEmpty() && !clear) {
        std::fputs("usage: disctool cache [--clear]\n", stderr);
        return 2;
    }
    if (clear) {
        const uint64_t removed = disc::cache::clear();
        std::printf("removed %.1f MiB\n", mib(removed));
    }
    uint64_t total = 0;
    const auto entries = disc::cache::entries();
    for (const disc::cache::Entry& entry : entries) {
        char when[32] = "-";
        const std::time_t t = entry.lastUse;
        // If the time cannot be converted, the column keeps "-".
        if (std::tm local {}; ::localtime_r(&t, &local))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
        std::printf("%-5s %10.1f MiB  %s%s%s  %s\n", kindName(entry.kind), mib(entry.bytes), when,
            entry.held ? "  in use" : "", entry.halfMade ? "  unfinished" : "", entry.path.c_str());
        total += entry.bytes;
    }
    std::printf("%s: %.1f MiB in %zu entries, budget %.0f MiB (DISCFRONT_CACHE_MB)\n",
        disc::cacheFolder().c_str(), mib(total), entries.size(), mib(disc::cache::budget()));
    return 0;
}
