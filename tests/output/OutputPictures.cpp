/*
 * Test helpers that make source pictures, wrap them in TBitmap and read encoded files back.
 * SmoothPicture and SynthesisedPicture give the sources, BitmapOf places them in the pixel format
 * under test, and DecodeJpeg, DecodeWebp and ReadAvif decode an encoded file with that format's
 * library, giving a null image where decoding fails. LossBetween then compares the decoded pixels
 * with the source, and ReadAvif also reports the colour description and chroma subsampling the
 * file declares.
 */
#include "OutputPictures.h"

#include "SynthesisedPhoto.h"
#include "TJPEGImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <libheif/heif.h>
#include <webp/decode.h>

const char* OutputTypeName(TOutputType type) {
    switch (type) {
    case TOutputType::Jpeg:
        return "Jpeg";
    case TOutputType::JpegProgressive:
        return "JpegProgressive";
    case TOutputType::WebpLossy:
        return "WebpLossy";
    case TOutputType::WebpLossless:
        return "WebpLossless";
    case TOutputType::Avif420:
        return "Avif420";
    case TOutputType::Avif444:
        return "Avif444";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

QImage SmoothPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The divisor is at least 1, so a one-pixel width or height gives 0 rather than
            // dividing by zero; otherwise u and v run from 0 at the first column or row to 1 at
            // the last.
            const double u = static_cast<double>(x) / std::max(1, width - 1);
            const double v = static_cast<double>(y) / std::max(1, height - 1);
            // The ripple moves red and green by up to 12 levels in opposite directions; clamping
            // keeps the edges in 0..255. At the top-left corner u, v and the ripple are all 0,
            // giving (0, 0, 255).
            const double ripple = 12 * std::sin(u * 6.0) * std::cos(v * 5.0);
            row[3 * x + 0] =
                static_cast<uchar>(std::clamp(std::lround(255 * u + ripple), 0L, 255L));
            row[3 * x + 1] =
                static_cast<uchar>(std::clamp(std::lround(255 * v - ripple), 0L, 255L));
            row[3 * x + 2] =
                static_cast<uchar>(std::clamp(std::lround(255 * (1 - (u + v) / 2)), 0L, 255L));
        }
    }
    return image;
}

QImage SynthesisedPicture(int width, int height) {
    return SynthesisePhoto(width, height);
}

std::unique_ptr<TBitmap> BitmapOf(const QImage& picture, QImage::Format format) {
    QImage pixels;
    // Grey pictures go through RGB888 and then to an indexed image with a 256-entry palette where
    // index i is grey level i, so each grey level keeps its value.
    if (format == QImage::Format_Indexed8) {
        pixels = picture.convertToFormat(QImage::Format_Grayscale8)
                     .convertToFormat(QImage::Format_RGB888);
        QList<QRgb> grey;
        for (int i = 0; i < 256; ++i)
            grey.append(qRgb(i, i, i));
        pixels = pixels.convertToFormat(QImage::Format_Indexed8, grey);
    } else {
        pixels = picture.convertToFormat(format);
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(std::move(pixels));
    return bitmap;
}

TLoss LossBetween(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_RGB888);
    const QImage right = b.convertToFormat(QImage::Format_RGB888);
    TLoss loss;
    if (left.size() != right.size()) {
        // 256 is one more than any channel difference can be, so a size mismatch fails every
        // worst-case bound.
        loss.worst = 256;
        return loss;
    }
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar* p = left.constScanLine(y);
        const uchar* q = right.constScanLine(y);
        for (int i = 0; i < left.width() * 3; ++i) {
            const int d = std::abs(p[i] - q[i]);
            loss.worst = std::max(loss.worst, d);
            sum += d;
        }
    }
    // The mean is over every channel of every pixel, three values per pixel.
    loss.mean = sum / (3.0 * left.width() * left.height());
    return loss;
}

QImage DecodeJpeg(const QByteArray& bytes) {
    try {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(bytes);
        TBitmap bitmap;
        jpeg.AssignTo(bitmap);
        // Converted to RGB888 so the result compares with the other decoders' output.
        return bitmap.Image().convertToFormat(QImage::Format_RGB888);
    } catch (const std::exception&) {
        return {};
    }
}

QImage DecodeWebp(const QByteArray& bytes) {
    int width = 0;
    int height = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The header is read first to size the QImage that the decoder writes into.
    if (!WebPGetInfo(data, static_cast<size_t>(bytes.size()), &width, &height))
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    // The QImage's own row length is passed because RGB888 rows are padded to four bytes; a width
    // of 37 gives 111 bytes of pixels in a 112-byte row.
    if (!WebPDecodeRGBInto(data, static_cast<size_t>(bytes.size()), image.bits(),
                           static_cast<size_t>(image.sizeInBytes()),
                           static_cast<int>(image.bytesPerLine())))
        return {};
    return image;
}

TAvifFacts ReadAvif(const QByteArray& bytes) {
    TAvifFacts facts;
    // libheif hands out the planes converted; the coded subsampling is in
    // the AV1 configuration box, which lies in the header before the data.
    const qsizetype av1c = bytes.indexOf("av1C");
    if (av1c >= 0 && av1c + 7 < bytes.size()) {
        const auto flags = static_cast<unsigned char>(bytes[av1c + 6]);
        facts.subsampledX = (flags >> 3) & 1;
        facts.subsampledY = (flags >> 2) & 1;
    }
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* rgb = nullptr;
    if (heif_context_read_from_memory_without_copy(context, bytes.constData(),
                                                   static_cast<size_t>(bytes.size()), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
        // Either ICC profile kind counts, whether or not an nclx box is also present.
        facts.icc = type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC;
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
            facts.nclx = true;
            facts.primaries = nclx->color_primaries;
            facts.transfer = nclx->transfer_characteristics;
            facts.matrix = nclx->matrix_coefficients;
            facts.fullRange = nclx->full_range_flag != 0;
            heif_nclx_color_profile_free(nclx);
        }
        // The coded depth of the luma plane, read from the handle before any conversion.
        facts.bitDepth = heif_image_handle_get_luma_bits_per_pixel(handle);
        // libheif converts to interleaved 8-bit RGB, so the planes are read already converted
        // rather than as coded.
        if (heif_decode_image(handle, &rgb, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                              nullptr)
                .code == heif_error_Ok) {
            int stride = 0;
            const uint8_t* plane =
                heif_image_get_plane_readonly(rgb, heif_channel_interleaved, &stride);
            const int width = heif_image_get_width(rgb, heif_channel_interleaved);
            const int height = heif_image_get_height(rgb, heif_channel_interleaved);
            facts.rgb = QImage(width, height, QImage::Format_RGB888);
            // Rows are copied one by one because libheif's stride may be longer than the three
            // bytes per pixel QImage needs.
            for (int y = 0; y < height; ++y)
                std::copy_n(plane + static_cast<std::ptrdiff_t>(y) * stride, width * 3,
                            facts.rgb.scanLine(y));
        }
    }
    // Released on every path, whether reading or decoding succeeded or not.
    heif_image_release(rgb);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return facts;
}
