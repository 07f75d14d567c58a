#pragma once

#include <QStringList>

// disctool brf FILE: the button map as the menu reads it, as JSON.
int brfCommand(const QStringList& args);
