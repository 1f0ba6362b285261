/*
 * Builds the reduced copy of the working photo and turns it. ProxySize picks the copy's
 * dimensions, and SampleIndex picks one photo column per copy column and one photo row per copy
 * row. Make copies those pixels into an RGB32 image through a reader chosen by the photo's format.
 * The photo's own size is kept beside the copy so that ScaleX and ScaleY can relate the two, and
 * each quarter turn swaps it together with the image.
 */
#include "PhotoProxy.h"

#include "TBitmap.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One side of the copy: n photo pixels when the long side is longest, reduced
// to longSide.
int ProxySide(int n, int longest, int longSide) {
    const auto scaled = static_cast<std::int64_t>(n) * longSide;
    // An odd side is rounded to the nearest size. For example, 3001 with a longest side of 4000
    // and a long side of 2048 is 1536.5 before rounding and gives 1537.
    if (n % 2 != 0)
        return std::max<int>(
            1, static_cast<int>((2 * scaled + longest) / (2 * std::int64_t{longest})));
    // The nearest even size not over longSide.
    int even = 2 * static_cast<int>((scaled + longest) / (2 * std::int64_t{longest}));
    // Rounding can pass an odd longSide: a longest side of 4000 into 2047 gives 2048, which is
    // taken back to 2046.
    if (even > longSide)
        even -= 2;
    return std::max(even, 2);
}

// Pixel readers by the photo's format, each giving 0xFFRRGGBB.
struct ReadRgb888 {
    QRgb operator()(const uchar* row, int x) const {
        const uchar* p = row + 3 * static_cast<qsizetype>(x);
        // The bytes are stored in red, green, blue order and packed here into 0xFFRRGGBB.
        return 0xFF000000u | (QRgb{p[0]} << 16) | (QRgb{p[1]} << 8) | p[2];
    }
};
struct ReadRgb32 {
    QRgb operator()(const uchar* row, int x) const {
        QRgb v;
        std::memcpy(&v, row + 4 * static_cast<qsizetype>(x), 4);
        // The alpha byte is forced to opaque whatever the word held.
        return 0xFF000000u | v;
    }
};
struct ReadIndexed {
    const std::array<QRgb, 256>& table;
    QRgb operator()(const uchar* row, int x) const { return table[row[x]]; }
};

template <class Read>
void Sample(const QImage& photo, QImage& proxy, const std::vector<int>& columns, Read read) {
    const int pw = proxy.width();
    const int ph = proxy.height();
    for (int i = 0; i < ph; ++i) {
        const uchar* src = photo.constScanLine(TPhotoProxy::SampleIndex(i, photo.height(), ph));
        auto* dst = reinterpret_cast<QRgb*>(proxy.scanLine(i));
        for (int j = 0; j < pw; ++j)
            dst[j] = read(src, columns[static_cast<size_t>(j)]);
    }
}

} // namespace

QSize ProxySize(int width, int height, int longSide) {
    if (width <= 0 || height <= 0)
        return {0, 0};
    longSide = std::clamp(longSide, 2, TPhotoProxy::MaxLongSide);
    const int longest = std::max(width, height);
    if (longest <= longSide)
        return {width, height};
    return {ProxySide(width, longest, longSide), ProxySide(height, longest, longSide)};
}

int TPhotoProxy::SampleIndex(int j, int n, int m) {
    // The centre of destination pixel j lies at (2j + 1) / 2m of the row, so multiplying by n and
    // dividing by 2m gives the source index. For example, with n = 3 and m = 2, j = 0 gives 0 and
    // j = 1 gives 9 / 4, which is 2.
    const std::int64_t centre = (2 * std::int64_t{j} + 1) * n; // over 2m
    const std::int64_t twice = 2 * std::int64_t{m};
    const auto k = static_cast<int>(centre / twice);
    // With n = 4 and m = 2 both centres fall exactly on boundaries: j = 0 gives k = 1 and keeps
    // it, j = 1 gives k = 3 and steps back to 2, so the samples 1 and 2 mirror each other.
    if (centre % twice != 0 || 2 * std::int64_t{k} < n)
        return k;
    return k - 1; // on the boundary of pixels k - 1 and k, past the middle
}

void TPhotoProxy::Make(const TBitmap& photo, int longSide) {
    // Cleared first, so every early return below leaves the proxy empty.
    Clear();
    if (photo.Empty())
        return;
    const QImage& source = photo.Image();
    const QSize size = ProxySize(source.width(), source.height(), longSide);
    QImage proxy(size, QImage::Format_RGB32);
    if (proxy.isNull())
        return;

    // The column indices are worked out once and shared by every row.
    std::vector<int> columns(static_cast<size_t>(size.width()));
    for (int j = 0; j < size.width(); ++j)
        columns[static_cast<size_t>(j)] = SampleIndex(j, source.width(), size.width());
    switch (source.format()) {
    case QImage::Format_RGB888:
        Sample(source, proxy, columns, ReadRgb888{});
        break;
    case QImage::Format_RGB32:
        Sample(source, proxy, columns, ReadRgb32{});
        break;
    case QImage::Format_Indexed8: {
        // Indices past the colour table read black, as the bitmap reads them.
        std::array<QRgb, 256> table;
        table.fill(0xFF000000u);
        const QList<QRgb> colours = source.colorTable();
        // At most 256 entries are taken, one for each possible index byte.
        for (qsizetype i = 0; i < std::min<qsizetype>(colours.size(), 256); ++i)
            table[static_cast<size_t>(i)] = 0xFF000000u | colours[i];
        Sample(source, proxy, columns, ReadIndexed{table});
        break;
    }
    default:
        // The proxy stays empty, as Clear left it.
        return; // a bitmap holds no other format
    }
    image_ = std::move(proxy);
    photoWidth_ = source.width();
    photoHeight_ = source.height();
}

void TPhotoProxy::Clear() {
    image_ = QImage();
    photoWidth_ = 0;
    photoHeight_ = 0;
}

double TPhotoProxy::ScaleX() const {
    // For example, a photo 4000 wide reduced to 2048 gives 0.512; an empty proxy gives 1.
    return photoWidth_ > 0 ? static_cast<double>(image_.width()) / photoWidth_ : 1.0;
}

double TPhotoProxy::ScaleY() const {
    return photoHeight_ > 0 ? static_cast<double>(image_.height()) / photoHeight_ : 1.0;
}

void TPhotoProxy::TurnRight() {
    if (Empty())
        return;
    // A rotation by a right angle is a plain copy of every pixel in Qt.
    QImage turned = image_.transformed(QTransform().rotate(90));
    if (turned.isNull()) {
        Clear();
        return;
    }
    image_ = std::move(turned);
    // The stored photo size turns with the image, so it stays the size of the turned photo.
    std::swap(photoWidth_, photoHeight_);
}

void TPhotoProxy::TurnLeft() {
    if (Empty())
        return;
    QImage turned = image_.transformed(QTransform().rotate(-90));
    if (turned.isNull()) {
        Clear();
        return;
    }
    image_ = std::move(turned);
    std::swap(photoWidth_, photoHeight_);
}
