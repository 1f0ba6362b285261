// Smooth scaling of a 70 % cut of a 24-megapixel photo into a cell, beside
// libvips' own resize of the same cut and the nearest-neighbour trimming's
// core, in the same run.
#include "BenchSupport.h"
#include "ImageAllocation.h"
#include "LinearCut.h"
#include "SmoothScale.h"
#include "SynthesisedPhoto.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "VipsSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;
// The trimming benchmark's frame: 4197 x 3150 photo pixels.
constexpr int kCutX = 897, kCutY = 399, kCutColumns = 4197, kCutRows = 3150;
// The cell of the 2 x 2 layout at 1x, 2x and 3x.
constexpr int kCells[][2] = {{300, 450}, {600, 900}, {900, 1350}};

const TBitmap& Photo() {
    static const TBitmap* photo = [] {
        auto* bitmap = new TBitmap;
        bitmap->SetImage(SynthesisePhoto(kPhotoWidth, kPhotoHeight)); // a decoded colour photo is 24-bit
        return bitmap;
    }();
    return *photo;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Fresh memory costs a page fault a page, which on this machine (a virtual
// one) is dear: each figure counts the faults of its iterations.
class FaultCounter {
public:
    explicit FaultCounter(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
    ~FaultCounter() {
        state_.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - start_),
                                                       benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long start_;
};

void SizeCell(TBitmap& cell, int index) {
    cell.SetWidth(kCells[index][0]);
    cell.SetHeight(kCells[index][1]);
}

void Smooth_Scale(benchmark::State& state) {
    TBitmap cell;
    SizeCell(cell, static_cast<int>(state.range(0)));
    const FaultCounter faults(state);
    for (auto _ : state)
        ScaleSmooth(Photo(), kCutX, kCutY, kCutColumns, kCutRows, cell);
}

// What ScaleSmooth adds to libvips' work, alone: the cut read from the
// photo's rows in linear light and box-averaged for the cell.
void Smooth_CutRead(benchmark::State& state) {
    const int* cell = kCells[state.range(0)];
    const TLinearCut cut = CellCut(Photo(), kCutX, kCutY, kCutColumns, kCutRows, cell[0], cell[1]);
    std::vector<float> row(3 * static_cast<size_t>(cut.Width()));
    for (auto _ : state) {
        for (int y = 0; y < cut.Height(); ++y)
            cut.Row(y, 0, cut.Width(), row.data());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
}

const std::vector<std::uint8_t>& PackedCut() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(3 * static_cast<size_t>(kCutColumns) * kCutRows);
        const QImage& image = Photo().Image();
        for (int y = 0; y < kCutRows; ++y)
            std::memcpy(b.data() + 3 * static_cast<size_t>(y) * kCutColumns, image.constScanLine(kCutY + y) + 3 * kCutX,
                        3 * static_cast<size_t>(kCutColumns));
        return b;
    }();
    return bytes;
}

const std::vector<float>& LinearCut() {
    static const std::vector<float> values = [] {
        const TLinearCut cut(Photo(), kCutX, kCutY, kCutColumns, kCutRows, 1, 1);
        std::vector<float> v(3 * static_cast<size_t>(kCutColumns) * kCutRows);
        for (int y = 0; y < kCutRows; ++y)
            cut.Row(y, 0, kCutColumns, v.data() + 3 * static_cast<size_t>(y) * kCutColumns);
        return v;
    }();
    return values;
}

// vips_resize alone of an image already in memory: Lanczos 3 with libvips'
// own box shrink of the given gap (0: none), written into memory.
void ResizeInMemory(benchmark::State& state, VipsImage* cut, double gap) {
    const int* cell = kCells[state.range(0)];
    const FaultCounter faults(state);
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_resize(cut, &out, static_cast<double>(cell[0]) / kCutColumns, "vscale",
                        static_cast<double>(cell[1]) / kCutRows, "kernel", VIPS_KERNEL_LANCZOS3, "gap", gap,
                        nullptr))
            ThrowVipsError();
        const TVipsImage resized(out);
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(resized.get(), &size);
        if (!pixels)
            ThrowVipsError();
        benchmark::DoNotOptimize(static_cast<std::uint8_t*>(pixels)[size / 2]);
        g_free(pixels);
    }
}

// The floor: the cut copied out once as packed 8-bit sRGB; gap 0, 2 (libvips'
// default) and 3.
void Vips_Floor(benchmark::State& state) {
    StartVips();
    const std::vector<std::uint8_t>& packed = PackedCut();
    const TVipsImage cut(vips_image_new_from_memory(packed.data(), packed.size(), kCutColumns, kCutRows, 3,
                                                    VIPS_FORMAT_UCHAR));
    ResizeInMemory(state, cut.get(), static_cast<double>(state.range(1)));
}

// The same filtering as ScaleSmooth asks of libvips, alone: the cut already
// in linear light as floats, box shrink of gap 3, then Lanczos.
void Vips_LinearFloor(benchmark::State& state) {
    StartVips();
    const std::vector<float>& linear = LinearCut();
    const TVipsImage cut(vips_image_new_from_memory(linear.data(), linear.size() * sizeof(float), kCutColumns,
                                                    kCutRows, 3, VIPS_FORMAT_FLOAT));
    ResizeInMemory(state, cut.get(), ReduceGap);
}

// What the nearest-neighbour trimming does with the raster services: the
// crop pixel by pixel into a new display-format bitmap, then StretchDraw
// over the cell.
void Nearest_Trim(benchmark::State& state) {
    const TBitmap& photo = Photo();
    TBitmap cell;
    SizeCell(cell, static_cast<int>(state.range(0)));
    const FaultCounter faults(state);
    for (auto _ : state) {
        TBitmap crop;
        crop.SetWidth(kCutColumns);
        crop.SetHeight(kCutRows);
        for (int row = 0; row < kCutRows; ++row)
            for (int column = 0; column < kCutColumns; ++column)
                crop.SetPixel(column, row, photo.GetPixel(kCutX + column, kCutY + row));
        cell.Canvas()->StretchDraw(Rect(0, 0, cell.Width(), cell.Height()), &crop);
    }
}

// ---- memory

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The rise of the peak resident memory over the memory before, in MiB, while
// `work` runs once.
template <class Work>
double PeakRiseMiB(Work work) {
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    work();
    return static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

void PrintPeaks(const TBitmap& photo, const char* label) {
    const int columns = photo.Width() * 7 / 10, rows = photo.Height() * 7 / 10;
    const int x = (photo.Width() - columns) / 2, y = (photo.Height() - rows) / 2;
    std::printf("peak memory, %s photo (%d x %d), 70 %% cut (%d x %d):\n", label, photo.Width(), photo.Height(),
                columns, rows);
    for (int index = 0; index < 3; ++index) {
        TBitmap cell;
        SizeCell(cell, index);
        const double smooth = PeakRiseMiB([&] { ScaleSmooth(photo, x, y, columns, rows, cell); });
        // The crop's memory is kept for the next photo-sized image once let
        // go: handed back first, so that each crop is measured afresh.
        ReleaseSpareImage();
        const double nearest = PeakRiseMiB([&] {
            TBitmap crop;
            crop.SetWidth(columns);
            crop.SetHeight(rows);
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    crop.SetPixel(column, row, photo.GetPixel(x + column, y + row));
            cell.Canvas()->StretchDraw(Rect(0, 0, cell.Width(), cell.Height()), &crop);
        });
        std::printf("  cell %4d x %-4d  smooth +%6.1f MiB   nearest trimming +%7.1f MiB\n", kCells[index][0],
                    kCells[index][1], smooth, nearest);
    }
}

} // namespace

BENCHMARK(Smooth_Scale)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Smooth_CutRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Vips_Floor)
    ->ArgsProduct({{0, 1, 2}, {0, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(Vips_LinearFloor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Nearest_Trim)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv) {
    // --peak-200: also the peak for a 200-megapixel photo (16320 x 12240,
    // about 20 s to make and 600 MB).
    bool peak200 = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--peak-200") == 0) {
            peak200 = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    {
        // libvips started and its threads made before anything is measured.
        TBitmap cell;
        SizeCell(cell, 0);
        ScaleSmooth(Photo(), 0, 0, 10, 10, cell);
    }
    PrintPeaks(Photo(), "24 Mpx");
    if (peak200) {
        TBitmap large;
        large.SetImage(SynthesisePhoto(16320, 12240));
        PrintPeaks(large, "200 Mpx");
    }
    // Process CPU time (libvips works on threads of its own), and wall time.
    // Process CPU time (libvips works on threads of its own), and wall time.
    // The targets are for the 1x cell; the floor is the quickest libvips
    // resize of the cut in memory (no box shrink).
    FloorReporter reporter({
        {"Smooth_Scale/0/", "Vips_Floor/0/0/", 1.5},
        {"Smooth_Scale/0/", "Nearest_Trim/0/", 2.0},
        {"Smooth_Scale/0/", "Vips_Floor/0/2/", 0},
        {"Smooth_Scale/0/", "Vips_Floor/0/3/", 0},
        {"Smooth_Scale/0/", "Vips_LinearFloor/0/", 0},
        {"Smooth_Scale/1/", "Vips_Floor/1/0/", 0},
        {"Smooth_Scale/1/", "Vips_LinearFloor/1/", 0},
        {"Smooth_Scale/1/", "Nearest_Trim/1/", 0},
        {"Smooth_Scale/2/", "Vips_Floor/2/0/", 0},
        {"Smooth_Scale/2/", "Vips_LinearFloor/2/", 0},
        {"Smooth_Scale/2/", "Nearest_Trim/2/", 0},
        {"Smooth_Scale/0/", "Vips_Floor/0/0/", 0, true},
        {"Smooth_Scale/0/", "Nearest_Trim/0/", 0, true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
