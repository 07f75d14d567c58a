#pragma once

#include <QString>
#include <QTextDocument>

namespace platform {

// Text from the disc for a place where Qt would take anything that looks
// like markup for rich text (a hint): shown as the characters it is. As
// markup it could make Qt load a picture from any local file.
inline QString plainHint(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

} // namespace platform
