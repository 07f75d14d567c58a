#pragma once

#include <cstdint>

// What a file on the disc may make the program read, build or allocate. Each
// bound lies far above anything a real disc holds, and below what would make
// the program slow or exhaust memory; past it the file is refused (or, for
// buttons, cut) with a message saying so.
namespace disc::limits {

inline constexpr uint64_t MiB = 1024 * 1024;

// A year's index: 100,000 articles with 200-byte lines are 20 MB.
inline constexpr uint64_t IndexFileBytes = 64 * MiB;

// A button map: seven short lines a button; MaxButtons of them fit in 100 KB.
inline constexpr uint64_t ButtonMapBytes = 4 * MiB;

// Buttons a menu builds: each is a window-system widget, and tens of thousands
// of sibling widgets exhaust Qt's painting. A real menu has a dozen.
inline constexpr int32_t MaxButtons = 1000;

// A game's description text is shown in a small box: a few kilobytes.
inline constexpr uint64_t DescriptionBytes = 1 * MiB;

// An article page, read whole to index its text: pages are tens of kilobytes.
inline constexpr uint64_t PageFileBytes = 16 * MiB;

// A picture file on the disc (compressed): a screen picture is some 100 KB.
inline constexpr uint64_t PictureFileBytes = 64 * MiB;

// Pictures the screens show are 800 x 600; four times the width and height
// of a full-HD screen is more than any of them could use.
inline constexpr int32_t ScreenPictureSide = 7680;
inline constexpr int64_t ScreenPicturePixels = 7680LL * 4320;

} // namespace disc::limits
