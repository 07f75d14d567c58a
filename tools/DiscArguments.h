#pragma once

#include <QFileInfo>
#include <QStringList>

#include <cstdio>

// Whether a command's arguments (its options taken out) are `count` in all,
// the first a folder, as "DISC ..." commands want; if not, says so on
// standard error (the usage, or that the disc is no folder).
inline bool discArguments(const QStringList& rest, qsizetype count, const char* usage)
{
    if (rest.size() != count) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    if (!QFileInfo(rest.front()).isDir()) {
        std::fprintf(stderr, "disctool: '%s' is not a folder\n", qPrintable(rest.front()));
        return false;
    }
    return true;
}
