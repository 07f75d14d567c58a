#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Text on the disc is bytes in code page 936; it becomes Unicode only to be
// shown. The GB2312 decoder must not be used: it silently turns GBK-only
// characters into other text. Bytes that are no GBK character become U+FFFD,
// the program's one policy for them (see archive/PageText.h, whose decoder
// the Qt-free readers use).
QString fromGbk(const QByteArray& bytes);
QByteArray toGbk(const QString& text);

// False when this system's Qt cannot decode GBK at all.
bool gbkAvailable();

} // namespace platform
