// The live preview of a trimming while the frame moves, at 24 and 200
// megapixels: one update from the reduced photo, beside a plain nearest
// scale of that reduced photo to the cell, and the making of the reduced
// photo when a photo opens.
#include "CellTable.h"
#include "PhotoProxy.h"
#include "PreviewPicture.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TPreviewWindow.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TPhotoSize {
    int width, height;
};
// 24 Mpx, and 200 Mpx as the largest phone photos.
constexpr TPhotoSize Sizes[] = {{6000, 4000}, {16330, 12250}};

// A 24-bit photo of gradients, made row by row (a synthesised photo of 200 Mpx
// would take minutes, and the preview's work does not depend on the content).
const TBitmap& Photo(int size) {
    static std::unique_ptr<TBitmap> photos[2];
    auto& photo = photos[size];
    if (!photo) {
        const auto [w, h] = Sizes[size];
        QImage image(w, h, QImage::Format_RGB888);
        std::vector<uchar> row(static_cast<size_t>(3 * w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                row[static_cast<size_t>(3 * x)] = static_cast<uchar>(x * 255 / w);
                row[static_cast<size_t>(3 * x + 1)] = static_cast<uchar>(y * 255 / h);
                row[static_cast<size_t>(3 * x + 2)] = static_cast<uchar>((x ^ y) & 0xFF);
            }
            std::memcpy(image.scanLine(y), row.data(), row.size());
        }
        photo = std::make_unique<TBitmap>();
        photo->SetImage(std::move(image));
    }
    return *photo;
}

const TPhotoProxy& Proxy(int size) {
    static TPhotoProxy proxies[2];
    if (proxies[size].Empty())
        proxies[size].Make(Photo(size));
    return proxies[size];
}

// The output picture the preview draws over.
const QImage& Output() {
    static const QImage output = [] {
        QImage image(OutputWidth, OutputHeight, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 150));
        return image;
    }();
    return output;
}

// A frame over 70 % of the photo, moved a little every update as a drag moves it.
TCropRect MovedCrop(int size, int step) {
    const auto [w, h] = Sizes[size];
    return {w / 10 + (step * 7) % (w / 10), h / 10 + (step * 5) % (h / 10), w * 7 / 10, h * 7 / 10};
}

// Range 0: photo size; 1: device pixel ratio; 2: the cell (1 the whole picture, 13 a quarter).
void Preview_Update(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto ratio = static_cast<qreal>(state.range(1));
    const TCellRect cell = CellEntry(static_cast<int>(state.range(2))).Output;
    const TPhotoProxy& proxy = Proxy(size);
    TPreviewMaker maker;
    QImage shown; // held as the window holds the picture it shows
    int step = 0;
    for (auto _ : state) {
        shown = maker.Make(Output(), cell, proxy, MovedCrop(size, ++step), ratio);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// The floor: Qt's nearest scale of the whole proxy to the cell's device size.
void Preview_Floor(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto ratio = static_cast<int>(state.range(1));
    const TCellRect cell = CellEntry(static_cast<int>(state.range(2))).Output;
    const QImage& proxy = Proxy(size).Image();
    for (auto _ : state) {
        const QImage scaled = proxy.scaled(cell.Columns() * ratio, cell.Rows() * ratio, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}

// An update as the window sees it: the picture made, handed over and painted
// (offscreen, into the window's backing store).
void Preview_Window(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const TPhotoProxy& proxy = Proxy(size);
    QWidget owner;
    owner.show();
    TPreviewWindow window(&owner);
    window.show();
    TPreviewMaker maker;
    int step = 0;
    const qreal ratio = window.DevicePixelRatio();
    for (auto _ : state) {
        window.SetPicture(maker.Make(Output(), CellEntry(1).Output, proxy, MovedCrop(size, ++step), ratio));
        window.repaint();
    }
}

void Make_Proxy(benchmark::State& state) {
    const TBitmap& photo = Photo(static_cast<int>(state.range(0)));
    TPhotoProxy proxy;
    for (auto _ : state) {
        proxy.Make(photo);
        benchmark::DoNotOptimize(proxy.Image().constBits());
    }
}

// After the run: each update beside its floor (CPU time) and its wall time
// against the time an update may take.
class PreviewReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %10s %10s %10s %7s %8s\n", "figure", "CPU", "wall", "floor CPU", "ratio",
                    "target");
        for (const auto& [name, t] : times_) {
            int size = 0, ratio = 0, cell = 0;
            if (std::sscanf(name.c_str(), "Preview_Update/%d/%d/%d", &size, &ratio, &cell) == 3) {
                char floor[64];
                std::snprintf(floor, sizeof floor, "Preview_Floor/%d/%d/%d", size, ratio, cell);
                const auto found = times_.find(floor);
                const double f = found != times_.end() ? found->second.first : 0;
                std::printf("%-28s %7.3f ms %7.3f ms %7.3f ms %7.2f %5s ms\n", name.c_str(), t.first,
                            t.second, f, f > 0 ? t.first / f : 0.0, size == 0 ? "16" : "40");
            } else if (name.rfind("Preview_Window", 0) == 0 || name.rfind("Make_Proxy", 0) == 0) {
                const bool window = name.rfind("Preview_Window", 0) == 0;
                const bool small = name.back() == '0';
                std::printf("%-28s %7.3f ms %7.3f ms %10s %7s %5s ms\n", name.c_str(), t.first, t.second, "-",
                            "-", window ? (small ? "16" : "40") : "1000");
            }
        }
    }

private:
    std::map<std::string, std::pair<double, double>> times_; // CPU, wall
};

} // namespace

BENCHMARK(Preview_Update)
    ->Args({0, 1, 1})->Args({0, 2, 1})->Args({0, 1, 13})
    ->Args({1, 1, 1})->Args({1, 2, 1})->Args({1, 1, 13})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Preview_Floor)
    ->Args({0, 1, 1})->Args({0, 2, 1})->Args({0, 1, 13})
    ->Args({1, 1, 1})->Args({1, 2, 1})->Args({1, 1, 13})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Preview_Window)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Make_Proxy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TApplication app(argv[0]);
    app.SetTitle(QStringLiteral("Tolvane"));
    benchmark::Initialize(&argc, argv);
    for (int size = 0; size < 2; ++size)
        Proxy(size); // photos and proxies made once, outside every timing
    PreviewReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
