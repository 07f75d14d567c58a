#pragma once

#include <QString>

// Finding the disc's folder as the program starts.

// The disc's folder chosen for a run, or (an empty folder) none, the run
// ending with `status`.
struct DiscChoice {
    QString folder;
    int status = 0;
};

// The folder to open. `named` is the folder the command line names, if any;
// one named with --disc (`namedByOption`) is opened as it is, while a folder
// handed over by the desktop that holds no disc is said so. With none named,
// the disc is looked for. `attended`: someone is there to choose a folder
// when none is found (not a scripted run).
DiscChoice chooseDisc(const QString& named, bool namedByOption, bool attended);
