#pragma once

#include <QStringList>

// disctool check DISC [--json]: reads every file discfront would read, the
// way it reads them, and reports each problem with its file and line.
int checkCommand(const QStringList& args);
