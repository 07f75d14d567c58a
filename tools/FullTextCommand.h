#pragma once

#include <QStringList>

// disctool index DISC [--out DIR]: builds the disc's full-text index.
int indexCommand(const QStringList& args);
// disctool search DISC QUERY [--limit N]: what the full-text search finds, as JSON.
int searchCommand(const QStringList& args);
