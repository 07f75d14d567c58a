// What the image fuzzers share: a scratch file for the input, and a walk of
// the disc it makes that lists, finds and reads everything within a budget,
// aborting where a failure does not name the image or a read breaks its word.
#pragma once

#include "disc/Disc.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace imagewalk {

struct Scratch {
    std::string folder, image;
    int fd = -1;
    Scratch()
    {
        // In memory where there is a place for it: the file is rewritten and
        // copies are made and removed at every input.
        char inMemory[] = "/dev/shm/image-fuzzer-XXXXXX";
        char onDisk[] = "/tmp/image-fuzzer-XXXXXX";
        const char* pattern = ::mkdtemp(inMemory) ? inMemory : ::mkdtemp(onDisk);
        if (!pattern)
            std::abort();
        folder = pattern;
        image = folder + "/image";
        fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        // Copies taken out go beside it, not into the user's runtime folder.
        const std::string runtime = folder + "/runtime";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~Scratch()
    {
        ::close(fd);
        ::unlink(image.c_str());
        ::rmdir((folder + "/runtime").c_str()); // its copies go with the discs, at exit
        ::rmdir(folder.c_str());
    }
};

inline void checkFailure(const disc::Error& e, const std::string& image)
{
    if (e.message.empty() || e.path.rfind(image, 0) != 0)
        std::abort(); // a failure always says what, and names the image
}

inline void visit(const disc::Disc& d, const std::string& folder, int depth, int& budget,
    const std::string& image)
{
    const auto listed = d.list(folder, 1000);
    if (!listed.ok()) {
        checkFailure(listed.failureDetails(), image);
        return;
    }
    for (const disc::Entry& e : *listed) {
        if (--budget <= 0)
            return;
        const std::string path = folder.empty() ? e.path : folder + "/" + e.path;
        const auto found = d.find(path);
        if (!found.ok()) {
            checkFailure(found.failureDetails(), image);
            continue;
        }
        if (e.isFolder) {
            if (depth < 4)
                visit(d, path, depth + 1, budget, image);
            continue;
        }
        const auto file = d.open(path, 1 << 20);
        if (!file.ok()) {
            checkFailure(file.failureDetails(), image);
            continue;
        }
        char buffer[4096];
        const uint64_t size = (*file)->size();
        for (const uint64_t at : { uint64_t(0), size / 2, size > 100 ? size - 100 : 0 }) {
            const auto read = (*file)->readAt(at, buffer, sizeof buffer);
            if (!read.ok())
                checkFailure(read.failureDetails(), image);
            else if (*read > sizeof buffer || (*read < sizeof buffer && at + *read != size))
                std::abort(); // fewer bytes only at the end
        }
    }
}

// Opens the scratch file as a disc image and walks it.
inline void openAndWalk(const Scratch& scratch)
{
    const auto d = disc::Disc::openImage(scratch.image);
    if (!d.ok()) {
        checkFailure(d.failureDetails(), scratch.image);
        return;
    }
    int budget = 200;
    visit(*d, "", 0, budget, scratch.image);
    for (const char* path : { "BGPIC/MAIN.JPG", "a/../../b", "A/B/C/D/E/F/G/H" })
        if (const auto found = d->find(path); !found.ok())
            checkFailure(found.failureDetails(), scratch.image);
    // A copy taken out: the first file of the top folder, once.
    if (const auto top = d->list("", 50); top.ok())
        for (const disc::Entry& e : *top)
            if (!e.isFolder && e.size < (1 << 20)) {
                if (const auto copy = d->localPath(e.path); !copy.ok())
                    checkFailure(copy.failureDetails(), scratch.image);
                break;
            }
}

// Puts `prefix` and then the input into the scratch file.
inline void writeInput(
    const Scratch& scratch, const std::string& prefix, const uint8_t* data, size_t size)
{
    if (::ftruncate(scratch.fd, 0) != 0
        || ::pwrite(scratch.fd, prefix.data(), prefix.size(), 0) != ssize_t(prefix.size()))
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n
            = ::pwrite(scratch.fd, data + done, size - done, off_t(prefix.size() + done));
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
}

} // namespace imagewalk
