#pragma once

#include "Result.h"

#include <mutex>
#include <string>
#include <string_view>

// Copies taken out of disc images for other programs to open (Disc::localPath).
// They go into one folder private to the process, made on first use under
// $XDG_RUNTIME_DIR (else /tmp) with mode 0700 and removed when the process
// exits, or ends on SIGTERM, SIGINT or SIGHUP; the folders of processes that
// ended otherwise (killed, crashed) are removed by the next. Each opened image
// has its own folder inside it, removed when the image is closed.
namespace disc::image {

class CopyFolder {
public:
    CopyFolder() = default;
    ~CopyFolder();
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;

    // This image's folder, made on first use; errors name `shown`.
    Result<std::string> path(const std::string& shown);
    // Held while copying, so that two threads never write the same copy.
    std::mutex& mutex() { return m_copying; }

private:
    std::mutex m_making;
    std::mutex m_copying;
    std::string m_path;
};

// Whether a name from a disc may be made inside a copy folder as it is: not
// empty, "." or "..", and holding no '/' or NUL.
bool safeName(std::string_view name);

// Removes a folder and everything below it, following no links.
void removeTree(const std::string& path);

// Removes the copy folders of this user's processes that are gone (by
// process id and start time, and by the lock each process holds on its
// folder while it lives); done by the first copy a process makes, and by a
// program at its start.
void removeLeftoverCopies();

} // namespace disc::image
