#pragma once

#include "disc/Disc.h"

#include <QString>
#include <QStringList>

// Where a disc is: a folder holds one when it has the main menu's picture and
// button map (letter case ignored).
namespace platform {

// The files a disc must have that the folder lacks, as relative paths; empty
// when it holds a disc.
QStringList missingDiscFiles(const QString& folder);
QStringList missingDiscFiles(const disc::Disc& disc);
inline bool holdsDisc(const QString& folder) { return missingDiscFiles(folder).isEmpty(); }

// Where the desktop mounts discs and drives for the user, in the order they
// are searched: /media/$USER, /run/media/$USER, /media, /mnt.
QStringList mediaRoots();

// The first of the roots, or of the folders right inside them (in name
// order), that holds a disc; empty when none does.
QString findDisc(const QStringList& roots);

// A disc named on the command line, a folder or an image file, as a path or
// a file:// address (as a desktop passes an inserted disc or an image);
// empty for anything else.
QString discFromArgument(const QString& argument);

} // namespace platform
