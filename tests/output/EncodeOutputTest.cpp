#include "OutputPictures.h"
#include "TempDir.h"
#include "TestFileBytes.h"

#include "EncodeOutput.h"
#include "Exceptions.h"
#include "JpegCodec.h"
#include "OutputTypes.h"
#include "TJPEGImage.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The first SOFn marker's second byte: 0xC0 baseline, 0xC2 progressive.
int FrameMarker(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 2; i + 4 <= bytes.size() && p[i] == 0xFF;
         i += 2 + ((p[i + 2] << 8) | p[i + 3])) {
        const int marker = p[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
    }
    return 0;
}

bool JpegHasIcc(const QByteArray& bytes) {
    JpegMarkers markers;
    EXPECT_EQ(JpegReadMarkers(reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()), &markers),
              0);
    const bool icc = markers.icc != nullptr;
    std::free(markers.icc);
    std::free(markers.exif);
    return icc;
}

// What TJPEGImage writes of the bitmap, as the save command wrote it before.
QByteArray TJPEGImageBytes(const TBitmap& picture) {
    TempDir dir;
    const QString name = dir.File(QStringLiteral("reference.jpg"));
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    jpeg.SaveToFile(name);
    return ReadFileBytes(name);
}

} // namespace

// Each type written and read back with its own library: the pixels stay
// within the type's loss of the source, and the file says sRGB the way the
// format does. The bounds hold for quality 90 on a smooth picture; a wrong
// matrix, range or channel order costs tens of levels.
TEST(EncodeOutput, EveryTypeReadsBackCloseToTheSourceAndTaggedSrgb) {
    const QImage source = SmoothPicture(600, 450);
    const auto picture = BitmapOf(source);
    const struct {
        TOutputType type;
        int worst;
        double mean;
    } cases[] = {
        {TOutputType::Jpeg, 6, 1.0},       {TOutputType::JpegProgressive, 6, 1.0},
        {TOutputType::WebpLossy, 10, 1.5}, {TOutputType::WebpLossless, 0, 0},
        {TOutputType::Avif420, 6, 1.0},    {TOutputType::Avif444, 6, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(OutputTypeName(c.type));
        const QByteArray bytes = EncodeOutput(*picture, c.type, 90);
        QImage decoded;
        switch (c.type) {
        case TOutputType::Jpeg:
        case TOutputType::JpegProgressive:
            decoded = DecodeJpeg(bytes);
            EXPECT_FALSE(JpegHasIcc(bytes)) << "untagged: sRGB by default";
            EXPECT_EQ(FrameMarker(bytes), c.type == TOutputType::Jpeg ? 0xC0 : 0xC2);
            break;
        case TOutputType::WebpLossy:
        case TOutputType::WebpLossless:
            decoded = DecodeWebp(bytes);
            // A simple file, no VP8X header, so no ICC chunk: sRGB.
            ASSERT_GE(bytes.size(), 16);
            EXPECT_EQ(bytes.mid(0, 4), QByteArray("RIFF"));
            EXPECT_EQ(bytes.mid(12, 4),
                      QByteArray(c.type == TOutputType::WebpLossy ? "VP8 " : "VP8L"));
            break;
        case TOutputType::Avif420:
        case TOutputType::Avif444: {
            const TAvifFacts facts = ReadAvif(bytes);
            decoded = facts.rgb;
            EXPECT_TRUE(facts.nclx);
            EXPECT_FALSE(facts.icc);
            EXPECT_EQ(facts.primaries, 1);
            EXPECT_EQ(facts.transfer, 13);
            EXPECT_EQ(facts.matrix, 6);
            EXPECT_TRUE(facts.fullRange);
            EXPECT_EQ(facts.bitDepth, 8);
            const int subsampled = c.type == TOutputType::Avif420 ? 1 : 0;
            EXPECT_EQ(facts.subsampledX, subsampled);
            EXPECT_EQ(facts.subsampledY, subsampled);
            break;
        }
        }
        ASSERT_FALSE(decoded.isNull());
        ASSERT_EQ(decoded.size(), source.size());
        const TLoss loss = LossBetween(decoded, source);
        EXPECT_LE(loss.worst, c.worst);
        EXPECT_LE(loss.mean, c.mean);
    }
}

// The window's own type writes what the save command wrote before, byte for
// byte, from each pixel format a picture may hold.
TEST(EncodeOutput, DefaultJpegIsTheBytesTJPEGImageWrites) {
    const QImage source = SmoothPicture(600, 450);
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Indexed8}) {
        SCOPED_TRACE(format);
        const auto picture = BitmapOf(source, format);
        const QByteArray reference = TJPEGImageBytes(*picture);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(EncodeOutput(*picture, TOutputType::Jpeg), reference);
    }
}

// Progressive scans with optimised tables carry the same coefficients: the
// decoded pixels are exactly the baseline file's, in fewer bytes.
TEST(EncodeOutput, ProgressiveJpegDecodesToTheBaselinePixelsInFewerBytes) {
    const QImage pictures[] = {SmoothPicture(600, 450), SynthesisedPicture(601, 449)};
    for (const QImage& source : pictures) {
        const auto picture = BitmapOf(source);
        for (const int quality : {30, 75, 90, 100}) {
            SCOPED_TRACE(quality);
            const QByteArray baseline = EncodeOutput(*picture, TOutputType::Jpeg, quality);
            const QByteArray progressive =
                EncodeOutput(*picture, TOutputType::JpegProgressive, quality);
            EXPECT_EQ(FrameMarker(progressive), 0xC2);
            EXPECT_LT(progressive.size(), baseline.size());
            const QImage a = DecodeJpeg(baseline);
            ASSERT_FALSE(a.isNull());
            EXPECT_EQ(DecodeJpeg(progressive), a);
        }
    }
}

// Input an encoder refuses raises a clear Exception, not a crash or an empty file.
TEST(EncodeOutput, RefusedPicturesRaiseWithTheReason) {
    TBitmap empty;
    for (const TOutputType type : OutputTypes) {
        SCOPED_TRACE(OutputTypeName(type));
        EXPECT_THROW(EncodeOutput(empty, type), Exception);
    }
    const auto wide = BitmapOf(SmoothPicture(16384, 2));
    for (const TOutputType type : {TOutputType::WebpLossy, TOutputType::WebpLossless}) {
        try {
            EncodeOutput(*wide, type);
            ADD_FAILURE() << OutputTypeName(type) << " wrote a picture wider than WebP allows";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Message(), "WebP に書き出せません: 画像が WebP の上限 (16383 × 16383 "
                                         "ピクセル) を超えています。");
        }
    }
    EXPECT_THROW(EncodeOutput(*BitmapOf(SmoothPicture(65536, 1)), TOutputType::Jpeg), EJPEG);
}

// Odd sizes, single pixels and the largest output size all encode and come
// back at their size.
TEST(EncodeOutput, AnySizeRoundTrips) {
    for (const QSize size : {QSize(1, 1), QSize(37, 23), QSize(1800, 1350)}) {
        const auto picture = BitmapOf(SmoothPicture(size.width(), size.height()));
        for (const TOutputType type : OutputTypes) {
            SCOPED_TRACE(OutputTypeName(type));
            const QByteArray bytes = EncodeOutput(*picture, type, 80);
            QImage decoded;
            if (OutputExtension(type) == QLatin1String(".jpg"))
                decoded = DecodeJpeg(bytes);
            else if (OutputExtension(type) == QLatin1String(".webp"))
                decoded = DecodeWebp(bytes);
            else
                decoded = ReadAvif(bytes).rgb;
            EXPECT_EQ(decoded.size(), size);
        }
    }
}
