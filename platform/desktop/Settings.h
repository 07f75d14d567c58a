#pragma once

#include <QString>

// The program's own choices, kept for the next start in
// $XDG_CONFIG_HOME/discfront/discfront.conf (never on the disc).
namespace platform::settings {

QString file();
QString discFolder(); // the disc's folder or image last chosen by hand; empty if none
void setDiscFolder(const QString& folder);
bool muted();
void setMuted(bool muted);
bool fullScreen(); // the screens shown full screen (F11)
void setFullScreen(bool on);

} // namespace platform::settings
