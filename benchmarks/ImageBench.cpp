// A disc read from an image against the same disc as a folder: opening it,
// listing a folder of 12,000 articles, finding a page and reading a 2 MB
// file, each the median of several runs in one process, so the machine's
// drift cancels in the ratios. The image is a 650 MB ISO made by xorriso
// from the demo disc, the 12,000 articles and a large file; it is left in
// OUT for the start-up benchmark to open.
//
// usage: image_bench DEMO_DISC OUT_DIR

#include "disc/Disc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "image bench: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    require(argc == 3, "usage: image_bench DEMO_DISC OUT_DIR");
    const fs::path out = fs::absolute(argv[2]);
    const fs::path folder = out / "image-disc";
    const fs::path image = out / "disc.iso";
    if (!fs::exists(image)) {
        fs::remove_all(folder);
        fs::create_directories(out);
        fs::copy(argv[1], folder, fs::copy_options::recursive);
        fs::create_directories(folder / "DATA" / "many");
        for (int i = 0; i < 12000; ++i)
            std::ofstream(folder / "DATA" / "many" / ("Article" + std::to_string(i) + ".htm")) << "<p>" << i << "</p>";
        std::ofstream(folder / "support" / "big.bin").close();
        fs::resize_file(folder / "support" / "big.bin", 620ULL << 20); // a CD's worth, holes read as zeros
        std::string two(2 << 20, '\0');
        for (size_t i = 0; i < two.size(); ++i)
            two[i] = char(i * 2654435761u >> 24);
        std::ofstream(folder / "support" / "two.bin", std::ios::binary) << two;
        const std::string command = "xorriso -as mkisofs -quiet -J -R -o '" + image.string() + "' '" + folder.string() + "'";
        require(std::system(command.c_str()) == 0, "xorriso could not make the image");
    }
    const auto asFolder = disc::Disc::openFolder(folder.string());
    const auto asImage = disc::Disc::openImage(image.string());
    require(asFolder.ok() && asImage.ok(), "the disc does not open");

    constexpr int Runs = 15;
    struct Row {
        const char* what;
        std::function<void(const disc::Disc&)> step;
        std::function<disc::Result<disc::Disc>()> reopen; // a fresh handle each run, or none
    };
    const Row rows[] = {
        { "open", [](const disc::Disc&) {}, [&] { return disc::Disc::open(image.string()); } },
        { "list 12,000 (first time)",
          [](const disc::Disc& d) { require(d.list("data/many", 20000)->size() == 12000, "listing"); },
          [&] { return disc::Disc::open(image.string()); } },
        { "list 12,000 (again)", [](const disc::Disc& d) { require(d.list("data/many", 20000)->size() == 12000, "listing"); },
          {} },
        { "find a page", [](const disc::Disc& d) { require(d.find("DATA/MANY/article11999.HTM").ok(), "find"); }, {} },
        { "read 2 MB", [](const disc::Disc& d) { require(d.readWhole("support/two.bin", 4 << 20)->size() == 2 << 20, "read"); },
          {} },
    };
    std::printf("%-26s %12s %12s %8s\n", "disc image (650 MB ISO)", "image ms", "folder ms", "ratio");
    for (const Row& row : rows) {
        auto time = [&](const disc::Disc& shared, bool image) {
            return medianMs(Runs, [&] {
                if (row.reopen && image) {
                    const auto fresh = row.reopen();
                    row.step(*fresh);
                } else if (row.reopen) {
                    const auto fresh = disc::Disc::openFolder(folder.string());
                    row.step(*fresh);
                } else {
                    row.step(shared);
                }
            });
        };
        const double i = time(*asImage, true), f = time(*asFolder, false);
        std::printf("%-26s %12.3f %12.3f %8.2f\n", row.what, i, f, f > 0 ? i / f : 0.0);
    }
    return 0;
}
