// Smooth scaling against an independent reference made at test time:
// Pillow's Lanczos filter over the whole reduction, in linear light, run by
// scripts/lanczos_reference.py under Debian's Python.
#include "ImageQuality.h"
#include "SharedData.h"
#include "SmoothScale.h"
#include "TBitmap.h"
#include "TempDir.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The interpreter is a fixed path, so a python3 found elsewhere on PATH is not used.
const QString kPython = QStringLiteral("/usr/bin/python3");

QString ReferenceScript() { return QStringLiteral(TOLVANE_SOURCE_DIR "/scripts/lanczos_reference.py"); }

// Empty when Debian's Python with Pillow and NumPy can run the script.
QString WhyNoReference() {
    if (!QFile::exists(kPython))
        return kPython + QStringLiteral(" is missing");
    // Merged channels let an import error printed to stderr reach readAll and appear in the skip
    // message.
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import PIL, numpy")});
    // A timeout of 60 s, a crash or a nonzero exit code all count as no usable reference.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return kPython + QStringLiteral(" cannot import PIL and numpy (python3-pil, python3-numpy): ") +
               QString::fromUtf8(probe.readAll()).trimmed();
    return {};
}

// Circles whose frequency grows with the radius, reaching half the sampling
// rate at the corners; each channel at its own rate.
QImage ZonePlate(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    const double cx = width / 2.0, cy = height / 2.0;
    // Phase k · r² has a local frequency of 2kr radians per pixel. At the corner r = hypot(cx,
    // cy), so 2 · π / (2r) · r = π, which is half the sampling rate.
    const double k = M_PI / (2 * std::hypot(cx, cy));
    // Green and blue reach only 0.7 and 0.45 of that frequency at the corners, so the channels
    // alias differently.
    const double rates[3] = {1.0, 0.7, 0.45};
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // 255 · (0.5 + 0.5 cos) spans 0 to 255 and is rounded to the nearest level.
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(std::lround(255 * (0.5 + 0.5 * std::cos(k * rates[c] * r2))));
        }
    }
    return image;
}

// Lines of small black, red and blue text on white.
QImage FineText(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    const QColor inks[3] = {Qt::black, QColor(200, 0, 0), QColor(0, 0, 180)};
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ").repeated(12);
    // Baselines start at 12 and step 15 pixels down. The ink cycles black, red, blue with the line
    // index.
    for (int y = 12, i = 0; y < height; y += 15, ++i) {
        painter.setPen(inks[i % 3]);
        painter.drawText(4, y, line);
    }
    painter.end();
    // The painted RGB32 picture is handed on in Format_RGB888, the same format as the other
    // inputs.
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage PhonePhoto() {
    const QString path = SharedJpeg(QStringLiteral("photo-jolla-8mp.jpg"));
    // An empty path yields a null picture, which the test turns into a skip.
    return path.isEmpty() ? QImage() : QImage(path).convertToFormat(QImage::Format_RGB888);
}

struct ReferenceCase {
    const char* name;
    std::function<QImage()> make; // null picture: input absent, skip
    // The cut as fractions of the picture's width and height.
    double left, top, columns, rows;
    int width, height;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class LanczosReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(LanczosReference, MatchesPillowInLinearLight) {
    const ReferenceCase& c = GetParam();
    const QString why = WhyNoReference();
    if (!why.isEmpty())
        GTEST_SKIP() << "no reference: " << why.toStdString();
    const QImage picture = c.make();
    if (picture.isNull())
        GTEST_SKIP() << "../shared/testdata/jpeg is not beside this checkout";
    // Fractions are rounded to pixels: on a 1000-pixel-wide picture, left 0.15 and columns 0.7
    // give x = 150 and width 700. Negative or large fractions put part of the cut outside the
    // picture.
    const QRect cut(static_cast<int>(std::lround(c.left * picture.width())),
                    static_cast<int>(std::lround(c.top * picture.height())),
                    static_cast<int>(std::lround(c.columns * picture.width())),
                    static_cast<int>(std::lround(c.rows * picture.height())));

    TBitmap photo;
    photo.SetImage(picture);
    TBitmap target;
    target.SetWidth(c.width);
    target.SetHeight(c.height);
    // Our scaler reads the whole photo at the cut's coordinates, so it must itself read black
    // outside to match the reference.
    ScaleSmooth(photo, cut.x(), cut.y(), cut.width(), cut.height(), target);
    ASSERT_EQ(target.Width(), c.width);
    ASSERT_EQ(target.Height(), c.height);

    // Outside the picture the cut is black: QImage::copy fills it with zeros.
    TempDir dir;
    const QString in = dir.File(QStringLiteral("cut.png")), out = dir.File(QStringLiteral("reference.png"));
    ASSERT_TRUE(picture.copy(cut).save(in));
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    // The script is given the input PNG, the output PNG and the target width and height, and has
    // up to 300 s to finish.
    script.start(kPython, {ReferenceScript(), in, out, QString::number(c.width), QString::number(c.height)});
    ASSERT_TRUE(script.waitForFinished(300000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
    const QImage reference(out);
    ASSERT_EQ(reference.size(), QSize(c.width, c.height));

    const QImage ours = target.Image().convertToFormat(QImage::Format_RGB888);
    const double psnr = Psnr(ours, reference), ssim = Ssim(ours, reference);
    std::printf("%-28s %4d x %-4d -> %4d x %-4d  PSNR %6.2f dB  SSIM %.5f\n", c.name, cut.width(), cut.height(),
                c.width, c.height, psnr, ssim);
    // Both scores are recorded as test properties, but only PSNR decides a pass.
    RecordProperty("psnr_db", std::to_string(psnr));
    RecordProperty("ssim", std::to_string(ssim));
    EXPECT_GE(psnr, 42.0);
}

// Function-local statics build each input once and share it across cases; the photo is decoded
// once for its five cases.
const QImage& Plate() {
    static const QImage image = ZonePlate(2000, 1500);
    return image;
}

const QImage& Text() {
    static const QImage image = FineText(3000, 2000);
    return image;
}

const QImage& Phone() {
    static const QImage image = PhonePhoto();
    return image;
}

// The cases cover whole-picture reductions, a central crop reduced and scaled to 3×, cuts past
// each corner, and a small 0.04 × 0.05 cut enlarged. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanczosReference,
    ::testing::Values(ReferenceCase{"zone_plate", Plate, 0, 0, 1, 1, 300, 450},
                      ReferenceCase{"fine_text", Text, 0, 0, 1, 1, 300, 450},
                      ReferenceCase{"phone_photo_70", Phone, 0.15, 0.15, 0.7, 0.7, 300, 450},
                      ReferenceCase{"phone_photo_70_at_3x", Phone, 0.15, 0.15, 0.7, 0.7, 900, 1350},
                      ReferenceCase{"phone_photo_past_right_bottom", Phone, 0.5, 0.45, 0.7, 0.7, 300, 450},
                      ReferenceCase{"phone_photo_past_left_top", Phone, -0.2013, -0.1507, 0.7, 0.7, 300, 450},
                      ReferenceCase{"phone_photo_upscaled", Phone, 0.4, 0.4, 0.04, 0.05, 300, 450}),
    [](const ::testing::TestParamInfo<ReferenceCase>& param) { return std::string(param.param.name); });

} // namespace
