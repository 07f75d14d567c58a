#pragma once

// Whether a document reader for PDF files is installed. On Linux: whether
// the desktop has an application registered for application/pdf, looked up
// the XDG way (mimeapps.list defaults and associations, desktop entries and
// their caches in the XDG data folders).
bool documentReaderInstalled();
