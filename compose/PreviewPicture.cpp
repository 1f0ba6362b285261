#include "PreviewPicture.h"

#include "PhotoProxy.h"
#include "Separators.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr QRgb Black = 0xFF000000u;
constexpr QRgb White = 0xFFFFFFFFu;
constexpr qreal MaxRatio = 8;

qreal KeptRatio(qreal ratio) {
    if (!(ratio > 0) || std::isnan(ratio))
        return 1;
    return std::clamp<qreal>(ratio, 1, MaxRatio);
}

// Rounds towards minus infinity; the divisor is positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}

// Nearest neighbour at the centre of each of d destination pixels over n source
// pixels, the rule of the canvas's stretch drawing.
void CentreSamples(std::vector<int>& samples, int n, int d) {
    samples.resize(static_cast<size_t>(d));
    for (int i = 0; i < d; ++i)
        samples[static_cast<size_t>(i)] =
            static_cast<int>((2 * std::int64_t{i} + 1) * n / (2 * std::int64_t{d}));
}

// The device pixels [first, end) that show output pixels first..last, from the
// monotone map of device pixel to output pixel.
std::pair<int, int> DeviceSpan(const std::vector<int>& map, int first, int last) {
    const auto begin = std::lower_bound(map.begin(), map.end(), first);
    const auto end = std::upper_bound(begin, map.end(), last);
    return {static_cast<int>(begin - map.begin()), static_cast<int>(end - map.begin())};
}

// The proxy index that device pixel i of d samples: the crop's photo pixel at
// the centre of i (first + (2i + 1) * count / 2d), at the proxy's scale
// (proxy pixels over photo pixels). Within 64 bits for every int crop: d is at
// most 3600 (450 rows at the largest ratio) and the proxy at most 16384 a side.
std::int64_t ProxyIndex(int i, int d, int first, int count, int proxy, int photo) {
    const std::int64_t twiceCentre =
        (2 * std::int64_t{i} + 1) * count + 2 * std::int64_t{d} * first;
    return FloorDiv(twiceCentre * proxy, 2 * std::int64_t{d} * photo);
}

void FillRect(QImage& image, int x0, int y0, int x1, int y1, QRgb colour) {
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row + x0, row + x1, colour);
    }
}

} // namespace

void TPreviewMaker::MakeBackground(const QImage& output, qreal ratio) {
    output_ = output;
    ratio_ = ratio;
    ++generation_;
    QImage source;
    if (output.isNull()) {
        source = QImage(OutputWidth, OutputHeight, QImage::Format_RGB32);
        source.fill(Black);
    } else {
        source = output.convertToFormat(QImage::Format_RGB32);
    }
    background_ = QImage();
    if (source.isNull())
        return;
    const int width = source.width(), height = source.height();
    outputWidth_ = width;
    outputHeight_ = height;
    const int deviceWidth = std::max(1, qRound(width * ratio));
    const int deviceHeight = std::max(1, qRound(height * ratio));
    CentreSamples(outputColumn_, width, deviceWidth);
    CentreSamples(outputRow_, height, deviceHeight);
    QImage background(deviceWidth, deviceHeight, QImage::Format_RGB32);
    if (background.isNull())
        return;
    for (int y = 0; y < deviceHeight; ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(source.constScanLine(outputRow_[static_cast<size_t>(y)]));
        auto* to = reinterpret_cast<QRgb*>(background.scanLine(y));
        for (int x = 0; x < deviceWidth; ++x)
            to[x] = from[outputColumn_[static_cast<size_t>(x)]];
    }
    background_ = std::move(background);
}

TPreviewMaker::TBuffer& TPreviewMaker::FreeBuffer() {
    // The one not handed out last first: its earlier holder has most likely let it go.
    for (const int k : {1 - last_, last_}) {
        TBuffer& buffer = buffers_[k];
        if (buffer.Image.isDetached() && buffer.Image.size() == background_.size()) {
            last_ = k;
            return buffer;
        }
    }
    last_ = 1 - last_;
    TBuffer& buffer = buffers_[last_];
    buffer.Image = QImage(background_.size(), QImage::Format_RGB32);
    buffer.Background = 0;
    return buffer;
}

QImage TPreviewMaker::Make(const QImage& output, const TCellRect& cell, const TPhotoProxy& proxy,
                           const TCropRect& crop, qreal devicePixelRatio) {
    const qreal ratio = KeptRatio(devicePixelRatio);
    if (background_.isNull() || ratio != ratio_ || output.cacheKey() != output_.cacheKey())
        MakeBackground(output, ratio);
    if (background_.isNull())
        return {};
    TBuffer& buffer = FreeBuffer();
    QImage& image = buffer.Image;
    if (image.isNull())
        return {};

    const TCellRect clipped{std::max(cell.Left, 0), std::max(cell.Top, 0),
                            std::min(cell.Right, outputWidth_ - 1),
                            std::min(cell.Bottom, outputHeight_ - 1)};

    // Outside the cell the picture is the background; a buffer that already
    // holds it around this cell needs only the cell drawn again.
    if (buffer.Background != generation_ || buffer.Cell != clipped) {
        std::memcpy(image.bits(), background_.constBits(),
                    static_cast<size_t>(background_.sizeInBytes()));
        buffer.Background = generation_;
        buffer.Cell = clipped;
    }

    if (clipped.Left <= clipped.Right && clipped.Top <= clipped.Bottom) {
        const auto [x0, x1] = DeviceSpan(outputColumn_, clipped.Left, clipped.Right);
        const auto [y0, y1] = DeviceSpan(outputRow_, clipped.Top, clipped.Bottom);
        const int columns = x1 - x0, rows = y1 - y0;
        const QImage& pixels = proxy.Image();
        if (proxy.Empty() || crop.Columns <= 0 || crop.Rows <= 0 || columns <= 0 || rows <= 0) {
            FillRect(image, x0, y0, x1, y1, Black);
        } else {
            const int pw = pixels.width(), ph = pixels.height();
            // The proxy column of each device column; those outside the photo
            // lie before first or from end on (the map rises with the column).
            proxyColumn_.resize(static_cast<size_t>(columns));
            int first = columns, end = columns;
            for (int i = 0; i < columns; ++i) {
                const std::int64_t v =
                    ProxyIndex(i, columns, crop.X, crop.Columns, pw, proxy.PhotoWidth());
                proxyColumn_[static_cast<size_t>(i)] =
                    static_cast<int>(std::clamp<std::int64_t>(v, 0, pw - 1));
                if (v >= 0 && first == columns)
                    first = i;
                if (v >= pw && end == columns)
                    end = i;
            }
            end = std::max(end, first);
            const int* column = proxyColumn_.data();
            for (int r = 0; r < rows; ++r) {
                QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y0 + r)) + x0;
                const std::int64_t v =
                    ProxyIndex(r, rows, crop.Y, crop.Rows, ph, proxy.PhotoHeight());
                if (v < 0 || v >= ph) {
                    std::fill(to, to + columns, Black);
                    continue;
                }
                const auto* from =
                    reinterpret_cast<const QRgb*>(pixels.constScanLine(static_cast<int>(v)));
                std::fill(to, to + first, Black);
                for (int i = first; i < end; ++i)
                    to[i] = from[column[i]];
                std::fill(to + end, to + columns, Black);
            }
        }

        // The strips the trimming draws after pasting, where they cross this cell.
        for (int layout = 1; layout < LayoutCount; ++layout) {
            if (std::ranges::none_of(LayoutCells(layout),
                                     [&](const TCellEntry& e) { return e.Output == cell; }))
                continue;
            for (const TSeparatorStrip& separator : LayoutSeparators(layout)) {
                const TRect& s = separator.Strip; // right and bottom exclusive
                const int left = std::max(s.Left, clipped.Left),
                          right = std::min(s.Right - 1, clipped.Right);
                const int top = std::max(s.Top, clipped.Top),
                          bottom = std::min(s.Bottom - 1, clipped.Bottom);
                if (left > right || top > bottom)
                    continue;
                const auto [sx0, sx1] = DeviceSpan(outputColumn_, left, right);
                const auto [sy0, sy1] = DeviceSpan(outputRow_, top, bottom);
                FillRect(image, sx0, sy0, sx1, sy1, White);
            }
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage PreviewPicture(const QImage& output, const TCellRect& cell, const TPhotoProxy& proxy,
                      const TCropRect& crop, qreal devicePixelRatio) {
    TPreviewMaker maker;
    return maker.Make(output, cell, proxy, crop, devicePixelRatio);
}
