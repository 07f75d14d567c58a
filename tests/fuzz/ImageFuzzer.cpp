// Any bytes as a disc image: opening, listing, finding, reading and copying
// out must return within their bounds, and every failure names the image.
//
// The first byte chooses zero frames put in front of the rest, standing for
// the sixteen empty sectors before a volume descriptor (and a pregap), so
// that seeds stay a few KB: 0 none; 1-4 sixteen frames of 2048, 2352, 2336,
// 2448 bytes; 5-6 a 150-frame pregap more of 2048, 2352.
#include "disc/Disc.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

void checkFailure(const disc::Error& e, const std::string& image)
{
    if (e.message.empty() || e.path.rfind(image, 0) != 0)
        std::abort(); // a failure always says what, and names the image
}

void visit(const disc::Disc& d, const std::string& folder, int depth, int& budget,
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (size == 0)
        return 0;
    static const uint64_t leads[]
        = { 0, 16 * 2048, 16 * 2352, 16 * 2336, 16 * 2448, 166 * 2048, 166 * 2352, 0 };
    const uint64_t lead = leads[data[0] & 7];
    if (::ftruncate(scratch.fd, 0) != 0 || ::ftruncate(scratch.fd, off_t(lead)) != 0)
        std::abort();
    for (size_t done = 1; done < size;) {
        const ssize_t n = ::pwrite(scratch.fd, data + done, size - done, off_t(lead + done - 1));
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }

    const auto d = disc::Disc::openImage(scratch.image);
    if (!d.ok()) {
        checkFailure(d.failureDetails(), scratch.image);
        return 0;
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
    return 0;
}
