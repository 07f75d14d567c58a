/*
 * Builds a path under a folder from a Windows-style relative one, matching a component
 * case-insensitively against the directory's entries only when the exact name is missing;
 * BGPIC\main.jpg under /mnt/cd can become /mnt/cd/bgpic/MAIN.JPG.
 */
#include "DiscPath.h"

#include "Text936.h"

#include <dirent.h>
#include <sys/stat.h>

namespace gfx {

std::string resolveIgnoringCase(std::string_view folder, std::string_view relative)
{
    std::string path(folder);
    // A trailing backslash on the folder is dropped and a slash ensured before the first
    // component.
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (path.empty() || path.back() != '/')
        path += '/';
    std::string rel(relative);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    bool found = true;
    size_t start = 0;
    while (start < rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        const std::string part = rel.substr(start, end - start);
        start = end + 1;
        // Empty components, as in a//b, are skipped.
        if (part.empty())
            continue;
        std::string name = part;
        struct stat info {};
        // Once a component is not found, later ones are no longer looked up and are appended as
        // written.
        if (found && ::lstat((path + part).c_str(), &info) != 0) {
            found = false;
            if (DIR* dir = ::opendir(path.c_str())) {
                while (const dirent* entry = ::readdir(dir)) {
                    const std::string_view candidate(entry->d_name);
                    if (candidate != "." && candidate != ".." && text936::equalsIgnoringAsciiCase(candidate, part)) {
                        name = candidate;
                        found = true;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        path += name;
        if (end < rel.size())
            path += '/';
    }
    return path;
}

} // namespace gfx
