#include "CellRender.h"
#include "CellSupport.h"

namespace {

struct SizeCase {
    int factor;
    int cell;
    TCellRect expected;
};

// Cells at 1200 x 900 and 1800 x 1350: every edge scaled, right and bottom
// still inclusive.
TEST(LargerSizes, CellRectanglesScaleWithTheOutput) {
    const SizeCase cases[] = {
        {1, 3, {300, 0, 599, 449}},   {2, 1, {0, 0, 1199, 899}},     {2, 7, {400, 0, 799, 899}},
        {2, 18, {600, 450, 1199, 899}}, {3, 10, {0, 450, 1799, 899}}, {3, 14, {900, 675, 1799, 1349}},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(ScaledCell(c.cell, c.factor), c.expected) << c.factor << "x, cell " << c.cell;
}

class LargerRender : public CellFixture, public ::testing::WithParamInterface<int> {};

// A two-cell picture made again at twice and three times the size: its strip
// is 10 or 15 pixels across where the 5-pixel one lay, and the cells reach
// it on both sides.
TEST_P(LargerRender, TheStripBetweenCellsScalesToo) {
    const int f = GetParam();
    ChooseLayout(1);
    ASSERT_TRUE(form->OpenNamedFiles({WritePatternPhoto(dir, "a.png", 640, 480, 1),
                                      WritePatternPhoto(dir, "b.png", 480, 640, 2)}));
    const TRenderedComposition made = RenderComposition(CurrentComposition(), f, progress);
    const QImage picture = made.Picture->Image();
    ASSERT_EQ(picture.size(), QSize(600 * f, 450 * f));
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < picture.height(); y += 37) {
        for (int x = 297 * f; x < 302 * f; ++x)
            ASSERT_EQ(picture.pixel(x, y), white) << x << "," << y;
        EXPECT_NE(picture.pixel(297 * f - 1, y), white) << y;
        EXPECT_NE(picture.pixel(302 * f, y), white) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(TwiceAndThrice, LargerRender, ::testing::Values(2, 3));

} // namespace

#include "EncodeOutput.h"
#include "Settings.h"
#include "TFileDialog.h"

#include <QFile>

namespace {

// Saved at twice the size, the picture is made again from the photos; with
// a photo gone since, nothing is written and the photo is named.
TEST_F(CellFixture, ALargerSizeIsSavedFromThePhotosOrNotAtAll) {
    ChooseLayout(1);
    const QString b = WritePatternPhoto(dir, "b.png", 480, 640, 2);
    ASSERT_TRUE(form->OpenNamedFiles({WritePatternPhoto(dir, "a.png", 640, 480, 1), b}));
    Settings.Output.Factor = 2;
    TFileDialog::SetAnswerer([this](const TFileDialog&) { return std::optional<QString>(dir.File("big")); });
    form->BitBtn1Click();
    QFile saved(dir.File("big.jpg"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(),
              EncodeOutput(*RenderComposition(CurrentComposition(), 2, progress).Picture, TOutputType::Jpeg, 90));
    saved.close();

    QFile::remove(b);
    TFileDialog::SetAnswerer([this](const TFileDialog&) { return std::optional<QString>(dir.File("again")); });
    form->BitBtn1Click();
    TFileDialog::SetAnswerer(nullptr);
    Settings.Output = {};
    EXPECT_FALSE(QFile::exists(dir.File("again.jpg")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(b)) << reports[0].toStdString();
}

} // namespace
