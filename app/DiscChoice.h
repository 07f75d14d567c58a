#pragma once

#include "disc/Disc.h"

#include <QString>

#include <optional>

// Finding the disc's folder as the program starts.

// The disc chosen for a run, or none, the run ending with `status`.
struct DiscChoice {
    std::optional<disc::Disc> disc;
    int status = 0;
};

// The disc to open. `named` is the folder or disc image the command line
// names, if any; one named with --disc (`namedByOption`) is opened as it is
// (an image that cannot be read ends the run, saying why), while one handed
// over by the desktop that holds no disc is said so. With none named,
// the disc is looked for. `attended`: someone is there to choose a folder
// when none is found (not a scripted run).
DiscChoice chooseDisc(const QString& named, bool namedByOption, bool attended);
