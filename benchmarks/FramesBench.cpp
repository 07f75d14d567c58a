// Cost of composing one transition frame, per style, against the least any
// frame can cost (two whole-frame copies) and against the same frame drawn
// with QPainter on 32-bit images. Each figure is the fastest of nine runs.

#include "platform/QtAdapters.h"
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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Size {
    int w, h;
};
constexpr Size Sizes[] = { { 800, 600 }, { 1920, 1080 } };
constexpr int Progress = 50;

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
    static std::map<int, Pictures> cache;
    auto it = cache.find(s.w);
    if (it == cache.end())
        it = cache.emplace(s.w, Pictures { picture(s.w, s.h, 3), picture(s.w, s.h, 7), gfx::Bitmap(s.w, s.h) }).first;
    return it->second;
}

void composeFrame(benchmark::State& state, int style, Size s)
{
    Pictures& p = pictures(s);
    transition::FrameContext ctx;
    ctx.oldScreen = &p.old;
    ctx.picture = &p.picture;
    ctx.screen = &p.screen;
    ctx.style = static_cast<uint8_t>(style);
    ctx.step = 4;
    for (auto _ : state) {
        ctx.progress = Progress;
        transition::UpdateFrame(ctx);
        benchmark::DoNotOptimize(p.screen.scanLine(0));
    }
}

void floorCopy(benchmark::State& state, Size s)
{
    Pictures& p = pictures(s);
    const size_t bytes = p.old.stride() * static_cast<size_t>(s.h);
    for (auto _ : state) {
        std::memcpy(p.screen.scanLine(0), p.old.scanLine(0), bytes);
        benchmark::ClobberMemory();
        std::memcpy(p.screen.scanLine(0), p.picture.scanLine(0), bytes);
        benchmark::ClobberMemory();
    }
}

// The same frames drawn the way a Qt program would: on 32-bit pictures and
// screen (QPainter's fast path), everything it needs made once, outside the
// timed loop, so the loop only draws.
void peer(benchmark::State& state, int style, Size s)
{
    const int W = s.w, H = s.h;
    Pictures& p = pictures(s);
    const QImage old = platform::toQImage(p.old).convertToFormat(QImage::Format_RGB32);
    const QImage pic = platform::toQImage(p.picture).convertToFormat(QImage::Format_RGB32);
    const QImage mirrored = pic.mirrored(true, false);
    QImage screen(W, H, QImage::Format_RGB32);
    const int PW = W * Progress / 100, PH = H * Progress / 100;
    QRegion bars;
    for (int x = 0; x < W + 5; x += 10)
        bars += QRect(x, H - std::min(2 * PH, H), 5, std::min(2 * PH, H));
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({ QPointF(0, 0), QPointF(2 * PW, 0), QPointF(0, 2 * PH) }));
    for (auto _ : state) {
        QPainter g(&screen);
        g.drawImage(0, 0, old);
        switch (style) {
        case 1: // the new picture stretched across the part revealed so far
            g.drawImage(QRect(0, 0, PW, H), pic);
            break;
        case 74:
            g.setClipRegion(bars);
            g.drawImage(0, 0, pic);
            break;
        case 110:
            g.setClipPath(triangle);
            g.drawImage(0, 0, pic);
            break;
        case 51:
            g.drawImage(QRect(PW - W, PH - H, 3 * W - 2 * PW, 3 * H - 2 * PH),
                        pic, QRect((W - PW) / 2, (H - PH) / 2, PW, PH));
            break;
        case 14:
            g.drawImage(QRect(0, 0, PW, H), pic, QRect(0, 0, PW, H));
            g.drawImage(QRect(PW, 0, W / 10, H), mirrored, QRect(W - PW - W / 5, 0, W / 10, H));
            break;
        case 118:
            g.setOpacity(Progress / 100.0);
            g.drawImage(0, 0, pic);
            break;
        case 119:
            g.translate(-1, -1);
            g.rotate(-45);
            g.translate(1, 1);
            g.drawImage(0, 0, pic);
            break;
        }
        g.end();
        benchmark::DoNotOptimize(screen.bits());
    }
}

constexpr int PeerStyles[] = { 1, 74, 110, 51, 14, 118, 119 };

struct Collect : benchmark::ConsoleReporter {
    std::map<std::string, double> medianNs;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "fastest")
                medianNs[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    bool ReportContext(const Context&) override { return true; }
    void Finalize() override { }
};

std::string key(const char* kind, int style, Size s)
{
    return std::string(kind) + "/" + std::to_string(style) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h);
}

} // namespace

int main(int argc, char** argv)
{
    QString jsonPath = "bench-frames.json";
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc)
            jsonPath = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    auto tune = [](benchmark::internal::Benchmark* b) {
        // The fastest of several runs: on a shared machine noise only ever adds
        // time, and it lands on ours and the peer's runs unevenly.
        b->Repetitions(9)
            ->ComputeStatistics("fastest",
                               [](const std::vector<double>& v) {
                                   return *std::min_element(v.begin(), v.end());
                               })
            ->ReportAggregatesOnly(true)
            ->MinTime(0.02)
            ->Unit(benchmark::kMicrosecond);
    };
    for (Size s : Sizes) {
        tune(benchmark::RegisterBenchmark(key("floor", 0, s).c_str(), floorCopy, s));
        for (int style = 0; style <= transition::LastStyle; ++style)
            tune(benchmark::RegisterBenchmark(key("style", style, s).c_str(), composeFrame, style, s));
        for (int style : PeerStyles)
            tune(benchmark::RegisterBenchmark(key("qpainter", style, s).c_str(), peer, style, s));
    }
    Collect collect;
    benchmark::RunSpecifiedBenchmarks(&collect);

    QJsonArray rows;
    for (Size s : Sizes) {
        const double floorUs = collect.medianNs[key("floor", 0, s)];
        std::printf("\n%dx%d at progress %d: floor (two frame copies) %.1f us\n", s.w, s.h, Progress, floorUs);
        std::printf("%5s %10s %7s %12s %7s %9s\n", "style", "us", "xfloor", "qpainter us", "xfloor", "speed-up");
        for (int style = 0; style <= transition::LastStyle; ++style) {
            const double us = collect.medianNs[key("style", style, s)];
            QJsonObject row { { "size", QStringLiteral("%1x%2").arg(s.w).arg(s.h) },
                              { "style", style },
                              { "median_us", us },
                              { "floor_us", floorUs },
                              { "ratio", us / floorUs } };
            auto peerIt = collect.medianNs.find(key("qpainter", style, s));
            if (peerIt != collect.medianNs.end()) {
                const double peerUs = peerIt->second;
                row["qpainter_us"] = peerUs;
                row["qpainter_ratio"] = peerUs / floorUs;
                std::printf("%5d %10.1f %7.2f %12.1f %7.2f %8.1fx\n", style, us, us / floorUs, peerUs,
                            peerUs / floorUs, peerUs / us);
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
