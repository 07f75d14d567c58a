#pragma once

#include <QStringList>

// disctool znt FILE [--search QUERY | --find TITLE]: an archive index as the
// browser reads it, as JSON.
int zntCommand(const QStringList& args);
