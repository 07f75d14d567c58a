#pragma once

#include <QStringList>

// disctool render: frames of one transition, or a contact sheet of all styles.
int renderCommand(const QStringList& args);
