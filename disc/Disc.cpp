#include "Disc.h"

#include "Path.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace disc {

namespace {

// A disc that is a folder: its files are the folder's, found by resolvePath.
class FolderSource final : public Disc::Source {
public:
    FolderSource(std::string root, std::string realRoot, std::string identity)
        : m_root(std::move(root))
        , m_realRoot(std::move(realRoot))
        , m_identity(std::move(identity))
    {
    }

    const std::string& root() const override { return m_root; }
    const std::string& realRoot() const override { return m_realRoot; }
    const std::string& identity() const override { return m_identity; }

    Result<std::string> resolve(std::string_view relative) const override { return resolvePath(m_root, relative); }

    Result<std::string> readWhole(std::string_view relative, uint64_t cap) const override
    {
        const auto found = resolve(relative);
        if (!found)
            return found.failureDetails();
        return readWholeFile(*found, cap);
    }

    Result<int> openFile(std::string_view relative, uint64_t cap) const override
    {
        return disc::openFile(m_root, relative, cap);
    }

    Result<std::vector<std::string>> list(std::string_view relativeFolder, size_t maxNames) const override
    {
        const auto found = resolve(relativeFolder);
        if (!found)
            return found.failureDetails();
        DIR* dir = ::opendir(found->c_str());
        if (!dir)
            return Error { errno == ENOENT ? ErrorKind::Missing : ErrorKind::Unreadable, "Cannot open folder %1",
                           *found };
        std::vector<std::string> names;
        bool tooMany = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (names.size() >= maxNames) {
                tooMany = true;
                break;
            }
            names.emplace_back(name);
        }
        ::closedir(dir);
        if (tooMany)
            return Error { ErrorKind::TooLarge, "%1 holds more than " + std::to_string(maxNames) + " names", *found };
        return names;
    }

    Result<std::string> localPath(std::string_view relative) const override { return resolve(relative); }

private:
    std::string m_root, m_realRoot, m_identity;
};

} // namespace

Result<Disc> Disc::openFolder(std::string_view folder)
{
    const std::string root = writtenPath(folder, "");
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
    struct stat info {};
    if (!real || ::stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Error { ErrorKind::Missing, "Cannot open folder %1", root };
    std::string realRoot(real.get());
    std::string identity = realRoot + '\n' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
    return Disc(std::make_shared<FolderSource>(root, std::move(realRoot), std::move(identity)));
}

} // namespace disc
