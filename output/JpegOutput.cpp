#include "Exceptions.h"
#include "JpegCodec.h"
#include "OutputEncoders.h"

#include <QSysInfo>
#include <cstdlib>
#include <memory>

QByteArray EncodeJpegOutput(const QImage& pixels, int quality, bool progressive) {
    // As TJPEGImage encodes, so that the window's own type keeps its bytes:
    // display-format rows are read as they lie, other formats go through
    // 24-bit RGB.
    const bool direct = pixels.format() == QImage::Format_RGB32;
    const QImage rgb = direct ? pixels : pixels.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        throw EOutOfResources();
    JpegEncodeSource source;
    if (direct)
        source.layout =
            QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JpegInput::Bgrx : JpegInput::Xrgb;
    source.rgb = rgb.constBits();
    source.stride = rgb.bytesPerLine();
    source.width = rgb.width();
    source.height = rgb.height();
    source.quality = quality;
    // libjpeg computes the Huffman tables of a progressive file from its
    // coefficients; the quantisation, and so every pixel, stays the same.
    source.progressive = progressive;
    unsigned char* out = nullptr;
    std::size_t size = 0;
    const int code = JpegEncode(source, &out, &size);
    if (code != 0)
        throw EJPEG(code);
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    if (static_cast<std::size_t>(bytes.size()) != size)
        throw EOutOfResources();
    return bytes;
}
