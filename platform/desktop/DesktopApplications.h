#pragma once

#include <QStringList>

namespace platform {

// Whether the desktop has an application registered for any of the content
// types, looked up the XDG way (mimeapps.list defaults and associations,
// desktop entries and their caches in the XDG data folders).
bool hasApplicationFor(const QStringList& mimeTypes);

// Whether a document reader for PDF files is installed.
inline bool documentReaderInstalled() { return hasApplicationFor({ QStringLiteral("application/pdf") }); }

} // namespace platform
