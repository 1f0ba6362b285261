/*
 * Rejects an empty picture, clamps the quality, and sends the picture to the JPEG, WebP or AVIF
 * encoder by output type. JPEG gets the pixels as stored, while WebP and AVIF get an RGB888 image
 * from Rgb888.
 */
#include "EncodeOutput.h"

#include "Exceptions.h"
#include "OutputEncoders.h"

#include <algorithm>

namespace {

// An image already in RGB888 is returned as it is; a null conversion result is reported as out of
// resources.
QImage Rgb888(const QImage& pixels) {
    if (pixels.format() == QImage::Format_RGB888)
        return pixels; // shared, not copied
    QImage rgb = pixels.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        throw EOutOfResources();
    return rgb;
}

} // namespace

QByteArray EncodeOutput(const TBitmap& picture, TOutputType type, int quality) {
    if (picture.Empty())
        throw Exception("空の画像は書き出せません。");
    // A quality of 0 becomes 1 and 150 becomes 100, so the encoders always see 1..100.
    quality = std::clamp(quality, 1, 100);
    const QImage& pixels = picture.Image();
    switch (type) {
    case TOutputType::Jpeg:
        return EncodeJpegOutput(pixels, quality, false);
    case TOutputType::JpegProgressive:
        return EncodeJpegOutput(pixels, quality, true);
    case TOutputType::WebpLossy:
        return EncodeWebpOutput(Rgb888(pixels), quality, false);
    case TOutputType::WebpLossless:
        return EncodeWebpOutput(Rgb888(pixels), quality, true);
    case TOutputType::Avif420:
        return EncodeAvifOutput(Rgb888(pixels), quality, false);
    case TOutputType::Avif444:
        return EncodeAvifOutput(Rgb888(pixels), quality, true);
    }
    // Reached only for a value outside the listed enumerators.
    throw Exception("書き出せない種類の画像です。");
}
