#pragma once

#include <QString>

namespace platform {

// The one value the program leaves behind at every start. On Linux the user's
// part of the registry is the XDG config folder: the key "\Software\zent"
// becomes the settings file zent.conf there (group Software/zent), and the
// value "Zent" a string entry in it.
//
// Failures map as on Windows:
//  - the key cannot be opened or created (the config folder cannot be made,
//    or the file cannot be created or written): nothing is written and
//    nothing is reported;
//  - the key opened but writing the value failed: DiscError
//    "Failed to set data for 'Zent'", for the general error handler.
class RegistryValue {
public:
    static QString settingsFile();
    static void writeZent();
    static const QString& zentData(); // "asgqb5140" with its quotes
};

} // namespace platform
