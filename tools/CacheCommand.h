#pragma once

#include <QStringList>

// disctool cache [--clear]: what the program keeps in its cache (unpacked
// images, taken-out trees, full-text indexes), least recently used first,
// with the budget it is kept within; --clear removes what no running program
// holds.
int cacheCommand(const QStringList& args);
