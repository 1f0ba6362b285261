#include "CellTable.h"
#include "PhotoProxy.h"
#include "PreviewFixtures.h"
#include "PreviewPicture.h"
#include "Separators.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "Trimming.h"

#include <QProgressBar>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// An output picture that already holds something everywhere, with the
// strips of its layout, as an earlier trimming in that layout left it.
QImage OutputPicture(int layout) {
    QImage image(OutputWidth, OutputHeight, QImage::Format_RGB32);
    for (int y = 0; y < OutputHeight; ++y)
        for (int x = 0; x < OutputWidth; ++x)
            image.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 3) & 0xFF, 0x80));
    for (const TSeparatorStrip& s : LayoutSeparators(layout))
        for (int y = s.Strip.Top; y < s.Strip.Bottom; ++y)
            for (int x = s.Strip.Left; x < s.Strip.Right; ++x)
                image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

// What the trimming leaves in the output: the crop cut at full resolution,
// stretched into a staging picture of the cell's size (times scale), pasted,
// the layout's strips drawn, by the trimming's own code. At scale 2 the
// picture is the output doubled, the cell stretched into twice its size.
QImage TrimmedOutput(const TBitmap& photo, const QImage& output, const TCellEntry& cell,
                     const TCropRect& crop, int scale = 1) {
    TImage target;
    target.resize(OutputWidth * scale, OutputHeight * scale);
    auto pixels = std::make_unique<TBitmap>();
    pixels->SetImage(QImage(OutputWidth * scale, OutputHeight * scale, QImage::Format_RGB32));
    TBitmap source;
    source.SetImage(output);
    pixels->Canvas()->StretchDraw(Rect(0, 0, OutputWidth * scale, OutputHeight * scale), &source);
    target.Picture().SetBitmap(std::move(pixels));

    TImage staging;
    staging.resize(cell.Output.Columns() * scale, cell.Output.Rows() * scale);
    QProgressBar progress;
    CropScaled(photo, staging, crop.X, crop.Y, crop.X + crop.Columns - 1, crop.Y + crop.Rows - 1,
               1.0, progress);
    CopyImageInto(staging, target, cell.Output.Left * scale, cell.Output.Top * scale);
    TCanvas& canvas = *target.Canvas();
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    for (const TSeparatorStrip& s : LayoutSeparators(cell.Layout))
        canvas.Rectangle(s.Strip.Left * scale, s.Strip.Top * scale, s.Strip.Right * scale,
                         s.Strip.Bottom * scale);
    return target.PictureBitmap()->Image().copy();
}

struct TCropCase {
    const char* name;
    TCropRect crop;
};

// Over a 700 x 500 photo.
const TCropCase CropCases[] = {
    {"inside, reduced", {50, 40, 520, 390}},
    {"inside, enlarged", {100, 80, 37, 23}},
    {"past the left and top", {-60, -45, 300, 200}},
    {"past the right and bottom", {600, 420, 250, 180}},
    {"past every edge", {-100, -80, 900, 700}},
    {"wholly outside", {800, 600, 40, 30}},
    {"one pixel", {5, 7, 1, 1}},
    {"reduced across, enlarged down", {10, 10, 900, 50}},
};

// Whole picture; half of layout 1; a corner of layout 5 with two strips over
// it; the middle of three rows; a narrow column.
const int Cells[] = {1, 2, 13, 10, 6};

} // namespace

// At ratio 1 with a proxy that is the photo itself, the preview is exactly
// the output the trimming makes, cell, strips and all.
TEST(PreviewPicture, IsTheTrimmedOutputAtFullResolution) {
    const auto photo = PlacePhoto(700, 500);
    TPhotoProxy proxy;
    proxy.Make(*photo);
    ASSERT_EQ(proxy.Image().size(), QSize(700, 500)); // not reduced
    TPreviewMaker maker;
    for (const int cellNumber : Cells) {
        const TCellEntry& cell = CellEntry(cellNumber);
        const QImage output = OutputPicture(cell.Layout);
        for (const TCropCase& c : CropCases) {
            SCOPED_TRACE(testing::Message() << "cell " << cellNumber << ", " << c.name);
            const QImage want = TrimmedOutput(*photo, output, cell, c.crop);
            const QImage got = maker.Make(output, cell.Output, proxy, c.crop, 1.0);
            ASSERT_EQ(got.size(), QSize(OutputWidth, OutputHeight));
            EXPECT_EQ(got.devicePixelRatio(), 1.0);
            EXPECT_EQ(FirstDifference(got, want), QPoint(-1, -1));
            // The one-off function agrees with the maker that keeps buffers.
            EXPECT_EQ(
                FirstDifference(PreviewPicture(output, cell.Output, proxy, c.crop, 1.0), want),
                QPoint(-1, -1));
        }
    }
}

// At ratio 2 the output's pixels become 2 x 2 blocks and the cell is sampled
// at twice the resolution: what the trimming would make of the crop in a cell
// twice as large.
TEST(PreviewPicture, DenseScreensSampleTheCellAtDeviceResolution) {
    const auto photo = PlacePhoto(700, 500);
    TPhotoProxy proxy;
    proxy.Make(*photo);
    TPreviewMaker maker;
    for (const int cellNumber : {1, 13}) {
        const TCellEntry& cell = CellEntry(cellNumber);
        const QImage output = OutputPicture(cell.Layout);
        for (const TCropCase& c : {CropCases[0], CropCases[1], CropCases[4]}) {
            SCOPED_TRACE(testing::Message() << "cell " << cellNumber << ", " << c.name);
            const QImage got = maker.Make(output, cell.Output, proxy, c.crop, 2.0);
            ASSERT_EQ(got.size(), QSize(2 * OutputWidth, 2 * OutputHeight));
            EXPECT_EQ(got.devicePixelRatio(), 2.0);
            EXPECT_EQ(FirstDifference(got, TrimmedOutput(*photo, output, cell, c.crop, 2)),
                      QPoint(-1, -1));
        }
    }
}

// At a ratio of 1.5 the picture is 900 x 675 and outside the cell holds the
// output stretched by the canvas's nearest rule.
TEST(PreviewPicture, FractionalRatiosKeepTheOutputAroundTheCell) {
    const auto photo = PlacePhoto(700, 500);
    TPhotoProxy proxy;
    proxy.Make(*photo);
    const TCellEntry& cell = CellEntry(13);
    const QImage output = OutputPicture(cell.Layout);
    const QImage got = PreviewPicture(output, cell.Output, proxy, CropCases[0].crop, 1.5);
    ASSERT_EQ(got.size(), QSize(900, 675));
    EXPECT_EQ(got.devicePixelRatio(), 1.5);
    TBitmap source, stretched;
    source.SetImage(output);
    stretched.SetImage(QImage(900, 675, QImage::Format_RGB32));
    stretched.Canvas()->StretchDraw(Rect(0, 0, 900, 675), &source);
    int wrong = 0, inCell = 0;
    for (int y = 0; y < 675; ++y)
        for (int x = 0; x < 900; ++x) {
            // The output pixel this device pixel shows.
            const int ox = (2 * x + 1) * 600 / 1800, oy = (2 * y + 1) * 450 / 1350;
            const bool inside = ox >= cell.Output.Left && ox <= cell.Output.Right &&
                                oy >= cell.Output.Top && oy <= cell.Output.Bottom;
            const QRgb pixel = got.pixel(x, y);
            if (inside) {
                // A photo pixel, or the white of a strip over the cell's edge.
                inCell += pixel != qRgb(255, 255, 255) && PlaceOf(pixel).X >= 0;
                continue;
            }
            if (pixel != stretched.Image().pixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "device pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inCell, 400 * 300); // nearly all of the cell's 450 x 338
}

// With a reduced proxy each cell pixel is a photo pixel within one proxy step
// of the one the trimming takes, and black exactly where that one lies
// outside the photo; landscape and portrait, so neither axis takes the
// other's scale.
TEST(PreviewPicture, AReducedProxyShowsNearlyTheSamePixels) {
    struct Case {
        int width, height, longSide;
    } const cases[] = {{1500, 1000, 300}, {1000, 1500, 300}, {1501, 997, 256}};
    const QImage output = OutputPicture(0);
    TPreviewMaker maker;
    for (const Case& c : cases) {
        const auto photo = PlacePhoto(c.width, c.height);
        TPhotoProxy proxy;
        proxy.Make(*photo, c.longSide);
        const double stepX = 1 / proxy.ScaleX(), stepY = 1 / proxy.ScaleY();
        const TCropRect crops[] = {
            {-200, -100, 900, 700}, {c.width - 300, c.height - 200, 500, 400}, {5, 9, 40, 30}};
        for (const TCropRect& crop : crops) {
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", crop "
                                                << crop.X << "," << crop.Y << " ratio " << ratio);
                const TCellEntry& cell = CellEntry(1);
                const QImage got = maker.Make(output, cell.Output, proxy, crop, ratio);
                const int d = static_cast<int>(600 * ratio), e = static_cast<int>(450 * ratio);
                ASSERT_EQ(got.size(), QSize(d, e));
                int wrong = 0;
                for (int y = 0; y < e; ++y)
                    for (int x = 0; x < d; ++x) {
                        // Where the trimming's sample centre lies in the photo,
                        // and twice that from the crop's corner, exactly.
                        const double u = crop.X + (x + 0.5) * crop.Columns / d;
                        const double v = crop.Y + (y + 0.5) * crop.Rows / e;
                        const std::int64_t tu = 2LL * d * crop.X + (2LL * x + 1) * crop.Columns;
                        const std::int64_t tv = 2LL * e * crop.Y + (2LL * y + 1) * crop.Rows;
                        const bool outside =
                            tu < 0 || tv < 0 || tu >= 2LL * d * c.width || tv >= 2LL * e * c.height;
                        const QRgb pixel = got.pixel(x, y);
                        const TPlace p = PlaceOf(pixel);
                        const bool black = pixel == qRgb(0, 0, 0);
                        // Half a proxy step to the proxy pixel's centre, half a
                        // photo pixel from there to the one it holds.
                        const bool near = !black &&
                                          std::abs(p.X + 0.5 - u) <= stepX / 2 + 0.5 + 1e-9 &&
                                          std::abs(p.Y + 0.5 - v) <= stepY / 2 + 0.5 + 1e-9;
                        if ((outside ? !black : !near) && ++wrong <= 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " shows " << p.X << ","
                                          << p.Y << " for " << u << "," << v;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// A picture the caller still holds stays as it was while later ones are
// made; a changed output, cell or ratio shows in the next picture.
TEST(PreviewPicture, KeptBuffersNeverChangeAHeldPicture) {
    const auto photo = PlacePhoto(700, 500);
    TPhotoProxy proxy;
    proxy.Make(*photo);
    QImage output = OutputPicture(5);
    TPreviewMaker maker;
    const TCellEntry& cell13 = CellEntry(13);
    const TCellEntry& cell14 = CellEntry(14);

    QImage held = maker.Make(output, cell13.Output, proxy, CropCases[0].crop, 1.0);
    const QImage heldCopy = held.copy();
    QImage shown;
    for (const TCropCase& c : CropCases) {
        shown = maker.Make(output, cell13.Output, proxy, c.crop, 1.0); // the window's one picture
        EXPECT_EQ(FirstDifference(shown, TrimmedOutput(*photo, output, cell13, c.crop)),
                  QPoint(-1, -1))
            << c.name;
    }
    EXPECT_EQ(FirstDifference(held, heldCopy), QPoint(-1, -1));

    // Another cell: the former one shows the output again.
    shown = maker.Make(output, cell14.Output, proxy, CropCases[1].crop, 1.0);
    EXPECT_EQ(FirstDifference(shown, TrimmedOutput(*photo, output, cell14, CropCases[1].crop)),
              QPoint(-1, -1));

    // The output changed in place, as a trimming changes it.
    output.setPixel(10, 10, qRgb(1, 2, 3));
    output.setPixel(450, 100, qRgb(4, 5, 6));
    shown = maker.Make(output, cell14.Output, proxy, CropCases[1].crop, 1.0);
    EXPECT_EQ(FirstDifference(shown, TrimmedOutput(*photo, output, cell14, CropCases[1].crop)),
              QPoint(-1, -1));

    // Another ratio, then back.
    shown = maker.Make(output, cell14.Output, proxy, CropCases[1].crop, 2.0);
    EXPECT_EQ(shown.size(), QSize(1200, 900));
    shown = maker.Make(output, cell14.Output, proxy, CropCases[1].crop, 1.0);
    EXPECT_EQ(FirstDifference(shown, TrimmedOutput(*photo, output, cell14, CropCases[1].crop)),
              QPoint(-1, -1));
}

// Input the preview cannot use gives a plain outcome, never a crash.
TEST(PreviewPicture, UnusableInputGivesABlackCell) {
    const auto photo = PlacePhoto(70, 50);
    TPhotoProxy proxy;
    proxy.Make(*photo);
    TPhotoProxy empty;
    const QImage output = OutputPicture(6);
    const TCellRect cell = CellEntry(15).Output;
    struct Case {
        const char* name;
        const TPhotoProxy& proxy;
        TCropRect crop;
        qreal ratio;
    } const cases[] = {
        {"no photo", empty, {0, 0, 70, 50}, 1.0},
        {"a crop without columns", proxy, {0, 0, 0, 50}, 1.0},
        {"a crop without rows", proxy, {0, 0, 70, -4}, 1.0},
        {"a ratio of zero", empty, {0, 0, 70, 50}, 0.0},
        {"a ratio not a number", empty, {0, 0, 70, 50}, std::nan("")},
    };
    for (const Case& c : cases) {
        const QImage got = PreviewPicture(output, cell, c.proxy, c.crop, c.ratio);
        ASSERT_EQ(got.size(), QSize(OutputWidth, OutputHeight)) << c.name;
        EXPECT_EQ(got.devicePixelRatio(), 1.0) << c.name;
        EXPECT_EQ(got.pixel(100, 100), qRgb(0, 0, 0)) << c.name;
        EXPECT_EQ(got.pixel(296, 100), qRgb(0, 0, 0))
            << c.name; // the cell's last column before the strip
        EXPECT_EQ(got.pixel(298, 100), qRgb(255, 255, 255)) << c.name; // the strip
        EXPECT_EQ(got.pixel(400, 300), output.pixel(400, 300)) << c.name;
    }
    // A null output is a black picture of the output's size; a cell reaching
    // past the picture is cut at its edges.
    const QImage got = PreviewPicture(QImage(), {500, 400, 900, 700}, proxy, {0, 0, 70, 50}, 1.0);
    ASSERT_EQ(got.size(), QSize(OutputWidth, OutputHeight));
    EXPECT_EQ(got.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_GE(PlaceOf(got.pixel(599, 449)).X, 0);
}
