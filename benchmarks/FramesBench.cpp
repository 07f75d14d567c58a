// Cost of composing one transition frame, per style, against the least any
// frame can cost (two whole-frame copies) and against the same frame drawn
// with QPainter on 32-bit images, all timed in the same rounds.

#include "platform/pictures/QtAdapters.h"
#include "transition/UpdateFrame.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Only the width is used as a cache key in `pictures`, so the sizes listed in `Sizes` must differ
// in width.
struct Size {
    int w, h;
};
constexpr Size Sizes[] = { { 800, 600 }, { 1920, 1080 } };
constexpr int Progress = 50;

// Pixel values wrap modulo 256 through the uint8_t casts. For example, with seed 3 at x = 100 the
// first channel is 300, which is stored as 44. The two seeds make the old and new pictures differ
// at every size.
gfx::Bitmap picture(int w, int h, int seed)
{
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, { uint8_t(x * seed), uint8_t(y + seed), uint8_t((x ^ y) + seed) });
    return b;
}

struct Pictures {
    gfx::Bitmap old, picture, screen;
};

Pictures& pictures(Size s)
{
    // This cache is shared by every job of a run. std::map nodes stay where they are when more are
    // inserted, so the references that the job lambdas capture from it stay valid for the whole
    // run.
    static std::map<int, Pictures> cache;
    auto it = cache.find(s.w);
    if (it == cache.end())
        it = cache.emplace(s.w, Pictures { picture(s.w, s.h, 3), picture(s.w, s.h, 7), gfx::Bitmap(s.w, s.h) }).first;
    return it->second;
}

// One thing timed: set up outside the clock, then `draw` once per iteration.
struct Job {
    std::string key;
    std::function<void()> draw;
    // Starting at infinity lets the first timed batch always set the best time.
    double bestNs = std::numeric_limits<double>::infinity();
    int batch = 1; // iterations per timed batch
};

std::function<void()> composer(int style, Size s)
{
    Pictures& p = pictures(s);
    // Held by shared_ptr so that every copy of the returned std::function draws into one context.
    auto ctx = std::make_shared<transition::FrameContext>();
    ctx->oldScreen = &p.old;
    ctx->picture = &p.picture;
    ctx->screen = &p.screen;
    ctx->style = static_cast<uint8_t>(style);
    ctx->step = 4;
    return [ctx, &p] {
        // Set again on every call, so each draw starts from Progress whatever an earlier call left
        // in the context.
        ctx->progress = Progress;
        transition::UpdateFrame(*ctx);
        // Keeps the written screen observable, so the compiler cannot drop the frame as unused.
        benchmark::DoNotOptimize(p.screen.scanLine(0));
    };
}

std::function<void()> floorCopy(Size s)
{
    Pictures& p = pictures(s);
    // Copies whole rows, padding included. This relies on the three bitmaps of one size sharing a
    // stride, which they do because they are made with the same width and height.
    const size_t bytes = p.old.stride() * static_cast<size_t>(s.h);
    return [&p, bytes] {
        std::memcpy(p.screen.scanLine(0), p.old.scanLine(0), bytes);
        // Without this barrier the first copy could be dropped, since the second copy overwrites
        // the same bytes.
        benchmark::ClobberMemory();
        std::memcpy(p.screen.scanLine(0), p.picture.scanLine(0), bytes);
        benchmark::ClobberMemory();
    };
}

// The same frames drawn the way a Qt program would: on 32-bit pictures and
// screen (QPainter's fast path), everything it needs made once, outside the
// timed loop, so the loop only draws.
struct PeerScene {
    QImage old, pic, mirrored, screen;
    QRegion bars;
    QPainterPath triangle;
};

std::function<void()> peer(int style, Size s)
{
    const int W = s.w, H = s.h;
    Pictures& p = pictures(s);
    auto scene = std::make_shared<PeerScene>();
    scene->old = platform::toQImage(p.old).convertToFormat(QImage::Format_RGB32);
    scene->pic = platform::toQImage(p.picture).convertToFormat(QImage::Format_RGB32);
    // Flipped left to right, for the strip that style 14 draws.
    scene->mirrored = scene->pic.mirrored(true, false);
    scene->screen = QImage(W, H, QImage::Format_RGB32);
    // Both scale with Progress. At 800x600 and 50 they are 400 and 300.
    const int PW = W * Progress / 100, PH = H * Progress / 100;
    // Five-pixel bars every ten pixels, run past W so the last column is covered. Their height is
    // 2*PH capped at H, which at progress 50 is the full height.
    for (int x = 0; x < W + 5; x += 10)
        scene->bars += QRect(x, H - std::min(2 * PH, H), 5, std::min(2 * PH, H));
    // A right triangle with legs of 2*PW and 2*PH. At 800x600 and progress 50 its hypotenuse runs
    // from (800,0) to (0,600).
    scene->triangle.addPolygon(QPolygonF({ QPointF(0, 0), QPointF(2 * PW, 0), QPointF(0, 2 * PH) }));
    return [scene, style, W, H, PW, PH] {
        PeerScene& c = *scene;
        QPainter g(&c.screen);
        g.drawImage(0, 0, c.old);
        switch (style) {
        case 1: // the new picture squeezed into the part revealed so far
            g.drawImage(QRect(0, 0, PW, H), c.pic);
            break;
        case 74:
            g.setClipRegion(c.bars);
            g.drawImage(0, 0, c.pic);
            break;
        case 110:
            g.setClipPath(c.triangle);
            g.drawImage(0, 0, c.pic);
            break;
        case 51:
            // The centred PW x PH source is scaled by W/PW. At 800x600 the 400x300 block at
            // (200,150) fills a 1600x1200 target at (-400,-300), which is centred on the screen.
            g.drawImage(QRect(PW - W, PH - H, 3 * W - 2 * PW, 3 * H - 2 * PH), c.pic,
                        QRect((W - PW) / 2, (H - PH) / 2, PW, PH));
            break;
        case 14:
            g.drawImage(QRect(0, 0, PW, H), c.pic, QRect(0, 0, PW, H));
            // A strip one tenth of the width, placed right after the revealed part and taken from
            // the mirrored picture. At 800 wide it is 80 pixels drawn at x = 400, from source x =
            // 800 - 400 - 160 = 240.
            g.drawImage(QRect(PW, 0, W / 10, H), c.mirrored, QRect(W - PW - W / 5, 0, W / 10, H));
            break;
        case 118:
            // At progress 50 the new picture is blended at half opacity over the old one.
            g.setOpacity(Progress / 100.0);
            g.drawImage(0, 0, c.pic);
            break;
        case 119:
            g.translate(-1, -1);
            g.rotate(-45);
            g.translate(1, 1);
            g.drawImage(0, 0, c.pic);
            break;
        }
        // Ends painting before the screen bits are marked, so the work done for this frame is
        // complete when the frame is counted.
        g.end();
        benchmark::DoNotOptimize(c.screen.bits());
    };
}

// Only these styles get a QPainter job. Rows for any other style carry no qpainter columns.
constexpr int PeerStyles[] = { 1, 74, 110, 51, 14, 118, 119 };

std::string key(const char* kind, int style, Size s)
{
    // For example, "style/74/800x600". The filter regex is matched against this key.
    return std::string(kind) + "/" + std::to_string(style) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h);
}

double nowNs()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every job is timed in the same rounds, one batch of each a round, and keeps
// its fastest batch: noise on a shared machine only ever adds time, and this
// way it lands on ours and the peer's alike.
void measure(std::vector<Job>& jobs, int rounds, double batchNs)
{
    for (Job& job : jobs) {
        job.draw(); // warm: first touches, lazily built tables
        const double start = nowNs();
        job.draw();
        // Clamped to at least one nanosecond so the division below cannot blow up when a draw is
        // too fast to measure.
        const double once = std::max(1.0, nowNs() - start);
        // Aims each batch at batchNs. For example, with a 2,000,000 ns target and one draw taking
        // 40,000 ns, a batch holds 50 draws; the clamp keeps the count between 1 and 100,000.
        job.batch = std::clamp(static_cast<int>(batchNs / once), 1, 100000);
    }
    for (int round = 0; round < rounds; ++round)
        for (Job& job : jobs) {
            // One frame untimed first, so each job finds its pictures in the
            // cache as it would drawing frame after frame.
            job.draw();
            const double start = nowNs();
            for (int i = 0; i < job.batch; ++i)
                job.draw();
            // The mean time per draw in this batch, kept only if it is faster than every earlier
            // round.
            job.bestNs = std::min(job.bestNs, (nowNs() - start) / job.batch);
        }
}

} // namespace

int main(int argc, char** argv)
{
    QString jsonPath = "bench-frames.json";
    // The default matches every key, so every job runs.
    std::regex filter(".*");
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json" && i + 1 < argc)
            jsonPath = argv[++i];
        else if (arg == "--filter" && i + 1 < argc)
            filter = std::regex(argv[++i]);
        else if (arg.rfind("--benchmark_filter=", 0) == 0)
            filter = std::regex(arg.substr(std::strlen("--benchmark_filter=")));
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: frames_bench [--filter REGEX] [--rounds N] [--json FILE]\n"
                         "Times every style's frame at progress %d at 800x600 and 1920x1080\n"
                         "against two frame copies and against QPainter on 32-bit images.\n"
                         "Keys look like style/74/800x600, qpainter/74/800x600, floor/0/800x600.\n",
                         Progress);
            return 2;
        }
    }

    QJsonArray rows;
    for (Size s : Sizes) {
        std::vector<Job> jobs;
        // `make` is only called for keys that are kept, so filtered-out jobs never build their
        // scenes. `always` bypasses the filter.
        auto add = [&](std::string k, auto make, bool always = false) {
            if (always || std::regex_search(k, filter))
                jobs.push_back({ std::move(k), make() });
        };
        // Always added, because every ratio printed below divides by the floor time.
        add(key("floor", 0, s), [&] { return floorCopy(s); }, true);
        for (int style = 0; style <= transition::LastStyle; ++style)
            add(key("style", style, s), [&] { return composer(style, s); });
        for (int style : PeerStyles)
            add(key("qpainter", style, s), [&] { return peer(style, s); });
        // With only the floor left there is nothing to compare, so this size is skipped.
        if (jobs.size() == 1)
            continue;
        measure(jobs, rounds, 2e6);
        std::map<std::string, double> best;
        for (const Job& job : jobs)
            best[job.key] = job.bestNs / 1000.0;

        const double floorUs = best[key("floor", 0, s)];
        std::printf("\n%dx%d at progress %d: floor (two frame copies) %.1f us; fastest of %d rounds\n",
                    s.w, s.h, Progress, floorUs, rounds);
        std::printf("%5s %10s %7s %12s %7s %9s\n", "style", "us", "xfloor", "qpainter us", "xfloor", "speed-up");
        for (int style = 0; style <= transition::LastStyle; ++style) {
            auto it = best.find(key("style", style, s));
            auto peerIt = best.find(key("qpainter", style, s));
            // Skips styles filtered out on both sides. Past this point at least one of the two
            // times exists.
            if (it == best.end() && peerIt == best.end())
                continue;
            QJsonObject row { { "size", QStringLiteral("%1x%2").arg(s.w).arg(s.h) },
                              { "style", style },
                              { "floor_us", floorUs } };
            // The 0 is only a placeholder. It is printed only in the branch at the end, which is
            // reached only when this style's own time exists.
            const double us = it != best.end() ? it->second : 0;
            if (it != best.end()) {
                row["median_us"] = us; // the fastest round; the name kept for readers of the file
                row["ratio"] = us / floorUs;
            }
            if (peerIt != best.end()) {
                const double peerUs = peerIt->second;
                row["qpainter_us"] = peerUs;
                row["qpainter_ratio"] = peerUs / floorUs;
                if (it != best.end()) {
                    row["speedup"] = peerUs / us;
                    std::printf("%5d %10.1f %7.2f %12.1f %7.2f %8.1fx\n", style, us, us / floorUs,
                                peerUs, peerUs / floorUs, peerUs / us);
                } else {
                    std::printf("%5d %10s %7s %12.1f %7.2f\n", style, "", "", peerUs, peerUs / floorUs);
                }
            } else {
                std::printf("%5d %10.1f %7.2f\n", style, us, us / floorUs);
            }
            rows.append(row);
        }
    }
    QFile out(jsonPath);
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(rows).toJson());
    std::printf("\nresults written to %s\n", qPrintable(jsonPath));
    return 0;
}
