// A full walk of a disc image stored encoded, against the same disc as a
// plain ISO in the same run: every folder listed and every file read whole,
// the median of several walks with the files in the page cache, so that what
// is measured is the decoding. The disc is 120 MB of generated pages and
// pictures-like noise; its .ecm (from Mode 1 raw sectors) and .isz (64 KiB
// chunks, zlib and bzip2 by turns, as tests/support/EncodedImages.h writes
// them) are left in OUT for the next run.
//
// usage: encoded_image_bench OUT_DIR

#include "disc/Disc.h"
#include "support/EncodedImages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "encoded image bench: %s\n", what);
        std::exit(1);
    }
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Mode 1 raw frames around each 2048-byte sector (checks left zero: the
// encoder stores only what it cannot compute).
std::string mode1Frames(const std::string& iso)
{
    const size_t sectors = (iso.size() + 2047) / 2048;
    std::string out(sectors * 2352, '\0');
    for (size_t n = 0; n < sectors; ++n) {
        char* f = &out[n * 2352];
        std::memset(f + 1, 0xFF, 10);
        f[15] = 1;
        iso.copy(f + 16, std::min<size_t>(2048, iso.size() - n * 2048), n * 2048);
    }
    return out;
}

// Walks the whole disc; the bytes read.
uint64_t walk(const disc::Disc& d, const std::string& folder, std::vector<char>& buffer)
{
    uint64_t total = 0;
    const auto listed = d.list(folder, 100000);
    require(listed.ok(), "a folder cannot be listed");
    for (const disc::Entry& e : *listed) {
        const std::string path = folder.empty() ? e.path : folder + "/" + e.path;
        if (e.isFolder) {
            total += walk(d, path, buffer);
            continue;
        }
        const auto file = d.open(path, uint64_t(1) << 32);
        require(file.ok(), "a file cannot be opened");
        for (uint64_t at = 0; at < (*file)->size();) {
            const auto read = (*file)->readAt(at, buffer.data(), buffer.size());
            require(read.ok() && *read > 0, "a file cannot be read");
            at += *read;
            total += *read;
        }
    }
    return total;
}

double medianWalkMs(const fs::path& image, uint64_t& bytes)
{
    std::vector<char> buffer(1 << 20);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const auto d = disc::Disc::openImage(image.string());
        require(d.ok(), "an image cannot be opened");
        bytes = walk(*d, "", buffer);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    require(argc == 2, "usage: encoded_image_bench OUT_DIR");
    const fs::path out = fs::absolute(argv[1]);
    const fs::path iso = out / "encoded.iso", ecm = out / "encoded.ecm", isz = out / "encoded.isz";
    if (!fs::exists(isz)) {
        const fs::path src = out / "encoded-src";
        fs::remove_all(src);
        std::mt19937 random(7);
        static const char* const Words[]
            = { "magazine ", "article ", "disc ", "2002 ", "printer ", "the ", "<p>\n" };
        for (int i = 0; i < 60; ++i) {
            std::string page, noise(1 << 20, '\0');
            while (page.size() < (1 << 20))
                page += Words[random() % 7];
            for (char& c : noise)
                c = char(random());
            writeFile(src / "DATA" / std::to_string(i / 10) / ("page" + std::to_string(i) + ".htm"),
                page);
            writeFile(src / "BGPIC" / std::to_string(i / 10) / ("pic" + std::to_string(i) + ".jpg"),
                noise);
        }
        require(std::system(("xorriso -as mkisofs -quiet -J -R -o '" + iso.string() + "' '"
                    + src.string() + "' 2>/dev/null")
                                .c_str())
                == 0,
            "xorriso cannot make the image");
        fs::remove_all(src);
        const std::string plain = readFile(iso);
        writeFile(ecm, encoded::ecm(mode1Frames(plain)));
        writeFile(isz, encoded::isz(plain, 2048, 65536, 4));
    }

    uint64_t bytes = 0, ecmBytes = 0, iszBytes = 0;
    const double plainMs = medianWalkMs(iso, bytes);
    const double ecmMs = medianWalkMs(ecm, ecmBytes);
    const double iszMs = medianWalkMs(isz, iszBytes);
    require(ecmBytes == bytes && iszBytes == bytes, "the encoded images hold other files");
    const double mb = double(bytes) / (1024 * 1024);
    std::printf("full walk of %.0f MB (median of 5, files in the page cache)\n", mb);
    std::printf("  plain .iso  %8.1f ms  %7.0f MB/s\n", plainMs, mb / plainMs * 1000);
    std::printf("  .ecm        %8.1f ms  %7.0f MB/s  %.2fx the plain ISO's speed\n", ecmMs,
        mb / ecmMs * 1000, plainMs / ecmMs);
    std::printf("  .isz        %8.1f ms  %7.0f MB/s  %.2fx the plain ISO's speed (zlib and bzip2 "
                "decoding)\n",
        iszMs, mb / iszMs * 1000, plainMs / iszMs);
    return 0;
}
