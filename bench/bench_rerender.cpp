// Making a four-cell composition again from its document's photos, beside the
// four trimmings that made it (the photos already open) and the four
// openings alone: what the re-rendering adds to opening the photos.
#include "CellRender.h"
#include "CellTable.h"
#include "CropFitting.h"
#include "FileHash.h"
#include "OpenPhoto.h"
#include "SynthesisedPhoto.h"
#include "TApplication.h"
#include "TBitmap.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Photos of 24 megapixels, the size the other benchmarks use.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kLayout = 6; // four cells

struct TFixture {
    QTemporaryDir dir;
    // The record starts with layout 6 and no cells; Fixture adds one cell record per cell of the
    // layout, in LayoutCells' order.
    TCompositionRecord record{kLayout, {}};
    std::vector<std::unique_ptr<TBitmap>> photos;
};

// Four 24 Mpx JPEG photos, each centred in its cell of layout 6.
TFixture& Fixture() {
    // Made once and never freed, so the temporary directory and its photo files last the whole run
    // for every benchmark.
    static TFixture* fixture = [] {
        auto* f = new TFixture;
        QProgressBar progress;
        const QImage pattern = SynthesisePhoto(kWidth, kHeight);
        int i = 0;
        for (const TCellEntry& cell : LayoutCells(kLayout)) {
            const QString path = f->dir.filePath(QStringLiteral("p%1.jpg").arg(i++));
            // Here i already counts 1 to 4: the first photo is unchanged, the second mirrored left
            // to right, the third top to bottom, the fourth both ways, so the four files differ.
            pattern.mirrored(i % 2 == 0, i > 2).save(path, "JPEG", 90);
            auto photo = std::make_unique<TBitmap>();
            DecodePhoto(path, *photo, progress);
            // Each cell records its path, the file's SHA-256 and a crop centred to the cell's
            // shape, worked out from the decoded photo's size.
            f->record.Cells.push_back({cell.Cell, {path, FileSha256(path), {}},
                                       CentredCrop(photo->Width(), photo->Height(), cell.Output), TScaling::Nearest});
            f->photos.push_back(std::move(photo));
        }
        return f;
    }();
    return *fixture;
}

void Rerender_Document(benchmark::State& state) {
    TFixture& f = Fixture();
    // Frees the decoded photos; Rerender_FourTrimmings decodes them again when it finds the list
    // empty.
    f.photos.clear(); // as a fresh start holds none of them
    QProgressBar progress;
    for (auto _ : state) {
        // The range is the output factor registered below, 1 or 3.
        TRenderedComposition made = RenderComposition(f.record, static_cast<int>(state.range(0)), progress);
        benchmark::DoNotOptimize(made.Picture->Image().constBits());
    }
}

void Rerender_OpeningsAlone(benchmark::State& state) {
    TFixture& f = Fixture();
    QProgressBar progress;
    for (auto _ : state)
        for (const TCellRecord& cell : f.record.Cells) {
            TBitmap photo;
            DecodePhoto(cell.Source.Path, photo, progress);
            benchmark::DoNotOptimize(photo.Image().constBits());
        }
}

void Rerender_FourTrimmings(benchmark::State& state) {
    TFixture& f = Fixture();
    QProgressBar progress;
    // The decoding happens before the timed loop, so only the drawing is measured.
    if (f.photos.empty())
        for (const TCellRecord& cell : f.record.Cells) {
            f.photos.push_back(std::make_unique<TBitmap>());
            DecodePhoto(cell.Source.Path, *f.photos.back(), progress);
        }
    // One factor-1 output is drawn over again on every iteration.
    const std::unique_ptr<TBitmap> output = BlankOutput(1);
    for (auto _ : state)
        for (size_t i = 0; i < f.record.Cells.size(); ++i)
            DrawCell(*f.photos[i], f.record.Cells[i], *output, 1, progress);
}

} // namespace

BENCHMARK(Rerender_FourTrimmings)->Unit(benchmark::kMillisecond);
BENCHMARK(Rerender_OpeningsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(Rerender_Document)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Lets the benchmarks run where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
