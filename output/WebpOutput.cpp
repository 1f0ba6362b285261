#include "Exceptions.h"
#include "OutputEncoders.h"

#include <webp/encode.h>

namespace {

std::string Reason(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return "メモリーが足りません。";
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return "画像が WebP の上限 (" + std::to_string(WEBP_MAX_DIMENSION) + " × " +
               std::to_string(WEBP_MAX_DIMENSION) + " ピクセル) を超えています。";
    default:
        return "libwebp のエラー " + std::to_string(static_cast<int>(error)) + "。";
    }
}

// The picture and the memory it is written to, freed however the encoding ends.
struct TWebpEncoding {
    WebPPicture picture;
    WebPMemoryWriter writer;
    TWebpEncoding() {
        WebPPictureInit(&picture);
        WebPMemoryWriterInit(&writer);
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
    }
    ~TWebpEncoding() {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
    }
    TWebpEncoding(const TWebpEncoding&) = delete;
    TWebpEncoding& operator=(const TWebpEncoding&) = delete;
};

} // namespace

QByteArray EncodeWebpOutput(const QImage& rgb, int quality, bool lossless) {
    // The settings of libwebp's WebPEncodeRGB and WebPEncodeLosslessRGB (the
    // lossless one at its usual effort, 70), spelt out to learn why a
    // failure failed. No ICC chunk is written: a WebP file without one is
    // sRGB to every reader, and the picture is sRGB, so a profile would only
    // add bytes and make the file one that some viewers colour-manage
    // differently.
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT,
                          lossless ? 70.0f : static_cast<float>(quality)))
        throw Exception("WebP に書き出せません: libwebp の版が合いません。");
    config.lossless = lossless ? 1 : 0;
    TWebpEncoding encoding;
    encoding.picture.use_argb = lossless ? 1 : 0;
    encoding.picture.width = rgb.width();
    encoding.picture.height = rgb.height();
    if (!WebPPictureImportRGB(&encoding.picture, rgb.constBits(),
                              static_cast<int>(rgb.bytesPerLine())) ||
        !WebPEncode(&config, &encoding.picture))
        throw Exception("WebP に書き出せません: " + Reason(encoding.picture.error_code));
    return QByteArray(reinterpret_cast<const char*>(encoding.writer.mem),
                      static_cast<qsizetype>(encoding.writer.size));
}
