#include "Exceptions.h"
#include "SmoothScale.h"
#include "SynthesisedPhoto.h"
#include "TBitmap.h"

#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr TColor kBlack = RGB(0, 0, 0);
constexpr TColor kWhite = RGB(255, 255, 255);

// A bitmap of the display format (as cells of the output picture are).
void SizeCell(TBitmap& cell, int width, int height) {
    cell.SetWidth(width);
    cell.SetHeight(height);
}

QImage Uniform(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

// Pixels of the target that are not `expected`, with the first of them.
struct Mismatch {
    int count = 0;
    int x = -1, y = -1;
    TColor found = 0;
};

Mismatch Compare(const TBitmap& bitmap, TColor expected) {
    Mismatch m;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (const TColor c = bitmap.GetPixel(x, y); c != expected && m.count++ == 0) {
                m.x = x;
                m.y = y;
                m.found = c;
            }
    return m;
}

struct SizeCase {
    int columns, rows, width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.columns << "x" << c.rows << " -> " << c.width << "x" << c.height;
}

class ExactSize : public ::testing::TestWithParam<SizeCase> {};

// A uniform photo scales to the same colour at every pixel of the target:
// the result covers the target exactly, at its size, to its last row and
// column, whichever way each axis is scaled.
TEST_P(ExactSize, FillsTheWholeTargetAtItsSize) {
    static TBitmap photo;
    constexpr TColor colour = RGB(30, 140, 220);
    if (photo.Empty())
        photo.SetImage(Uniform(4300, 3200, QColor(30, 140, 220)));
    const SizeCase c = GetParam();
    TBitmap target;
    SizeCell(target, c.width, c.height);
    ScaleSmooth(photo, 7, 5, c.columns, c.rows, target);
    ASSERT_EQ(target.Width(), c.width);
    ASSERT_EQ(target.Height(), c.height);
    const Mismatch m = Compare(target, colour);
    EXPECT_EQ(m.count, 0) << "first at " << m.x << "," << m.y << ": " << std::hex << m.found;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExactSize,
                         ::testing::Values(SizeCase{4197, 3150, 300, 450}, SizeCase{4197, 3150, 600, 900},
                                           SizeCase{4197, 3150, 900, 1350}, SizeCase{1001, 999, 301, 449},
                                           SizeCase{4283, 7, 299, 3}, SizeCase{4000, 3000, 1, 1},
                                           SizeCase{5, 3001, 3, 2}, SizeCase{1, 1, 300, 450},
                                           SizeCase{1, 1, 1, 1}, SizeCase{3, 2, 901, 1351},
                                           SizeCase{7, 13, 300, 450}, SizeCase{4001, 5, 301, 449},
                                           SizeCase{5, 3001, 299, 451}, SizeCase{333, 777, 333, 777}));

TEST(ScaleSmooth, SameSizeGivesTheCutsOwnPixels) {
    TBitmap photo;
    photo.SetImage(SynthesisePhoto(640, 480));
    TBitmap target;
    SizeCell(target, 301, 203);
    ScaleSmooth(photo, 100, 50, 301, 203, target);
    int differ = 0;
    for (int y = 0; y < 203; ++y)
        for (int x = 0; x < 301; ++x)
            differ += target.GetPixel(x, y) != photo.GetPixel(100 + x, 50 + y);
    EXPECT_EQ(differ, 0);
}

// Half black and half white pixels average to half the light, which is
// level 188 in sRGB, not the 128 that averaging the levels gives.
TEST(ScaleSmooth, AveragesInLinearLight) {
    QImage checks(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checks.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
    TBitmap photo;
    photo.SetImage(checks);
    TBitmap target;
    SizeCell(target, 8, 8);
    ScaleSmooth(photo, 0, 0, 64, 64, target);
    const Mismatch m = Compare(target, RGB(188, 188, 188));
    EXPECT_EQ(m.count, 0) << "first at " << m.x << "," << m.y << ": " << std::hex << m.found;
}

struct EdgeCase {
    const char* name;
    int x, y;      // of a cut twice the white photo's size in each axis
    int whiteQuadrant; // 0 top left, 1 top right, 2 bottom left, 3 bottom right, -1 none
    int width, height; // the target
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class PastTheEdges : public ::testing::TestWithParam<EdgeCase> {};

// Pixels of the cut outside the photo read as black; the middle of each
// quadrant of the target shows whether its part of the cut was inside.
TEST_P(PastTheEdges, ReadsBlackOutsideThePhoto) {
    const EdgeCase c = GetParam();
    TBitmap photo;
    photo.SetImage(Uniform(500, 400, Qt::white));
    TBitmap target;
    SizeCell(target, c.width, c.height);
    ScaleSmooth(photo, c.x, c.y, 1000, 800, target);
    for (int q = 0; q < 4; ++q) {
        const int px = (q % 2 ? 3 : 1) * c.width / 4, py = (q / 2 ? 3 : 1) * c.height / 4;
        EXPECT_EQ(target.GetPixel(px, py), q == c.whiteQuadrant ? kWhite : kBlack) << "quadrant " << q;
    }
    if (c.whiteQuadrant < 0) {
        EXPECT_EQ(Compare(target, kBlack).count, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, PastTheEdges,
                         ::testing::Values(EdgeCase{"right_and_below_reduced", 0, 0, 0, 100, 80},
                                           EdgeCase{"left_and_above_reduced", -500, -400, 3, 100, 80},
                                           EdgeCase{"right_and_above_enlarged", -500, 0, 1, 2000, 1600},
                                           EdgeCase{"left_and_below_enlarged", 0, -400, 2, 1500, 1300},
                                           EdgeCase{"wholly_outside", 2000, -5000, -1, 300, 450}),
                         [](const ::testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.name); });

TEST(ScaleSmooth, OnePixelCutFillsTheCellWithItsColour) {
    QImage image = Uniform(10, 10, Qt::white);
    image.setPixelColor(3, 4, QColor(10, 200, 30));
    TBitmap photo;
    photo.SetImage(image);
    for (const QSize size : {QSize(300, 450), QSize(1, 1), QSize(900, 1350)}) {
        TBitmap target;
        SizeCell(target, size.width(), size.height());
        ScaleSmooth(photo, 3, 4, 1, 1, target);
        EXPECT_EQ(Compare(target, RGB(10, 200, 30)).count, 0) << size.width() << "x" << size.height();
    }
}

// A grey picture in each format a photo has, scaled into each format a cell
// has: the same levels everywhere.
TEST(ScaleSmooth, EveryPhotoAndCellFormatGivesTheSameLevels) {
    const QImage grey = SynthesisePhoto(900, 700).convertToFormat(QImage::Format_Grayscale8);
    QImage indexed(grey.size(), QImage::Format_Indexed8);
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys.append(qRgb(i, i, i));
    indexed.setColorTable(greys);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(indexed.scanLine(y), grey.constScanLine(y), static_cast<size_t>(grey.width()));
    const QImage photos[] = {grey.convertToFormat(QImage::Format_RGB888), grey.convertToFormat(QImage::Format_RGB32),
                             indexed};

    const auto scale = [](const QImage& picture, const QImage& cellFormat) {
        TBitmap photo;
        photo.SetImage(picture);
        TBitmap cell;
        cell.SetImage(cellFormat);
        ScaleSmooth(photo, -20, 30, 850, 690, cell);
        return cell.Image().convertToFormat(QImage::Format_RGB888);
    };
    const QImage cells[] = {QImage(120, 170, QImage::Format_RGB888), QImage(120, 170, QImage::Format_RGB32),
                            indexed.copy(0, 0, 120, 170)};
    const QImage expected = scale(photos[0], cells[0]);
    for (const QImage& picture : photos)
        for (const QImage& cell : cells)
            EXPECT_EQ(scale(picture, cell), expected) << "photo format " << picture.format() << ", cell format "
                                                      << cell.format();
}

// Scaling a part of a bitmap into the bitmap itself reads the photo as it
// was, not the rows already written.
TEST(ScaleSmooth, TargetMayBeThePhotoItself) {
    const QImage picture = SynthesisePhoto(200, 100);
    TBitmap photo;
    photo.SetImage(picture);
    TBitmap apart;
    SizeCell(apart, 200, 100);
    ScaleSmooth(photo, 0, 0, 100, 100, apart);
    ScaleSmooth(photo, 0, 0, 100, 100, photo);
    EXPECT_EQ(photo.Image().convertToFormat(QImage::Format_RGB888),
              apart.Image().convertToFormat(QImage::Format_RGB888));
}

TEST(ScaleSmooth, EmptyCutIsRefusedAndEmptyTargetLeftAlone) {
    TBitmap photo;
    photo.SetImage(Uniform(10, 10, Qt::white));
    TBitmap target;
    SizeCell(target, 30, 20);
    EXPECT_THROW(ScaleSmooth(photo, 0, 0, 0, 10, target), EInvalidOperation);
    EXPECT_THROW(ScaleSmooth(photo, 0, 0, 10, -1, target), EInvalidOperation);
    TBitmap empty;
    EXPECT_NO_THROW(ScaleSmooth(photo, 0, 0, 10, 10, empty));
    EXPECT_TRUE(empty.Empty());
}

// A photo bitmap with no pixels is all outside: black.
TEST(ScaleSmooth, EmptyPhotoGivesBlack) {
    TBitmap photo;
    TBitmap target;
    SizeCell(target, 30, 20);
    ScaleSmooth(photo, 0, 0, 10, 10, target);
    EXPECT_EQ(Compare(target, kBlack).count, 0);
}

} // namespace
