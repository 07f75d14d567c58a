#pragma once

#include <QString>

#include <string>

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

// The archive browser's zoom of a disc (by what the disc is known by), 1 if
// none was kept; within MinZoom and MaxZoom.
inline constexpr double MinZoom = 0.25, MaxZoom = 5.0;
double zoom(const std::string& disc);
void setZoom(const std::string& disc, double factor);

} // namespace platform::settings
